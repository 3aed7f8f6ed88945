// AmigaOS stand-in: Exec memory with its attributes, libraries and interfaces.

#include "platform/amiga/exec.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

ExecIFace execInterface;
AmigaExecCounters counters;
int failCountdown;

std::map<void *, uint32> &LiveBlocks() {
    static std::map<void *, uint32> blocks;
    return blocks;
}

std::map<std::string, const AmigaStubLibrary *> &Registry() {
    static std::map<std::string, const AmigaStubLibrary *> libraries;
    return libraries;
}

// Which registered library a base came from, so that close and interface calls reach its owner.
std::map<Library *, const AmigaStubLibrary *> &OpenBases() {
    static std::map<Library *, const AmigaStubLibrary *> bases;
    return bases;
}

APTR Allocate(uint32 size, uint32 attributes) {
    if (failCountdown > 0 && --failCountdown == 0) {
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
        uint32 data = va_arg(args, uint32);
        if (tag == AVT_Type) {
            attributes |= data;
        } else if (tag == AVT_ClearWithValue) {
            attributes |= MEMF_CLEAR;
        }
    }
    va_end(args);
    return Allocate(size, attributes);
}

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
    free(memory);
    counters.frees++;
    counters.liveBlocks--;
}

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
    const AmigaStubLibrary *owner = it->second;
    if (library->lib_OpenCnt <= 0) {
        OpenBases().erase(it);
    }
    if (owner->close) {
        owner->close(library);
    }
}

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
    if (interface->Data_LibBase) {
        auto it = OpenBases().find(interface->Data_LibBase);
        if (it != OpenBases().end() && it->second->dropInterface) {
            it->second->dropInterface(interface);
        }
    }
}

extern "C" {

void AmigaStub_RegisterLibrary(const struct AmigaStubLibrary *library) { Registry()[library->name] = library; }

void AmigaStub_UnregisterLibrary(const char *name) { Registry().erase(name); }

const struct AmigaExecCounters *AmigaStub_ExecCounters(void) { return &counters; }

uint32 AmigaStub_BlockAttributes(APTR block) {
    auto it = LiveBlocks().find(block);
    return it == LiveBlocks().end() ? 0xffffffffu : it->second;
}

void AmigaStub_FailAllocation(int nth) { failCountdown = nth; }

void AmigaStub_ResetExec(void) {
    int live = counters.liveBlocks;
    counters = AmigaExecCounters{};
    counters.liveBlocks = live;
    failCountdown = 0;
}

}  // extern "C"
