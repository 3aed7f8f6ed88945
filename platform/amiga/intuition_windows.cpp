// intuition.library stand-in: the Workbench screen, custom screens and windows with real pixels,
// each window's IDCMP port (a real Exec port) and the messages the user's input posts into it.

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/intuition_internal.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/png_file.h"
#include "platform/amiga/system_libraries.h"

namespace {

// Keeps windows and custom screens as heap records with real RGBA pixels, all held in one static
// state that the library calls and the test hooks share. Opening reads the tag list, checks it,
// registers the record and then lets scripted input post into it. Input becomes messages queued on
// the window's port; the program's replies return to a private port, where a later post, close or
// reset collects and frees them. Closing writes the picture first, then detaches messages the
// program still holds, and frees the record last.
constexpr int kTagCapacity = 40;

// windowsOn counts the open windows on this screen and must be 0 before a custom screen can close.
// custom is false just for the Workbench record, which is part of the state and must not be
// deleted.
struct ScreenRecord {
    Screen screen;  // first: the record is reached from the Screen pointer
    int windowsOn;
    bool custom;
};

// Allocated one by one and never moved, because window.RPort points at rastPort and
// rastPort.BitMap at content in the same record. The pixels in content.Planes[0] come from calloc
// and belong to the record. shown tells whether a frame reached the present pixels.
struct WindowRecord {
    Window window;  // first: the record is reached from the Window pointer
    RastPort rastPort;
    BitMap content;
    bool shown;
    bool pointerHidden;
};

struct IntuitionState {
    ScreenRecord workbench{};
    // Owns its records, as windows does; both hold pointers, so growing a vector leaves the
    // addresses given to the program unchanged.
    std::vector<ScreenRecord *> screens;
    std::vector<WindowRecord *> windows;  // in opening order
    // Owns the messages wherever they are: queued on a window's port, held by the program or
    // waiting on replyPort.
    std::vector<IntuiMessage *> messages; // posted and not yet given back
    IntuitionStubCounters counters{};
    // One entry more than the capacity, for the end tag.
    TagItem windowTags[kTagCapacity + 1]{};
    TagItem screenTags[kTagCapacity + 1]{};
    // Countdowns to a forced failure; 0 means off.
    int failWindowIn = 0, failScreenIn = 0;
    bool failLock = false;
    std::string pictureFile;
    MsgPort replyPort{};  // Intuition's own: replied messages come back here
};

// A Workbench width of 0 marks a state not yet set up, so the first call from anywhere fills in
// the defaults. PA_IGNORE makes replies queue up on the reply port without signalling a task.
IntuitionState &State() {
    static IntuitionState state;
    if (state.workbench.screen.Width == 0) {
        state.workbench.screen.Width = 1920;
        state.workbench.screen.Height = 1080;
        state.workbench.screen.Title = "Workbench Screen";
        state.replyPort.mp_Flags = PA_IGNORE;
    }
    return state;
}

// Compares addresses and doesn't read through the pointer, so callers can pass null or a window
// already closed and get null back.
WindowRecord *FindWindow(const Window *window) {
    for (WindowRecord *w : State().windows) {
        if (&w->window == window) {
            return w;
        }
    }
    return nullptr;
}

// Finds the Workbench as well as custom screens, so a caller that may only touch custom ones has
// to check the custom flag.
ScreenRecord *FindScreen(const Screen *screen) {
    IntuitionState &s = State();
    if (screen == &s.workbench.screen) {
        return &s.workbench;
    }
    for (ScreenRecord *r : s.screens) {
        if (&r->screen == screen) {
            return r;
        }
    }
    return nullptr;
}

// The message must already be off its port, since only the entry in the messages list is removed
// here before the memory goes.
void FreeMessage(IntuiMessage *message) {
    std::vector<IntuiMessage *> &all = State().messages;
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i] == message) {
            all.erase(all.begin() + static_cast<long>(i));
            break;
        }
    }
    free(message);
}

