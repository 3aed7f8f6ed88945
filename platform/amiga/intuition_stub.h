// Test hooks of the intuition.library stand-in. Only stand-ins and tests include this.
#pragma once

#include "platform/amiga/intuition.h"

extern "C" {

// The last text PrintIText drew (the first of its chain) and where.
struct AmigaStubPrintedText {
    char text[512];  // cut to 511 bytes
    uint8 frontPen;
    uint8 backPen;
    uint8 drawMode;
    int16 leftEdge;
    int16 topEdge;
    const struct TextAttr *font;
    const struct IntuiText *nextText;
    int16 left;
    int16 top;
    const struct Layer *layer;  // of the rastport
    const struct BitMap *bitMap;
};
// PrintIText calls since the last reset; each also adds "PrintIText LEFT TOP TEXT" to the call log.
int AmigaStub_PrintITextCount(void);
const struct AmigaStubPrintedText *AmigaStub_LastPrintedText(void);
void AmigaStub_ResetIntuition(void);

}  // extern "C"
