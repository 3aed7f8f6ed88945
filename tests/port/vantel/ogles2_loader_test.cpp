// The OpenGL ES 2 loader: version checks with their teardown, the forwarders, the lookups.

#include <gtest/gtest.h>
#include "platform/amiga/exec_stub.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/gl4es/gl4es_gl.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/vantel/ogles2_forwarders.h"
#include "tests/port/vantel/ogles2_test_library.h"

// The option layer's clean-up and gl4es's shutdown are replaced in this binary (the linker wraps
// them) so that the loader's teardown can be seen in order.
namespace {
// Names of the wrapped functions in the order they were called. Nothing empties the list by
// itself, so a test clears it just before the step it watches; otherwise entries from earlier
// steps would be counted.
std::vector<std::string> teardown;
}
// Neither replacement calls the function it stands for, so a teardown is only noted and no
// clean-up runs. C linkage is needed because the linker matches the plain symbol name.
extern "C" void __wrap_shutdownENV_gl4es(void) { teardown.push_back("shutdownENV_gl4es"); }
extern "C" void __wrap_gl4es_close(void) { teardown.push_back("gl4es_close"); }

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

struct Version {
    int version, revision;  // version -1: the library does not exist
};

// One cell of the version table: the driver's version, the library's version, and whether the
// library hands out its interface once it is open.
struct OpenCase {
    Version w3dn;
    Version ogles2;
    bool interface;
};

// Labels a failing case in the test output: versions 54.16 and -1 with an interface give
// "Warp3DNova 54.16, ogles2 none, interface".
std::string Describe(const OpenCase &c) {
    auto v = [](Version x) { return x.version < 0 ? std::string("none") : std::to_string(x.version) + "." + std::to_string(x.revision); };
    return "Warp3DNova " + v(c.w3dn) + ", ogles2 " + v(c.ogles2) + (c.interface ? ", interface" : ", no interface");
}

// Runs all 5 x 5 x 2 = 50 combinations and works out the expected result from the version rules
// for each, so that the two checks are also seen failing together.
TEST(Ogles2Loader, VersionTable) {
    // The values sit on both sides of 54.16: 53.99 shows that a high revision does not make up for
    // a low version, and 55.0 that a low revision does no harm once the version is higher.
    const Version drivers[] = {{-1, 0}, {53, 99}, {54, 15}, {54, 16}, {55, 0}};
    const Version libraries[] = {{-1, 0}, {2, 9}, {3, 2}, {3, 3}, {4, 0}};
    for (Version w3dn : drivers) {
        for (Version ogles2 : libraries) {
            for (bool interface : {true, false}) {
                OpenCase c{w3dn, ogles2, interface};
                SCOPED_TRACE(Describe(c));
                // The reset has to come first, since it also restores the stub library's settings
                // and would undo the lines that follow.
                ResetGles();
                OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_RECORDING);
                OGLES2Stub_SetLibraries(ogles2.version, ogles2.revision, w3dn.version, w3dn.revision);
                OGLES2Stub_SetInterfaceAvailable(interface);
                teardown.clear();
                // A copy, not a reference: the counters keep running through all the cases, so
                // only the difference from this point belongs to the case.
                AmigaExecCounters before = *AmigaStub_ExecCounters();

                void *handle = nullptr;
                ogles2_open_gl4es(&handle);

                bool driverOk = w3dn.version > 54 || (w3dn.version == 54 && w3dn.revision >= 16);
                // Opening depends on the version alone, while the revision is judged afterwards.
                // So 2.9 never opens and leaves nothing to undo, whereas 3.2 opens and is then
                // refused.
                bool opened = ogles2.version >= 3;
                bool libraryOk = ogles2.version > 3 || (ogles2.version == 3 && ogles2.revision >= 3);
                bool success = opened && libraryOk && interface;
                std::vector<std::string> expectedTeardown;
                // An old driver triggers one clean-up pair but does not stop the loader from
                // trying ogles2.library, and a library refused after opening adds a second pair.
                // Driver 54.15 with library 3.2 therefore gives four entries, 54.15 with 2.9 gives
                // two, and 54.16 with 2.9 gives none.
                if (!driverOk) {
                    expectedTeardown = {"shutdownENV_gl4es", "gl4es_close"};
                }
                if (opened && !success) {
                    expectedTeardown.push_back("shutdownENV_gl4es");
                    expectedTeardown.push_back("gl4es_close");
                }

                EXPECT_EQ(success, IOGLES2 != nullptr);
                EXPECT_EQ(success, OGLES2Base != nullptr);
                EXPECT_EQ(success ? static_cast<void *>(OGLES2Base) : nullptr, handle);
                // An old driver clears this flag even when the library itself opened, so a set
                // IOGLES2 does not imply a set flag.
                EXPECT_EQ((driverOk && success) ? 1 : 0, ogles2_new_enough);
                EXPECT_EQ(success ? 1 : 0, ogles2_has_program_binary);
                EXPECT_EQ(expectedTeardown, teardown);
                const AmigaExecCounters &after = *AmigaStub_ExecCounters();
                int stillOpen = (after.opens - before.opens) - (after.closes - before.closes);
                // An accepted driver keeps one library open whatever becomes of ogles2.library.
                // Driver 54.16 with library 4.0 and its interface leaves two open; 54.15 with 3.2
                // leaves none.
                EXPECT_EQ((driverOk ? 1 : 0) + (success ? 1 : 0), stillOpen);
                // Only the ogles2 interface may stay held; whatever else was obtained on the way
                // must have been dropped again.
                EXPECT_EQ(success ? 1 : 0, (after.interfacesGot - before.interfacesGot) -
                                               (after.interfacesDropped - before.interfacesDropped));
                if (success) {
                    EXPECT_EQ(ogles2.version, OGLES2Base->lib_Version);
                    EXPECT_EQ(ogles2.revision, OGLES2Base->lib_Revision);
                }
            }
        }
    }
    ResetGles();
}

