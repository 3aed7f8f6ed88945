// Shader programs from texts and files on Mesa (real compiler and linker logs), and what a failed
// build leaves behind on the recording library.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "port/vantel/es_util.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/mesa_context.h"
#include "tests/port/vantel/ogles2_test_library.h"

// A read can be made to come back short, the rest of the buffer left as it was.
namespace {
// Zero lets each read through untouched; any other value is the number of bytes a larger byte-wise
// read delivers. TearDown puts it back to zero, so one test's short read cannot reach the next.
size_t shortRead;
}
extern "C" size_t __real_fread(void *, size_t, size_t, FILE *);
// With the linker's --wrap=fread, calls to fread land here and __real_fread is the C library's
// own. Reads with an element size other than 1 pass through, since there count is not a number of
// bytes.
extern "C" size_t __wrap_fread(void *buffer, size_t size, size_t count, FILE *file) {
    if (shortRead == 0 || size != 1 || count <= shortRead) return __real_fread(buffer, size, count, file);
    // The whole requested length is filled first, so what lies behind the short read is a run of X
    // and not zeros that would end the text by luck.
    memset(buffer, 'X', count);
    return __real_fread(buffer, 1, shortRead, file);
}

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

const char kVertex[] = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
const char kFragment[] = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
const char kBadFragment[] = "precision mediump float;\nvoid main() { gl_FragColor = undeclared; }\n";
// Compiles, but reads a varying the vertex shader never writes: the link fails.
const char kUnlinkedFragment[] = "precision mediump float;\nvarying vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";

// Runs each build in a real Mesa context. A skipped or failed SetUp still leads to TearDown, so
// the context may be null there, which reset() allows.
class Shaders : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) GTEST_SKIP() << "Mesa's software renderer is not available";
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_MESA));
        context = std::make_unique<velkarn_test::MesaContext>();
        ASSERT_TRUE(context->Ok());
    }
    void TearDown() override {
        shortRead = 0;
        // The context goes before the library it was made on is reset.
        context.reset();
        ResetGles();
    }
    // Runs one build with stderr captured. The text in errors is replaced and not appended, so a
    // test can reuse one string for several builds and see the last build's output alone.
    GLuint Build(const std::function<GLuint()> &body, std::string *errors) {
        testing::internal::CaptureStderr();
        GLuint program = body();
        *errors = testing::internal::GetCapturedStderr();
        return program;
    }
    static GLint CurrentProgram() {
        // No program has the name -1, so a query that writes nothing cannot pass for 0, which
        // means that no program is current.
        GLint current = -1;
        IOGLES2->glGetIntegerv(IOGLES2, GL_CURRENT_PROGRAM, &current);
        return current;
    }
    std::string File(const std::string &name, const std::string &text) {
        std::string path = dir.Path() + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::unique_ptr<velkarn_test::MesaContext> context;
    velkarn_test::TempDir dir;
};

TEST_F(Shaders, AGoodPairLinksAndIsMadeCurrent) {
    std::string errors;
    GLuint program = Build([] { return esBuildProgram(kVertex, kFragment, "plain.vert", "plain.frag"); }, &errors);
    ASSERT_NE(0u, program);
    // esBuildProgram does more than link: the caller finds the new program already in use.
    EXPECT_EQ(static_cast<GLint>(program), CurrentProgram());
    EXPECT_EQ(GL_TRUE, IOGLES2->glIsProgram(IOGLES2, program));
    EXPECT_EQ("", errors);
}

