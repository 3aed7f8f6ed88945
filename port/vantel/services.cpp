// The services the library's parts stand on: the AmigaOS libraries and devices they need, four
// clocks, one line of text drawn into a bitmap, and the warning logger.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "port/vantel/services.h"

extern "C" {

// Fills and empties the global words through which the library's other parts reach AmigaOS, and
// builds the clocks, text drawing, file reading and printing on top. OpenAmigaResources takes the
// libraries of the slot table first, then the timer, then the console if a timer port exists.
// CloseAmigaResources gives back what was opened and nulls those words, so the pair can run again.
// A missing library or device does not stop the opening: its interface word stays null, and the
// functions below that call through ITimer, IGraphics or IIntuition test for that first.
struct Library *P96Base = nullptr;
struct P96IFace *IP96 = nullptr;
struct Library *KeymapBase = nullptr;
struct KeymapIFace *IKeymap = nullptr;
struct Library *IconBase = nullptr;
struct IconIFace *IIcon = nullptr;
struct Library *AslBase = nullptr;
struct AslIFace *IAsl = nullptr;
struct Library *LayersBase = nullptr;
struct LayersIFace *ILayers = nullptr;
struct Library *LowLevelBase = nullptr;
struct LowLevelIFace *ILowLevel = nullptr;

struct MsgPort *timer_port = nullptr;
uint32 timer_sigmask = 0;
struct TimeRequest *timer_request = nullptr;
struct Device *TimerBase = nullptr;
struct TimerIFace *ITimer = nullptr;
struct IOStdReq console_request = {};
struct Device *ConsoleDevice = nullptr;
struct ConsoleIFace *IConsole = nullptr;
struct TimeVal vantel_start_time = {0, 0};
char draw_text_buffer[256] = "";

}  // extern "C"

namespace {

// One library of the process. Some words are filled before the library runs (the loader opens
// ogles2.library under gl4es, SDL2's driver opens graphics and Intuition): what this opener took is
// remembered, so that closing gives back only that and never another owner's library.
struct LibrarySlot {
    const char *name;
    // The address of the global word, not a copy, so a library opened or closed by another owner
    // is noticed at the next look.
    Library **base;
    Interface *(*get)();
    void (*set)(Interface *interface);
    // Both stay null unless OpenLibraries itself opened the library.
    Library *openedBase;
    Interface *openedInterface;
};

// The interface words have different types, so each slot gets its own pair of lambdas casting to
// and from Interface. They capture nothing, which lets them convert to plain function pointers;
// that works because the words are globals.
#define LIBRARY_SLOT(name, base, word)                                                                    \
    {name, &base, [] { return reinterpret_cast<Interface *>(word); },                                     \
     [](Interface *interface) { word = reinterpret_cast<decltype(word)>(interface); }, nullptr, nullptr}

// Libraries open in this order, and kCloseOrder names the rows by index: a row inserted in the
// middle shifts every index after it.
LibrarySlot slots[] = {
    LIBRARY_SLOT("intuition.library", IntuitionBase, IIntuition),
    LIBRARY_SLOT("graphics.library", GfxBase, IGraphics),
    LIBRARY_SLOT("Picasso96API.library", P96Base, IP96),
    LIBRARY_SLOT("keymap.library", KeymapBase, IKeymap),
    LIBRARY_SLOT("icon.library", IconBase, IIcon),
    LIBRARY_SLOT("asl.library", AslBase, IAsl),
    LIBRARY_SLOT("layers.library", LayersBase, ILayers),
    LIBRARY_SLOT("ogles2.library", OGLES2Base, IOGLES2),
    LIBRARY_SLOT("lowlevel.library", LowLevelBase, ILowLevel),
};
#undef LIBRARY_SLOT

// lowlevel.library closes after Picasso96API.library, not first.
const int kCloseOrder[] = {7, 6, 5, 4, 3, 2, 8, 1, 0};
// Only the lengths are compared. Each index must also appear exactly once, or a library would stay
// open.
static_assert(sizeof kCloseOrder / sizeof kCloseOrder[0] == sizeof slots / sizeof slots[0]);

void OpenLibraries() {
    for (LibrarySlot &slot : slots) {
        // A filled word means that another owner, or an earlier call, already has the library. The
        // opened fields are left alone, so another owner's library is not closed here while one
        // opened earlier still is.
        if (*slot.base || slot.get()) {
            continue;
        }
        Library *base = nullptr;
        Interface *interface = OpenLibraryInterface(&base, slot.name, 0, 1, "main");
        *slot.base = base;
        // The interface can be null while base is not; recording both as they are lets the library
        // still be closed later.
        slot.set(interface);
        slot.openedBase = base;
        slot.openedInterface = interface;
    }
}

void CloseLibrary(LibrarySlot &slot) {
    // Each word is compared with what was opened here. Once ogles2_close_gl4es has nulled IOGLES2
    // and OGLES2Base, for example, neither test passes and nothing is released twice.
    if (slot.openedInterface && slot.get() == slot.openedInterface) {
        IExec->DropInterface(slot.openedInterface);
        slot.set(nullptr);
    }
    if (slot.openedBase && *slot.base == slot.openedBase) {
        IExec->CloseLibrary(slot.openedBase);
        *slot.base = nullptr;
    }
    slot.openedBase = nullptr;
    slot.openedInterface = nullptr;
}

// False when there is no timer port: then no device is opened at all.
bool OpenTimer() {
    if (!timer_port) {
        timer_port = static_cast<MsgPort *>(IExec->AllocSysObjectTags(ASOT_PORT, TAG_END));
        if (!timer_port) {
            return false;
        }
        timer_sigmask = 1u << timer_port->mp_SigBit;
    }
    if (TimerBase) {
        return true;
    }
    if (!timer_request) {
        // The host's request is larger than the system's 40 bytes (pointer-wide fields).
        timer_request = static_cast<TimeRequest *>(
            IExec->AllocSysObjectTags(ASOT_IOREQUEST, ASOIOR_Size, static_cast<uintptr_t>(sizeof(TimeRequest)),
                                      ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(timer_port), TAG_END));
        if (!timer_request) {
            return true;
        }
    }
    if (IExec->OpenDevice("timer.device", UNIT_ECLOCK, &timer_request->Request, 0) != 0) {
        return true;
    }
    TimerBase = timer_request->Request.io_Device;
    if (!TimerBase) {
        // Open but without a base to reach it through: give it back rather than leave it open.
        IExec->CloseDevice(&timer_request->Request);
        return true;
    }
    ITimer = static_cast<TimerIFace *>(IExec->GetInterface(&TimerBase->dd_Library, "main", 1, nullptr));
    vantel_take_start_time();
    return true;
}

void OpenConsole() {
    if (ConsoleDevice) {
        return;
    }
    IORequest *request = reinterpret_cast<IORequest *>(&console_request);
    // CONU_LIBRARY opens the device for its library functions only, with no console window behind
    // it.
    if (IExec->OpenDevice("console.device", static_cast<uint32>(CONU_LIBRARY), request, 0) != 0) {
        return;
    }
    ConsoleDevice = console_request.io_Device;
    if (!ConsoleDevice) {
        IExec->CloseDevice(request);
        return;
    }
    IConsole = static_cast<ConsoleIFace *>(IExec->GetInterface(&ConsoleDevice->dd_Library, "main", 1, nullptr));
}

}  // namespace

