// graphics.library as the port layer uses it: the vertical-blank and display-beam waits, the
// rastport that texts are drawn through, display modes and their records, bitmaps with real pixel
// memory and the copy into a window.
#pragma once

#include "platform/amiga/exec.h"

typedef uint8 *PLANEPTR;

// A bitmap: rows of planes. Only the record is shared; the drawing behind it is the library's.
// The stand-in's bitmaps hold 4 bytes a pixel, red, green, blue, alpha, top row first, in
// Planes[0].
struct BitMap {
    uint16 BytesPerRow;
    uint16 Rows;
    uint8 Flags;
    uint8 Depth;
    uint16 pad;
    PLANEPTR Planes[8];
};

struct Layer;
struct TextFont;

// Drawing modes of a rastport and of Intuition texts.
#define JAM1 0
#define JAM2 1
#define COMPLEMENT 2
#define INVERSVID 4

// The drawing state that graphics calls take: where to draw (a layer or a bare bitmap) and how.
struct RastPort {
    struct Layer *Layer;
    struct BitMap *BitMap;
    uint8 Mask;
    int8 FgPen;
    int8 BgPen;
    int8 AOlPen;
    uint8 DrawMode;
    int16 cp_x;
    int16 cp_y;
    struct TextFont *Font;
};

struct ViewPort {
    int16 DWidth, DHeight;
    int16 DxOffset, DyOffset;
};

struct Rectangle {
    int16 MinX, MinY, MaxX, MaxY;
};

// Display database records (GetDisplayInfoData), with their 32-bit layout.
struct QueryHeader {
    uint32 StructID;
    uint32 DisplayID;
    uint32 SkipID;
    uint32 Length;
};
struct DimensionInfo {
    struct QueryHeader Header;
    uint16 MaxDepth;
    uint16 MinRasterWidth, MinRasterHeight;
    uint16 MaxRasterWidth, MaxRasterHeight;
    struct Rectangle Nominal;
    struct Rectangle MaxOScan, VideoOScan, TxtOScan, StdOScan;
    uint8 pad[14];
    uint32 reserved[2];
};
static_assert(sizeof(DimensionInfo) == 88, "the display dimension record has its 32-bit size");
#define DISPLAYNAMELEN 32
struct NameInfo {
    struct QueryHeader Header;
    uint8 Name[DISPLAYNAMELEN];
    uint32 reserved[2];
};
static_assert(sizeof(NameInfo) == 56, "the display name record has its 32-bit size");

typedef void *DisplayInfoHandle;
#define DTAG_DISP 0x80000000u
#define DTAG_DIMS 0x80001000u
#define DTAG_MNTR 0x80002000u
#define DTAG_NAME 0x80003000u
#define INVALID_ID 0xFFFFFFFFu

// BestModeID tags.
#define BIDTAG_NominalWidth (TAG_USER + 4)
#define BIDTAG_NominalHeight (TAG_USER + 5)
#define BIDTAG_Depth (TAG_USER + 8)
// AllocBitMapTags tags.
#define BMATags_Friend (TAG_USER + 0)
#define BMATags_Displayable (TAG_USER + 4)

struct GraphicsIFace : Interface {
    // Returns at the next vertical blank (50 a second on the host).
    void WaitTOF();
    // Fills a rastport with graphics' defaults: no layer, no bitmap, all planes, pen -1, JAM2.
    void InitRastPort(struct RastPort *rp);
    // Returns at once on the host (there is no beam to wait for); it ends a pass of a main loop
    // for scripted input (intuition_stub.h).
    void WaitBOVP(struct ViewPort *viewPort);
    // Tag data pointer-wide, each passed as (uintptr_t). INVALID_ID when no mode fits.
    uint32 BestModeID(Tag tag, ...);
    // Copies up to size bytes of the record tagID of the mode; returns the bytes copied, 0 when
    // the mode or the record does not exist. The handle is not used (null is fine).
    uint32 GetDisplayInfoData(DisplayInfoHandle handle, APTR buffer, uint32 size, uint32 tagID, uint32 displayID);
    // Cleared pixel memory of width x height; null for a size of 0 or when memory runs out.
    struct BitMap *AllocBitMapTags(uint32 width, uint32 height, uint32 depth, ...);
    void FreeBitMap(struct BitMap *bitmap);
    // Copies a rectangle of the bitmap into the rastport's bitmap, clipped to both; minterm 0xC0.
    void BltBitMapRastPort(const struct BitMap *source, int16 xSource, int16 ySource, struct RastPort *destination,
                           int16 xDest, int16 yDest, int16 width, int16 height, uint8 minterm);
};

// Null until someone opens graphics.library: SDL2's driver at start-up in the game, the library's
// own resource opener in programs. Both share these words.
extern "C" struct Library *GfxBase;
extern "C" struct GraphicsIFace *IGraphics;
