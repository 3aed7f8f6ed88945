// asl.library stand-in: a screen-mode requester whose user does what a test set.

#include <cstdarg>
#include <cstdlib>

#include "platform/amiga/asl_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/intuition_internal.h"
#include "platform/amiga/system_libraries.h"

// Plays the user of a screen-mode requester: tests choose an outcome and a mode, and the library
// calls answer from them. Everything sits in one shared AslState, which also records tags, request
// type and live requesters for tests to check.
AslIFace aslStubInterface;

namespace {

constexpr int kTagCapacity = 16;

struct AslState {
    int outcome = ASLSTUB_PICK;
    ScreenModeRequester pick{0x50041000u, 1920, 1080, 32, 0};
    // Zeroed arrays read as empty tag lists before the first request, since TAG_DONE is 0.
    TagItem allocTags[kTagCapacity + 1]{};
    TagItem requestTags[kTagCapacity + 1]{};
    uint32 requestType = 0;
    int live = 0;
};

AslState &State() {
    static AslState state;
    return state;
}

}  // namespace

APTR AslIFace::AllocAslRequestTags(uint32 requestType, ...) {
    AslState &s = State();
    // Recorded before the outcome is decided, so a refused request can be inspected too.
    STUB_COLLECT_TAGS(requestType, s.allocTags, kTagCapacity);
    s.requestType = requestType;
    AmigaStub_LogCall("AllocAslRequest");
    if (s.outcome == ASLSTUB_NO_REQUESTER || requestType != ASL_ScreenModeRequest) {
        return nullptr;
    }
    auto *r = static_cast<ScreenModeRequester *>(calloc(1, sizeof(ScreenModeRequester)));
    if (r) {
        s.live++;
    }
    return r;
}

BOOL AslIFace::AslRequestTags(APTR requester, ...) {
    AslState &s = State();
    STUB_COLLECT_TAGS(requester, s.requestTags, kTagCapacity);
    // A cancel leaves the requester's fields as they were.
    if (!requester || s.outcome == ASLSTUB_CANCEL) {
        return FALSE;
    }
    *static_cast<ScreenModeRequester *>(requester) = s.pick;
    return TRUE;
}

void AslIFace::FreeAslRequest(APTR requester) {
    if (requester) {
        State().live--;
        free(requester);
    }
}

extern "C" {

void AslStub_SetOutcome(int outcome) { State().outcome = outcome; }

void AslStub_SetMode(uint32 displayID, uint32 width, uint32 height, uint16 depth) {
    State().pick = {displayID, width, height, depth, 0};
}

// Points into the shared state, so the next allocation overwrites what it shows.
const struct TagItem *AslStub_AllocTags(void) { return State().allocTags; }
const struct TagItem *AslStub_RequestTags(void) { return State().requestTags; }
uint32 AslStub_LastRequestType(void) { return State().requestType; }
int AslStub_LiveRequesters(void) { return State().live; }

// Free requesters first: this zeroes their count without releasing them.
void AslStub_Reset(void) { State() = AslState{}; }

}  // extern "C"
