// Test hooks of the Intuition stand-in: the texts it drew, the Workbench screen, fault injection,
// the tag lists of the last openings, counters, input posted into a window, scripted input and
// the window picture. Only stand-ins and tests include this.
//
// Scripted input (VELKARN_INPUT, or IntuitionStub_LoadInput): one event a line, "PASS EVENT ARGS",
//   key C          the raw key that console.device's default keymap converts, without a
//                  qualifier, to the character C, pressed; its release comes with the next pass.
//                  C is one character (a-z, 0-9), or esc, space or return.
//   mouse X Y      the pointer moves to X, Y: the window's own coordinates (IntuiMessage
//                  MouseX/MouseY), counted from its outer top-left corner, borders included; in a
//                  window with a title bar the inside starts at 4, 20
//   button left|right|middle down|up
//   close          the close gadget
//   size W H       the user sizes the window so that its inside is W x H (IDCMP_NEWSIZE)
//   joy PORT STATE the state word of game port PORT (0-3) from now on (decimal or 0x hex)
// Numbers are decimal (a leading 0 is no octal mark); only STATE may be hex. "#" starts a comment;
// empty lines are skipped; a line may be of any length. PASS counts from 1 and lines may come in
// any order of passes: within a pass the file's order holds. A line that cannot be read stops the
// load with a message that names the file and line and says what is wrong with the line.
//
// How passes are counted: a main loop ends each pass with one WaitBOVP (graphics.library). The
// events of pass 1 are posted into the window's IDCMP port (UserPort) when the window opens; the
// events of pass N + 1 are posted when the N-th WaitBOVP returns. So pass N's messages are in the
// port, its signal set, when the loop reads the port in pass N, and a game port's state is there
// for the poll at the start of that pass. Events go to the most recently opened window that is
// still open (none open: they wait for the next opening). A message whose class is not in the
// window's IDCMP flags is not posted, but the pointer position and window size still change.
#pragma once

#include <cstddef>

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

// Size of the Workbench screen (default 1920 x 1080).
void IntuitionStub_SetWorkbenchSize(int width, int height);
// LockPubScreen finds no screen while set.
void IntuitionStub_FailLockPubScreen(int fail);
// The n-th OpenWindowTags / OpenScreenTags from now (1 = the next) fails; 0 turns it off.
void IntuitionStub_FailWindow(int nth);
void IntuitionStub_FailScreen(int nth);

struct IntuitionStubCounters {
    int windowsOpen, windowsOpened;
    int screensOpen, screensOpened;  // custom screens
    int pubScreenLocks;              // locks of the Workbench screen not yet released
    int messagesPosted, messagesReplied;
    int activations;
    int badCloses;                   // a window or screen that is not open, or a screen with windows
    int repliesAfterClose;           // messages the program took and replied only after their window
                                     // closed (on AmigaOS, freed memory by then)
};
const struct IntuitionStubCounters *IntuitionStub_Counters(void);

// The tags of the last OpenWindowTags / OpenScreenTags call (also a failed one), ended by TAG_END.
const struct TagItem *IntuitionStub_LastWindowTags(void);
const struct TagItem *IntuitionStub_LastScreenTags(void);
// The most recently opened window that is still open, or null.
struct Window *IntuitionStub_CurrentWindow(void);
// 1 while the window shows the invisible pointer of SetPointer, 0 after ClearPointer.
int IntuitionStub_PointerHidden(const struct Window *window);
// The window's pixels (outer size, RGBA, top row first), or null.
const uint8 *IntuitionStub_WindowPixels(const struct Window *window, int *width, int *height);

// Input into a window, as the user would give it. Returns 1 when a message was posted.
int IntuitionStub_Post(struct Window *window, uint32 messageClass, uint16 code, uint16 qualifier);
int IntuitionStub_MovePointer(struct Window *window, int x, int y);
// Sizes the window's inside to width x height (limited by its minimum and maximum size).
int IntuitionStub_Resize(struct Window *window, int width, int height);

// Scripted input: 0 when read; else -1 with the message, as "FILE:LINE: what is wrong".
int IntuitionStub_LoadInput(const char *path, char *error, size_t errorSize);
// The pass that scripted input counts now (1 before the first WaitBOVP).
int IntuitionStub_Pass(void);
// The raw key code whose conversion is the character, or -1.
int IntuitionStub_RawKeyOf(int character);

// When a window closes that showed a frame (a blit or a swap into it), its inside is written as
// a PNG to this file; null turns it off.
void IntuitionStub_SetPictureFile(const char *path);

// Reads VELKARN_INPUT and VELKARN_WINDOW_PNG. 0 when VELKARN_INPUT could not be read (the
// message is in error).
int IntuitionStub_ConfigureFromEnvironment(char *error, size_t errorSize);

// Closes every window and custom screen, clears counters, faults, tags, script and picture file.
void IntuitionStub_Reset(void);

}  // extern "C"
