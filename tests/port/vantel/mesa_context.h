// A current Mesa context through the stand-in ogles2.library, opened the way a program opens it
// (OpenAmigaResources), for tests that need real GL strings, shaders and logs.
#pragma once

#include "platform/ogles2/intuition_window.h"
#include "platform/ogles2/ogles2_iface.h"
#include "platform/ogles2/ogles2_stub.h"
#include "port/vantel/ogles2_loader.h"

namespace velkarn_test {

class MesaContext {
public:
    // IOGLES2 must be open on the Mesa backend.
    MesaContext() {
        window_.Width = 64 + 8;
        window_.Height = 48 + 24;
        window_.BorderLeft = window_.BorderRight = window_.BorderBottom = 4;
        window_.BorderTop = 20;
        TagItem tags[] = {{OGLES2_CCT_WINDOW, reinterpret_cast<uintptr_t>(&window_)}, {TAG_END, 0}};
        uint32 error = 0;
        context_ = IOGLES2->aglCreateContext2(IOGLES2, &error, tags);
        if (context_) IOGLES2->aglMakeCurrent(IOGLES2, context_);
    }
    ~MesaContext() {
        if (context_) {
            IOGLES2->aglMakeCurrent(IOGLES2, nullptr);
            IOGLES2->aglDestroyContext(IOGLES2, context_);
        }
    }
    MesaContext(const MesaContext &) = delete;
    MesaContext &operator=(const MesaContext &) = delete;
    bool Ok() const { return context_ != nullptr; }

private:
    Window window_{};
    void *context_ = nullptr;
};

}  // namespace velkarn_test
