// The stand-in libraries as Exec opens them: versions from the host's environment, the interface
// on request, and the recording backend's context model.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/amiga/exec.h"
#include "platform/ogles2/ogles2_iface.h"
#include "platform/ogles2/ogles2_stub.h"

namespace {

// The library versions, the backend and the context records belong to the process, not to a test,
// so they are reset on both sides of each test.
class Ogles2Library : public ::testing::Test {
protected:
    void SetUp() override {
        OGLES2Stub_Reset();
        OGLES2Stub_Register();
    }
    void TearDown() override {
        // Environment variables outlive a test too; one left set could change the versions a later
        // test configures.
        unsetenv("VELKARN_OGLES2_VERSION");
        unsetenv("VELKARN_W3DN_VERSION");
        OGLES2Stub_Reset();
    }
};

TEST_F(Ogles2Library, VersionsFromTheEnvironment) {
    // Asking for version 0 accepts whatever version is present, here the default 3.3.
    Library *lib = IExec->OpenLibrary("ogles2.library", 0);
    ASSERT_NE(nullptr, lib);
    EXPECT_EQ(3, lib->lib_Version);
    EXPECT_EQ(3, lib->lib_Revision);
    IExec->CloseLibrary(lib);

    // The text is split at the dot into two whole numbers, so "4.12" is version 4, revision 12.
    // "none" removes the library, and even a request for version 0 then fails.
    setenv("VELKARN_OGLES2_VERSION", "4.12", 1);
    setenv("VELKARN_W3DN_VERSION", "none", 1);
    EXPECT_EQ(1, OGLES2Stub_ConfigureFromEnvironment());
    lib = IExec->OpenLibrary("ogles2.library", 3);
    ASSERT_NE(nullptr, lib);
    EXPECT_EQ(4, lib->lib_Version);
    EXPECT_EQ(12, lib->lib_Revision);
    IExec->CloseLibrary(lib);
    EXPECT_EQ(nullptr, IExec->OpenLibrary("Warp3DNova.library", 0));

    // 2.9 is well formed, so configuring succeeds; it is the later request for version 3 that
    // fails. The driver stays absent because its "none" from the step above still holds.
    setenv("VELKARN_OGLES2_VERSION", "2.9", 1);
    unsetenv("VELKARN_W3DN_VERSION");
    EXPECT_EQ(1, OGLES2Stub_ConfigureFromEnvironment());
    EXPECT_EQ(nullptr, IExec->OpenLibrary("ogles2.library", 3)) << "older than the version asked for";
    EXPECT_EQ(nullptr, IExec->OpenLibrary("Warp3DNova.library", 0)) << "an unset variable changes nothing";

    // Exactly two unsigned numbers with one dot between them are wanted. These lack the dot, have
    // a letter for the revision, are empty, have a third part or carry a sign.
    for (const char *bad : {"3", "3.x", "", "3.3.1", "-1.0"}) {
        setenv("VELKARN_OGLES2_VERSION", bad, 1);
        EXPECT_EQ(0, OGLES2Stub_ConfigureFromEnvironment()) << bad;
    }
}

TEST_F(Ogles2Library, InterfaceMainVersionOneOnly) {
    OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_RECORDING);
    Library *lib = IExec->OpenLibrary("ogles2.library", 3);
    ASSERT_NE(nullptr, lib);
    // Both the name and the version have to match, and a refusal is a null pointer that needs no
    // DropInterface.
    EXPECT_EQ(nullptr, IExec->GetInterface(lib, "main", 2, nullptr));
    EXPECT_EQ(nullptr, IExec->GetInterface(lib, "other", 1, nullptr));
    OGLES2IFace *iface = static_cast<OGLES2IFace *>(IExec->GetInterface(lib, "main", 1, nullptr));
    ASSERT_NE(nullptr, iface);
    EXPECT_EQ(lib, iface->Data_LibBase);
    IExec->DropInterface(iface);
    // The library stays open while its interface is withheld, so a program has to check the two
    // results separately.
    OGLES2Stub_SetInterfaceAvailable(0);
    EXPECT_EQ(nullptr, IExec->GetInterface(lib, "main", 1, nullptr));
    IExec->CloseLibrary(lib);
    Library *driver = IExec->OpenLibrary("Warp3DNova.library", 54);
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(nullptr, IExec->GetInterface(driver, "main", 1, nullptr));
    IExec->CloseLibrary(driver);
}

TEST_F(Ogles2Library, RecordedContextsAndDoubleDestroys) {
    OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_RECORDING);
    Library *lib = IExec->OpenLibrary("ogles2.library", 3);
    OGLES2IFace *iface = static_cast<OGLES2IFace *>(IExec->GetInterface(lib, "main", 1, nullptr));
    ASSERT_NE(nullptr, iface);
    uint32 error = 0;
    // The recording backend makes a context without a tag list, so no window or bitmap is needed
    // here.
    void *a = iface->aglCreateContext2(iface, &error, nullptr);
    ASSERT_NE(nullptr, a);
    iface->aglMakeCurrent(iface, a);
    EXPECT_EQ(a, OGLES2Stub_CurrentContext());
    EXPECT_EQ(1, OGLES2Stub_LiveContexts());
    iface->aglDestroyContext(iface, a);
    // Destroying the current context also leaves none current, so later calls can't reach it
    // through a stale pointer.
    EXPECT_EQ(nullptr, OGLES2Stub_CurrentContext());
    EXPECT_EQ(0, OGLES2Stub_BadDestroys());
    // The second destroy of the same pointer is counted instead of being carried out, which lets a
    // test detect it afterwards.
    iface->aglDestroyContext(iface, a);
    EXPECT_EQ(1, OGLES2Stub_BadDestroys());
    iface->aglMakeCurrent(iface, a);
    EXPECT_EQ(nullptr, OGLES2Stub_CurrentContext()) << "a destroyed context cannot be made current";
    IExec->DropInterface(iface);
    IExec->CloseLibrary(lib);
}

}  // namespace