// The loader may be asked again while its globals are set. It must then fill in the handle without
// raising the open count, because one close has to be enough to release the library.
TEST(Ogles2Loader, SecondOpenHandsOutTheSameBaseAndOpensNothing) {
    void *first = OpenGles(OGLES2STUB_BACKEND_RECORDING);
    ASSERT_NE(nullptr, first);
    AmigaExecCounters before = *AmigaStub_ExecCounters();
    void *second = nullptr;
    ogles2_open_gl4es(&second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(before.opens, AmigaStub_ExecCounters()->opens);
    EXPECT_EQ(before.interfacesGot, AmigaStub_ExecCounters()->interfacesGot);
    ResetGles();
}

// The first close gives back one interface and one library and clears both globals, which is how
// the second call finds nothing left to release. The option clean-up runs on both calls, and
// gl4es_close on neither.
TEST(Ogles2Loader, CloseDropsAndClosesAndARepeatOnlyCleansUp) {
    ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
    teardown.clear();
    AmigaExecCounters before = *AmigaStub_ExecCounters();
    ogles2_close_gl4es();
    EXPECT_EQ(nullptr, IOGLES2);
    EXPECT_EQ(nullptr, OGLES2Base);
    EXPECT_EQ(before.interfacesDropped + 1, AmigaStub_ExecCounters()->interfacesDropped);
    EXPECT_EQ(before.closes + 1, AmigaStub_ExecCounters()->closes);
    ogles2_close_gl4es();
    EXPECT_EQ(before.closes + 1, AmigaStub_ExecCounters()->closes);
    EXPECT_EQ((std::vector<std::string>{"shutdownENV_gl4es", "shutdownENV_gl4es"}), teardown);
    ResetGles();
}

// ---- forwarders, generated from the one table ----

template <typename T>
T MakeArg(int function, int position) {
    // Builds an address from the function's number and the argument's position, different for each
    // pair while positions stay below 16: function 2, position 3 gives 0x10023. No object lives
    // there, so it may be passed on and printed but not followed.
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<uintptr_t>(0x10000 + function * 16 + position));
    } else if constexpr (std::is_floating_point_v<T>) {
        // Quarters are exact in binary, so the value survives the trip through a float and prints
        // the same on both sides: function 2, position 0 gives 2.25.
        return static_cast<T>(function + 0.25 * (position + 1));
    } else {
        // A narrow type keeps only the low bits: function 40, position 0 gives 281, which an
        // unsigned byte holds as 25. The expected text is made from the value after this cast, so
        // both sides agree.
        return static_cast<T>(function * 7 + position + 1);
    }
}

