// intuition.library stand-in: texts are recorded, not rendered.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/system_libraries.h"

// PrintIText draws nothing: each call raises a counter, overwrites one shared record with its
// arguments and adds a line to the call log. Tests read the count and the record back, and
// AmigaStub_ResetIntuition clears both.
IntuitionIFace intuitionStubInterface;

namespace {

int printed;
AmigaStubPrintedText last;

}  // namespace

extern "C" {
struct Library *IntuitionBase = nullptr;
struct IntuitionIFace *IIntuition = nullptr;
}

void IntuitionIFace::PrintIText(struct RastPort *rp, const struct IntuiText *text, int16 left, int16 top) {
    printed++;
    // Emptied first, so a null rastport or text leaves zeros and not fields of the call before.
    last = AmigaStubPrintedText{};
    last.left = left;
    last.top = top;
    if (rp) {
        last.layer = rp->Layer;
        last.bitMap = rp->BitMap;
    }
    if (text) {
        // Cuts an overlong text and still ends it with a zero; the log line below repeats this cut
        // text.
        snprintf(last.text, sizeof last.text, "%s", text->IText ? text->IText : "");
        last.frontPen = text->FrontPen;
        last.backPen = text->BackPen;
        last.drawMode = text->DrawMode;
        last.leftEdge = text->LeftEdge;
        last.topEdge = text->TopEdge;
        last.font = text->ITextFont;
        last.nextText = text->NextText;
    }
    AmigaStub_LogCall(("PrintIText " + std::to_string(left) + " " + std::to_string(top) + " " + last.text).c_str());
}

extern "C" {

int AmigaStub_PrintITextCount(void) { return printed; }

const struct AmigaStubPrintedText *AmigaStub_LastPrintedText(void) { return &last; }

void AmigaStub_ResetIntuition(void) {
    printed = 0;
    last = AmigaStubPrintedText{};
}

}  // extern "C"
