// console.device stand-in: RawKeyConvert with a small default keymap (the US layout's letters,
// digits, space, Escape, Return and cursor keys; shift gives capitals).

#include <cctype>
#include <cstring>

#include "platform/amiga/console_stub.h"
#include "platform/amiga/system_libraries.h"

// Turns chains of raw key events into bytes and notes what each call was given. RawKeyConvert
// copies its arguments and the first event into last, then either hands back a forced result or
// walks the chain, looking up each event in kKeys through TextOf. The count, the record and the
// pending forced result are shared by the whole file, so a test sets the force before the call it
// is meant for and reads the record before the next call replaces it.
ConsoleIFace consoleStubInterface;

namespace {

int conversions;
AmigaStubRawKeyCall last;
bool forced;
int32 forcedResult;

struct KeyText {
    uint16 code;
    const char *text;
};

// Raw key codes of the keyboard's rows; a cursor key gives the control sequence CSI and a letter.
const KeyText kKeys[] = {
    {0x01, "1"}, {0x02, "2"}, {0x03, "3"}, {0x04, "4"}, {0x05, "5"}, {0x06, "6"}, {0x07, "7"},
    {0x08, "8"}, {0x09, "9"}, {0x0A, "0"},
    {0x10, "q"}, {0x11, "w"}, {0x12, "e"}, {0x13, "r"}, {0x14, "t"}, {0x15, "y"}, {0x16, "u"},
    {0x17, "i"}, {0x18, "o"}, {0x19, "p"},
    {0x20, "a"}, {0x21, "s"}, {0x22, "d"}, {0x23, "f"}, {0x24, "g"}, {0x25, "h"}, {0x26, "j"},
    {0x27, "k"}, {0x28, "l"},
    {0x31, "z"}, {0x32, "x"}, {0x33, "c"}, {0x34, "v"}, {0x35, "b"}, {0x36, "n"}, {0x37, "m"},
    {0x40, " "}, {0x44, "\r"}, {0x45, "\x1B"},
    {0x4C, "\x9B" "A"}, {0x4D, "\x9B" "B"}, {0x4E, "\x9B" "C"}, {0x4F, "\x9B" "D"},
};

// Gives an empty string, not null, for other event classes, key releases and codes outside the
// table, so the caller's loop just writes nothing. A release is the key's code with 0x80 set: 0x90
// is "q" (0x10) let go.
const char *TextOf(const InputEvent *event) {
    if (event->ie_Class != IECLASS_RAWKEY || (event->ie_Code & IECODE_UP_PREFIX)) {
        return "";
    }
    for (const KeyText &key : kKeys) {
        if (key.code == event->ie_Code) {
            return key.text;
        }
    }
    return "";
}

}  // namespace

int32 ConsoleIFace::RawKeyConvert(struct InputEvent *events, STRPTR buffer, int32 length, const struct KeyMap *keyMap) {
    conversions++;
    last = AmigaStubRawKeyCall{};
    last.length = length;
    last.keyMap = keyMap;
    if (events) {
        last.eventClass = events->ie_Class;
        last.subClass = events->ie_SubClass;
        last.code = events->ie_Code;
        last.qualifier = events->ie_Qualifier;
        last.eventAddress = events->ie_EventAddress;
        last.nextEvent = events->ie_NextEvent;
    }
    // The force lasts for one call and is dropped before returning; by now the call has been
    // counted and recorded like a normal one.
    if (forced) {
        forced = false;
        return forcedResult;
    }
    int32 written = 0;
    for (const InputEvent *event = events; event; event = event->ie_NextEvent) {
        const char *text = TextOf(event);
        bool shifted = (event->ie_Qualifier & (IEQUALIFIER_LSHIFT | IEQUALIFIER_RSHIFT)) != 0;
        for (const char *c = text; *c; c++) {
            // Tested per byte, so earlier bytes are already stored when -1 comes back: a cursor
            // key with length 1 leaves 0x9B in the buffer. A null buffer fails only once there is
            // a byte to write.
            if (!buffer || written >= length) {
                return -1;
            }
            char out = *c;
            // The cast matters for 0x9B, which is negative where char is signed and outside what
            // islower accepts. Shift changes letters alone: shifted "1" stays "1".
            if (shifted && islower(static_cast<unsigned char>(out))) {
                out = static_cast<char>(toupper(static_cast<unsigned char>(out)));
            }
            buffer[written++] = out;
        }
    }
    return written;
}

extern "C" {

int AmigaStub_RawKeyConvertCount(void) { return conversions; }

const struct AmigaStubRawKeyCall *AmigaStub_LastRawKeyConvert(void) { return &last; }

void AmigaStub_ForceRawKeyResult(int32 result) {
    forced = true;
    forcedResult = result;
}

void AmigaStub_ResetConsole(void) {
    conversions = 0;
    last = AmigaStubRawKeyCall{};
    forced = false;
    forcedResult = 0;
}

}  // extern "C"
