// Fixture of the option layer's tests: a fresh AmigaOS root and the option layer, gl4es's start-up
// state and the AmigaOS stand-ins back to program start.
#pragma once

#include <gtest/gtest.h>
#include "platform/amiga/exec_stub.h"
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/gl4es/gl4es.h"
#include "platform/gl4es/gl4es_stub.h"
#include "port/gl4es_options/vantel_options.h"
#include "tests/platform/amiga/amiga_root.h"

namespace velkarn_test {

inline const std::vector<std::string> kGl4esPushOrder = {
    "LIBGL_ALPHAHACK", "LIBGL_ES", "LIBGL_FB", "LIBGL_BLITFULLSCREEN", "LIBGL_FORCENPOT", "LIBGL_FPS",
    "LIBGL_GL", "LIBGL_LOGSHADERERROR", "LIBGL_MIPMAP", "LIBGL_NODOWNSAMPLING", "LIBGL_NOLUMALPHA",
    "LIBGL_NOVAOCACHE", "LIBGL_RECYCLEFBO", "LIBGL_SILENTSTUB", "LIBGL_STACKTRACE", "LIBGL_TEXCOPY",
    "LIBGL_FBOFORCETEX", "LIBGL_VABGRA", "LIBGL_VSYNC", "LIBGL_BLENDCOLOR", "LIBGL_BLENDHACK",
    "LIBGL_NOBANNER", "LIBGL_NOHIGHP", "LIBGL_NOPSA", "LIBGL_USEVBO", "LIBGL_NOARBPROGRAM", "LIBGL_BLITFB0"};

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VantelOptions_ResetForTests();
        Gl4esStub_ResetStartup();
    }
    void TearDown() override {
        // Every scenario gives back the Exec memory and the locks it took.
        EXPECT_EQ(AmigaStub_ExecCounters()->liveBlocks, root.LiveBlocksAtStart());
        EXPECT_EQ(AmigaStub_ExecCounters()->badFrees, 0);
        EXPECT_EQ(AmigaStub_DosCounters()->liveLocks, root.LiveLocksAtStart());
        // The resets come after the checks, so the counters show what the test itself left behind.
        VantelOptions_ResetForTests();
        Gl4esStub_ResetStartup();
    }

    // mkdir makes one level at a time, hence the walk from the root down. Its results are ignored
    // because a folder may already exist; a real failure shows up when the file is written.
    void WriteConfig(const std::string &content) {
        mkdir(root.Root().c_str(), 0777);
        mkdir(root.Host("SYS").c_str(), 0777);
        mkdir(root.Host("SYS", "Prefs").c_str(), 0777);
        mkdir(root.Host("SYS", "Prefs/Env-Archive").c_str(), 0777);
        mkdir(root.VantelFolder().c_str(), 0777);
        ASSERT_TRUE(WriteFile(root.ConfigFile(), content));
    }
    std::string Config() const {
        std::string content;
        // The result is dropped, so a missing file gets no marker of its own here, unlike in
        // ValueFile and Variable.
        ReadFile(root.ConfigFile(), &content);
        return content;
    }
    // The value file's content, or "<none>".
    std::string ValueFile(const std::string &name) const {
        std::string content;
        return ReadFile(root.VantelFolder() + "/" + name, &content) ? content : "<none>";
    }
    // The global variable's value in ENV:, or "<none>".
    std::string Variable(const std::string &name) const {
        std::string content;
        return ReadFile(root.Host("ENV", name), &content) ? content : "<none>";
    }
    std::vector<std::string> LibglVariables() const {
        std::vector<std::string> names;
        for (const std::string &name : AmigaRoot::List(root.Host("ENV"))) {
            if (name.rfind("LIBGL_", 0) == 0) names.push_back(name);
        }
        return names;
    }
    static std::vector<std::string> Commands() { return AmigaRoot::Commands(); }
    void ClearCalls() {
        AmigaStub_ResetExec();
        AmigaStub_ResetDos();
        AmigaStub_ClearCallLog();
    }

    AmigaRoot root;
};

}  // namespace velkarn_test