TEST_F(Shaders, AShaderThatDoesNotCompilePrintsItsLogAndGivesNoProgram) {
    std::string errors;
    GLuint program = Build([] { return esBuildProgram(kVertex, kBadFragment, "plain.vert", "bad.frag"); }, &errors);
    EXPECT_EQ(0u, program);
    EXPECT_EQ(0, CurrentProgram()) << "nothing was made current";
    // Position 0 means that the tag naming the failed source opens the output, with nothing
    // printed ahead of it.
    ASSERT_EQ(0u, errors.find("[From bad.frag:]\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find("undeclared")) << "Mesa's own log: " << errors;
    EXPECT_EQ(std::string::npos, errors.find("[From plain.vert")) << "a clean log prints nothing";
}

TEST_F(Shaders, AProgramThatDoesNotLinkPrintsTheProgramLog) {
    std::string errors;
    GLuint program =
        Build([] { return esBuildProgram(kVertex, kUnlinkedFragment, "plain.vert", "varying.frag"); }, &errors);
    EXPECT_EQ(0u, program);
    EXPECT_EQ(0, CurrentProgram());
    // A link concerns both shaders, so its log is tagged with the two names joined by a plus.
    ASSERT_NE(std::string::npos, errors.find("[From plain.vert+varying.frag:]\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find("colour")) << errors;
}

TEST_F(Shaders, FilesAreReadWholeAndMissingOnesNamed) {
    std::string vertex = File("a.vert", kVertex), fragment = File("a.frag", kFragment);
    std::string errors;
    EXPECT_NE(0u, Build([&] { return esLoadProgramFiles(vertex.c_str(), fragment.c_str()); }, &errors));
    EXPECT_NE(0u, Build([&] { return esLoadProgramFiles2(vertex.c_str(), fragment.c_str()); }, &errors));
    EXPECT_EQ("", errors);

    std::string missingV = dir.Path() + "/none.vert", missingF = dir.Path() + "/none.frag";
    EXPECT_EQ(0u, Build([&] { return esLoadProgramFiles(missingV.c_str(), missingF.c_str()); }, &errors));
    // Two lines are wanted: the loader goes on to the second file after the first has failed, so
    // both missing files are named in one run.
    EXPECT_EQ("Failed to read " + missingV + " from disk.\nFailed to read " + missingF + " from disk.\n", errors);
    EXPECT_EQ(0u, Build([&] { return esLoadProgramFiles2(vertex.c_str(), missingF.c_str()); }, &errors));
    EXPECT_EQ("Failed to read " + missingF + " from disk.\n", errors);
    // A folder opens but cannot be read.
    EXPECT_EQ(0u, Build([&] { return esLoadProgramFiles(dir.Path().c_str(), fragment.c_str()); }, &errors));
    EXPECT_EQ("Failed to read " + dir.Path() + " from disk.\n", errors);
}

// Neither loader waits on a path that is no plain file; each such path gets the loaders' line.
TEST(ShaderFiles, WhatWouldBlockIsRefusedAtOnceAndNamed) {
    velkarn_test::TempDir dir;
    const std::string fifo = dir.Path() + "/shader.fifo";
    // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody
    // does here.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (GLuint (*load)(const char *, const char *) : {esLoadProgramFiles, esLoadProgramFiles2}) {
        // A loader stuck in open or in an endless read could not be stopped from within, so a
        // child runs it and is given 10000 ms.
        const velkarn_test::ChildResult child = velkarn_test::RunInChild(
            [&] { return static_cast<int>(load(fifo.c_str(), "/dev/zero")) + (load(dir.Path().c_str(), fifo.c_str()) ? 1 : 0); },
            10000);
        EXPECT_FALSE(child.timedOut) << "a path blocked the loader";
        // The exit code adds the first call's program name to 1 for a program from the second
        // call, so 0 means that both calls gave none.
        EXPECT_EQ(0, child.exitCode);
        // Each of the two calls names its vertex path first and its fragment path second, which
        // gives four lines in this order.
        EXPECT_EQ("Failed to read " + fifo + " from disk.\nFailed to read /dev/zero from disk.\n" +
                      "Failed to read " + dir.Path() + " from disk.\nFailed to read " + fifo + " from disk.\n",
                  child.output);
    }
}

TEST_F(Shaders, AShortReadEndsTheTextWhereTheReadEnded) {
    std::string padded = std::string(kFragment) + "// padding that is never read\n";
    std::string vertex = File("b.vert", kVertex), fragment = File("b.frag", padded);
    // The limit is 67 bytes. A read of the 65-byte vertex text is within it and passes whole,
    // while one of the 97-byte padded fragment stops after 67, exactly at the end of kFragment.
    shortRead = strlen(kFragment);
    std::string errors;
    // Ending the text at the requested 97 bytes would leave 30 X characters behind the last brace,
    // which is no GLSL, and the build would give 0.
    EXPECT_NE(0u, Build([&] { return esLoadProgramFiles(vertex.c_str(), fragment.c_str()); }, &errors)) << errors;
}

// Works on the recording library, which needs no Mesa and no context: here the calls made are of
// interest, not what a compiler says.
class ShadersRecorded : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING)); }
    void TearDown() override { ResetGles(); }
};

TEST_F(ShadersRecorded, AFailedBuildDeletesItsShadersAndSelectsNothing) {
    // The recording library answers no status: neither shader counts as compiled.
    OGLES2Stub_ClearCalls();
    EXPECT_EQ(0u, esBuildProgram(kVertex, kFragment, "v", "f"));
    std::vector<std::string> names;
    // The names are copied into strings so that std::count can compare them by content and not by
    // pointer.
    for (int i = 0; i < OGLES2Stub_CallCount(); i++) names.push_back(OGLES2Stub_Call(i)->name);
    auto count = [&](const char *name) { return std::count(names.begin(), names.end(), std::string(name)); };
    // Two creations show that the second shader is tried even though the first did not count as
    // compiled; this is what lets one build report on both sources.
    EXPECT_EQ(2, count("glCreateShader"));
    // Every shader made is deleted again, and the zero counts below show that the build ends
    // before it asks for a program.
    EXPECT_EQ(2, count("glDeleteShader"));
    EXPECT_EQ(0, count("glCreateProgram"));
    EXPECT_EQ(0, count("glUseProgram"));
    EXPECT_EQ(0, count("glLinkProgram"));
}

}  // namespace