// Adds one argument to the text that the recorded call is compared with. Separator and number
// formats must match the stub's recording exactly. Each value is widened first because snprintf
// cannot see its argument types and trusts the format.
template <typename T>
void AppendExpected(std::string &out, T value) {
    if (!out.empty()) out += ", ";
    char text[64];
    if constexpr (std::is_pointer_v<T>) {
        snprintf(text, sizeof text, "%p", (const void *)value);
    } else if constexpr (std::is_floating_point_v<T>) {
        snprintf(text, sizeof text, "%g", (double)value);
    } else if constexpr (std::is_signed_v<T>) {
        snprintf(text, sizeof text, "%lld", (long long)value);
    } else {
        snprintf(text, sizeof text, "%llu", (unsigned long long)value);
    }
    out += text;
}

template <typename R, typename... A, size_t... I>
void CheckForwarder(R (*forwarder)(A...), const char *name, int index, std::index_sequence<I...>) {
    SCOPED_TRACE(name);
    // The arguments are kept in a tuple so that the expected text and the call use the very same
    // values.
    std::tuple<A...> args{MakeArg<A>(index, static_cast<int>(I))...};
    std::string expected;
    (AppendExpected(expected, std::get<I>(args)), ...);
    int calls = OGLES2Stub_CallCount();
    if constexpr (std::is_void_v<R>) {
        std::apply(forwarder, args);
    } else {
        // The recording backend answers a numeric function with its place in the table plus one,
        // and a pointer function with a fixed text. A forwarder that drops the result, or returns
        // another function's, is noticed here.
        R result = std::apply(forwarder, args);
        if constexpr (std::is_pointer_v<R>) {
            EXPECT_STREQ("recorded", reinterpret_cast<const char *>(result));
        } else {
            EXPECT_EQ(static_cast<R>(index + 1), result);
        }
    }
    // Must hold before the last call is read: without a new record, the checks below would look at
    // the previous forwarder's call or at none.
    ASSERT_EQ(calls + 1, OGLES2Stub_CallCount());
    const OGLES2StubCall *call = OGLES2Stub_LastCall();
    EXPECT_STREQ(name, call->name);
    EXPECT_EQ(static_cast<const void *>(IOGLES2), call->self);
    EXPECT_EQ(expected, call->args);
}

// Entry point without the index sequence, which it derives from the number of parameters. A
// function without parameters gets an empty sequence and an empty expected text.
template <typename R, typename... A>
void CheckForwarder(R (*forwarder)(A...), const char *name, int index) {
    CheckForwarder(forwarder, name, index, std::index_sequence_for<A...>{});
}

TEST(Ogles2Forwarders, EachReachesItsOwnSlotWithTheInterfaceFirst) {
    ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
    int index = 0;
// Each row takes the next number, so neighbouring functions with the same signature still get
// different arguments. The final count of 142 catches a row lost from or added to the table.
#define CHECK_FORWARDER(ret, name, stem, params, args) CheckForwarder(&ogles2_##name, #name, index++);
    OGLES2_FUNCTIONS(CHECK_FORWARDER)
#undef CHECK_FORWARDER
    EXPECT_EQ(142, index);
    ResetGles();
}

