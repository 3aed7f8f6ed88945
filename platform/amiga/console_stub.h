// Test hooks of the console.device stand-in. Only stand-ins and tests include this.
#pragma once

#include "platform/amiga/console.h"

extern "C" {

// What the last RawKeyConvert was given (its first event).
struct AmigaStubRawKeyCall {
    uint8 eventClass;
    uint8 subClass;
    uint16 code;
    uint16 qualifier;
    APTR eventAddress;
    const struct InputEvent *nextEvent;
    int32 length;
    const struct KeyMap *keyMap;
};
// RawKeyConvert calls since the last reset.
int AmigaStub_RawKeyConvertCount(void);
const struct AmigaStubRawKeyCall *AmigaStub_LastRawKeyConvert(void);
// The next RawKeyConvert returns this value and writes nothing (a keymap of the test's own).
void AmigaStub_ForceRawKeyResult(int32 result);
void AmigaStub_ResetConsole(void);

}  // extern "C"
