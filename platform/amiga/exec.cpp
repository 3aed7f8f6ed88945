// AmigaOS stand-in: Exec memory with its attributes, libraries and interfaces.

#include "platform/amiga/exec_stub.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

ExecIFace execInterface;
AmigaExecCounters counters;
int failCountdown;

// The stand-ins' state is immortal (never destroyed): gl4es's static destructor uses Exec and DOS
// after exit has already destroyed the program's C++ statics.
std::map<void *, uint32> &LiveBlocks() {
    static auto *blocks = new std::map<void *, uint32>;
    return *blocks;
}

std::map<std::string, const AmigaStubLibrary *> &Registry() {
    static auto *libraries = new std::map<std::string, const AmigaStubLibrary *>;
    return *libraries;
}

// Which registered library a base came from, so that close and interface calls reach its owner.
std::map<Library *, const AmigaStubLibrary *> &OpenBases() {
    static auto *bases = new std::map<Library *, const AmigaStubLibrary *>;
    return *bases;
}

constexpr size_t kCallLogLimit = 10000;

std::vector<std::string> &CallLog() {
    static auto *log = new std::vector<std::string>;
    return *log;
}

// Serves both AllocVec and AllocVecTags. A size of 0 still takes one byte, because malloc(0) may
// return null and would look like a failure.
APTR Allocate(uint32 size, uint32 attributes) {
    // The countdown is off at 0. Set to 3, it lets two allocations through, fails the third and is
    // then back at 0, so later ones succeed.
    if (failCountdown > 0 && --failCountdown == 0) {
        AmigaStub_LogCall(("AllocVec " + std::to_string(size) + " failed").c_str());
        return nullptr;
    }
    // Exec memory is cleared only on request; the host fills fresh blocks with a pattern so that
    // code relying on zeroed memory without MEMF_CLEAR shows up in tests.
    void *block = malloc(size ? size : 1);
    if (!block) {
        return nullptr;
    }
    memset(block, (attributes & MEMF_CLEAR) ? 0 : 0xA5, size ? size : 1);
    LiveBlocks()[block] = attributes;
    counters.allocations++;
    if (attributes & MEMF_EXECUTABLE) {
        counters.executableAllocations++;
    }
    counters.liveBlocks++;
    AmigaStub_LogCall(("AllocVec " + std::to_string(size)).c_str());
    return block;
}

}  // namespace

extern "C" {
struct ExecIFace *IExec = &execInterface;
}

APTR ExecIFace::AllocVec(uint32 size, uint32 attributes) { return Allocate(size, attributes); }

APTR ExecIFace::AllocVecTags(uint32 size, ...) {
    uint32 attributes = MEMF_ANY;
    va_list args;
    va_start(args, size);
    for (;;) {
        uint32 tag = va_arg(args, uint32);
        if (tag == TAG_END) {
            break;
        }
        // The data is read even for tags that are ignored; otherwise the next round would take it
        // for a tag.
        uintptr_t data = va_arg(args, uintptr_t);
        if (tag == AVT_Type) {
            attributes |= static_cast<uint32>(data);
        } else if (tag == AVT_ClearWithValue) {
            attributes |= MEMF_CLEAR;
        }
    }
    va_end(args);
    return Allocate(size, attributes);
}

// The pointer is looked up before it is freed, so an unknown block or a second FreeVec is only
// counted and never reaches free.
void ExecIFace::FreeVec(APTR memory) {
    if (!memory) {
        return;
    }
    auto it = LiveBlocks().find(memory);
    if (it == LiveBlocks().end()) {
        counters.badFrees++;
        return;
    }
    LiveBlocks().erase(it);
    AmigaStub_LogCall("FreeVec");
    free(memory);
    counters.frees++;
    counters.liveBlocks--;
}

// The version is judged by the library's own open callback, which returns null to refuse. The open
// count is raised here, so a callback that raised it too would count each opening twice.
struct Library *ExecIFace::OpenLibrary(CONST_STRPTR name, uint32 version) {
    if (!name) {
        return nullptr;
    }
    auto it = Registry().find(name);
    if (it == Registry().end() || !it->second->open) {
        return nullptr;
    }
    Library *base = it->second->open(version);
    if (!base) {
        return nullptr;
    }
    OpenBases()[base] = it->second;
    base->lib_OpenCnt++;
    counters.opens++;
    return base;
}