// The library's interface order, written out here and not taken from the list that generates the
// record: a name given the wrong slot there would otherwise go unseen. It is also the order of the
// functions in the Khronos <GLES2/gl2.h>.
const char *const kInterfaceOrder[] = {
    "glActiveTexture", "glAttachShader", "glBindAttribLocation", "glBindBuffer", "glBindFramebuffer",
    "glBindRenderbuffer", "glBindTexture", "glBlendColor", "glBlendEquation", "glBlendEquationSeparate",
    "glBlendFunc", "glBlendFuncSeparate", "glBufferData", "glBufferSubData", "glCheckFramebufferStatus",
    "glClear", "glClearColor", "glClearDepthf", "glClearStencil", "glColorMask", "glCompileShader",
    "glCompressedTexImage2D", "glCompressedTexSubImage2D", "glCopyTexImage2D", "glCopyTexSubImage2D",
    "glCreateProgram", "glCreateShader", "glCullFace", "glDeleteBuffers", "glDeleteFramebuffers",
    "glDeleteProgram", "glDeleteRenderbuffers", "glDeleteShader", "glDeleteTextures", "glDepthFunc",
    "glDepthMask", "glDepthRangef", "glDetachShader", "glDisable", "glDisableVertexAttribArray",
    "glDrawArrays", "glDrawElements", "glEnable", "glEnableVertexAttribArray", "glFinish", "glFlush",
    "glFramebufferRenderbuffer", "glFramebufferTexture2D", "glFrontFace", "glGenBuffers", "glGenerateMipmap",
    "glGenFramebuffers", "glGenRenderbuffers", "glGenTextures", "glGetActiveAttrib", "glGetActiveUniform",
    "glGetAttachedShaders", "glGetAttribLocation", "glGetBooleanv", "glGetBufferParameteriv", "glGetError",
    "glGetFloatv", "glGetFramebufferAttachmentParameteriv", "glGetIntegerv", "glGetProgramiv",
    "glGetProgramInfoLog", "glGetRenderbufferParameteriv", "glGetShaderiv", "glGetShaderInfoLog",
    "glGetShaderPrecisionFormat", "glGetShaderSource", "glGetString", "glGetTexParameterfv",
    "glGetTexParameteriv", "glGetUniformfv", "glGetUniformiv", "glGetUniformLocation", "glGetVertexAttribfv",
    "glGetVertexAttribiv", "glGetVertexAttribPointerv", "glHint", "glIsBuffer", "glIsEnabled",
    "glIsFramebuffer", "glIsProgram", "glIsRenderbuffer", "glIsShader", "glIsTexture", "glLineWidth",
    "glLinkProgram", "glPixelStorei", "glPolygonOffset", "glReadPixels", "glReleaseShaderCompiler",
    "glRenderbufferStorage", "glSampleCoverage", "glScissor", "glShaderBinary", "glShaderSource",
    "glStencilFunc", "glStencilFuncSeparate", "glStencilMask", "glStencilMaskSeparate", "glStencilOp",
    "glStencilOpSeparate", "glTexImage2D", "glTexParameterf", "glTexParameterfv", "glTexParameteri",
    "glTexParameteriv", "glTexSubImage2D", "glUniform1f", "glUniform1fv", "glUniform1i", "glUniform1iv",
    "glUniform2f", "glUniform2fv", "glUniform2i", "glUniform2iv", "glUniform3f", "glUniform3fv", "glUniform3i",
    "glUniform3iv", "glUniform4f", "glUniform4fv", "glUniform4i", "glUniform4iv", "glUniformMatrix2fv",
    "glUniformMatrix3fv", "glUniformMatrix4fv", "glUseProgram", "glValidateProgram", "glVertexAttrib1f",
    "glVertexAttrib1fv", "glVertexAttrib2f", "glVertexAttrib2fv", "glVertexAttrib3f", "glVertexAttrib3fv",
    "glVertexAttrib4f", "glVertexAttrib4fv", "glVertexAttribPointer", "glViewport",
};

