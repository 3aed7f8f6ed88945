// A library window layer with fresh stand-ins under a fresh AmigaOS root: options written to the
// configuration file, ogles2.library on a chosen backend, and the window words back at load.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/amiga/window/window_stubs.h"
#include "tests/common/child_process.h"
#include "tests/platform/amiga/amiga_root.h"
#include "tests/port/vantel/ogles2_test_library.h"
#include "platform/amiga/libraries_stub.h"
#include "port/vantel/services.h"
#include "port/vantel/window_layer.h"

namespace velkarn_test {

// Standard output of the library's prints, caught in a file for the length of a scope.
class StdoutCapture {
public:
    StdoutCapture() {
        fflush(stdout);
        file_ = tmpfile();
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    ~StdoutCapture() { Restore(); fclose(file_); }
    std::string Text() {
        Restore();
        std::string text;
        rewind(file_);
        for (int c; (c = fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }
    bool Contains(const std::string &needle) { return Text().find(needle) != std::string::npos; }

private:
    void Restore() {
        if (saved_ >= 0) {
            fflush(stdout);
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
        }
    }
    FILE *file_;
    int saved_;
};

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        AmigaStub_RegisterSystemLibraries();
        velkarn_test::ResetWindowStubs();
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
        ResetWords();
    }
    void TearDown() override {
        CloseGluesWindow();
        ResetGles();
        ResetWindowStubs();
        ResetWords();
    }
    static void ResetWords() {
        windowEGL = nullptr;
        screenEGL = nullptr;
        renderBitmap = nullptr;
        ogles_context = nullptr;
        eglWinWidth = eglWinHeight = 0;
        screenWidth = screenHeight = 0;
        useScreenModeRequester = 0;
        screenModeID = screenModeDepth = 0;
        keys_debug = 0;
        vantel_debug = glu_debug = 0;
        showFPSopenglES = 0;
        quitEgl = quitGlues = 0;
        gluWinPositionSet = gluWinSizeSet = 0;
        gluWinPositionX = gluWinPositionY = 0;
        renderbpp = 0;
        stencilbpp = 8;
        vsync = 0;
        FullScreenActivated = 0;
        fullscreen_request = 0;
        joyport_state = {};
    }
    // "key value" lines, as the configuration file holds them.
    void Options(const std::string &lines) {
        std::string folder = root_.VantelFolder();
        std::string command = "mkdir -p '" + folder + "'";
        ASSERT_EQ(0, system(command.c_str()));
        ASSERT_TRUE(WriteFile(root_.ConfigFile(), lines));
    }
    static std::vector<TagItem> Tags(const TagItem *tags) {
        std::vector<TagItem> out;
        for (; tags->ti_Tag != TAG_END; tags++) out.push_back(*tags);
        return out;
    }
    // The tags of the last context creation the recording backend saw.
    static std::vector<TagItem> ContextTags() {
        for (int i = OGLES2Stub_CallCount() - 1; i >= 0; i--) {
            const OGLES2StubCall *c = OGLES2Stub_Call(i);
            if (std::string(c->name) == "aglCreateContext2") {
                return std::vector<TagItem>(c->tags, c->tags + c->tagCount);
            }
        }
        return {};
    }
    // Runs a scenario that ends the program; its output ends with what was still open.
    static ChildResult RunFatal(const std::function<void()> &body) {
        return RunInChild([&]() {
            atexit([] {
                printf("open: windows=%d screens=%d bitmaps=%d contexts=%d\n", IntuitionStub_Counters()->windowsOpen,
                       IntuitionStub_Counters()->screensOpen, GraphicsStub_Counters()->bitmapsLive,
                       OGLES2Stub_LiveContexts());
                fflush(stdout);
            });
            body();
            return 99;
        });
    }
    static constexpr const char *kNothingOpen = "open: windows=0 screens=0 bitmaps=0 contexts=0\n";

    AmigaRoot root_;
    ESContext record_{};
};

}  // namespace velkarn_test

// Tag lists compare item by item; a failure shows them in hex.
inline bool operator==(const TagItem &a, const TagItem &b) { return a.ti_Tag == b.ti_Tag && a.ti_Data == b.ti_Data; }
inline void PrintTo(const TagItem &t, std::ostream *os) {
    *os << std::hex << "{0x" << t.ti_Tag << ", 0x" << t.ti_Data << "}" << std::dec;
}
