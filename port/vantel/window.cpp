// The library's window: the Workbench window or the custom screen and its window in which a
// program's OpenGL ES 2 frames appear, the ogles2.library context that renders there, and the
// small input and display calls around them.

#include <cinttypes>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "platform/amiga/asl.h"
#include "platform/amiga/console.h"
#include "platform/amiga/dos.h"
#include "platform/amiga/graphics.h"
#include "platform/amiga/intuition.h"
#include "platform/amiga/lowlevel.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/es_util.h"
#include "port/vantel/include/vantel.h"
#include "port/vantel/ogles2_loader.h"
#include "port/vantel/services.h"
#include "port/vantel/window_layer.h"

extern "C" {

// These handles are owned here: OpenWindowed and OpenFullScreen fill them, and CloseGluesWindow
// releases them and sets them back to null. A null handle therefore means there is nothing to
// release. renderBitmap is filled only in windowed mode and screenEGL only in full-screen mode.
struct Window *windowEGL = nullptr;
struct Screen *screenEGL = nullptr;
struct BitMap *renderBitmap = nullptr;
void *ogles_context = nullptr;
// Set by RequestScreenMode before a window opens; OpenWindowed takes the size of the render bitmap
// from here.
int32_t eglWinWidth = 0;
int32_t eglWinHeight = 0;
// The size cells handed to the context in windowed mode. In full-screen mode the record's own
// width and height are handed over instead, and these stay as they were.
uint32_t eglContextWidth = 0;
uint32_t eglContextHeight = 0;
// The size of the screen last read or opened. Place centres against it, so it has to be filled
// before Place is called.
int32_t screenWidth = 0;
int32_t screenHeight = 0;
int32_t useScreenModeRequester = 0;
// The mode and depth picked in the requester. OpenFullScreen uses the mode only when
// useScreenModeRequester is 1.
uint32_t screenModeID = 0;
uint32_t screenModeDepth = 0;
int16_t keys_debug = 0;
JoyPortState joyport_state = {};

}  // extern "C"

