// The player on the ahi.device stand-in itself, rendering offline: whole real songs keep to the
// device's contract (sounds as loaded, ranges inside them, a request of the device's size, no use
// after the audio is freed) and the end of the song reaches the waiting task once.

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/amiga/ahi_stub.h"
#include "platform/amiga/exec_stub.h"
#include "port/vantel/sound/sound_internal.h"
#include "tests/common/temp_dir.h"

namespace {

TEST(ModDevice, RealSongsKeepToTheDeviceContract) {
    const std::vector<std::string> songs = {"high-score.mod", "over-theme.mod", "termigator_reg-zbb.mod"};
    velkarn_test::TempDir dir;
    setenv("VELKARN_AHI_WAV", (dir / "out.wav").c_str(), 1);
    AHIStub_Register();
    for (const std::string &name : songs) {
        const std::string path = "/usr/share/games/tecnoballz/musics/" + name;
        if (!velkarn_test::FileExists(path)) GTEST_SKIP() << "no " << path;
        SCOPED_TRACE(name);
        AHIStub_Reset();
        AmigaStub_ResetExecIO();
        StartModule(path.c_str());
        EXPECT_EQ(IExec->Wait(0x10), 0x10u);
        StopModule(nullptr);
        for (int i = 0; i < AHIStub_ViolationCount(); i++) ADD_FAILURE() << AHIStub_ViolationText(i);
        const AHIStubCounters counters = AHIStub_Counters();
        EXPECT_EQ(counters.devicesOpen, 0);
        EXPECT_EQ(counters.liveCtrls, 0);
        EXPECT_EQ(counters.liveSounds, 0);
        EXPECT_GT(counters.hookCalls, 1000);
        EXPECT_EQ(AmigaStub_ExecIOCounters()->ports, 0);
        EXPECT_EQ(AmigaStub_ExecIOCounters()->requests, 0);
        EXPECT_EQ(AmigaStub_TaskSignals(IExec->FindTask(nullptr)) & 0x10, 0u);
    }
    unsetenv("VELKARN_AHI_WAV");
}

}  // namespace
