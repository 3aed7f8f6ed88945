// The agl context bridge on the recording ogles2.library: the context table, the gl4es states,
// the library calls and the trace lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl4es/gl4es_stub.h"
#include "port/gl4es_options/vantel_debug.h"
#include "tests/port/vantel/ogles2_test_library.h"

// The table's growth can be made to fail in this binary (the linker wraps calloc and realloc).
namespace {
// Both are countdowns: 0 is off, and n makes the nth call from now return null. Setting 1 fails
// the next call. The failing call brings the counter to 0, so later calls succeed again without a
// reset.
int failCalloc, failRealloc;
}
extern "C" void *__real_calloc(size_t, size_t);
extern "C" void *__real_realloc(void *, size_t);
// With the linker's wrap option, calls to calloc land here and __real_calloc reaches the C
// library. Other code linked into the binary can spend the countdown too, so arm it right before
// the call under test.
extern "C" void *__wrap_calloc(size_t n, size_t size) {
    if (failCalloc > 0 && --failCalloc == 0) return nullptr;
    return __real_calloc(n, size);
}
// On failure the block at p is left untouched, just as the C library's realloc does, so the caller
// may go on using it.
extern "C" void *__wrap_realloc(void *p, size_t size) {
    if (failRealloc > 0 && --failRealloc == 0) return nullptr;
    return __real_realloc(p, size);
}

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

class AglBridge : public ::testing::Test {
protected:
    // The assertion ends SetUp on a failed open, and gtest then skips the test body. The debug
    // flag and the countdowns are globals, so they are cleared here lest one test's settings reach
    // the next.
    void SetUp() override {
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
        vantel_debug = 0;
        failCalloc = failRealloc = 0;
    }
    // Tracing goes off before the reset, as a test that stopped at a failed assertion may have
    // left it on.
    void TearDown() override {
        vantel_debug = 0;
        ResetGles();
    }

    // Gives a context made from an empty tag list. The error cell is dropped, so a caller can tell
    // failure only by a null result.
    void *Create() {
        uint32 error = 0;
        TagItem tags[] = {{TAG_END, 0}};
        return aglCreateContext2_gl4es(&error, tags);
    }

    // The library calls logged since the mark, as "name(args)".
    std::vector<std::string> LibraryCallsSince(int mark) {
        std::vector<std::string> calls;
        // The mark is an earlier OGLES2Stub_CallCount(), which is also the index of the next call
        // to be logged. A mark of 5 with a count of 7 gives calls 5 and 6.
        for (int i = mark; i < OGLES2Stub_CallCount(); i++) {
            const OGLES2StubCall *c = OGLES2Stub_Call(i);
            calls.push_back(std::string(c->name) + "(" + c->args + ")");
        }
        return calls;
    }

    // Writes a handle the way the log's arguments show it. Null is logged as 0, which %p need not
    // print, so the tests spell that case out as text.
    static std::string P(void *p) {
        char text[32];
        snprintf(text, sizeof text, "%p", p);
        return text;
    }
};

TEST_F(AglBridge, FirstMakeCurrentCreatesTheTableAndAStateAgainOnlyActivates) {
    void *a = Create();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, agl_context.entries) << "creation alone enters nothing";

    aglMakeCurrent_gl4es(a);
    // Capacity grows with each new entry rather than when the table is full: 20 after the first,
    // 30 after the second, 40 after the third.
    EXPECT_EQ(20, agl_context.agl_context_cap);
    EXPECT_EQ(1, agl_context.agl_context_len);
    EXPECT_EQ(a, agl_context.entries[0].aglctx);
    ASSERT_NE(nullptr, agl_context.entries[0].glstate);
    EXPECT_EQ(a, OGLES2Stub_CurrentContext());
    // A reference, not a copy: the checks after the second aglMakeCurrent_gl4es read the counters
    // through it again and expect new values.
    const Gl4esStubCounters &c = *Gl4esStub_Counters();
    EXPECT_EQ(1, c.newStates);
    EXPECT_EQ(1, c.hardwareProbes);
    EXPECT_EQ(1, c.probesWithDriver) << "the probe reaches the library through the current context";
    EXPECT_EQ(1, c.activations);
    EXPECT_EQ(agl_context.entries[0].glstate, Gl4esStub_ActiveState());

    // Kept to show that the second call finds the existing entry and activates the same state
    // instead of making another.
    glstate_t *state = agl_context.entries[0].glstate;
    aglMakeCurrent_gl4es(a);
    EXPECT_EQ(1, c.newStates);
    EXPECT_EQ(1, c.hardwareProbes);
    EXPECT_EQ(2, c.activations);
    EXPECT_EQ(state, Gl4esStub_ActiveState());
    EXPECT_EQ(20, agl_context.agl_context_cap);
    EXPECT_EQ(1, agl_context.agl_context_len);
}

