// The two frame loops for programs that opened their window through the library: EglMainLoop for
// the ES context record's callbacks, GluesMainLoop for GLUT's. Each pass polls the game ports,
// handles the window's messages, draws, waits for the display and runs the family's timers; the
// end of the loop releases the window set and ends the program.

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/amiga/exec.h"
#include "platform/amiga/graphics.h"
#include "platform/amiga/intuition.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/agl_gl4es.h"
#include "port/vantel/esGlu/glu_internal.h"
#include "port/vantel/esGlu/glu_timers.h"
#include "port/vantel/include/vantel.h"
#include "port/vantel/ogles2_loader.h"
#include "port/vantel/window_layer.h"

extern "C" {

int16_t mouseX = 0;
int16_t mouseY = 0;
int16_t mouseMoved = 0;
int16_t leftButton = 0;
int16_t rightButton = 0;
int16_t middleButton = 0;
int32_t lastRawKey = 0;
int32_t lastKeyChar = 0;
int16_t gluesRunning = 0;

}  // extern "C"

namespace {

// What differs between the two loops: their words, texts and trace switch.
struct LoopKind {
    bool glues;
    int16_t *trace;
    int32_t *redraw;
    int16_t *timersInUse;
    int16_t *quit;
    const char *drawLine1;
    const char *drawLine2;
    const char *quitLine;
    const char *frameText;
    const char *fpsText;
    const char *benchmarkLine;
    const char *mouseLine;
};

const LoopKind kEgl{false,
                    &vantel_debug,
                    &ESanimate,
                    &_initEGLtimer,
                    &quitEgl,
                    "1/ _initEGLtimer is == %d  // ESanimate == %d \n",
                    "2/ _initEGLtimer is == %d  // ESanimate == %d \n",
                    " quitEgl=",
                    "EGL Frame msec : %.2f",
                    "EGL FPS: %.2f",
                    "EGL: %4d frames rendered in %1.4f seconds -> FPS=%3.4f\n",
                    " MOUSE at %d %d\n"};

const LoopKind kGlues{true,
                      &glu_debug,
                      &animate,
                      &_initGLUtimer,
                      &quitGlues,
                      "11/ _initGLUtimer is == %d  // animate == %d \n",
                      "22/ _initGLUtimer is == %d // animate == %d \n",
                      " quitGlues=",
                      "GLUes Frame msec : %.2f",
                      "FPS on GLUes: %.2f",
                      "GLUes: %4d frames rendered in %1.4f seconds -> FPS=%3.4f\n",
                      "MOUSE at %d %d\n"};

// One run's own words.
struct LoopState {
    float seconds;      // accumulated frame time for the benchmark line
    int32_t frames;
    double frameStart;  // E-clock seconds at the start of the last timed frame
    bool resized;
    // GLUes only.
    bool pointerInside;
    uint32_t heldButtons;  // bit 0 left, bit 1 right, bit 2 middle
};

// Seconds since the previous frame; a clock that stepped backwards gives 0, never a negative time.
float FrameDelta() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    const double delta = static_cast<double>(now.tv_sec - es_frame_time.tv_sec) +
                         static_cast<double>(now.tv_usec - es_frame_time.tv_usec) * 0.000001;
    es_frame_time = now;
    return delta > 0.0 ? static_cast<float>(delta) : 0.0f;
}

// Why the loop cannot draw, in one line: the window set, or the libraries it draws through.
void PrintNothingToDrawWith() {
    if (!windowEGL || !ogles_context) {
        puts("ERROR: the main loop has no window and context to draw with");
    } else {
        puts("ERROR: the main loop's libraries were closed (CloseAmigaResources) while it ran");
    }
}

bool CanDraw() { return windowEGL && ogles_context && IOGLES2 && IGraphics && IIntuition; }

bool QuitRequested(const LoopKind &kind) { return *kind.quit || (kind.glues && gluesRunning != 1); }

