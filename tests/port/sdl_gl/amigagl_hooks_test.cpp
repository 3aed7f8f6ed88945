// SDL2's OpenGL context hooks, driven through the stand-in driver's public calls, on the recording
// ogles2.library.

#include <gtest/gtest.h>

#include <SDL2/SDL_error.h>

#include <string>
#include <vector>

#include "platform/amiga/graphics_stub.h"
#include "platform/gl4es/gl4es_gl.h"
#include "platform/gl4es/gl4es_stub.h"
#include "platform/ogles2/intuition_window.h"
#include "platform/sdl2/os4_video_stub.h"
#include "port/sdl_gl/amigagl_hooks.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

// Checks the hooks from both ends: the tests call the driver's public functions, or a hook
// directly, and then read what arrived in the recorded library calls, gl4es's counters and the
// window's driverdata. SetUp opens the recording library before the video driver starts, and
// TearDown takes them down in the opposite order. A window's driverdata holds its one context, and
// most tests follow that handle through creation, switching, swapping and deletion. The call log
// grows during a test, so checks on a single step count from a mark or clear the log first.
class AmigaGLHooks : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, so the tests can use device without checking
    // it. The error is cleared last so that start-up leaves no text for a test to mistake for its
    // own.
    void SetUp() override {
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
        AmigaGL_ResetContexts();
        AmigaStub_ResetGraphics();
        ASSERT_EQ(0, OS4SDL_VideoInit());
        device = OS4SDL_GetVideoDevice();
        SDL_ClearError();
    }
    void TearDown() override {
        OS4SDL_VideoQuit();
        AmigaGL_ResetContexts();
        ResetGles();
    }

    SDL_Window *GLWindow(int w = 640, int h = 480) { return OS4SDL_CreateWindow("test", w, h, SDL_WINDOW_OPENGL); }

    // Pass an earlier OGLES2Stub_CallCount() as from to count only the calls made since then; the
    // default counts the whole log.
    int Count(const char *name, int from = 0) {
        int n = 0;
        for (int i = from; i < OGLES2Stub_CallCount(); i++) {
            n += std::string(OGLES2Stub_Call(i)->name) == name ? 1 : 0;
        }
        return n;
    }
    // Searches from the end, so with several calls of one name the latest is returned. The result
    // is null when there was none; assert on it before reading its tags.
    const OGLES2StubCall *Last(const char *name) {
        for (int i = OGLES2Stub_CallCount() - 1; i >= 0; i--) {
            if (std::string(OGLES2Stub_Call(i)->name) == name) return OGLES2Stub_Call(i);
        }
        return nullptr;
    }

    SDL_VideoDevice *device = nullptr;
};

TEST_F(AmigaGLHooks, TheDriverInstallsTheHooksAndLoadLibraryInstallsThemAgain) {
    EXPECT_STREQ("EGL os4", device->name);
    EXPECT_EQ(&AmigaGL_LoadLibrary, device->GL_LoadLibrary);
    EXPECT_EQ(&AmigaGL_SwapWindow, device->GL_SwapWindow);
    EXPECT_EQ(&AmigaGL_AlwaysTrue, OS4SDL_ResizeGLContext);
    EXPECT_EQ(&AmigaGL_UpdateWindowParams, OS4SDL_UpdateGLWindow);
    // With three hooks emptied, LoadLibrary has to put them back itself. It returns 0 although the
    // library name it gets means nothing.
    device->GL_CreateContext = nullptr;
    device->GL_DeleteContext = nullptr;
    OS4SDL_ResizeGLContext = nullptr;
    EXPECT_EQ(0, AmigaGL_LoadLibrary(device, "ignored"));
    EXPECT_EQ(&AmigaGL_CreateContext, device->GL_CreateContext);
    EXPECT_EQ(&AmigaGL_DeleteContext, device->GL_DeleteContext);
    EXPECT_EQ(&AmigaGL_AlwaysTrue, OS4SDL_ResizeGLContext);
    EXPECT_EQ(1, AmigaGL_ReturnOne(device, nullptr));
    EXPECT_EQ(SDL_TRUE, AmigaGL_AlwaysTrue(device, nullptr));
}

