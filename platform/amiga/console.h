// console.device as the port layer uses it: raw keys converted through a keymap, with the device
// opened as a library (no window behind it).
#pragma once

#include "platform/amiga/timer.h"

#define CONU_LIBRARY (-1)

#define IECLASS_RAWKEY 0x01
#define IECODE_UP_PREFIX 0x80
#define IEQUALIFIER_LSHIFT 0x0001
#define IEQUALIFIER_RSHIFT 0x0002

struct InputEvent {
    struct InputEvent *ie_NextEvent;
    uint8 ie_Class;
    uint8 ie_SubClass;
    uint16 ie_Code;
    uint16 ie_Qualifier;
    APTR ie_EventAddress;
    struct TimeVal ie_TimeStamp;
};

struct KeyMap;

struct ConsoleIFace : Interface {
    // Converts the raw key events of the chain into characters; keyMap null is the default keymap.
    // Returns the number of bytes written, or -1 when they do not fit into length bytes.
    int32 RawKeyConvert(struct InputEvent *events, STRPTR buffer, int32 length, const struct KeyMap *keyMap);
};
