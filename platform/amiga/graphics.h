// graphics.library as the port layer uses it: the wait for the next vertical blank and the
// rastport that texts are drawn through.
#pragma once

#include "platform/amiga/exec.h"

typedef uint8 *PLANEPTR;

// A bitmap: rows of planes. Only the record is shared; the drawing behind it is the library's.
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

struct GraphicsIFace : Interface {
    // Returns at the next vertical blank (50 a second on the host).
    void WaitTOF();
    // Fills a rastport with graphics' defaults: no layer, no bitmap, all planes, pen -1, JAM2.
    void InitRastPort(struct RastPort *rp);
};

// Null until someone opens graphics.library: SDL2's driver at start-up in the game, the library's
// own resource opener in programs. Both share these words.
extern "C" struct Library *GfxBase;
extern "C" struct GraphicsIFace *IGraphics;