TEST_F(AglBridge, TwoContextsDestroyedFirstThenSecond) {
    void *a = Create(), *b = Create();
    aglMakeCurrent_gl4es(a);
    aglMakeCurrent_gl4es(b);
    EXPECT_EQ(30, agl_context.agl_context_cap);
    EXPECT_EQ(2, agl_context.agl_context_len);
    glstate_t *stateB = agl_context.entries[1].glstate;

    // Removing an entry that is not the last leaves a hole: slot 0 is cleared but the length stays
    // 2, so b keeps its index.
    aglDestroyContext_gl4es(a);
    EXPECT_EQ(2, agl_context.agl_context_len);
    EXPECT_EQ(nullptr, agl_context.entries[0].aglctx);
    EXPECT_EQ(nullptr, agl_context.entries[0].glstate);
    // b was current and stays so, with its state, in the library and in gl4es alike.
    EXPECT_EQ(b, OGLES2Stub_CurrentContext());
    EXPECT_EQ(stateB, Gl4esStub_ActiveState());

    // With b gone the trim also passes over the hole at slot 0, taking the length from 2 to 0, and
    // an empty table is released.
    aglDestroyContext_gl4es(b);
    EXPECT_EQ(0, agl_context.agl_context_len);
    EXPECT_EQ(0, agl_context.agl_context_cap);
    EXPECT_EQ(nullptr, agl_context.entries);
    EXPECT_EQ(nullptr, OGLES2Stub_CurrentContext());
    EXPECT_EQ(0, OGLES2Stub_LiveContexts());
    // One free for each context; the hole left by a must not lead to a second free of its state
    // when the table goes.
    EXPECT_EQ(2, Gl4esStub_Counters()->frees);
    EXPECT_EQ(0, Gl4esStub_Counters()->doubleFrees);
    EXPECT_EQ(0, OGLES2Stub_BadDestroys());
}

TEST_F(AglBridge, DestroyingTheSecondFirstTrims) {
    void *a = Create(), *b = Create();
    aglMakeCurrent_gl4es(a);
    aglMakeCurrent_gl4es(b);
    glstate_t *stateA = agl_context.entries[0].glstate;
    // Makes a current again, so that b is destroyed while another context is current and the
    // bridge has one to go back to.
    aglMakeCurrent_gl4es(a);

    int mark = OGLES2Stub_CallCount();
    aglDestroyContext_gl4es(b);
    // The last entry is trimmed at once, but the capacity stays at 30: trimming shortens the
    // length and does not shrink the allocation.
    EXPECT_EQ(1, agl_context.agl_context_len);
    EXPECT_EQ(30, agl_context.agl_context_cap);
    // The library frees b with b current, then a is current again.
    EXPECT_EQ((std::vector<std::string>{"aglMakeCurrent(" + P(b) + ")", "aglMakeCurrent(0)",
                                        "aglDestroyContext(" + P(b) + ")", "aglMakeCurrent(" + P(a) + ")"}),
              LibraryCallsSince(mark));
    EXPECT_EQ(a, OGLES2Stub_CurrentContext());
    EXPECT_EQ(stateA, Gl4esStub_ActiveState());
}

TEST_F(AglBridge, DestroyingTheCurrentContextLeavesNoneCurrent) {
    void *a = Create(), *b = Create();
    aglMakeCurrent_gl4es(a);
    aglMakeCurrent_gl4es(b);
    // Here b itself is current, so there is no other context to return to, and its gl4es state is
    // still the active one when it is freed. The counter activeFrees records that.
    aglDestroyContext_gl4es(b);
    EXPECT_EQ(nullptr, OGLES2Stub_CurrentContext());
    EXPECT_EQ(1, Gl4esStub_Counters()->activeFrees);
    aglDestroyContext_gl4es(a);
}

