// Opens the stand-in ogles2.library through the loader, as gl4es's start-up does in the host.
#pragma once

#include "platform/amiga/exec.h"
#include "platform/gl4es/gl4es_stub.h"
#include "platform/gl4es/glstate.h"
#include "platform/ogles2/ogles2_stub.h"
#include "port/vantel/agl_gl4es.h"
#include "port/vantel/ogles2_loader.h"

namespace velkarn_test {

// Back to a closed loader (the library is dropped and closed as the close routine would, without
// running the option layer's clean-up) and fresh stand-ins.
inline void ResetGles() {
    if (IOGLES2) {
        IExec->DropInterface(reinterpret_cast<Interface *>(IOGLES2));
    }
    if (OGLES2Base) {
        IExec->CloseLibrary(OGLES2Base);
    }
    IOGLES2 = nullptr;
    OGLES2Base = nullptr;
    ogles2_new_enough = 1;
    ogles2_has_program_binary = 0;
    agl_context_reset();
    OGLES2Stub_Reset();
    OGLES2Stub_Register();
    Gl4esStub_Reset();
}

// Opens the library on the given backend; returns the handle gl4es would get.
inline void *OpenGles(int backend) {
    ResetGles();
    OGLES2Stub_SetBackend(backend);
    void *handle = nullptr;
    ogles2_open_gl4es(&handle);
    return handle;
}

}  // namespace velkarn_test