TEST_F(AmigaGLHooks, ContextCreationTagsClearAndViewport) {
    struct Case {
        int depth, stencil;  // -1: SDL2's default
    };
    // The default case has to come first: nothing in the loop takes the attributes back once 24
    // and 8 are set.
    for (Case c : {Case{-1, -1}, Case{24, 8}}) {
        SCOPED_TRACE(c.depth);
        if (c.depth >= 0) {
            OS4SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, c.depth);
            OS4SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, c.stencil);
        }
        SDL_Window *window = GLWindow(800, 600);
        // Starts gl4es's counters again for each case; without it the second round would see 2 new
        // states, clears and viewports instead of 1.
        Gl4esStub_Reset();
        SDL_GLContext context = OS4SDL_GL_CreateContext(window);
        ASSERT_NE(nullptr, context);
        EXPECT_EQ(context, window->driverdata->glContext);

        const OGLES2StubCall *create = Last("aglCreateContext2");
        ASSERT_NE(nullptr, create);
        ASSERT_EQ(6, create->tagCount);
        // Tags are compared position by position, so their order counts as well as their values.
        // The first case expects depth 16 and stencil 0, the second 24 and 8; the other four
        // entries do not depend on the case.
        const TagItem expected[] = {
            {0x80000001, reinterpret_cast<uintptr_t>(window->driverdata->syswin)},
            {0x80000005, 0},
            {0x80000003, static_cast<uintptr_t>(c.depth < 0 ? 16 : c.depth)},
            {0x80000004, static_cast<uintptr_t>(c.stencil < 0 ? 0 : c.stencil)},
            {0x8000000C, 1},
            {0x8000000E, 2},
        };
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(expected[i].ti_Tag, create->tags[i].ti_Tag) << i;
            EXPECT_EQ(expected[i].ti_Data, create->tags[i].ti_Data) << i;
        }
        EXPECT_EQ(context, OGLES2Stub_CurrentContext());
        EXPECT_EQ(context, OS4SDL_GL_GetCurrentContext());
        const Gl4esStubCounters &g = *Gl4esStub_Counters();
        EXPECT_EQ(1, g.newStates) << "made current through the bridge";
        EXPECT_EQ(1, g.clears);
        // The mask is the colour bit 0x4000 and the depth bit 0x100. The stencil bit is not part
        // of it, even in the case that asks for 8 stencil bits.
        EXPECT_EQ(0x4100u, g.lastClearMask);
        EXPECT_EQ(1, g.viewports);
        EXPECT_EQ((std::vector<int>{0, 0, 800, 600}), std::vector<int>(g.lastViewport, g.lastViewport + 4));
        // gl4es's clear reached the library through the loader's forwarder.
        EXPECT_EQ(1, Count("glClear"));
        OS4SDL_GL_DeleteContext(context);
        OS4SDL_DestroyWindow(window);
        // Count("glClear") above reads the whole log, so this round's calls must be gone before
        // the next one expects exactly 1.
        OGLES2Stub_ClearCalls();
    }
}

// A window keeps one context at a time: creating the second destroys the first, which leaves one
// live context and one recorded destroy.
TEST_F(AmigaGLHooks, ASecondCreationDestroysTheFirstContext) {
    SDL_Window *window = GLWindow();
    SDL_GLContext first = OS4SDL_GL_CreateContext(window);
    SDL_GLContext second = OS4SDL_GL_CreateContext(window);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, window->driverdata->glContext);
    EXPECT_EQ(1, OGLES2Stub_LiveContexts());
    EXPECT_EQ(1, Count("aglDestroyContext"));
    OS4SDL_GL_DeleteContext(first);  // already gone: nothing happens
    EXPECT_EQ(1, Count("aglDestroyContext"));
    EXPECT_EQ(0, OGLES2Stub_BadDestroys());
}

TEST_F(AmigaGLHooks, FailedCreationLeavesTheWindowWithoutAContext) {
    SDL_Window *window = GLWindow();
    OGLES2Stub_FailNextContext(3);
    EXPECT_EQ(nullptr, OS4SDL_GL_CreateContext(window));
    EXPECT_STREQ("Failed to create OGLES2 context", SDL_GetError());
    EXPECT_EQ(nullptr, window->driverdata->glContext);
    // With no context in the window, the swap hook reports failure instead of swapping.
    EXPECT_EQ(-1, AmigaGL_SwapWindow(device, window));

    // The second way to fail is a missing library interface, which gives the same message. The
    // error is cleared in between so that the text cannot be left over from the first failure. The
    // pointer must be put back before TearDown, and the checks are EXPECTs so that a failing one
    // still gets there.
    OGLES2IFace *library = IOGLES2;
    IOGLES2 = nullptr;
    SDL_ClearError();
    EXPECT_EQ(nullptr, OS4SDL_GL_CreateContext(window));
    EXPECT_STREQ("Failed to create OGLES2 context", SDL_GetError());
    IOGLES2 = library;
}

