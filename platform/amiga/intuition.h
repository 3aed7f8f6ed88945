// intuition.library as the port layer uses it: texts drawn into a rastport, the Workbench public
// screen, custom screens, windows with their borders, their IDCMP message port and messages, and
// the mouse pointer.
#pragma once

#include "platform/amiga/exec.h"
#include "platform/amiga/graphics.h"

// Window tags (OpenWindowTags, GetWindowAttrs).
#define WA_Left (TAG_USER + 0x64)
#define WA_Top (TAG_USER + 0x65)
#define WA_Width (TAG_USER + 0x66)
#define WA_Height (TAG_USER + 0x67)
#define WA_IDCMP (TAG_USER + 0x6A)
#define WA_Flags (TAG_USER + 0x6B)
#define WA_Title (TAG_USER + 0x6E)
#define WA_CustomScreen (TAG_USER + 0x70)
#define WA_MinWidth (TAG_USER + 0x72)
#define WA_MinHeight (TAG_USER + 0x73)
#define WA_MaxWidth (TAG_USER + 0x74)
#define WA_MaxHeight (TAG_USER + 0x75)
#define WA_InnerWidth (TAG_USER + 0x76)
#define WA_InnerHeight (TAG_USER + 0x77)
#define WA_BackFill (TAG_USER + 0x7F)
#define WA_SizeGadget (TAG_USER + 0x81)
#define WA_DragBar (TAG_USER + 0x82)
#define WA_DepthGadget (TAG_USER + 0x83)
#define WA_CloseGadget (TAG_USER + 0x84)
#define WA_ReportMouse (TAG_USER + 0x86)
#define WA_Borderless (TAG_USER + 0x88)
#define WA_Activate (TAG_USER + 0x89)
#define WA_RMBTrap (TAG_USER + 0x8A)
#define WA_SimpleRefresh (TAG_USER + 0x8C)

// Screen tags (OpenScreenTags).
#define SA_Width (TAG_USER + 0x23)
#define SA_Height (TAG_USER + 0x24)
#define SA_Depth (TAG_USER + 0x25)
#define SA_DisplayID (TAG_USER + 0x32)
#define SA_ShowTitle (TAG_USER + 0x36)
#define SA_Quiet (TAG_USER + 0x38)

// IDCMP classes.
#define IDCMP_SIZEVERIFY 0x00000001u
#define IDCMP_NEWSIZE 0x00000002u
#define IDCMP_REFRESHWINDOW 0x00000004u
#define IDCMP_MOUSEBUTTONS 0x00000008u
#define IDCMP_MOUSEMOVE 0x00000010u
#define IDCMP_CLOSEWINDOW 0x00000200u
#define IDCMP_RAWKEY 0x00000400u
#define IDCMP_EXTENDEDMOUSE 0x08000000u

// Window flags.
#define WFLG_SIZEGADGET 0x00000001u
#define WFLG_DRAGBAR 0x00000002u
#define WFLG_DEPTHGADGET 0x00000004u
#define WFLG_CLOSEGADGET 0x00000008u
#define WFLG_REPORTMOUSE 0x00000200u
#define WFLG_BORDERLESS 0x00000800u
#define WFLG_ACTIVATE 0x00001000u
#define WFLG_RMBTRAP 0x00010000u

// Mouse button codes of IDCMP_MOUSEBUTTONS; raw keys are released with the up bit added.
#define SELECTDOWN 0x68
#define MENUDOWN 0x69
#define MIDDLEDOWN 0x6A
#define IECODE_UP_PREFIX 0x80
#define SELECTUP (SELECTDOWN | IECODE_UP_PREFIX)
#define MENUUP (MENUDOWN | IECODE_UP_PREFIX)
#define MIDDLEUP (MIDDLEDOWN | IECODE_UP_PREFIX)

struct Screen {
    int16 LeftEdge, TopEdge;
    int16 Width, Height;
    const char *Title;
    struct ViewPort ViewPort;
    struct RastPort RastPort;
    struct BitMap *BitMap;
    uint32 DisplayID;
};

struct Window {
    int16 LeftEdge, TopEdge;
    int16 Width, Height;   // outer size, borders included
    int16 MouseY, MouseX;  // pointer position relative to the window's top-left corner
    int16 MinWidth, MinHeight;
    uint16 MaxWidth, MaxHeight;
    uint32 Flags;
    const char *Title;
    struct Screen *WScreen;
    struct RastPort *RPort;
    int8 BorderLeft, BorderTop, BorderRight, BorderBottom;
    uint32 IDCMPFlags;
    struct MsgPort *UserPort;  // the IDCMP port, present when IDCMPFlags is not 0
};

// One IDCMP message; the window's owner replies to each with ReplyMsg.
struct IntuiMessage {
    struct Message ExecMessage;
    uint32 Class;
    uint16 Code;
    uint16 Qualifier;
    APTR IAddress;
    int16 MouseX, MouseY;  // relative to the window's top-left corner
    uint32 Seconds, Micros;
    struct Window *IDCMPWindow;
};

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

struct NewWindow;
struct NewScreen;

struct IntuitionIFace : Interface {
    void PrintIText(struct RastPort *rp, const struct IntuiText *text, int16 left, int16 top);
    // name null or "Workbench": the Workbench screen; any other name is not found (null).
    struct Screen *LockPubScreen(CONST_STRPTR name);
    void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen);
    // Tag data pointer-wide, each passed as (uintptr_t); the NewWindow/NewScreen must be null.
    struct Window *OpenWindowTags(const struct NewWindow *newWindow, ...);
    struct Screen *OpenScreenTags(const struct NewScreen *newScreen, ...);
    void CloseWindow(struct Window *window);
    // FALSE while a window is still open on the screen.
    BOOL CloseScreen(struct Screen *screen);
    void ActivateWindow(struct Window *window);
    void SetPointer(struct Window *window, uint16 *pointer, int32 height, int32 width, int32 xOffset, int32 yOffset);
    void ClearPointer(struct Window *window);
    // Tags with a pointer to a uint32 each (WA_Left, WA_Top, WA_Width, WA_Height, WA_InnerWidth,
    // WA_InnerHeight); returns the number of tags answered.
    uint32 GetWindowAttrs(struct Window *window, ...);
};

// Null until someone opens intuition.library: SDL2's driver at start-up in the game, the
// library's own resource opener in programs. Both share these words.
extern "C" struct Library *IntuitionBase;
extern "C" struct IntuitionIFace *IIntuition;