void ExecIFace::CloseLibrary(struct Library *library) {
    if (!library) {
        return;
    }
    counters.closes++;
    library->lib_OpenCnt--;
    auto it = OpenBases().find(library);
    if (it == OpenBases().end()) {
        return;
    }
    // The owner is copied out because erasing ends the iterator, and the base leaves the map
    // before the callback, which may then free it. With two openings the first close keeps the
    // entry and the second removes it; the close callback runs both times.
    const AmigaStubLibrary *owner = it->second;
    if (library->lib_OpenCnt <= 0) {
        OpenBases().erase(it);
    }
    if (owner->close) {
        owner->close(library);
    }
}

// Works only for a base in OpenBases, so a base whose last opening was closed gives null. The tag
// list is ignored.
struct Interface *ExecIFace::GetInterface(struct Library *library, CONST_STRPTR name, uint32 version,
                                          struct TagItem *) {
    if (!library || !name) {
        return nullptr;
    }
    auto it = OpenBases().find(library);
    if (it == OpenBases().end() || !it->second->getInterface) {
        return nullptr;
    }
    Interface *interface = it->second->getInterface(library, name, version);
    if (interface) {
        interface->Data_RefCount++;
        counters.interfacesGot++;
    }
    return interface;
}

void ExecIFace::DropInterface(struct Interface *interface) {
    if (!interface) {
        return;
    }
    interface->Data_RefCount--;
    counters.interfacesDropped++;
    // The owner is reached through the base, so interfaces should be dropped before the library's
    // last close; afterwards the counts still change but dropInterface is not called.
    if (interface->Data_LibBase) {
        auto it = OpenBases().find(interface->Data_LibBase);
        if (it != OpenBases().end() && it->second->dropInterface) {
            it->second->dropInterface(interface);
        }
    }
}

extern "C" {

void AmigaStub_RegisterLibrary(const struct AmigaStubLibrary *library) { Registry()[library->name] = library; }

// Stops new openings only: bases already in OpenBases keep their owner, so the record must outlive
// them.
void AmigaStub_UnregisterLibrary(const char *name) { Registry().erase(name); }

// Makes a base known without OpenLibrary and leaves its open count alone. From a count of 0, one
// CloseLibrary takes it to -1 and removes the entry.
void AmigaStub_RegisterBase(struct Library *base, const struct AmigaStubLibrary *owner) { OpenBases()[base] = owner; }

void AmigaStub_UnregisterBase(struct Library *base) { OpenBases().erase(base); }

const struct AmigaExecCounters *AmigaStub_ExecCounters(void) { return &counters; }

// An unknown block gives all bits set, because 0 is a real answer: a block allocated with MEMF_ANY
// alone.
uint32 AmigaStub_BlockAttributes(APTR block) {
    auto it = LiveBlocks().find(block);
    return it == LiveBlocks().end() ? 0xffffffffu : it->second;
}

void AmigaStub_FailAllocation(int nth) { failCountdown = nth; }

int AmigaStub_CallLogCount(void) { return static_cast<int>(CallLog().size()); }

const char *AmigaStub_CallLogLine(int index) {
    if (index < 0 || index >= static_cast<int>(CallLog().size())) {
        return nullptr;
    }
    return CallLog()[static_cast<size_t>(index)].c_str();
}

void AmigaStub_ClearCallLog(void) { CallLog().clear(); }

// Once the log is full, further lines are dropped and the earliest stay. A pointer from
// AmigaStub_CallLogLine may go stale with the next line added.
void AmigaStub_LogCall(const char *line) {
    if (CallLog().size() < kCallLogLimit) {
        CallLog().push_back(line ? line : "");
    }
}

// Blocks still allocated stay in the map, so their count is kept to match later frees. The call
// log, the registry and the open bases are left alone.
void AmigaStub_ResetExec(void) {
    int live = counters.liveBlocks;
    counters = AmigaExecCounters{};
    counters.liveBlocks = live;
    failCountdown = 0;
}

}  // extern "C"