[[noreturn]] void Teardown(const LoopKind &kind);

// Program code may take away what the loop draws with: a reopening that failed leaves no window,
// CloseAmigaResources gives back the interfaces the loop calls through. Checked after each piece
// of program code, before the loop calls through an interface again. Without them the loop does
// not go on: when the program had asked to leave, that is the ordinary end; otherwise the
// library's fatal end. Neither calls through an interface that is gone.
void RequireDrawing(const LoopKind &kind) {
    if (CanDraw()) {
        return;
    }
    if (QuitRequested(kind)) {
        Teardown(kind);
    }
    PrintNothingToDrawWith();
    GluesFatalEnd();
}

void Viewport(const LoopKind &kind, int32_t width, int32_t height) {
    RequireDrawing(kind);
    IOGLES2->glViewport(IOGLES2, 0, 0, width, height);
}

// The program's callbacks of one frame, in the loop's order.
void FrameCallbacks(const LoopKind &kind, ESContext *record, float delta) {
    if (kind.glues) {
        if (record->gluFrameCallback) record->gluFrameCallback(record);
        if (record->gluDrawCallback) record->gluDrawCallback(record);
        if (record->gluReshapeCallback) {
            record->gluReshapeCallback(record, eglWinWidth, eglWinHeight);
        } else {
            Viewport(kind, eglWinWidth, eglWinHeight);
        }
        if (record->gluVisibilityCallback) record->gluVisibilityCallback(record, 1);
        return;
    }
    if (record->frameCallback) record->frameCallback(record);
    if (record->viewportCallback) {
        record->viewportCallback(record, eglWinWidth, eglWinHeight);
    } else {
        Viewport(kind, eglWinWidth, eglWinHeight);
    }
    if (record->updateCallback) record->updateCallback(record, delta);
}

void EglTimerStep() {
    if (glues_eglTimers) {
        glues_runTimers();
    } else if (!ESanimate) {
        usleep(10);
    }
}

// A full frame: callbacks, the frame shown, the benchmark line and, when the statistics
// condition holds, the frame texts and the copy of the bitmap into the window.
void FullFrame(const LoopKind &kind, ESContext *record, LoopState &state, bool runTimers, bool timed,
               bool statistics) {
    RequireDrawing(kind);
    const float delta = FrameDelta();
    if (timed) {
        state.frameStart = EClockSeconds();
    }
    FrameCallbacks(kind, record, delta);
    if (runTimers && !kind.glues) {
        EglTimerStep();
    }
    state.seconds += delta;
    state.frames += 1;
    RequireDrawing(kind);
    IOGLES2->glFinish(IOGLES2);
    const double frameEnd = EClockSeconds();
    // The bridge's swap runs gl4es's hooks around the library's swap, once each.
    aglSwapBuffers_gl4es();
    if (state.seconds > 2.0f) {
        if (options.benchmark != 0 && statistics) {
            printf(kind.benchmarkLine, static_cast<int>(state.frames), static_cast<double>(state.seconds),
                   static_cast<double>(state.frames) / static_cast<double>(state.seconds));
        }
        state.seconds -= 2.0f;
        state.frames = 0;
    }
    if (FullScreenActivated == 0 && statistics && windowEGL && renderBitmap) {
        // An E-clock that did not move within the frame (or stepped back) measured nothing: the
        // texts show 0, never an infinite or negative rate.
        const double frameSeconds = frameEnd > state.frameStart ? frameEnd - state.frameStart : 0.0;
        DrawWindowText(renderBitmap, 20, 20, kind.frameText, frameSeconds * 1000.0);
        DrawWindowText(renderBitmap, 20, 40, kind.fpsText, frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0);
        IGraphics->BltBitMapRastPort(renderBitmap, 0, 0, windowEGL->RPort, windowEGL->BorderLeft,
                                     windowEGL->BorderTop, static_cast<int16>(eglWinWidth),
                                     static_cast<int16>(eglWinHeight), 0xC0);
    }
}