TEST_F(AglBridge, FreeEntriesAreNotReusedAndTheTableGrowsByTen) {
    void *a = Create(), *b = Create(), *c = Create();
    aglMakeCurrent_gl4es(a);
    aglMakeCurrent_gl4es(b);
    // Empties slot 0 while b holds slot 1. The next context is appended at slot 2, which takes the
    // capacity from 30 to 40.
    aglDestroyContext_gl4es(a);
    aglMakeCurrent_gl4es(c);
    EXPECT_EQ(40, agl_context.agl_context_cap);
    EXPECT_EQ(3, agl_context.agl_context_len);
    EXPECT_EQ(nullptr, agl_context.entries[0].aglctx);
    EXPECT_EQ(c, agl_context.entries[2].aglctx);
    // realloc does not clear the memory it adds, so the bridge has to; here slots 3 to 39 must be
    // null in both fields.
    for (int i = agl_context.agl_context_len; i < agl_context.agl_context_cap; i++) {
        EXPECT_EQ(nullptr, agl_context.entries[i].aglctx);
        EXPECT_EQ(nullptr, agl_context.entries[i].glstate);
    }
}

TEST_F(AglBridge, NullAndUnknownHandles) {
    void *a = Create();
    aglMakeCurrent_gl4es(a);
    glstate_t *state = Gl4esStub_ActiveState();

    int mark = OGLES2Stub_CallCount();
    // Null releases the context in the library alone: the active gl4es state and the table entry
    // of a are kept.
    aglMakeCurrent_gl4es(nullptr);
    EXPECT_EQ((std::vector<std::string>{"aglMakeCurrent(0)"}), LibraryCallsSince(mark));
    EXPECT_EQ(state, Gl4esStub_ActiveState());
    EXPECT_EQ(1, agl_context.agl_context_len);

    mark = OGLES2Stub_CallCount();
    // A null handle goes straight to the library's destroy, without the two aglMakeCurrent calls
    // that a real handle gets.
    aglDestroyContext_gl4es(nullptr);
    EXPECT_EQ((std::vector<std::string>{"aglDestroyContext(0)"}), LibraryCallsSince(mark));

    // A context the table does not know: the library calls run, the table stays as it is.
    void *unknown = Create();
    mark = OGLES2Stub_CallCount();
    // No context has been current since the null call above, so the expected calls end with the
    // destroy and nothing is made current again.
    aglDestroyContext_gl4es(unknown);
    EXPECT_EQ((std::vector<std::string>{"aglMakeCurrent(" + P(unknown) + ")", "aglMakeCurrent(0)",
                                        "aglDestroyContext(" + P(unknown) + ")"}),
              LibraryCallsSince(mark));
    EXPECT_EQ(1, agl_context.agl_context_len);
    EXPECT_EQ(a, agl_context.entries[0].aglctx);
}

TEST_F(AglBridge, ACreationTheLibraryRefusesComesBackUnchanged) {
    // The library's error code, 7, has to reach the caller's cell along with the null result.
    OGLES2Stub_FailNextContext(7);
    uint32 error = 0;
    TagItem tags[] = {{TAG_END, 0}};
    EXPECT_EQ(nullptr, aglCreateContext_gl4es(&error, tags));
    EXPECT_EQ(7u, error);
}

TEST_F(AglBridge, AFailedTableGrowthKeepsTheOldTable) {
    void *a = Create(), *b = Create();
    aglMakeCurrent_gl4es(a);
    agl_context_entry *table = agl_context.entries;
    // The first table comes from calloc and later growth from realloc, so this fails the growth
    // for b and not the table that a already has.
    failRealloc = 1;
    aglMakeCurrent_gl4es(b);
    EXPECT_EQ(table, agl_context.entries);
    EXPECT_EQ(20, agl_context.agl_context_cap);
    EXPECT_EQ(1, agl_context.agl_context_len);
    EXPECT_EQ(a, agl_context.entries[0].aglctx);
    EXPECT_EQ(1, Gl4esStub_Counters()->newStates) << "b stays without a state";
    // The library switch to b is not undone when the table cannot grow: b is current there but has
    // no entry and no gl4es state.
    EXPECT_EQ(b, OGLES2Stub_CurrentContext());

    // The countdown is spent, so the same call now succeeds and enters b at slot 1. A failed
    // growth can be retried.
    aglMakeCurrent_gl4es(b);
    EXPECT_EQ(30, agl_context.agl_context_cap);
    EXPECT_EQ(b, agl_context.entries[1].aglctx);

    // Destroying both contexts releases the table, so the next entry needs calloc again and
    // failCalloc can hit it.
    aglDestroyContext_gl4es(a);
    aglDestroyContext_gl4es(b);
    void *c = Create();
    failCalloc = 1;
    aglMakeCurrent_gl4es(c);
    EXPECT_EQ(nullptr, agl_context.entries);
    EXPECT_EQ(0, agl_context.agl_context_cap);
}

