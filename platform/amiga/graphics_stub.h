// Test hooks of the graphics.library stand-in: the vertical-blank and rastport counters, the
// display modes it knows, bitmap counters and fault injection. Only stand-ins and tests include
// this.
#pragma once

#include "platform/amiga/graphics.h"

extern "C" {

// WaitTOF calls since the last reset.
int AmigaStub_WaitTOFCount(void);
// InitRastPort calls since the last reset.
int AmigaStub_InitRastPortCount(void);
void AmigaStub_ResetGraphics(void);

// Modes known at start (nominal size, 32 bits deep at most), each named "Stub: WxH":
// 0x50001000 640x480, 0x50011000 800x600, 0x50021000 1024x768, 0x50031000 1280x720,
// 0x50041000 1920x1080. BestModeID answers the smallest that holds the nominal size and depth.
void GraphicsStub_AddMode(uint32 id, int width, int height, int maxDepth, const char *name);
// The mode's records are not in the database any more (GetDisplayInfoData answers 0).
void GraphicsStub_RemoveMode(uint32 id);
// The next n-th AllocBitMapTags from now (1 = the next) fails; 0 turns it off.
void GraphicsStub_FailBitMap(int nth);

struct GraphicsStubCounters {
    int bitmapsLive;
    int bitmapsAllocated;
    int badFrees;       // FreeBitMap of a bitmap that is not live
    int blits;
    int waitBOVP;
};
const struct GraphicsStubCounters *GraphicsStub_Counters(void);
// The tags of the last BestModeID and AllocBitMapTags calls, up to 16, ended by TAG_END.
const struct TagItem *GraphicsStub_LastBestModeTags(void);
const struct TagItem *GraphicsStub_LastBitMapTags(void);
// Whether a bitmap is live (allocated and not freed).
int GraphicsStub_BitMapLive(const struct BitMap *bitmap);
int GraphicsStub_BitMapWidth(const struct BitMap *bitmap);
// Modes back to the defaults, counters and fault injection cleared; bitmaps still live are freed.
void GraphicsStub_Reset(void);

}  // extern "C"