void Draw(const LoopKind &kind, ESContext *record, LoopState &state) {
    int32_t &redraw = *kind.redraw;
    const int16_t timers = *kind.timersInUse;
    if (redraw == 1 && timers == 1) {
        if (*kind.trace) {
            printf(kind.drawLine1, 1, 1);
        }
        state.frameStart = EClockSeconds();
        redraw = 0;
        if (kind.glues) {
            FrameCallbacks(kind, record, 0.0f);
        } else if (record->frameCallback) {
            record->frameCallback(record);
        }
        return;
    }
    FullFrame(kind, record, state, true, false, timers == 1);
    if (redraw == 1 && *kind.timersInUse == 0) {
        if (*kind.trace) {
            printf(kind.drawLine2, 0, 1);
        }
        FullFrame(kind, record, state, false, true, *kind.timersInUse == 0);
    }
}

void ButtonMessage(const LoopKind &kind, ESContext *record, LoopState &state, const IntuiMessage &message) {
    struct Button {
        uint16 down;
        int16_t *word;
        const char *downText;
        const char *upText;
        int32_t glutButton;
        uint32_t bit;
    };
    static const Button kButtons[] = {
        {SELECTDOWN, &leftButton, "left mouse button down", "left mouse button up", 0, 1},
        {MENUDOWN, &rightButton, "right mouse button down", "right mouse button up", 2, 2},
        {MIDDLEDOWN, &middleButton, "middle mouse button down", "middle mouse button up", 1, 4},
    };
    for (const Button &button : kButtons) {
        const bool down = message.Code == button.down;
        if (!down && message.Code != (button.down | IECODE_UP_PREFIX)) {
            continue;
        }
        if (kind.glues) {
            state.heldButtons = down ? (state.heldButtons | button.bit) : (state.heldButtons & ~button.bit);
            if (record->gluMouseCallback) {
                *button.word = down ? 1 : 0;
                record->gluMouseCallback(record, button.glutButton, down ? 0 : 1, mouseX, mouseY);
            }
        } else {
            *button.word = down ? 1 : 0;
        }
        if (*kind.trace) {
            puts(down ? button.downText : button.upText);
        }
        break;
    }
    if (*kind.trace) {
        printf(kind.mouseLine, static_cast<int>(message.MouseX), static_cast<int>(message.MouseY));
    }
}

void PointerMessage(const LoopKind &kind, ESContext *record, LoopState &state, const IntuiMessage &message) {
    mouseMoved = 1;
    if (!kind.glues) {
        mouseX = message.MouseX;
        mouseY = message.MouseY;
        return;
    }
    const Window *window = windowEGL;
    mouseX = static_cast<int16_t>(message.MouseX - window->BorderLeft);
    mouseY = static_cast<int16_t>(message.MouseY - window->BorderTop);
    const bool inside = window->MouseX > window->BorderLeft && window->MouseX < window->Width - window->BorderRight &&
                        window->MouseY > window->BorderTop && window->MouseY < window->Height - window->BorderBottom;
    if (inside) {
        if (!state.pointerInside && record->gluEntryCallback) {
            record->gluEntryCallback(record, 1);
        }
        // The motion callback while a button is held, the passive one otherwise.
        esMouseFunc motion = state.heldButtons ? record->gluMotionCallback : record->gluPassiveMotionCallback;
        if (motion) {
            motion(record, mouseX, mouseY);
        }
    } else if (state.pointerInside && record->gluEntryCallback) {
        record->gluEntryCallback(record, 0);
    }
    state.pointerInside = inside;
}