namespace {

constexpr uint32 kIdcmp = 0x0800061E;       // new size, refresh, buttons, move, close, raw key, wheel
constexpr uint32 kWindowFlags = 0x00011200; // report mouse, activate, RMB trap
constexpr Tag kWindowTagA8 = TAG_USER + 0xA8;
constexpr uint32 kTypeBits = 0xD0000000;    // a mouse (0x20000000) has none of them

// An invisible pointer: one all-zero line, with the words a sprite image starts and ends with.
uint16 invisiblePointer[6];

const char kGuru[] = "Vantel library GURU...";

// Can be marked as not returning because GluesFatalEnd never comes back. That lets callers test a
// pointer, call this and then use the pointer without a further branch.
[[noreturn]] void FatalWithGuru() {
    puts(kGuru);
    GluesFatalEnd();
}

// The message goes out through dos.library, so it is skipped when that interface was not opened;
// the end of the program follows either way.
[[noreturn]] void WindowFailure() {
    if (IDOS) {
        IDOS->PutStr("ERROR: Could not open window on Lib Vantel\n");
    }
    FatalWithGuru();
}

[[noreturn]] void ModeFailure(int32_t width, int32_t height) {
    puts("Invalid video mode...");
    printf("ERROR: Could not get the display dimensions = %dX%d/%d \n", static_cast<int>(width),
           static_cast<int>(height), static_cast<int>(renderbpp));
    puts("Please choice with a selector 24bit of Detph and retry");
    FatalWithGuru();
}

void TraceNumber(int16_t flag, const char *label, long value) {
    if (flag) {
        fputs(label, stdout);
        printf("%ld\n", value);
    }
}

// The option record in its older layout; values outside 0 and 1 leave the window settings alone.
void TakeOptions() {
    // Loaded again at each OpenGluesWindow, before the fields below are read, so the settings
    // taken here replace those left from an earlier opening.
    load_cfg_glue();
    const vantel_options_t &o = options;
    // The option is an index, not a depth: 0, 1 and 2 stand for 16, 24 and 32 bits. With another
    // value renderbpp keeps what it had.
    if (o.bpp == 0) {
        renderbpp = 16;
    } else if (o.bpp == 1) {
        renderbpp = 24;
    } else if (o.bpp == 2) {
        renderbpp = 32;
    }
    // The requester is wanted only for full screen. With lister 1 and fullscreen 0 the result is
    // 0, because a window on the Workbench needs no mode of its own; with lister 1 and fullscreen
    // 1 it is 1.
    if (o.lister == 0) {
        useScreenModeRequester = 0;
    } else if (o.lister == 1 && (o.fullscreen == 0 || o.fullscreen == 1)) {
        useScreenModeRequester = o.fullscreen;
    }
    // A non-zero fullscreen_request takes precedence: FullScreenActivated then keeps its value
    // whatever the option says.
    if (!fullscreen_request && (o.fullscreen == 0 || o.fullscreen == 1)) {
        FullScreenActivated = o.fullscreen;
    }
    if (o.vsync == 0 || o.vsync == 1) {
        vsync = o.vsync;
    }
    if (o.egldebug == 0 || o.egldebug == 1) {
        vantel_debug = static_cast<int16_t>(o.egldebug);
    }
    if (o.gludebug == 0 || o.gludebug == 1) {
        glu_debug = static_cast<int16_t>(o.gludebug);
    }
    if (o.keysdebug == 0 || o.keysdebug == 1) {
        keys_debug = static_cast<int16_t>(o.keysdebug);
    }
    // The counter is shown only in windowed mode: fps 1 with fullscreen 0 gives 1, and fps 1 with
    // fullscreen 1 gives 0. The option's own fullscreen value decides here, not
    // FullScreenActivated.
    if (o.fps == 0) {
        showFPSopenglES = 0;
    } else if (o.fps == 1 && (o.fullscreen == 0 || o.fullscreen == 1)) {
        showFPSopenglES = static_cast<int16_t>(o.fullscreen == 0 ? 1 : 0);
    }
}

// Centred when no position was asked for; a window larger than the screen sits at 0.
void Place(int32_t width, int32_t height, const char *prefix, int32_t *left, int32_t *top) {
    // A position that was asked for is used as it stands, without being limited to the screen.
    // Otherwise half of the free space goes on each side: a 640 wide window on a 1920 wide screen
    // gets (1920 - 640) / 2 = 640 as its left edge.
    if (gluWinPositionSet) {
        *left = gluWinPositionX;
        *top = gluWinPositionY;
        if (glu_debug) {
            printf("%sglutWinPositionUse enable..\n", prefix);
            printf("%sgluWinPositionX == %d\n", prefix, static_cast<int>(gluWinPositionX));
            printf("%sgluWinPositionY == %d\n", prefix, static_cast<int>(gluWinPositionY));
        }
        return;
    }
    *left = screenWidth > width ? (screenWidth - width) / 2 : 0;
    *top = screenHeight > height ? (screenHeight - height) / 2 : 0;
    if (glu_debug) {
        puts("glutWinPositionUse disable..");
    }
}

// Copies the size of a public screen; a null name means the default one. The lock is held only
// while the two fields are read, and it must be given back because a locked public screen cannot
// close. On failure the old size stays.
bool ReadPublicScreen(const char *name) {
    Screen *screen = IIntuition->LockPubScreen(name);
    if (!screen) {
        return false;
    }
    screenWidth = screen->Width;
    screenHeight = screen->Height;
    IIntuition->UnlockPubScreen(nullptr, screen);
    return true;
}

// The rows every window list ends with, after the gadgets.
#define GLUES_WINDOW_TAIL(record, left, top)                                                              \
    WA_ReportMouse, 1, WA_IDCMP, kIdcmp, WA_Flags, kWindowFlags, WA_InnerWidth, (uintptr_t)(record)->width, \
        WA_InnerHeight, (uintptr_t)(record)->height, WA_Left, (uintptr_t)(left), WA_Top, (uintptr_t)(top),  \
        WA_MinWidth, 100, WA_MinHeight, 100, WA_MaxWidth, 2048, WA_MaxHeight, 2048, WA_BackFill, 1,          \
        kWindowTagA8, 1, TAG_END

// The first tag and its value choose what is rendered to: OpenWindowed passes a bitmap,
// OpenFullScreen the window itself. The depth, stencil and vsync values are read from the globals
// at this moment, so TakeOptions and RequestScreenMode must have run before.
void *CreateContext(Tag drawTag, uintptr_t drawable, uint32_t *widthCell, uint32_t *heightCell) {
    TagItem tags[] = {{drawTag, drawable},
                      {0x80000003, static_cast<uintptr_t>(renderbpp)},
                      {0x80000004, static_cast<uintptr_t>(stencilbpp)},
                      {0x80000005, static_cast<uintptr_t>(vsync)},
                      {0x80000006, 1},
                      {0x80000007, reinterpret_cast<uintptr_t>(widthCell)},
                      {0x80000008, reinterpret_cast<uintptr_t>(heightCell)},
                      {0x8000000C, 1},
                      {0x8000000A, 1},
                      {0x8000000B, 0},
                      {TAG_END, 0}};
    return IOGLES2->aglCreateContext2(IOGLES2, nullptr, tags);
}

// The new context made current, or the library's end when there is none; the three trace texts
// are each mode's own.
void UseContext(const char *initialised, const char *missing, const char *present) {
    if (vantel_debug) {
        puts(initialised);
    }
    // Tests the global, so the caller has to store the result of CreateContext there first. Past
    // this point a context exists, and the GL calls that follow depend on it being current.
    if (!ogles_context) {
        puts(missing);
        GluesFatalEnd();
    }
    IOGLES2->aglMakeCurrent(IOGLES2, ogles_context);
    if (vantel_debug) {
        puts(present);
    }
}

bool OpenWindowed(ESContext *record, const char *title) {
    // Read first because Place needs the screen size to centre the window.
    if (!ReadPublicScreen("Workbench")) {
        WindowFailure();
    }
    int32_t left, top;
    Place(record->width, record->height, "", &left, &top);
    // The size is given as inner width and height, so the drawing area matches the record and the
    // borders and title bar are added around it.
    windowEGL = IIntuition->OpenWindowTags(
        nullptr, WA_Title, reinterpret_cast<uintptr_t>(title), WA_Activate, 1, WA_RMBTrap, 1, WA_DragBar, 1,
        WA_DepthGadget, 1, WA_SimpleRefresh, 1, WA_SizeGadget, 1, WA_CloseGadget, 1,
        GLUES_WINDOW_TAIL(record, left, top));
    if (!windowEGL) {
        WindowFailure();
    }
    // Has to come after the window is stored in windowEGL, since ShowMousePointer does nothing to
    // the pointer while that is null.
    ShowMousePointer(1);
    // Windowed frames are rendered into this bitmap and not straight into the window. Naming the
    // window's bitmap as friend asks for a layout suited to blitting between the two.
    // CloseGluesWindow frees it.
    renderBitmap = IGraphics->AllocBitMapTags(static_cast<uint32>(eglWinWidth), static_cast<uint32>(eglWinHeight), 0,
                                              BMATags_Friend, reinterpret_cast<uintptr_t>(windowEGL->RPort->BitMap),
                                              BMATags_Displayable, 1, TAG_END);
    if (!renderBitmap) {
        puts("ERROR: Could not allocate the render bitmap on Lib Vantel");
        FatalWithGuru();
    }
    ogles_context = CreateContext(0x80000009, reinterpret_cast<uintptr_t>(renderBitmap), &eglContextWidth,
                                  &eglContextHeight);
    IIntuition->ActivateWindow(windowEGL);
    UseContext("WindowEsMode Initialised", "WindowEsMode closed, ogles_context is not present!!",
               "WindowEsMode open, ogles_context is present!!");
    return true;
}

bool OpenFullScreen(ESContext *record, int32_t width, int32_t height) {
    // Value 0 lets the system find a mode for the requested size, and 1 uses the mode picked in
    // the requester. With another value no screen is opened and the function returns false further
    // down.
    if (useScreenModeRequester == 0) {
        // The size read here is replaced by the custom screen's own below; what counts at this
        // point is whether a public screen could be locked at all.
        if (!ReadPublicScreen(nullptr)) {
            if (IDOS) {
                IDOS->PutStr("ERROR: Could not open custom screen on Lib Vantel\n");
            }
            FatalWithGuru();
        }
        // Searches for the closest mode, not an exact one, so the screen may turn out larger than
        // the requested width and height.
        uint32 mode = IGraphics->BestModeID(BIDTAG_NominalWidth, static_cast<uintptr_t>(width), BIDTAG_NominalHeight,
                                            static_cast<uintptr_t>(height), BIDTAG_Depth,
                                            static_cast<uintptr_t>(renderbpp), TAG_END);
        if (mode == INVALID_ID) {
            ModeFailure(width, height);
        }
        screenEGL = IIntuition->OpenScreenTags(nullptr, SA_DisplayID, static_cast<uintptr_t>(mode), SA_ShowTitle, 0,
                                               SA_Quiet, 1, TAG_END);
    } else if (useScreenModeRequester == 1) {
        if (screenModeID == INVALID_ID) {
            ModeFailure(width, height);
        }
        screenEGL = IIntuition->OpenScreenTags(
            nullptr, SA_DisplayID, static_cast<uintptr_t>(screenModeID), SA_Width, static_cast<uintptr_t>(record->width),
            SA_Height, static_cast<uintptr_t>(record->height), SA_Depth, static_cast<uintptr_t>(renderbpp),
            SA_ShowTitle, 0, SA_Quiet, 1, TAG_END);
    }
    // Reported to the caller, so OpenGluesWindow returns 0. A missing window or context ends the
    // program instead.
    if (!screenEGL) {
        return false;
    }
    // The real size of the opened screen, needed by Place. An 800 by 600 window on a 1024 by 768
    // screen then lands at 112, 84.
    screenWidth = screenEGL->Width;
    screenHeight = screenEGL->Height;
    // Centred with the window's own size: a mode picked in the requester is not the call's size.
    int32_t left, top;
    Place(record->width, record->height, " ", &left, &top);
    windowEGL = IIntuition->OpenWindowTags(
        nullptr, WA_CustomScreen, reinterpret_cast<uintptr_t>(screenEGL), WA_Borderless, 1, WA_Activate, 1,
        WA_RMBTrap, 1, WA_DragBar, 0, WA_DepthGadget, 0, WA_SimpleRefresh, 1, WA_SizeGadget, 0, WA_CloseGadget, 0,
        GLUES_WINDOW_TAIL(record, left, top));
    if (!windowEGL) {
        WindowFailure();
    }
    ShowMousePointer(0);
    // Renders directly into the borderless window, so no render bitmap is allocated. The size
    // cells are the record's own fields, which the context creation can therefore update.
    ogles_context = CreateContext(0x80000001, reinterpret_cast<uintptr_t>(windowEGL),
                                  reinterpret_cast<uint32_t *>(&record->width),
                                  reinterpret_cast<uint32_t *>(&record->height));
    UseContext("FullscreenEsMode Initialised", "FullscreenEsMode closed, ogles_context is not present!!",
               "FullscreeEsMode open, ogles_context is present!!");
    return true;
}

// The function list is expanded with a macro that keeps only each name as a string, so an entry
// added to OGLES2_FUNCTIONS appears here without further work.
const char *const kEntryNames[] = {
#define GLUES_ENTRY_NAME(ret, name, stem, params, args) #name,
    OGLES2_FUNCTIONS(GLUES_ENTRY_NAME)
#undef GLUES_ENTRY_NAME
};

[[noreturn]] void RequesterFailure() { FatalWithGuru(); }

}  // namespace

