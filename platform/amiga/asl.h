// asl.library as the port layer uses it: the screen-mode requester.
#pragma once

#include "platform/amiga/exec.h"

#define ASL_ScreenModeRequest 2
#define ASLSM_TitleText 0x80080001u
#define ASLSM_InitialDisplayID 0x80080064u
#define ASLSM_DoDepth 0x8008006Fu
#define ASLSM_MinWidth 0x80080074u
#define ASLSM_MinHeight 0x80080076u
#define ASLSM_MinDepth 0x80080078u

// What the user picked, valid after AslRequestTags returned TRUE.
struct ScreenModeRequester {
    uint32 sm_DisplayID;
    uint32 sm_DisplayWidth;
    uint32 sm_DisplayHeight;
    uint16 sm_DisplayDepth;
    uint16 sm_OverscanType;
};

struct AslIFace : Interface {
    // Tag data pointer-wide, each passed as (uintptr_t). Null when the requester cannot be made.
    APTR AllocAslRequestTags(uint32 requestType, ...);
    // TRUE when the user picked something, FALSE when cancelled.
    BOOL AslRequestTags(APTR requester, ...);
    void FreeAslRequest(APTR requester);
};

// The library's own word (its resource opener fills it); null until then.
extern "C" struct AslIFace *IAsl;
