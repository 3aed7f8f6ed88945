// ogles2.library and Warp3DNova.library as Exec sees them: bases with the versions a test sets,
// and the one interface "main", filled by the chosen backend when a caller asks for it.

#include <cstdio>
#include "platform/amiga/exec_stub.h"
#include <cstdlib>
#include <cstring>

#include "platform/ogles2/ogles2_internal.h"
#include "platform/ogles2/ogles2_stub.h"

// Both backends share this one counter. The Mesa backend raises it only after a frame has been
// read back, so a swap that fails for lack of memory is not counted.
int ogles2StubSwaps = 0;

namespace {

// Everything here is constant-initialised: the host's start-up may open the library from a
// static constructor before any dynamic initialiser of this file has run.
constexpr int kDefaultOgles2Version = 3, kDefaultOgles2Revision = 3;
constexpr int kDefaultW3dnVersion = 54, kDefaultW3dnRevision = 16;

struct StubLibraryState {
    Library base;
    // Kept apart from the version, because an absent library must refuse even a request for
    // version 0.
    bool present;
};

StubLibraryState ogles2Lib = {{"ogles2.library", kDefaultOgles2Version, kDefaultOgles2Revision, 0}, true};
StubLibraryState w3dnLib = {{"Warp3DNova.library", kDefaultW3dnVersion, kDefaultW3dnRevision, 0}, true};
bool interfaceAvailable = true;
int backend = OGLES2STUB_BACKEND_MESA;
// The one interface object that callers are given, so a refill for another backend also changes
// the slots seen through a pointer handed out earlier.
OGLES2IFace ogles2Interface;

// Succeeds up to the version set: with 54, a request for 54 gets the base and one for 55 gets
// null. The revision plays no part.
Library *OpenWith(StubLibraryState &lib, uint32 minVersion) {
    if (!lib.present || lib.base.lib_Version < minVersion) {
        return nullptr;
    }
    return &lib.base;
}

Library *OpenOgles2(uint32 minVersion) { return OpenWith(ogles2Lib, minVersion); }
Library *OpenW3dn(uint32 minVersion) { return OpenWith(w3dnLib, minVersion); }
void CloseAny(Library *) {}

Interface *GetOgles2Interface(Library *, const char *name, uint32 version) {
    if (!interfaceAvailable || strcmp(name, "main") != 0 || version != 1) {
        return nullptr;
    }
    // The backend is read here, so OGLES2Stub_SetBackend takes effect at the next request for the
    // interface. A value other than the recording one selects Mesa.
    if (backend == OGLES2STUB_BACKEND_RECORDING) {
        OGLES2Recording_Fill(&ogles2Interface);
    } else {
        OGLES2Mesa_Fill(&ogles2Interface);
    }
    ogles2Interface.Data_LibBase = &ogles2Lib.base;
    ogles2Interface.Data_Name = "main";
    ogles2Interface.Data_Version = 1;
    return &ogles2Interface;
}

// Warp3DNova.library can be opened and its version read, but it yields no interface.
Interface *GetNoInterface(Library *, const char *, uint32) { return nullptr; }
void DropAny(Interface *) {}

const AmigaStubLibrary ogles2Record = {"ogles2.library", OpenOgles2, CloseAny, GetOgles2Interface, DropAny};
const AmigaStubLibrary w3dnRecord = {"Warp3DNova.library", OpenW3dn, CloseAny, GetNoInterface, DropAny};

// A negative version makes the library absent; a negative revision is stored as 0.
void SetVersion(StubLibraryState &lib, int version, int revision) {
    lib.present = version >= 0;
    lib.base.lib_Version = static_cast<uint16>(version < 0 ? 0 : version);
    lib.base.lib_Revision = static_cast<uint16>(revision < 0 ? 0 : revision);
}

// "VERSION.REVISION" or "none"; an unset variable leaves the library as it is.
bool ConfigureOne(StubLibraryState &lib, const char *variable) {
    const char *value = getenv(variable);
    if (!value) {
        return true;
    }
    if (strcmp(value, "none") == 0) {
        SetVersion(lib, -1, 0);
        return true;
    }
    int version = 0, revision = 0;
    char tail = 0;
    // The %c catches trailing text: "3.3" converts two items and passes, while "3.3x" converts
    // three and "3" one, so both are refused. A refused value leaves the library unchanged.
    if (sscanf(value, "%d.%d%c", &version, &revision, &tail) != 2 || version < 0 || version > 65535 ||
        revision < 0 || revision > 65535) {
        fprintf(stderr, "%s: expected VERSION.REVISION or none, got \"%s\"\n", variable, value);
        return false;
    }
    SetVersion(lib, version, revision);
    return true;
}

}  // namespace

extern "C" {

void OGLES2Stub_SetLibraries(int ogles2Version, int ogles2Revision, int w3dnVersion, int w3dnRevision) {
    SetVersion(ogles2Lib, ogles2Version, ogles2Revision);
    SetVersion(w3dnLib, w3dnVersion, w3dnRevision);
}

int OGLES2Stub_ConfigureFromEnvironment(void) {
    bool ok = ConfigureOne(ogles2Lib, "VELKARN_OGLES2_VERSION");
    // ConfigureOne stands left of && so that the second variable is still read, and its error
    // printed, when the first was bad.
    ok = ConfigureOne(w3dnLib, "VELKARN_W3DN_VERSION") && ok;
    return ok ? 1 : 0;
}

void OGLES2Stub_SetInterfaceAvailable(int available) { interfaceAvailable = available != 0; }

void OGLES2Stub_SetBackend(int which) { backend = which; }

void OGLES2Stub_Register(void) {
    AmigaStub_RegisterLibrary(&ogles2Record);
    AmigaStub_RegisterLibrary(&w3dnRecord);
}

// Default versions return as well, so settings from the environment or OGLES2Stub_SetLibraries
// must be made again after a reset.
void OGLES2Stub_Reset(void) {
    OGLES2Recording_Reset();
    OGLES2Mesa_Reset();
    SetVersion(ogles2Lib, kDefaultOgles2Version, kDefaultOgles2Revision);
    SetVersion(w3dnLib, kDefaultW3dnVersion, kDefaultW3dnRevision);
    interfaceAvailable = true;
    backend = OGLES2STUB_BACKEND_MESA;
    ogles2StubSwaps = 0;
}

int OGLES2Stub_SwapCount(void) { return ogles2StubSwaps; }

}  // extern "C"
