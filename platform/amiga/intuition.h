// intuition.library as the port layer uses it: texts drawn into a rastport.
#pragma once

#include "platform/amiga/graphics.h"

struct TextAttr;

// One text of a chain that PrintIText draws; each is placed relative to the call's position.
struct IntuiText {
    uint8 FrontPen;
    uint8 BackPen;
    uint8 DrawMode;
    int16 LeftEdge;
    int16 TopEdge;
    struct TextAttr *ITextFont;  // null: the rastport's default font
    STRPTR IText;
    struct IntuiText *NextText;
};

struct IntuitionIFace : Interface {
    void PrintIText(struct RastPort *rp, const struct IntuiText *text, int16 left, int16 top);
};

// Null until someone opens intuition.library: SDL2's driver at start-up in the game, the
// library's own resource opener in programs. Both share these words.
extern "C" struct Library *IntuitionBase;
extern "C" struct IntuitionIFace *IIntuition;
