// Shared between the parts of the ogles2.library stand-in; not for the system's code.
#pragma once

#include "platform/ogles2/ogles2_iface.h"

// Each backend fills every slot of the interface.
void OGLES2Recording_Fill(struct OGLES2IFace *iface);
void OGLES2Recording_Reset(void);
void OGLES2Mesa_Fill(struct OGLES2IFace *iface);
void OGLES2Mesa_Reset(void);

// Swaps presented by either backend since the last reset.
extern int ogles2StubSwaps;

// A backend's context calls into the interface: every backend names them alike.
#define OGLES2_FILL_CONTEXT_CALLS(iface)         \
    do {                                         \
        (iface)->aglCreateContext2 = CreateContext; \
        (iface)->aglSetParams2 = SetParams;      \
        (iface)->aglGetProcAddress = Lookup;     \
        (iface)->aglDestroyContext = DestroyContext; \
        (iface)->aglMakeCurrent = MakeCurrent;   \
        (iface)->aglSwapBuffers = SwapBuffers;   \
        (iface)->aglSetBitmap = SetBitmap;       \
    } while (0)