extern "C" {

// Counts only calls that found a window, so repeated closing does not raise it.
uint32_t gluesWindowCloses = 0;

// Releases in reverse order of dependence: the context draws into the bitmap or window, and a
// screen cannot close while a window is open on it. Each handle is cleared afterwards, so a second
// call, or one before anything was opened, does nothing. Without the matching interface a handle
// is only dropped.
void CloseGluesWindow(void) {
    if (ogles_context && IOGLES2) {
        IOGLES2->aglDestroyContext(IOGLES2, ogles_context);
    }
    ogles_context = nullptr;
    if (renderBitmap && IGraphics) {
        IGraphics->FreeBitMap(renderBitmap);
    }
    renderBitmap = nullptr;
    if (windowEGL && IIntuition) {
        IIntuition->CloseWindow(windowEGL);
    }
    if (windowEGL) {
        gluesWindowCloses++;
    }
    windowEGL = nullptr;
    if (screenEGL && IIntuition) {
        IIntuition->CloseScreen(screenEGL);
    }
    screenEGL = nullptr;
}

void GluesFatalEnd(void) {
    // Messages printed with puts or printf may still be buffered, so they are written out before
    // the program ends.
    fflush(stdout);
    esFatalExit();
    // Tells the compiler that control never gets here. esFatalExit must therefore never return; if
    // it did, the behaviour would be undefined.
    __builtin_unreachable();
}

void GluesTooOldEnd(void) {
    ogles2_print_refusal();
    GluesFatalEnd();
}

void GluesStopSound(void) {
    if (modEngineActive) {
        StopModule(nullptr);
    }
}

// Returns 1 once the window and its current context exist. It returns 0 for a null record, missing
// interfaces, a FullScreenActivated other than 0 or 1, or a screen that did not open. Other
// failures on the way end the program, so callers do not see them as a result.
int32_t OpenGluesWindow(ESContext *esContext, const char *title, int32_t width, int32_t height, int32_t flags) {
    for (int16_t flag : {vantel_debug, glu_debug}) {
        TraceNumber(flag, " width=", static_cast<long>(width));
        TraceNumber(flag, " height=", static_cast<long>(height));
        TraceNumber(flag, " flags=", static_cast<long>(flags));
    }
    if (!ogles2_new_enough) {
        GluesTooOldEnd();
    }
    // Runs before the record is tested, so the options take effect even when the call then returns
    // 0.
    TakeOptions();
    if (!esContext) {
        return 0;
    }
    // A second opening (a window, then game mode) gives the first set back before it opens.
    CloseGluesWindow();
    // Must precede RequestScreenMode, which needs the ASL and graphics interfaces when the
    // requester is wanted.
    OpenAmigaResources();
    // Must precede both openers: it settles the record's size, eglWinWidth and eglWinHeight, and
    // with the requester also screenModeID and renderbpp.
    RequestScreenMode(esContext, useScreenModeRequester, width, height, 0);
    if (!IOGLES2 || !IIntuition || !IGraphics) {
        return 0;
    }
    bool opened;
    if (FullScreenActivated == 0) {
        opened = OpenWindowed(esContext, title);
    } else if (FullScreenActivated == 1) {
        opened = OpenFullScreen(esContext, width, height);
    } else {
        return 0;
    }
    if (!opened) {
        return 0;
    }
    // Runs only with a context made current by the opener. The looked-up addresses are not kept
    // here.
    for (const char *name : kEntryNames) {
        glXGetProcAddress(name);
        esContext->scratch = 0;
    }
    return 1;
}

void RequestScreenMode(ESContext *esContext, int32_t requester, int32_t width, int32_t height, int32_t) {
    // This test uses the argument, while the one at the end uses the global. OpenGluesWindow
    // passes the global, so both agree there. With argument 0 and global 1 neither block runs and
    // every size stays as it was.
    if (requester == 1) {
        if (!IAsl || !IGraphics) {
            puts("ERROR: Could not allocate the screen mode requester. Exiting.");
            RequesterFailure();
        }
        auto *request = static_cast<ScreenModeRequester *>(IAsl->AllocAslRequestTags(
            ASL_ScreenModeRequest, ASLSM_TitleText,
            reinterpret_cast<uintptr_t>("Choose a screenmode (must be a Radeon HD screenmode)."), ASLSM_MinWidth, 640,
            ASLSM_MinHeight, 480, ASLSM_MinDepth, 16, ASLSM_InitialDisplayID, 0, TAG_END));
        if (!request) {
            puts("ERROR: Could not allocate the screen mode requester. Exiting.");
            RequesterFailure();
        }
        // A false result means the user cancelled or the requester could not open. The request is
        // freed first because RequesterFailure does not return.
        if (!IAsl->AslRequestTags(request, ASLSM_DoDepth, 1, TAG_END)) {
            IAsl->FreeAslRequest(request);
            puts("Cancelled, you have not a minimum depth on your screenmode monitor.");
            puts("Exiting now.");
            RequesterFailure();
        }
        // The byte array makes the buffer at least 96 bytes, while the NameInfo member gives it
        // the right alignment. The full size is passed to the query.
        union {
            NameInfo info;
            uint8 bytes[96];
        } name;
        memset(&name, 0, sizeof name);
        uint32 got = IGraphics->GetDisplayInfoData(nullptr, &name, sizeof name, DTAG_NAME, request->sm_DisplayID);
        if (vantel_debug && got) {
            // The precision limits the output to the length of the name field, so a name that
            // fills it without a closing zero is not read past its end.
            printf("Opening screen EGL: %.*s\n", DISPLAYNAMELEN, reinterpret_cast<const char *>(name.info.Name));
        }
        // Copied out before the request is freed, because its fields are gone after that.
        screenModeID = request->sm_DisplayID;
        screenModeDepth = request->sm_DisplayDepth;
        IAsl->FreeAslRequest(request);
        DimensionInfo dims;
        memset(&dims, 0, sizeof dims);
        if (IGraphics->GetDisplayInfoData(nullptr, &dims, sizeof dims, DTAG_DIMS, screenModeID) == 0) {
            puts("ERROR: Could not get the display dimensions");
            RequesterFailure();
        }
        // The nominal rectangle includes both edges, hence the added 1: MinX 0 and MaxX 1919 give
        // a width of 1920.
        width = dims.Nominal.MaxX - dims.Nominal.MinX + 1;
        height = dims.Nominal.MaxY - dims.Nominal.MinY + 1;
        if (esContext) {
            esContext->width = width;
            esContext->height = height;
        }
        eglWinWidth = width;
        eglWinHeight = height;
        renderbpp = static_cast<int32_t>(screenModeDepth);
    }
    // Without the requester the call's own size is taken over. If the argument was 1 while the
    // global is 0, width and height already hold the picked mode, and the same values are stored
    // again.
    if (useScreenModeRequester == 0) {
        if (esContext) {
            esContext->width = width;
            esContext->height = height;
        }
        eglWinWidth = width;
        eglWinHeight = height;
    }
}

void ListGamePorts(ESContext *esContext) {
    if (!ILowLevel) {
        return;
    }
    uint32 state = 0;
    uint32 port = 0;
    for (; port < 4; port++) {
        state = ILowLevel->ReadJoyPort(port);
        // Takes the first port whose type shares a bit with the mask. A joystick, 0x30000000,
        // passes through bit 28, while a mouse, 0x20000000, does not. Leaving the loop here keeps
        // state and port for the code below.
        if (state != 0 && (state & kTypeBits) != 0) {
            break;
        }
    }
    // No suitable controller: joyport_state keeps its last values and no callback is made.
    if (port == 4) {
        return;
    }
    JoyPortState &j = joyport_state;
    // The four directions keep their raw bit, so a pressed one is non-zero but not necessarily 1.
    // They fit because they lie in the low byte. The button bits lie higher and would be cut off
    // by the same cast, so they are turned into 0 or 1.
    j.up = static_cast<uint8_t>(state & JPF_JOY_UP);
    j.down = static_cast<uint8_t>(state & JPF_JOY_DOWN);
    j.left = static_cast<uint8_t>(state & JPF_JOY_LEFT);
    j.right = static_cast<uint8_t>(state & JPF_JOY_RIGHT);
    j.red = (state & JPF_BUTTON_RED) ? 1 : 0;
    j.play = (state & JPF_BUTTON_PLAY) ? 1 : 0;
    j.reverse = (state & JPF_BUTTON_REVERSE) ? 1 : 0;
    j.forward = (state & JPF_BUTTON_FORWARD) ? 1 : 0;
    j.green = (state & JPF_BUTTON_GREEN) ? 1 : 0;
    j.blue = (state & JPF_BUTTON_BLUE) ? 1 : 0;
    j.yellow = (state & JPF_BUTTON_YELLOW) ? 1 : 0;
    if (esContext) {
        // Called after joyport_state is filled, so a callback can read the buttons there; its own
        // argument carries only the low byte, where the directions are.
        esKeyFunc callback = gluWinSizeSet ? esContext->gluJoystickCallback : esContext->joystickCallback;
        if (callback) {
            callback(esContext, static_cast<unsigned char>(state & 0xFF), 0, 0);
        }
    }
    if (!keys_debug) {
        return;
    }
    printf("UNIT%d: ", static_cast<int>(port));
    for (int bit = 31; bit >= 0; bit--) {
        printf("%d", static_cast<int>((state >> bit) & 1));
    }
    printf(" - ");
    static const struct {
        uint32 bit;
        const char *label;
    } labels[] = {{JPF_JOY_UP, "[UP]"},
                  {JPF_JOY_DOWN, "[DOWN]"},
                  {JPF_JOY_LEFT, "[LEFT]"},
                  {JPF_JOY_RIGHT, "[RIGHT]"},
                  {JPF_BUTTON_PLAY, "[PLAY]"},
                  {JPF_BUTTON_REVERSE, "[REVERSE]"},
                  {JPF_BUTTON_FORWARD, "[FORWARD]"},
                  {JPF_BUTTON_GREEN, "[GREEN]"},
                  {JPF_BUTTON_RED, "[RED]"},
                  {JPF_BUTTON_BLUE, "[BLUE]"},
                  {JPF_BUTTON_YELLOW, "[YELLOW]"}};
    auto printLabels = [&]() {
        for (const auto &l : labels) {
            if (state & l.bit) {
                printf("%s", l.label);
            }
        }
    };
    uint32 type = state & JP_TYPE_MASK;
    if (type == JP_TYPE_UNKNOWN) {
        printf("UNKNOWN DEVICE");
    }
    if (type == JP_TYPE_JOYSTK) {
        printf("JOYSTICK - ");
        printLabels();
    } else {
        puts("No joystick controller connected");
    }
    if (type == JP_TYPE_GAMECTLR) {
        printf("GAME CONTROLLER - ");
        printLabels();
    } else {
        puts("No game controller connected");
    }
    // Fixed text, since the port search above never stops at a mouse.
    puts("No mouse controller connected");
    putchar('\n');
}

void ShowMousePointer(int32_t show) {
    if (glu_debug) {
        puts("Enable Debug GLU renderer with Vantel library");
        dumpInfo();
    }
    if (vantel_debug) {
        puts("Enable Debug EGL renderer with Vantel library");
        dumpInfo();
    }
    TraceNumber(vantel_debug, " showmouse=", static_cast<long>(show));
    TraceNumber(glu_debug, " showmouse=", static_cast<long>(show));
    if (!windowEGL || !IIntuition) {
        return;
    }
    if (show) {
        IIntuition->ClearPointer(windowEGL);
    } else {
        // Intuition keeps using the image after the call, so it is a file-level array and not a
        // local one. The two ones are its height and width.
        IIntuition->SetPointer(windowEGL, invisiblePointer, 1, 1, 0, 0);
    }
}

uint8_t RawKeyToChar(uint16_t code) {
    if (!IConsole) {
        return 0;
    }
    InputEvent event;
    memset(&event, 0, sizeof event);
    event.ie_Class = IECLASS_RAWKEY;
    event.ie_SubClass = 0;
    event.ie_Code = code;
    // No qualifier is passed, so the result is the plain character of the key even while Shift is
    // held.
    event.ie_Qualifier = 0;
    event.ie_EventAddress = nullptr;
    char buffer[5] = {0};
    int32 produced = IConsole->RawKeyConvert(&event, buffer, sizeof buffer, nullptr);
    // Only the first character is returned. Keys that produce a sequence, such as the function
    // keys, give just its first byte. Nothing produced, or the -1 for a buffer that is too small,
    // gives 0.
    return produced > 0 ? static_cast<uint8_t>(buffer[0]) : 0;
}

// Only raises the two flags; the window and context stay open until CloseGluesWindow is called.
void RequestQuit(void) {
    quitEgl = 1;
    quitGlues = 1;
}

void SetFPSActivated(int32_t value) {
    TraceNumber(vantel_debug, " FPSactivated=", static_cast<long>(value));
    TraceNumber(glu_debug, " FPSactivated=", static_cast<long>(value));
    // Only 1 switches the display on; 2 or -1 switch it off just as 0 does. The next
    // OpenGluesWindow may replace the value from the options.
    showFPSopenglES = static_cast<int16_t>(value == 1 ? 1 : 0);
}

// Needs a current context. Returns 0 when there is no data, no interface or no new name; otherwise
// the caller owns the buffer and has to delete it. The array buffer binding is 0 afterwards, so
// one the caller had set must be bound again.
GLuint esCreateBufferObject(GLsizeiptr size, const void *data, GLenum usage) {
    if (!data || !IOGLES2) {
        return 0;
    }
    GLuint name = 0;
    IOGLES2->glGenBuffers(IOGLES2, 1, &name);
    if (name == 0) {
        return 0;
    }
    IOGLES2->glBindBuffer(IOGLES2, GL_ARRAY_BUFFER, name);
    IOGLES2->glBufferData(IOGLES2, GL_ARRAY_BUFFER, size, data, usage);
    IOGLES2->glBindBuffer(IOGLES2, GL_ARRAY_BUFFER, 0);
    return name;
}

}  // extern "C"