// Messages the owner replied to come back to Intuition, which frees them.
void CollectReplies() {
    IntuitionState &s = State();
    // The casts rely on the Exec message being the first member of IntuiMessage.
    while (Message *m = IExec->GetMsg(&s.replyPort)) {
        s.counters.messagesReplied++;
        // CloseWindow clears this field in messages still held by the program, so null here means
        // that the reply came after the close.
        if (!reinterpret_cast<IntuiMessage *>(m)->IDCMPWindow) {
            s.counters.repliesAfterClose++;
        }
        FreeMessage(reinterpret_cast<IntuiMessage *>(m));
    }
}

// Gives the window a zeroed buffer of its current outer size, so Width and Height must be set
// before the call. The old pixels are freed only once the new ones exist: on failure the window
// keeps its former content. The rastport keeps its address, but earlier pointers to the pixels
// become invalid.
bool NewContent(WindowRecord *w) {
    int width = w->window.Width, height = w->window.Height;
    uint8 *pixels = static_cast<uint8 *>(calloc(static_cast<size_t>(width) * height, 4));
    if (!pixels) {
        return false;
    }
    free(w->content.Planes[0]);
    w->content.BytesPerRow = static_cast<uint16>(width * 4);
    w->content.Rows = static_cast<uint16>(height);
    w->content.Depth = 32;
    w->content.Planes[0] = pixels;
    w->rastPort.BitMap = &w->content;
    w->window.RPort = &w->rastPort;
    return true;
}

