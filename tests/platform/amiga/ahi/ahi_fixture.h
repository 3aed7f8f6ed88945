// Opens ahi.device and its interface as the sound engines do, on a freshly reset stand-in, and
// checks at the end that nothing broke the device's contract.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/amiga/ahi_stub.h"
#include "platform/amiga/exec_stub.h"

namespace ahi_test {

class AhiTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VELKARN_AHI_WAV");
        AHIStub_Register();
        AHIStub_Reset();
        port = IExec->CreateMsgPort();
        ASSERT_NE(port, nullptr);
        request = reinterpret_cast<AHIRequest *>(IExec->CreateIORequest(port, sizeof(AHIRequest)));
        ASSERT_NE(request, nullptr);
        request->ahir_Version = 4;
        ASSERT_EQ(IExec->OpenDevice(AHINAME, AHI_NO_UNIT, reinterpret_cast<IORequest *>(request), 0), 0);
        AHI = reinterpret_cast<AHIIFace *>(
            IExec->GetInterface(&request->ahir_Std.io_Device->dd_Library, "main", 1, nullptr));
        ASSERT_NE(AHI, nullptr);
    }

    void TearDown() override {
        AHIStub_Reset();  // frees what a failed test left, before the interface goes
        IExec->DropInterface(AHI);
        IExec->CloseDevice(reinterpret_cast<IORequest *>(request));
        IExec->DeleteIORequest(reinterpret_cast<IORequest *>(request));
        IExec->DeleteMsgPort(port);
        unsetenv("VELKARN_AHI_WAV");
    }

    // Fails the test with every violation's text when there are any.
    void ExpectNoViolations() {
        for (int i = 0; i < AHIStub_ViolationCount(); i++) {
            ADD_FAILURE() << AHIStub_ViolationText(i);
        }
    }

    AHIAudioCtrl *Alloc(int channels, int sounds, Hook *player = nullptr, Fixed playerFreq = 0, uint32 rate = 44100) {
        return AHI->AHI_AllocAudio(AHIA_AudioID, uintptr_t{AHI_DEFAULT_ID}, AHIA_MixFreq, uintptr_t{rate},
                                   AHIA_Channels, static_cast<uintptr_t>(channels), AHIA_Sounds,
                                   static_cast<uintptr_t>(sounds), AHIA_PlayerFunc, reinterpret_cast<uintptr_t>(player),
                                   AHIA_PlayerFreq, static_cast<uintptr_t>(playerFreq), TAG_END);
    }

    uint32 Load(AHIAudioCtrl *ctrl, uint16 sound, const void *data, uint32 frames, uint32 sampleType = AHIST_M8S,
                uint32 type = AHIST_SAMPLE) {
        AHISampleInfo info = {sampleType, const_cast<void *>(data), frames};
        return AHI->AHI_LoadSound(sound, type, &info, ctrl);
    }

    // The texts of the logged events of one call kind, in order.
    static std::vector<std::string> Calls(int call) {
        std::vector<std::string> lines;
        char line[600];
        for (int i = 0; i < AHIStub_EventCount(); i++) {
            AHIStubEvent event;
            if (AHIStub_Event(i, &event) && event.call == call && AHIStub_EventText(i, line, sizeof line)) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    MsgPort *port = nullptr;
    AHIRequest *request = nullptr;
    AHIIFace *AHI = nullptr;
};

}  // namespace ahi_test
