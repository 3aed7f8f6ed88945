// The system's libraries and devices as Exec finds them. Each has one base and one interface
// "main" version 1; whether it opens is what a test sets. Everything here is constant-initialised,
// since SDL2's start-up opens graphics and intuition from a static constructor.

#include <cstring>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/libraries_stub.h"
#include "platform/amiga/system_libraries.h"

namespace {

// Two tables hold a base, an interface and a settable state for each library and device, and
// constant records of hooks, registered with Exec, lead back to them. An open hook finds its entry
// by a compile-time index and answers from the state; the interface hooks cast the base back to
// its entry and share one check. Because the hooks read the state on each call, a state set by
// name needs no new registration. The hooks themselves never change open or reference counts,
// which are only reported here.
struct SystemLibrary {
    Library base;  // first: the base Exec hands around leads back to its record
    Interface *interface;
    int state;
};

// Libraries whose calls nothing in the system makes yet answer an interface with no calls.
Interface p96Interface, keymapInterface, iconInterface, layersInterface;

// The first argument must equal the entry's position: the list expands once into the table and
// once into the hook records, where the index picks the table entry to open.
#define SYSTEM_LIBRARIES(X)                                  \
    X(0, "intuition.library", 54, &intuitionStubInterface)   \
    X(1, "graphics.library", 54, &graphicsStubInterface)     \
    X(2, "Picasso96API.library", 2, &p96Interface)           \
    X(3, "keymap.library", 53, &keymapInterface)             \
    X(4, "icon.library", 53, &iconInterface)                 \
    X(5, "asl.library", 53, &aslStubInterface)                   \
    X(6, "layers.library", 54, &layersInterface)             \
    X(7, "lowlevel.library", 53, &lowLevelStubInterface)

#define LIBRARY_ENTRY(index, name, version, interface) {{name, version, 0, 0}, interface, AMIGASTUB_PRESENT},
SystemLibrary libraries[] = {SYSTEM_LIBRARIES(LIBRARY_ENTRY)};
#undef LIBRARY_ENTRY

// The base must stay first here too, since DeviceInterface casts the library base back to this
// record.
struct SystemDevice {
    Device base;
    Interface *interface;
    int state;
    bool (*acceptsUnit)(uint32 unit);
};

// Units 0 to 4 open; unit 5 is refused.
bool TimerUnit(uint32 unit) { return unit <= UNIT_WAITECLOCK; }
// Without a window behind it the console is only usable as a library.
bool ConsoleUnit(uint32 unit) { return unit == static_cast<uint32>(CONU_LIBRARY); }

SystemDevice devices[] = {
    {{{"timer.device", 54, 0, 0}}, &timerStubInterface, AMIGASTUB_PRESENT, TimerUnit},
    {{{"console.device", 54, 0, 0}}, &consoleStubInterface, AMIGASTUB_PRESENT, ConsoleUnit},
};

// Any state but present yields null, as does a name other than "main" or a version other than 1.
// The identifying fields are written at each successful request, so the static interface needs no
// set-up beforehand.
Interface *HandOut(Library *base, Interface *interface, int state, const char *name, uint32 version) {
    if (state != AMIGASTUB_PRESENT || strcmp(name, "main") != 0 || version != 1) {
        return nullptr;
    }
    interface->Data_LibBase = base;
    interface->Data_Name = "main";
    interface->Data_Version = 1;
    return interface;
}

// The open hook receives only a version, so each library gets its own instance that knows its
// index. For intuition.library at 54, asking for 54 or less opens it and asking for 55 answers
// null. The no-interface state still opens and fails later, in HandOut.
template <int index>
Library *OpenLibraryAt(uint32 minVersion) {
    SystemLibrary &lib = libraries[index];
    if (lib.state == AMIGASTUB_MISSING || lib.base.lib_Version < minVersion) {
        return nullptr;
    }
    return &lib.base;
}

// Bases are static, so closing has nothing to free.
void CloseNothing(Library *) {}

Interface *LibraryInterface(Library *base, const char *name, uint32 version) {
    SystemLibrary *lib = reinterpret_cast<SystemLibrary *>(base);
    return HandOut(base, lib->interface, lib->state, name, version);
}

void DropNothing(Interface *) {}

#define LIBRARY_RECORD(index, name, version, interface) \
    {name, OpenLibraryAt<index>, CloseNothing, LibraryInterface, DropNothing},
const AmigaStubLibrary libraryRecords[] = {SYSTEM_LIBRARIES(LIBRARY_RECORD)};
#undef LIBRARY_RECORD

// The index must match the device's place in the devices table. A refused unit fails just like a
// missing device, and the request's device and unit fields are then left untouched.
template <int index>
int8 OpenDeviceAt(struct IORequest *request, uint32 unit, uint32) {
    SystemDevice &device = devices[index];
    if (device.state == AMIGASTUB_MISSING || !device.acceptsUnit(unit)) {
        return IOERR_OPENFAIL;
    }
    // The no-base state reports success with a null device, so callers that check only the return
    // code can be exercised.
    request->io_Device = device.state == AMIGASTUB_NO_BASE ? nullptr : &device.base;
    request->io_Unit = nullptr;
    return 0;
}

void CloseDeviceRequest(struct IORequest *) {}

// No device command is used by the system: every request ends at once with IOERR_NOCMD.
void BeginIO(struct IORequest *request) {
    // The error is set before the reply, so whoever receives the message finds it complete. A
    // quick request gets no reply, and its caller reads the error directly from the request.
    request->io_Error = IOERR_NOCMD;
    if (!(request->io_Flags & IOF_QUICK)) {
        IExec->ReplyMsg(&request->io_Message);
    }
}

void AbortNothing(struct IORequest *) {}

Interface *DeviceInterface(Library *base, const char *name, uint32 version) {
    SystemDevice *device = reinterpret_cast<SystemDevice *>(base);
    return HandOut(base, device->interface, device->state, name, version);
}

// Keep this in the order of the devices table, because the template arguments index it.
const AmigaStubDevice deviceRecords[] = {
    {"timer.device", OpenDeviceAt<0>, CloseDeviceRequest, BeginIO, AbortNothing, DeviceInterface, DropNothing},
    {"console.device", OpenDeviceAt<1>, CloseDeviceRequest, BeginIO, AbortNothing, DeviceInterface, DropNothing},
};

// Writes the interface only on a match; a null or unknown name answers null and leaves it alone.
Library *BaseNamed(const char *name, Interface **interface) {
    if (!name) {
        return nullptr;
    }
    for (SystemLibrary &lib : libraries) {
        if (strcmp(lib.base.lib_Name, name) == 0) {
            *interface = lib.interface;
            return &lib.base;
        }
    }
    for (SystemDevice &device : devices) {
        if (strcmp(device.base.dd_Library.lib_Name, name) == 0) {
            *interface = device.interface;
            return &device.base.dd_Library;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

void AmigaStub_RegisterSystemLibraries(void) {
    for (const AmigaStubLibrary &record : libraryRecords) {
        AmigaStub_RegisterLibrary(&record);
    }
    for (const AmigaStubDevice &record : deviceRecords) {
        AmigaStub_RegisterDevice(&record);
    }
}

int AmigaStub_SetLibraryState(const char *name, int state) {
    for (SystemLibrary &lib : libraries) {
        // The no-base state has meaning for devices only, so asking for it here returns 0 and
        // keeps the old state.
        if (name && strcmp(lib.base.lib_Name, name) == 0 && state != AMIGASTUB_NO_BASE) {
            lib.state = state;
            return 1;
        }
    }
    return 0;
}

int AmigaStub_SetDeviceState(const char *name, int state) {
    for (SystemDevice &device : devices) {
        if (name && strcmp(device.base.dd_Library.lib_Name, name) == 0) {
            device.state = state;
            return 1;
        }
    }
    return 0;
}

int AmigaStub_OpenCount(const char *name) {
    Interface *interface = nullptr;
    Library *base = BaseNamed(name, &interface);
    return base ? base->lib_OpenCnt : -1;
}

int AmigaStub_InterfaceReferences(const char *name) {
    Interface *interface = nullptr;
    return BaseNamed(name, &interface) ? interface->Data_RefCount : -1;
}

void AmigaStub_ResetSystemLibraries(void) {
    for (SystemLibrary &lib : libraries) {
        lib.state = AMIGASTUB_PRESENT;
    }
    for (SystemDevice &device : devices) {
        device.state = AMIGASTUB_PRESENT;
    }
    // Registering again makes a reset sufficient even if nothing was registered before it.
    AmigaStub_RegisterSystemLibraries();
}

}  // extern "C"