// Writes the inside without copying it: the start is moved past the borders and the stride stays
// that of the outer row. A titled window with a 640 x 480 inside is 648 x 504 outside, so the
// stride is 2592 and the inside starts at byte 20 * 2592 + 4 * 4 = 51856. A failed write is only
// reported, and closing goes on.
void WritePicture(const WindowRecord *w) {
    const std::string &file = State().pictureFile;
    if (file.empty() || !w->shown) {
        return;
    }
    const Window &win = w->window;
    int width = win.Width - win.BorderLeft - win.BorderRight;
    int height = win.Height - win.BorderTop - win.BorderBottom;
    size_t stride = static_cast<size_t>(win.Width) * 4;
    const uint8 *inside = w->content.Planes[0] + static_cast<size_t>(win.BorderTop) * stride +
                          static_cast<size_t>(win.BorderLeft) * 4;
    if (StubPng_Write(file.c_str(), inside, width, height, stride) != 0) {
        fprintf(stderr, "intuition.library: cannot write the window's picture to %s\n", file.c_str());
    }
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

// A null name stands for the default public screen, which is the Workbench here. Each success adds
// a lock that UnlockPubScreen has to take back.
struct Screen *IntuitionIFace::LockPubScreen(CONST_STRPTR name) {
    IntuitionState &s = State();
    AmigaStub_LogCall("LockPubScreen");
    if (s.failLock || (name && strcmp(name, "Workbench") != 0)) {
        return nullptr;
    }
    s.counters.pubScreenLocks++;
    return &s.workbench.screen;
}

// The name is ignored; the screen pointer decides. An unlock without a lock, or of another screen,
// counts as a bad close and leaves the lock count alone, so it can't go below 0.
void IntuitionIFace::UnlockPubScreen(CONST_STRPTR, struct Screen *screen) {
    IntuitionState &s = State();
    AmigaStub_LogCall("UnlockPubScreen");
    if (screen != &s.workbench.screen || s.counters.pubScreenLocks == 0) {
        s.counters.badCloses++;
        return;
    }
    s.counters.pubScreenLocks--;
}

struct Screen *IntuitionIFace::OpenScreenTags(const struct NewScreen *newScreen, ...) {
    IntuitionState &s = State();
    STUB_COLLECT_TAGS(newScreen, s.screenTags, kTagCapacity);
    AmigaStub_LogCall("OpenScreen");
    // With 2 set, the first call lowers it to 1 and opens, the second reaches 0 and fails, and
    // later calls open again because 0 is no longer counted down.
    if (s.failScreenIn > 0 && --s.failScreenIn == 0) {
        return nullptr;
    }
    uint32 mode = static_cast<uint32>(StubTags_Get(s.screenTags, SA_DisplayID, INVALID_ID));
    DimensionInfo dims{};
    if (mode != INVALID_ID && IGraphics->GetDisplayInfoData(nullptr, &dims, sizeof dims, DTAG_DIMS, mode) == 0) {
        return nullptr;  // no such display mode
    }
    // The nominal limits are inclusive, hence the + 1: 0 to 639 gives 640. Without a display mode
    // the size starts at 640 x 480; SA_Width and SA_Height override either one.
    int width = mode != INVALID_ID ? dims.Nominal.MaxX - dims.Nominal.MinX + 1 : 640;
    int height = mode != INVALID_ID ? dims.Nominal.MaxY - dims.Nominal.MinY + 1 : 480;
    width = static_cast<int>(StubTags_Get(s.screenTags, SA_Width, static_cast<uintptr_t>(width)));
    height = static_cast<int>(StubTags_Get(s.screenTags, SA_Height, static_cast<uintptr_t>(height)));
    // Checked as int before the sizes are narrowed to int16.
    if (width <= 0 || height <= 0 || width > 16383 || height > 16383) {
        return nullptr;
    }
    auto *r = new ScreenRecord{};
    r->custom = true;
    r->screen.Width = static_cast<int16>(width);
    r->screen.Height = static_cast<int16>(height);
    r->screen.DisplayID = mode;
    r->screen.ViewPort.DWidth = r->screen.Width;
    r->screen.ViewPort.DHeight = r->screen.Height;
    s.screens.push_back(r);
    s.counters.screensOpen++;
    s.counters.screensOpened++;
    return &r->screen;
}

// Refuses an unknown screen, the Workbench and a screen that still has windows, whose WScreen
// would otherwise point to freed memory. Each refusal counts as a bad close.
BOOL IntuitionIFace::CloseScreen(struct Screen *screen) {
    IntuitionState &s = State();
    AmigaStub_LogCall("CloseScreen");
    ScreenRecord *r = FindScreen(screen);
    if (!r || !r->custom || r->windowsOn > 0) {
        s.counters.badCloses++;
        return FALSE;
    }
    for (size_t i = 0; i < s.screens.size(); i++) {
        if (s.screens[i] == r) {
            s.screens.erase(s.screens.begin() + static_cast<long>(i));
            break;
        }
    }
    delete r;
    s.counters.screensOpen--;
    return TRUE;
}

// Each early return after the record is allocated frees what was built so far. Nothing enters the
// shared lists or counters until the pixels and the port exist, so a failed opening leaves only
// its tags, its log entry and the fault countdown changed.
struct Window *IntuitionIFace::OpenWindowTags(const struct NewWindow *newWindow, ...) {
    IntuitionState &s = State();
    STUB_COLLECT_TAGS(newWindow, s.windowTags, kTagCapacity);
    const TagItem *tags = s.windowTags;
    AmigaStub_LogCall("OpenWindow");
    if (s.failWindowIn > 0 && --s.failWindowIn == 0) {
        return nullptr;
    }
    Screen *screen = reinterpret_cast<Screen *>(StubTags_Get(tags, WA_CustomScreen, 0));
    // Without WA_CustomScreen the window opens on the Workbench; a screen pointer that isn't open
    // makes the call fail.
    ScreenRecord *onScreen = screen ? FindScreen(screen) : &s.workbench;
    if (!onScreen) {
        return nullptr;
    }
    auto *w = new WindowRecord{};
    Window &win = w->window;
    bool borderless = StubTags_Get(tags, WA_Borderless, 0) != 0;
    // The presence of WA_Title is enough for a title bar, whatever its data; WA_DragBar needs a
    // nonzero value.
    bool titled = StubTags_Has(tags, WA_Title) || StubTags_Get(tags, WA_DragBar, 0) != 0;
    win.BorderLeft = win.BorderRight = win.BorderBottom = borderless ? 0 : 4;
    win.BorderTop = borderless ? 0 : (titled ? 20 : 4);
    int horizontal = win.BorderLeft + win.BorderRight, vertical = win.BorderTop + win.BorderBottom;
    int width = static_cast<int>(StubTags_Get(tags, WA_Width, 200));
    int height = static_cast<int>(StubTags_Get(tags, WA_Height, 100));
    // Inner sizes win over outer ones and have the borders added: an inner width of 640 with
    // borders gives 648.
    if (StubTags_Has(tags, WA_InnerWidth)) {
        width = static_cast<int>(StubTags_Get(tags, WA_InnerWidth, 0)) + horizontal;
    }
    if (StubTags_Has(tags, WA_InnerHeight)) {
        height = static_cast<int>(StubTags_Get(tags, WA_InnerHeight, 0)) + vertical;
    }
    // At least one inside pixel must remain. The upper limit keeps a row's byte count within the
    // 16 bits of BytesPerRow: 16383 * 4 is 65532, while 16384 * 4 would wrap to 0.
    if (width <= horizontal || height <= vertical || width > 16383 || height > 16383) {
        delete w;
        return nullptr;
    }
    win.Width = static_cast<int16>(width);
    win.Height = static_cast<int16>(height);
    win.LeftEdge = static_cast<int16>(StubTags_Get(tags, WA_Left, 0));
    win.TopEdge = static_cast<int16>(StubTags_Get(tags, WA_Top, 0));
    // Limits that aren't given default to the opening size, so such a window can't be resized:
    // both ends of the clamp are equal.
    win.MinWidth = static_cast<int16>(StubTags_Get(tags, WA_MinWidth, static_cast<uintptr_t>(width)));
    win.MinHeight = static_cast<int16>(StubTags_Get(tags, WA_MinHeight, static_cast<uintptr_t>(height)));
    win.MaxWidth = static_cast<uint16>(StubTags_Get(tags, WA_MaxWidth, static_cast<uintptr_t>(width)));
    win.MaxHeight = static_cast<uint16>(StubTags_Get(tags, WA_MaxHeight, static_cast<uintptr_t>(height)));
    win.Flags = static_cast<uint32>(StubTags_Get(tags, WA_Flags, 0));
    win.Title = reinterpret_cast<const char *>(StubTags_Get(tags, WA_Title, 0));
    win.WScreen = &onScreen->screen;
    win.IDCMPFlags = static_cast<uint32>(StubTags_Get(tags, WA_IDCMP, 0));
    if (!NewContent(w)) {
        delete w;
        return nullptr;
    }
    // A window that asks for no message classes gets no port, and IntuitionStub_Post then posts
    // nothing to it.
    if (win.IDCMPFlags) {
        win.UserPort = IExec->CreateMsgPort();
        if (!win.UserPort) {
            free(w->content.Planes[0]);
            delete w;
            return nullptr;
        }
    }
    onScreen->windowsOn++;
    s.windows.push_back(w);
    s.counters.windowsOpen++;
    s.counters.windowsOpened++;
    // Has to come after the window is registered, because IntuitionStub_Post refuses windows that
    // FindWindow doesn't know.
    IntuitionStub_WindowOpened();
    return &win;
}

void IntuitionIFace::CloseWindow(struct Window *window) {
    IntuitionState &s = State();
    AmigaStub_LogCall("CloseWindow");
    WindowRecord *w = FindWindow(window);
    if (!w) {
        s.counters.badCloses++;
        return;
    }
    // Needs the pixels, which are freed further down.
    WritePicture(w);
    // Replies made before the close are collected while their messages still name the window;
    // later they would count as late.
    CollectReplies();
    if (window->UserPort) {
        // Messages the program never took are freed here, before their port goes. Those still in
        // the list for this window afterwards are in the program's hands.
        while (Message *m = IExec->GetMsg(window->UserPort)) {
            FreeMessage(reinterpret_cast<IntuiMessage *>(m));
        }
        IExec->DeleteMsgPort(window->UserPort);
    }
    // What the program still holds of this window's messages has no window any more.
    for (IntuiMessage *m : s.messages) {
        if (m->IDCMPWindow == window) {
            m->IDCMPWindow = nullptr;
        }
    }
    if (ScreenRecord *r = FindScreen(window->WScreen)) {
        r->windowsOn--;
    }
    for (size_t i = 0; i < s.windows.size(); i++) {
        if (s.windows[i] == w) {
            s.windows.erase(s.windows.begin() + static_cast<long>(i));
            break;
        }
    }
    free(w->content.Planes[0]);
    delete w;
    s.counters.windowsOpen--;
}

void IntuitionIFace::ActivateWindow(struct Window *window) {
    if (FindWindow(window)) {
        State().counters.activations++;
    }
}

// The image and its measures are ignored: any call on an open window counts as hiding the pointer
// until ClearPointer.
void IntuitionIFace::SetPointer(struct Window *window, uint16 *, int32, int32, int32, int32) {
    if (WindowRecord *w = FindWindow(window)) {
        w->pointerHidden = true;
    }
}

void IntuitionIFace::ClearPointer(struct Window *window) {
    if (WindowRecord *w = FindWindow(window)) {
        w->pointerHidden = false;
    }
}

// Stores each known attribute through the pointer in its tag's data, which must lead to 32 bits of
// storage, and returns how many were stored. Unknown tags and null pointers are passed over. The
// tags go into a local array so that the record of the last window opening stays intact.
uint32 IntuitionIFace::GetWindowAttrs(struct Window *window, ...) {
    TagItem tags[kTagCapacity + 1];
    STUB_COLLECT_TAGS(window, tags, kTagCapacity);
    if (!FindWindow(window)) {
        return 0;
    }
    uint32 answered = 0;
    for (const TagItem *t = tags; t->ti_Tag != TAG_END; t++) {
        auto *out = reinterpret_cast<uint32 *>(t->ti_Data);
        uint32 value;
        switch (t->ti_Tag) {
        // Signed edges are sign-extended: a left edge of -1 is stored as 0xFFFFFFFF.
        case WA_Left: value = static_cast<uint32>(window->LeftEdge); break;
        case WA_Top: value = static_cast<uint32>(window->TopEdge); break;
        case WA_Width: value = static_cast<uint32>(window->Width); break;
        case WA_Height: value = static_cast<uint32>(window->Height); break;
        case WA_InnerWidth: value = static_cast<uint32>(window->Width - window->BorderLeft - window->BorderRight); break;
        case WA_InnerHeight: value = static_cast<uint32>(window->Height - window->BorderTop - window->BorderBottom); break;
        default: continue;
        }
        if (out) {
            *out = value;
            answered++;
        }
    }
    return answered;
}

// Matches by the rastport's address, so drawing into a rastport that belongs to no open window
// changes nothing.
void IntuitionStub_Shown(const struct RastPort *rastPort) {
    for (WindowRecord *w : State().windows) {
        if (&w->rastPort == rastPort) {
            w->shown = true;
        }
    }
}

extern "C" {

void IntuitionStub_SetWorkbenchSize(int width, int height) {
    State().workbench.screen.Width = static_cast<int16>(width);
    State().workbench.screen.Height = static_cast<int16>(height);
}

void IntuitionStub_FailLockPubScreen(int fail) { State().failLock = fail != 0; }
void IntuitionStub_FailWindow(int nth) { State().failWindowIn = nth; }
void IntuitionStub_FailScreen(int nth) { State().failScreenIn = nth; }

// These three return live storage, not a snapshot: values change with later calls, so a test that
// compares before and after must copy them.
const struct IntuitionStubCounters *IntuitionStub_Counters(void) { return &State().counters; }
const struct TagItem *IntuitionStub_LastWindowTags(void) { return State().windowTags; }
const struct TagItem *IntuitionStub_LastScreenTags(void) { return State().screenTags; }

struct Window *IntuitionStub_CurrentWindow(void) {
    IntuitionState &s = State();
    return s.windows.empty() ? nullptr : &s.windows.back()->window;
}

int IntuitionStub_PointerHidden(const struct Window *window) {
    WindowRecord *w = FindWindow(window);
    return w && w->pointerHidden ? 1 : 0;
}

// The pointer holds until the window is resized or closed. An unknown window gives null and sizes
// of 0; either size pointer may be null.
const uint8 *IntuitionStub_WindowPixels(const struct Window *window, int *width, int *height) {
    WindowRecord *w = FindWindow(window);
    if (width) *width = w ? w->window.Width : 0;
    if (height) *height = w ? w->window.Height : 0;
    return w ? w->content.Planes[0] : nullptr;
}

// Returns 0 without a message for an unknown window, a window without a port, a class its flags
// don't include, or when memory runs out.
int IntuitionStub_Post(struct Window *window, uint32 messageClass, uint16 code, uint16 qualifier) {
    IntuitionState &s = State();
    if (!FindWindow(window) || !window->UserPort || !(window->IDCMPFlags & messageClass)) {
        return 0;
    }
    // Frees answered messages first, so they don't pile up while input keeps coming.
    CollectReplies();
    auto *m = static_cast<IntuiMessage *>(calloc(1, sizeof(IntuiMessage)));
    if (!m) {
        return 0;
    }
    timeval now;
    gettimeofday(&now, nullptr);
    m->ExecMessage.mn_ReplyPort = &s.replyPort;
    m->ExecMessage.mn_Length = sizeof(IntuiMessage);
    m->Class = messageClass;
    m->Code = code;
    m->Qualifier = qualifier;
    // Copied from the window, so the pointer position has to be updated before posting.
    m->MouseX = window->MouseX;
    m->MouseY = window->MouseY;
    m->Seconds = static_cast<uint32>(now.tv_sec);
    m->Micros = static_cast<uint32>(now.tv_usec);
    m->IDCMPWindow = window;
    s.messages.push_back(m);
    s.counters.messagesPosted++;
    IExec->PutMsg(window->UserPort, &m->ExecMessage);
    return 1;
}

int IntuitionStub_MovePointer(struct Window *window, int x, int y) {
    if (!FindWindow(window)) {
        return 0;
    }
    window->MouseX = static_cast<int16>(x);
    window->MouseY = static_cast<int16>(y);
    return IntuitionStub_Post(window, IDCMP_MOUSEMOVE, 0, 0);
}

// Clamps the outer size, not the inside: with a minimum width of 648 and side borders of 4 each,
// asking for 320 gives 328 and ends at 648. A return of 0 can also mean that the size changed but
// the window doesn't listen for IDCMP_NEWSIZE.
int IntuitionStub_Resize(struct Window *window, int width, int height) {
    WindowRecord *w = FindWindow(window);
    if (!w) {
        return 0;
    }
    Window &win = w->window;
    int outerWidth = Clamp(width + win.BorderLeft + win.BorderRight, win.MinWidth, win.MaxWidth);
    int outerHeight = Clamp(height + win.BorderTop + win.BorderBottom, win.MinHeight, win.MaxHeight);
    int16 oldWidth = win.Width, oldHeight = win.Height;
    win.Width = static_cast<int16>(outerWidth);
    win.Height = static_cast<int16>(outerHeight);
    if (!NewContent(w)) {
        win.Width = oldWidth;
        win.Height = oldHeight;
        return 0;
    }
    // The new buffer is blank, so no picture is written at closing unless another frame arrives.
    w->shown = false;
    return IntuitionStub_Post(window, IDCMP_NEWSIZE, 0, 0);
}

void IntuitionStub_SetPictureFile(const char *path) { State().pictureFile = path ? path : ""; }

void IntuitionStub_Reset(void) {
    IntuitionState &s = State();
    // Cleared first so that closing the windows below writes no pictures.
    s.pictureFile.clear();
    while (!s.windows.empty()) {
        intuitionStubInterface.CloseWindow(&s.windows.back()->window);
    }
    while (!s.screens.empty()) {
        ScreenRecord *r = s.screens.back();
        s.screens.pop_back();
        delete r;
    }
    CollectReplies();
    // What is left is still held by the program; those pointers are invalid after this.
    // FreeMessage removes the entry each time, which ends the loop.
    while (!s.messages.empty()) {
        FreeMessage(s.messages.back());
    }
    s.workbench.windowsOn = 0;
    s.workbench.screen.Width = 1920;
    s.workbench.screen.Height = 1080;
    // Cleared after the windows are closed and the replies collected, since both change the
    // counters.
    s.counters = {};
    // An end tag in front is enough to empty the list, as readers stop there.
    s.windowTags[0] = {TAG_END, 0};
    s.screenTags[0] = {TAG_END, 0};
    s.failWindowIn = s.failScreenIn = 0;
    s.failLock = false;
    IntuitionStub_ResetInput();
}

}  // extern "C"