TEST_F(AmigaGLHooks, FunctionLookupGoesToGl4es) {
    SDL_Window *window = GLWindow();
    (void)window;
    EXPECT_EQ(reinterpret_cast<void *>(&glClear), OS4SDL_GL_GetProcAddress("glClear"));
    // For the agl names the lookup returns the functions with the _gl4es suffix, although the
    // caller asks for the plain name.
    EXPECT_EQ(reinterpret_cast<void *>(&aglSwapBuffers_gl4es), OS4SDL_GL_GetProcAddress("aglSwapBuffers"));
    EXPECT_EQ(reinterpret_cast<void *>(&aglCreateContext_gl4es), OS4SDL_GL_GetProcAddress("aglCreateContext"));
    EXPECT_EQ(reinterpret_cast<void *>(&aglSetBitmap_gl4es), OS4SDL_GL_GetProcAddress("aglSetBitmap"));
    EXPECT_EQ(nullptr, OS4SDL_GL_GetProcAddress("glNoSuchFunction"));
    EXPECT_STREQ("Failed to load function", SDL_GetError());
}

TEST_F(AmigaGLHooks, MakeCurrentOnlyWithTheWindowsOwnContext) {
    SDL_Window *a = GLWindow(), *b = GLWindow();
    SDL_GLContext ca = OS4SDL_GL_CreateContext(a);
    SDL_GLContext cb = OS4SDL_GL_CreateContext(b);
    EXPECT_EQ(cb, OGLES2Stub_CurrentContext());

    // Creating the two contexts has already recorded aglMakeCurrent calls, so only those after
    // this mark tell whether the refused switch reached the library.
    int mark = OGLES2Stub_CallCount();
    EXPECT_EQ(-1, OS4SDL_GL_MakeCurrent(b, ca));
    EXPECT_STREQ("Context pointer mismatch", SDL_GetError());
    EXPECT_EQ(0, Count("aglMakeCurrent", mark));
    EXPECT_EQ(cb, OGLES2Stub_CurrentContext());
    EXPECT_EQ(cb, OS4SDL_GL_GetCurrentContext()) << "SDL2 keeps its current context on failure";

    EXPECT_EQ(0, OS4SDL_GL_MakeCurrent(a, ca));
    EXPECT_EQ(ca, OGLES2Stub_CurrentContext());

    // Releasing: SDL2 passes a null window, the library keeps its context.
    mark = OGLES2Stub_CallCount();
    EXPECT_EQ(0, OS4SDL_GL_MakeCurrent(a, nullptr));
    EXPECT_EQ(0, Count("aglMakeCurrent", mark));
    EXPECT_EQ(ca, OGLES2Stub_CurrentContext());
}

TEST_F(AmigaGLHooks, DeletingAContextWhoseWindowIsGone) {
    SDL_Window *window = GLWindow();
    SDL_GLContext context = OS4SDL_GL_CreateContext(window);
    OS4SDL_DestroyWindow(window);
    EXPECT_EQ(1, OGLES2Stub_LiveContexts()) << "destroying a window leaves its context alone";
    // The hook is called directly, with a context that no window refers to any more. The repeated
    // call and the null one must both be ignored, so the destroy count stays at 1.
    AmigaGL_DeleteContext(device, context);
    EXPECT_EQ(0, OGLES2Stub_LiveContexts());
    EXPECT_EQ(1, Count("aglDestroyContext"));
    AmigaGL_DeleteContext(device, context);
    AmigaGL_DeleteContext(device, nullptr);
    EXPECT_EQ(1, Count("aglDestroyContext"));
    EXPECT_EQ(0, OGLES2Stub_BadDestroys());
}

// Here the window outlives its context, so the hook also has to clear the handle in driverdata, or
// the window would go on pointing at a destroyed context.
TEST_F(AmigaGLHooks, DeletingClearsTheWindowsHandle) {
    SDL_Window *window = GLWindow();
    SDL_GLContext context = OS4SDL_GL_CreateContext(window);
    OS4SDL_GL_DeleteContext(context);
    EXPECT_EQ(nullptr, window->driverdata->glContext);
    EXPECT_EQ(0, OGLES2Stub_LiveContexts());
    EXPECT_EQ(nullptr, agl_context.entries) << "the bridge freed the gl4es state and the table";
    EXPECT_EQ(0, Gl4esStub_Counters()->liveStates);
}

