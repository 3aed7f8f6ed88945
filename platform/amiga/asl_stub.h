// Test hooks of the asl.library stand-in: what the user does in the screen-mode requester. The
// system's code never includes this.
#pragma once

#include "platform/amiga/asl.h"

extern "C" {

enum {
    ASLSTUB_PICK = 0,        // the user picks the mode set with AslStub_SetMode (the default)
    ASLSTUB_CANCEL = 1,      // the user cancels
    ASLSTUB_NO_REQUESTER = 2 // the requester cannot be allocated
};
void AslStub_SetOutcome(int outcome);
// The mode and depth the user picks (default 0x50041000, 1920 x 1080, 32 bits).
void AslStub_SetMode(uint32 displayID, uint32 width, uint32 height, uint16 depth);
// The tags of the last AllocAslRequestTags and AslRequestTags calls, ended by TAG_END.
const struct TagItem *AslStub_AllocTags(void);
const struct TagItem *AslStub_RequestTags(void);
uint32 AslStub_LastRequestType(void);
// Requesters allocated and not freed.
int AslStub_LiveRequesters(void);
void AslStub_Reset(void);

}  // extern "C"