// Measures where each function pointer lies in the interface record and compares it with the
// hand-written order. Nothing is called, so an empty record is enough.
TEST(Ogles2Forwarders, InterfaceSlotsFollowTheContextSlotsInTheLibrarysOrder) {
    OGLES2IFace iface{};
    const char *base = reinterpret_cast<const char *>(&iface);
    std::vector<std::pair<std::string, size_t>> slots;  // name and offset, from the record
#define RECORD_SLOT(ret, name, stem, params, args) \
    slots.emplace_back(#name, static_cast<size_t>(reinterpret_cast<const char *>(&iface.name) - base));
    OGLES2_FUNCTIONS(RECORD_SLOT)
#undef RECORD_SLOT
    ASSERT_EQ(std::size(kInterfaceOrder), slots.size());
    // The GL functions start directly behind aglSetBitmap, one pointer apart. With 8-byte
    // pointers, entry 2 has to lie 16 bytes after the first.
    size_t first = static_cast<size_t>(reinterpret_cast<const char *>(&iface.aglSetBitmap) - base) + sizeof(void *);
    for (size_t i = 0; i < std::size(kInterfaceOrder); i++) {
        // Searches by name, so the order of rows in the table does not matter. With equal lengths
        // checked above and each listed name found here, the table has no function beyond the
        // list.
        auto slot = std::find_if(slots.begin(), slots.end(), [&](const auto &s) { return s.first == kInterfaceOrder[i]; });
        ASSERT_NE(slot, slots.end()) << kInterfaceOrder[i] << " has no slot";
        EXPECT_EQ(first + i * sizeof(void *), slot->second) << kInterfaceOrder[i] << " is not slot " << i;
    }
}

// ---- lookups ----

TEST(Ogles2Lookup, NamesOfTheTableGetTheirForwarderOthersGoToTheLibrary) {
    // Relies on the tests before this one having left the loader closed, which is why they end
    // with a reset.
    EXPECT_EQ(nullptr, ogles2_getproc_gl4es("glClear")) << "before the open";
    ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
#define CHECK_LOOKUP(ret, name, stem, params, args) \
    EXPECT_EQ(reinterpret_cast<void *>(&ogles2_##name), ogles2_getproc_gl4es(#name)) << #name;
    OGLES2_FUNCTIONS(CHECK_LOOKUP)
#undef CHECK_LOOKUP
    EXPECT_EQ(0, OGLES2Stub_CallCount()) << "no name of the table reaches the library's lookup";

    // The match is case-sensitive: this spelling misses the table, goes on to the library's own
    // lookup and comes back as null.
    EXPECT_EQ(nullptr, ogles2_getproc_gl4es("glclear"));
    ASSERT_NE(nullptr, OGLES2Stub_LastCall());
    EXPECT_STREQ("aglGetProcAddress", OGLES2Stub_LastCall()->name);
    EXPECT_STREQ("glclear", OGLES2Stub_LastCall()->args);
    // The two program-binary functions are extensions outside the table, so their address is the
    // library's own and not a forwarder's.
    EXPECT_EQ(OGLES2Stub_ExtensionAddress(), ogles2_getproc_gl4es("glGetProgramBinaryOES"));
    EXPECT_EQ(OGLES2Stub_ExtensionAddress(), ogles2_getproc_gl4es("glProgramBinaryOES"));

    // Library 3.2 opens but falls short of 3.3. After that even a name of the table must give
    // null, because its forwarder would have no interface to call through.
    ResetGles();
    OGLES2Stub_SetLibraries(3, 2, 54, 16);
    void *handle = nullptr;
    ogles2_open_gl4es(&handle);
    EXPECT_EQ(nullptr, ogles2_getproc_gl4es("glClear")) << "after a refused open";
    ResetGles();
}

// Both spellings of each GLX name lead to one function. GL names resolve to gl4es's own entry
// points: a program asking for glClear must get the translating version and not the forwarder to
// ogles2.library, although both exist in this binary.
TEST(Ogles2Lookup, GlxNamesAndGl4esEntries) {
    EXPECT_EQ(reinterpret_cast<void *>(&glXGetProcAddress), glXGetProcAddress("glXGetProcAddressARB"));
    EXPECT_EQ(reinterpret_cast<void *>(&glXGetProcAddress), glXGetProcAddress("glXGetProcAddress"));
    EXPECT_EQ(reinterpret_cast<void *>(&glXSwapIntervalMESA), glXGetProcAddress("glXSwapIntervalSGI"));
    EXPECT_EQ(reinterpret_cast<void *>(&glXSwapIntervalMESA), glXGetProcAddress("glXSwapIntervalMESA"));
    EXPECT_EQ(reinterpret_cast<void *>(&glClear), glXGetProcAddress("glClear"));
    EXPECT_NE(reinterpret_cast<void *>(&ogles2_glClear), glXGetProcAddress("glClear"));
    EXPECT_EQ(nullptr, glXGetProcAddress("glNoSuchFunction"));
}

}  // namespace