extern "C" {

void vantel_trace_pairs(const char *const *labels, const long *values, int count) {
    // Each flag gates one full pass: with both set, two pairs print four lines.
    for (int16_t flag : {vantel_debug, glu_debug}) {
        for (int i = 0; flag && i < count; i++) {
            printf("%s", labels[i]);
            printf("%ld\n", values[i]);
        }
    }
}

// A null result has two meanings: the library did not open and *base is null, or it has no such
// interface and *base holds an open library that the caller must close.
struct Interface *OpenLibraryInterface(struct Library **base, const char *name, uint32_t version,
                                       uint32_t interfaceVersion, const char *interfaceName) {
    Library *opened = IExec->OpenLibrary(name, version);
    if (base) {
        *base = opened;
    }
    if (!opened) {
        printf("Unable to open '%s' version %d\n", vantel_text(name), static_cast<int>(version));
        return nullptr;
    }
    Interface *interface = IExec->GetInterface(opened, interfaceName ? interfaceName : "main", interfaceVersion, nullptr);
    if (!interface) {
        printf("Unable to get the interface for '%s'\n", vantel_text(name));
    }
    return interface;
}

void CloseLibraryInterface(struct Library *base, struct Interface *interface) {
    if (interface) {
        IExec->DropInterface(interface);
    }
    if (base) {
        IExec->CloseLibrary(base);
    }
}

// A start time of zero is none yet: a running system's clock is never at its epoch.
void vantel_take_start_time(void) {
    if (vantel_start_time.Seconds == 0 && vantel_start_time.Microseconds == 0 && IRuntimeTimer) {
        IRuntimeTimer->GetSysTime(&vantel_start_time);
    }
}

void OpenAmigaResources(void) {
    OpenLibraries();
    if (OpenTimer()) {
        OpenConsole();
    }
}

// Each interface is dropped before its device closes, the device closes while its request still
// exists, and the request is freed before its reply port. The libraries go last.
void CloseAmigaResources(void) {
    if (ITimer) {
        IExec->SetSignal(0, timer_sigmask);
        IExec->DropInterface(ITimer);
        ITimer = nullptr;
    }
    if (TimerBase) {
        IExec->CloseDevice(&timer_request->Request);
        TimerBase = nullptr;
    }
    if (timer_request) {
        IExec->FreeSysObject(ASOT_IOREQUEST, timer_request);
        timer_request = nullptr;
    }
    if (timer_port) {
        // Messages still queued are taken off before the port is freed.
        while (IExec->GetMsg(timer_port)) {
        }
        IExec->FreeSysObject(ASOT_PORT, timer_port);
        timer_port = nullptr;
        timer_sigmask = 0;
    }
    if (IConsole) {
        IExec->DropInterface(IConsole);
        IConsole = nullptr;
    }
    if (ConsoleDevice) {
        IExec->CloseDevice(reinterpret_cast<IORequest *>(&console_request));
        ConsoleDevice = nullptr;
    }
    for (int index : kCloseOrder) {
        CloseLibrary(slots[index]);
    }
}

double TimeSeconds(void) {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int32_t>(now.tv_sec) + static_cast<int32_t>(now.tv_usec) * 0.000001;
}

int64_t TimeMicroseconds(void) {
    timeval now;
    gettimeofday(&now, nullptr);
    // Widened before the multiplication, which would overflow 32 bits: 5 s and 250000 us give
    // 5250000.
    return static_cast<int64_t>(static_cast<int32_t>(now.tv_sec)) * 1000000 + static_cast<int32_t>(now.tv_usec);
}

uint32_t TimeMilliseconds(void) {
    timeval now;
    gettimeofday(&now, nullptr);
    // Unsigned, so it wraps modulo 2^32, about every 49.7 days: 4294968 s gives 704. Subtract two
    // readings as uint32_t to get a correct interval across one wrap.
    return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(static_cast<int32_t>(now.tv_usec) / 1000);
}

double EClockSeconds(void) {
    if (!ITimer) {
        return TimeSeconds();
    }
    EClockVal count = {0, 0};
    uint32 frequency = ITimer->ReadEClock(&count);
    if (frequency == 0) {
        return TimeSeconds();
    }
    // The high word counts units of 2^32 ticks: ev_hi 1, ev_lo 0 at 1000000 ticks per second gives
    // 4294.967296 s. The fallback above is wall-clock time with another origin, so only readings
    // from the same source can be subtracted.
    return (static_cast<double>(count.ev_hi) * 4294967296.0 + static_cast<double>(count.ev_lo)) / frequency;
}

void DrawWindowText(struct BitMap *bitmap, int32_t x, int32_t y, const char *format, ...) {
    if (showFPSopenglES != 1) {
        return;
    }
    const char *const labels[] = {" x=", " y="};
    const long values[] = {x, y};
    // Traced before the checks below, so the position is printed even when nothing can be drawn.
    vantel_trace_pairs(labels, values, 2);
    if (!format || !bitmap || !IGraphics || !IIntuition) {
        return;
    }
    va_list args;
    va_start(args, format);
    // Cuts the text to 255 characters. The buffer is shared by all callers, and the next call
    // overwrites it.
    vsnprintf(draw_text_buffer, sizeof draw_text_buffer, format, args);
    va_end(args);

    RastPort rp;
    IGraphics->InitRastPort(&rp);
    // Set after InitRastPort, which would otherwise clear it.
    rp.BitMap = bitmap;
    // JAM1 draws the letters in pen 1 and leaves the background as it is. The offsets inside the
    // text are 0, so x and y alone place it.
    IntuiText text = {1, 0, JAM1, 0, 0, nullptr, draw_text_buffer, nullptr};
    IIntuition->PrintIText(&rp, &text, static_cast<int16>(x), static_cast<int16>(y));
}

void vantel_print_formatted(const char *format, va_list args, int lineEnd) {
    if (!format) {
        return;
    }
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    if (lineEnd) {
        puts(buffer);
    } else {
        // Printed through "%s" so that a percent sign in the finished text is not taken as a
        // format again.
        printf("%s", buffer);
    }
    fflush(stdout);
}

// Only a plain file is read. A FIFO without a writer would hold the open for ever, a device the
// read, and a folder has no length: each is refused by a look at the path that never waits, and
// the opening itself does not wait either, in case the path was replaced in between.
static FILE *OpenPlainFile(const char *path) {
    struct stat status;
    if (!path || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    // The flag only kept the opening from waiting; a system may honour it on the reads of a plain
    // file as well, and a read that answers "try again" is no failure of the file.
    const int flags = fcntl(descriptor, F_GETFL);
    const bool plain = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && flags >= 0 &&
                       fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
    FILE *file = plain ? fdopen(descriptor, "rb") : nullptr;
    if (!file) {
        close(descriptor);
    }
    return file;
}

char *vantel_read_text(const char *path) {
    FILE *file = OpenPlainFile(path);
    if (!file) {
        return nullptr;
    }
    char *text = nullptr;
    long length = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
        if (text) {
            size_t got = fread(text, 1, static_cast<size_t>(length), file);
            if (ferror(file)) {
                free(text);
                text = nullptr;
            } else {
                text[got] = 0;
            }
        }
    }
    fclose(file);
    return text;
}

void LogWarning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // No line end is added: the caller's format must carry its own.
    vantel_print_formatted(format, args, 0);
    va_end(args);
}

}  // extern "C"