void KeyMessage(const LoopKind &kind, ESContext *record, const IntuiMessage &message) {
    lastRawKey = message.Code;
    const bool release = (message.Code & IECODE_UP_PREFIX) != 0;
    // A release converts to nothing; the key it lets go of is the code without the up bit.
    const uint8_t pressedChar = RawKeyToChar(static_cast<uint16_t>(message.Code & ~IECODE_UP_PREFIX));
    const uint8_t character = release ? RawKeyToChar(message.Code) : pressedChar;
    lastKeyChar = character;
    if (!kind.glues) {
        if (record->keyCallback) {
            record->keyCallback(record, character, 0, 0);
        }
        return;
    }
    // Every press (repeats too) reaches the keyboard callback with its character, every release
    // the keyboard-up callback with the key it lets go of. The key table's record comes first, so
    // the program's callbacks already see the table as it is after this key.
    for (ESContext *target : {&es_key_record, record}) {
        esKeyFunc keyboard = release ? target->gluKeyboardUpCallback : target->gluKeyboardCallback;
        if (keyboard) {
            keyboard(target, pressedChar, message.MouseX, message.MouseY);
        }
    }
    for (esKeyFunc each : {record->gluKeyCallback2, record->gluKeyCallback3}) {
        if (each) {
            each(record, character, message.MouseX, message.MouseY);
        }
    }
}

void CloseMessage(const LoopKind &kind, ESContext *record, const IntuiMessage &message) {
    if (!kind.glues) {
        quitEgl = 1;
        return;
    }
    if (record->gluCloseCallback) {
        record->gluCloseCallback(record);
        return;
    }
    switch (gluActionOnClose) {
        case 0: quitGlues = 1; break;
        case 1: gluesRunning = 0; break;
        case 2: break;
        default:
            if (record->gluKeyboardCallback) {
                mouseX = static_cast<int16_t>(message.MouseX - windowEGL->BorderLeft);
                mouseY = static_cast<int16_t>(message.MouseY - windowEGL->BorderTop);
                record->gluKeyboardCallback(record, 27, mouseX, mouseY);
            }
    }
}

void HandleMessage(const LoopKind &kind, ESContext *record, LoopState &state, const IntuiMessage &message) {
    switch (message.Class) {
        case IDCMP_NEWSIZE: state.resized = true; break;
        case IDCMP_MOUSEMOVE: PointerMessage(kind, record, state, message); break;
        case IDCMP_MOUSEBUTTONS: ButtonMessage(kind, record, state, message); break;
        case IDCMP_CLOSEWINDOW: CloseMessage(kind, record, message); break;
        case IDCMP_RAWKEY: KeyMessage(kind, record, message); break;
        default: break;
    }
}

// Each message is copied and given back before it is handled: a callback may close the window
// (a reopening), and with it the port and its messages. From then on the closed window's port is
// not read again; the new window's messages come with the next pass.
void ReadMessages(const LoopKind &kind, ESContext *record, LoopState &state) {
    MsgPort *port = windowEGL ? windowEGL->UserPort : nullptr;
    if (!port) {
        return;
    }
    const uint32 mask = 1u << port->mp_SigBit;
    if ((IExec->SetSignal(0, mask) & mask) == 0) {
        return;
    }
    const uint32_t closes = gluesWindowCloses;
    while (gluesWindowCloses == closes) {
        Message *message = IExec->GetMsg(port);
        if (!message) {
            return;
        }
        const IntuiMessage copy = *reinterpret_cast<IntuiMessage *>(message);
        IExec->ReplyMsg(message);
        HandleMessage(kind, record, state, copy);
    }
    // Another window now: the old one's size and pointer say nothing about it.
    state.resized = false;
    state.pointerInside = false;
}

