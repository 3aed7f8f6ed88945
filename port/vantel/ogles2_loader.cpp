// The OpenGL ES 2 entry loader: opens ogles2.library for gl4es after checking the library and the
// Warp3DNova.library driver under it, answers gl4es's lookups with forwarders into the library's
// interface, and closes the library again.

#include "port/vantel/ogles2_loader.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/amiga/exec.h"
#include "platform/gl4es/gl4es.h"
#include "platform/gl4es/gl4es_gl.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/gl4es_hooks.h"
#include "port/vantel/ogles2_forwarders.h"

extern "C" {

struct OGLES2IFace *IOGLES2 = nullptr;
struct Library *OGLES2Base = nullptr;
int16_t ogles2_new_enough = 1;
int32_t ogles2_has_program_binary = 0;

// Each forwarder is a plain jump into the interface: no test, the interface read at every call.
#define OGLES2_FORWARDER(ret, name, stem, params, args) \
    ret ogles2_##name params { return IOGLES2->name OGLES2_SELF_ARGS args; }
OGLES2_FUNCTIONS(OGLES2_FORWARDER)
#undef OGLES2_FORWARDER

}  // extern "C"

namespace {

struct Entry {
    const char *name;
    void *forwarder;
};

const Entry entries[] = {
#define OGLES2_ENTRY(ret, name, stem, params, args) {#name, reinterpret_cast<void *>(&ogles2_##name)},
    OGLES2_FUNCTIONS(OGLES2_ENTRY)
#undef OGLES2_ENTRY
};
static_assert(sizeof entries / sizeof entries[0] == OGLES2_FUNCTION_COUNT);

// The oldest driver and library the loader accepts.
struct NeededLibrary {
    const char *name;
    uint16 version;
    uint16 revision;
};
const NeededLibrary kDriver = {"Warp3DNova.library", 54, 16};
const NeededLibrary kLibrary = {"ogles2.library", 3, 3};

bool NewEnough(const Library *library, const NeededLibrary &needed) {
    return library->lib_Version > needed.version ||
           (library->lib_Version == needed.version && library->lib_Revision >= needed.revision);
}

void FailureTeardown() {
    ogles2_new_enough = 0;
    ogles2_close_gl4es();
    gl4es_close();
}

}  // namespace

extern "C" {

void ogles2_open_gl4es(void **libraryHandle) {
    if (IOGLES2) {
        *libraryHandle = OGLES2Base;
        return;
    }

    // The driver is only checked: the program keeps no pointer to it and never closes it.
    Library *driver = IExec->OpenLibrary(kDriver.name, kDriver.version);
    if (!driver || !NewEnough(driver, kDriver)) {
        IExec->CloseLibrary(driver);
        FailureTeardown();
    }

    OGLES2Base = IExec->OpenLibrary(kLibrary.name, kLibrary.version);
    if (!OGLES2Base) {
        // Nothing can call through IOGLES2 now; the library's other parts must know it too.
        ogles2_new_enough = 0;
        return;
    }
    if (!NewEnough(OGLES2Base, kLibrary)) {
        IExec->CloseLibrary(OGLES2Base);
        OGLES2Base = nullptr;
        FailureTeardown();
        return;
    }
    IOGLES2 = static_cast<OGLES2IFace *>(IExec->GetInterface(OGLES2Base, "main", 1, nullptr));
    if (!IOGLES2) {
        IExec->CloseLibrary(OGLES2Base);
        OGLES2Base = nullptr;
        FailureTeardown();
        return;
    }
    ogles2_has_program_binary = 1;
    *libraryHandle = OGLES2Base;
}

// Exec is asked again: the loader keeps no pointer to the driver, and a library that was too old
// has been closed.
int ogles2_print_library_refusal(void) {
    for (const NeededLibrary *needed : {&kLibrary, &kDriver}) {
        Library *library = IExec->OpenLibrary(needed->name, 0);
        const bool newEnough = library && NewEnough(library, *needed);
        if (!newEnough) {
            char found[32] = "found none";
            if (library) {
                snprintf(found, sizeof found, "found %u.%u", static_cast<unsigned>(library->lib_Version),
                         static_cast<unsigned>(library->lib_Revision));
            }
            printf("ERROR: %s version %u.%u or newer is needed, %s\n", needed->name,
                   static_cast<unsigned>(needed->version), static_cast<unsigned>(needed->revision), found);
        }
        IExec->CloseLibrary(library);
        if (!newEnough) {
            return 1;
        }
    }
    return 0;
}

// When both are there and new enough, what was refused is the library's interface.
void ogles2_print_refusal(void) {
    if (!ogles2_print_library_refusal()) {
        printf("ERROR: %s version %u.%u or newer is needed, with its interface \"main\" version 1\n", kLibrary.name,
               static_cast<unsigned>(kLibrary.version), static_cast<unsigned>(kLibrary.revision));
    }
}

void *ogles2_getproc_gl4es(const char *name) {
    if (!IOGLES2 || !name) {
        return nullptr;
    }
    for (const Entry &entry : entries) {
        if (strcmp(entry.name, name) == 0) {
            return entry.forwarder;
        }
    }
    return IOGLES2->aglGetProcAddress(IOGLES2, name);
}

void ogles2_close_gl4es(void) {
    shutdownENV_gl4es();
    if (IOGLES2) {
        IExec->DropInterface(IOGLES2);
        IOGLES2 = nullptr;
    }
    if (OGLES2Base) {
        IExec->CloseLibrary(OGLES2Base);
        OGLES2Base = nullptr;
    }
}

void *glXGetProcAddress(const char *name) {
    if (!name) {
        return nullptr;
    }
    if (strcmp(name, "glXSwapIntervalMESA") == 0 || strcmp(name, "glXSwapIntervalSGI") == 0) {
        return reinterpret_cast<void *>(&glXSwapIntervalMESA);
    }
    if (strcmp(name, "glXGetProcAddress") == 0 || strcmp(name, "glXGetProcAddressARB") == 0) {
        return reinterpret_cast<void *>(&glXGetProcAddress);
    }
    return gl4es_GetProcAddress(name);
}

}  // extern "C"