TEST_F(AmigaGLHooks, SwapIntervalAndTheVerticalBlank) {
    SDL_Window *window = GLWindow();
    ASSERT_NE(nullptr, OS4SDL_GL_CreateContext(window));
    EXPECT_EQ(0, OS4SDL_GL_GetSwapInterval());

    // Drops the counts from the context's creation, so the finishes below come from the swaps
    // alone.
    Gl4esStub_Reset();
    EXPECT_EQ(0, OS4SDL_GL_SwapWindow(window));
    EXPECT_EQ(0, AmigaStub_WaitTOFCount());
    EXPECT_EQ(1, Gl4esStub_Counters()->finishes);

    EXPECT_EQ(0, OS4SDL_GL_SetSwapInterval(1));
    EXPECT_EQ(1, OS4SDL_GL_GetSwapInterval());
    // Two swaps at interval 1 add two waits for the vertical blank, 0 to 2, while the finishes go
    // from 1 to 3: the finish belongs to every swap, the wait only to interval 1.
    EXPECT_EQ(0, OS4SDL_GL_SwapWindow(window));
    EXPECT_EQ(0, OS4SDL_GL_SwapWindow(window));
    EXPECT_EQ(2, AmigaStub_WaitTOFCount());
    EXPECT_EQ(3, Gl4esStub_Counters()->finishes);
    EXPECT_EQ(3, Gl4esStub_Counters()->beforeSwaps);
    EXPECT_EQ(3, OGLES2Stub_SwapCount());
    // The finish comes before the bridge's swap.
    int finish = -1, before = -1;
    // Later matches overwrite earlier ones, so the comparison is between the lines of the third
    // and last swap.
    for (int i = 0; i < Gl4esStub_LogCount(); i++) {
        if (std::string(Gl4esStub_LogLine(i)) == "glFinish") finish = i;
        if (std::string(Gl4esStub_LogLine(i)) == "gl4es_beforeSwap") before = i;
    }
    EXPECT_LT(finish, before);

    // Both values are refused with -1 and the interval stays at 1, so a failed call does not
    // disturb the setting in force.
    for (int refused : {2, -1}) {
        EXPECT_EQ(-1, OS4SDL_GL_SetSwapInterval(refused)) << refused;
        EXPECT_EQ(1, OS4SDL_GL_GetSwapInterval());
    }
    EXPECT_EQ(0, OS4SDL_GL_SetSwapInterval(0));
    EXPECT_EQ(0, OS4SDL_GL_GetSwapInterval());
    // Back at interval 0 the swap still succeeds, but the wait count stays at 2.
    EXPECT_EQ(0, OS4SDL_GL_SwapWindow(window));
    EXPECT_EQ(2, AmigaStub_WaitTOFCount());
}

TEST_F(AmigaGLHooks, WindowChangesAndDrawableSize) {
    SDL_Window *window = GLWindow(320, 200);
    ASSERT_NE(nullptr, OS4SDL_GL_CreateContext(window));
    int w = 0, h = 0;
    OS4SDL_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(320, w);
    EXPECT_EQ(200, h);
    // The system window stays the same through a resize, so only the drawable size changes, from
    // 320 by 200 to 400 by 300.
    OS4SDL_SetWindowSize(window, 400, 300);
    OS4SDL_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(400, w);
    EXPECT_EQ(300, h);
    EXPECT_EQ(0, Count("aglSetParams2")) << "a resize needs no new parameters";

    // The library was given the old system window when the context was created, so a replacement
    // has to be passed on. The single tag is the one that carried the window at creation, and
    // syswin is read after the call, so it is the new window that is compared.
    ASSERT_EQ(0, OS4SDL_ReplaceSystemWindow(window));
    const OGLES2StubCall *params = Last("aglSetParams2");
    ASSERT_NE(nullptr, params);
    ASSERT_EQ(1, params->tagCount);
    EXPECT_EQ(0x80000001u, params->tags[0].ti_Tag);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(window->driverdata->syswin), params->tags[0].ti_Data);
}

}  // namespace