TEST_F(AglBridge, WithoutTheLibraryOnlyTheSwapStepsRun) {
    void *a = Create();
    aglMakeCurrent_gl4es(a);
    // Kept so the pointer can be put back before the checks and TearDown; a was created while the
    // library was still there.
    OGLES2IFace *library = IOGLES2;
    IOGLES2 = nullptr;
    vantel_debug = 1;
    testing::internal::CaptureStdout();
    uint32 error = 0;
    TagItem tags[] = {{TAG_END, 0}};
    EXPECT_EQ(nullptr, aglCreateContext2_gl4es(&error, tags));
    aglMakeCurrent_gl4es(a);
    aglDestroyContext_gl4es(a);
    aglSetParams2_gl4es(tags);
    aglSetBitmap_gl4es(nullptr);
    // Taken after the other entries have run, so the unchanged count below speaks for the swap
    // alone.
    int mark = OGLES2Stub_CallCount();
    aglSwapBuffers_gl4es();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    IOGLES2 = library;
    EXPECT_EQ(mark, OGLES2Stub_CallCount());
    EXPECT_EQ(1, Gl4esStub_Counters()->beforeSwaps);
    EXPECT_EQ(1, Gl4esStub_Counters()->afterSwaps);
    // Without the library, the destroy leaves before it touches the table, so the entry of a
    // remains.
    EXPECT_EQ(1, agl_context.agl_context_len);
    // Two Enter lines for one creation, because aglCreateContext2_gl4es goes through
    // aglCreateContext_gl4es. The other entries print only their Enter line.
    EXPECT_EQ("Enter on aglCreateContext2_gl4es\nEnter on aglCreateContext_gl4es\nNO agl Context Created\n"
              "Enter on aglMakeCurrent_gl4es\nEnter on aglDestroyContext_gl4es\nEnter on aglSetParams2_gl4es\n"
              "Enter on aglSetBitmap_gl4es\nEnter on aglSwapBuffers_gl4es\n",
              out);
}

TEST_F(AglBridge, TraceLinesOfALifeCycle) {
    vantel_debug = 1;
    testing::internal::CaptureStdout();
    void *a = Create();
    aglMakeCurrent_gl4es(a);
    // The second call finds the entry, so its trace has only the closing agl_context_find line and
    // not the three steps that build the table, the length and the state.
    aglMakeCurrent_gl4es(a);
    aglSwapBuffers_gl4es();
    aglDestroyContext_gl4es(a);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Enter on aglCreateContext2_gl4es\n"
              "Enter on aglCreateContext_gl4es\n"
              "Enter on aglMakeCurrent_gl4es\n"
              "LIBGL: agl_context_find => agl_context\n"
              "LIBGL: agl_context_find => agl_context_len\n"
              "LIBGL: agl_context_find => agl_context[idx].glstate\n"
              "LIBGL: agl_context_find ended..\n"
              "Enter on aglMakeCurrent_gl4es\n"
              "LIBGL: agl_context_find ended..\n"
              "Enter on aglSwapBuffers_gl4es\n"
              "Enter on aglDestroyContext_gl4es\n"
              "LIBGL: agl_context_remove agl_context[idx].glstate\n"
              "LIBGL: agl_context_remove agl_context_len\n"
              "LIBGL: agl_context_remove ended\n",
              out);

    vantel_debug = 0;
    testing::internal::CaptureStdout();
    // Create() runs as the argument, inside the capture, so creation has to be silent as well.
    aglMakeCurrent_gl4es(Create());
    fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST_F(AglBridge, SwapRunsGl4esAroundTheLibrarySwap) {
    void *a = Create();
    aglMakeCurrent_gl4es(a);
    int events = Gl4esStub_LogCount();
    int mark = OGLES2Stub_CallCount();
    aglSwapBuffers_gl4es();
    EXPECT_EQ((std::vector<std::string>{"aglSwapBuffers()"}), LibraryCallsSince(mark));
    // An assertion, because the two log lines below are read by index and must exist.
    ASSERT_EQ(events + 2, Gl4esStub_LogCount());
    EXPECT_STREQ("gl4es_beforeSwap", Gl4esStub_LogLine(events));
    EXPECT_STREQ("gl4es_afterSwap", Gl4esStub_LogLine(events + 1));
    EXPECT_EQ(1, OGLES2Stub_SwapCount());
}

}  // namespace