// The window's new inner size, also in the record; windowed, a bitmap of that size for the
// context. The new bitmap comes first: when it cannot be had, the old one and the old size stay.
void Resize(ESContext *record) {
    uint32 width = 0, height = 0;
    IIntuition->GetWindowAttrs(windowEGL, WA_InnerWidth, reinterpret_cast<uintptr_t>(&width), WA_InnerHeight,
                               reinterpret_cast<uintptr_t>(&height), TAG_END);
    if (FullScreenActivated == 0) {
        BitMap *bitmap = IGraphics->AllocBitMapTags(width, height, 0, BMATags_Friend,
                                                    reinterpret_cast<uintptr_t>(windowEGL->RPort->BitMap),
                                                    BMATags_Displayable, 1, TAG_END);
        if (!bitmap) {
            return;
        }
        IGraphics->FreeBitMap(renderBitmap);
        renderBitmap = bitmap;
        IOGLES2->aglSetBitmap(IOGLES2, renderBitmap);
    }
    eglWinWidth = static_cast<int32_t>(width);
    eglWinHeight = static_cast<int32_t>(height);
    record->width = eglWinWidth;
    record->height = eglWinHeight;
    esSetupWindowView(eglWinWidth, eglWinHeight);
}

void TraceText(const LoopKind &kind, const char *text) {
    if (*kind.trace) {
        fputs(text, stdout);
    }
}

// The end of every run: the module player stopped, the window set given back newest first, the
// library's resources closed, status 0.
[[noreturn]] void Release(const LoopKind &kind) {
    GluesStopSound();
    const bool bitmap = renderBitmap != nullptr, window = windowEGL != nullptr, screen = screenEGL != nullptr;
    CloseGluesWindow();
    if (bitmap) TraceText(kind, "free bitmap ");
    if (window) TraceText(kind, "free windowEGL ");
    if (screen) TraceText(kind, "free screenEGL ");
    fflush(stdout);
    CloseAmigaResources();
    exit(0);
}

// Leaving the loop: the quit line, then the release and the ordinary end.
void Teardown(const LoopKind &kind) {
    if (*kind.trace) {
        fputs(kind.quitLine, stdout);
        printf("%ld\n", static_cast<long>(*kind.quit));
    }
    Release(kind);
}

[[noreturn]] void RunLoop(const LoopKind &kind, ESContext *record) {
    gettimeofday(&es_frame_time, nullptr);
    // Nothing to draw with or on is a failure, not an ordinary end: the library's fatal end, after
    // giving back whatever part of a window set there is. The line names the cause: a library that
    // is missing or too old, else the window and context that were never opened.
    if (!kind.glues && !ogles2_new_enough) {
        GluesTooOldEnd();
    }
    if (!CanDraw()) {
        if (IOGLES2 || !ogles2_print_library_refusal()) {
            PrintNothingToDrawWith();
        }
        GluesFatalEnd();
    }
    esSetupWindowView(static_cast<int32_t>(eglContextWidth), static_cast<int32_t>(eglContextHeight));
    if (kind.glues) {
        gluesRunning = 1;
    }
    LoopState state{};
    for (;;) {
        ListGamePorts(record);
        RequireDrawing(kind);
        state.resized = false;
        ReadMessages(kind, record, state);
        if (kind.glues) {
            esMouseFunc motion = state.heldButtons ? record->gluMotionCallback : record->gluPassiveMotionCallback;
            if (mouseMoved && motion) {
                motion(record, mouseX, mouseY);
            }
        } else if (mouseMoved) {
            if (record->mouseCallback) record->mouseCallback(record, mouseX, mouseY);
            if (record->mouseCallback2) record->mouseCallback2(record, mouseX, mouseY);
        }
        RequireDrawing(kind);
        if (state.resized) {
            Resize(record);
        }
        Draw(kind, record, state);
        RequireDrawing(kind);
        IGraphics->WaitBOVP(&windowEGL->WScreen->ViewPort);
        if (kind.glues) {
            esGluRunTimers();
        } else {
            EglTimerStep();
        }
        RequireDrawing(kind);
        if (QuitRequested(kind)) {
            break;
        }
    }
    Teardown(kind);
}

}  // namespace

extern "C" {

void EglMainLoop(ESContext *esContext) { RunLoop(kEgl, esContext); }

void GluesMainLoop(ESContext *esContext) { RunLoop(kGlues, esContext); }

}  // extern "C"
