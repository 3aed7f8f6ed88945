// graphics.library stand-in, display side: a small mode database, bitmaps with real pixel memory
// (RGBA, 4 bytes a pixel) and the copy of a bitmap into a rastport.

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_internal.h"

namespace {

// Keeps a list of display modes and a list of live bitmaps in ordinary memory, so that mode
// choice, allocation and drawing can run and be checked on the host. State fills the mode list on
// first use and again after a reset; the mode calls search it. AllocBitMapTags puts each bitmap on
// the live list, and FreeBitMap releases only what it finds there. A blit is clipped by
// StubPixels_Copy and then reported to the Intuition side. The tags of the last mode and bitmap
// calls are kept for the test hooks to read.
struct Mode {
    uint32 id;
    int width, height, maxDepth;
    char name[DISPLAYNAMELEN];
};

// Pairs kept for each call. The arrays have one element more, for the closing TAG_END.
constexpr int kTagCapacity = 16;

struct GraphicsDisplayState {
    std::vector<Mode> modes;
    std::vector<BitMap *> live;
    GraphicsStubCounters counters{};
    int failBitMapIn = 0;
    TagItem bestModeTags[kTagCapacity + 1]{};
    TagItem bitMapTags[kTagCapacity + 1]{};
    // A flag rather than a static initialiser, so that GraphicsStub_Reset can clear it and have
    // the built-in modes filled in again.
    bool modesSet = false;
};

GraphicsDisplayState &State() {
    static GraphicsDisplayState state;
    if (!state.modesSet) {
        state.modesSet = true;
        const int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
        for (int i = 0; i < 5; i++) {
            // The index goes into the upper half of the id: the third size, 1024x768, has index 2
            // and becomes 0x50021000.
            Mode m{0x50001000u + (static_cast<uint32>(i) << 16), sizes[i][0], sizes[i][1], 32, {}};
            snprintf(m.name, sizeof m.name, "Stub: %dx%d", m.width, m.height);
            state.modes.push_back(m);
        }
    }
    return state;
}

// The pointer leads into the vector, so it is good only until a mode is added or removed.
const Mode *FindMode(uint32 id) {
    for (const Mode &m : State().modes) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

// Compares addresses without reading the bitmap, so it may be asked about one that was already
// freed.
bool Live(const BitMap *bitmap) {
    for (BitMap *b : State().live) {
        if (b == bitmap) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Writes at most capacity pairs and then TAG_END, so out needs capacity + 1 elements. Further
// pairs are read and dropped. The result is the number stored.
int StubTags_Collect(Tag first, va_list rest, TagItem *out, int capacity) {
    int n = 0;
    Tag tag = first;
    while (tag != TAG_END) {
        uintptr_t data = va_arg(rest, uintptr_t);
        if (n < capacity) {
            out[n].ti_Tag = tag;
            out[n].ti_Data = data;
            n++;
        }
        tag = static_cast<Tag>(va_arg(rest, uintptr_t));
    }
    out[n].ti_Tag = TAG_END;
    out[n].ti_Data = 0;
    return n;
}

// The first match wins. The fallback stands in for a missing tag only: a tag given with data 0
// returns 0.
uintptr_t StubTags_Get(const TagItem *tags, Tag tag, uintptr_t fallback) {
    for (const TagItem *t = tags; t->ti_Tag != TAG_END; t++) {
        if (t->ti_Tag == tag) {
            return t->ti_Data;
        }
    }
    return fallback;
}

// Tells a missing tag from one whose data equals the fallback, which StubTags_Get cannot do.
int StubTags_Has(const TagItem *tags, Tag tag) {
    for (const TagItem *t = tags; t->ti_Tag != TAG_END; t++) {
        if (t->ti_Tag == tag) {
            return 1;
        }
    }
    return 0;
}

// Clips each row to both bitmaps. With both 8 pixels wide, xSource -3, xDest 0 and width 10, x0
// rises to 3 and x1 drops to 8, so 5 pixels go from source column 0 to destination column 3.
void StubPixels_Copy(const BitMap *source, int xSource, int ySource, BitMap *destination, int xDest, int yDest,
                     int width, int height) {
    int srcW = source->BytesPerRow / 4, srcH = source->Rows;
    int dstW = destination->BytesPerRow / 4, dstH = destination->Rows;
    for (int y = 0; y < height; y++) {
        int sy = ySource + y, dy = yDest + y;
        if (sy < 0 || sy >= srcH || dy < 0 || dy >= dstH) {
            continue;
        }
        // The row's part that lies inside both bitmaps.
        int x0 = 0, x1 = width;
        if (xSource + x0 < 0) x0 = -xSource;
        // Tested with the x0 already raised for the source, so it can only move further right and
        // the stricter limit holds.
        if (xDest + x0 < 0) x0 = -xDest;
        if (xSource + x1 > srcW) x1 = srcW - xSource;
        if (xDest + x1 > dstW) x1 = dstW - xDest;
        // Also catches a zero or negative width, which would turn into a huge size in the memcpy.
        if (x1 <= x0) {
            continue;
        }
        // Rows are packed without padding, so a pixel lies at (row * width + column) * 4 bytes.
        memcpy(destination->Planes[0] + (static_cast<size_t>(dy) * dstW + xDest + x0) * 4,
               source->Planes[0] + (static_cast<size_t>(sy) * srcW + xSource + x0) * 4,
               static_cast<size_t>(x1 - x0) * 4);
    }
}

// Does not wait for a beam position; it counts the call and marks the end of a pass for the
// Intuition side.
void GraphicsIFace::WaitBOVP(struct ViewPort *) {
    State().counters.waitBOVP++;
    IntuitionStub_EndOfPass();
}

uint32 GraphicsIFace::BestModeID(Tag tag, ...) {
    GraphicsDisplayState &s = State();
    va_list rest;
    va_start(rest, tag);
    StubTags_Collect(tag, rest, s.bestModeTags, kTagCapacity);
    va_end(rest);
    // Missing tags fall back to 640 by 480 at depth 8.
    int width = static_cast<int>(StubTags_Get(s.bestModeTags, BIDTAG_NominalWidth, 640));
    int height = static_cast<int>(StubTags_Get(s.bestModeTags, BIDTAG_NominalHeight, 480));
    int depth = static_cast<int>(StubTags_Get(s.bestModeTags, BIDTAG_Depth, 8));
    const Mode *best = nullptr;
    for (const Mode &m : s.modes) {
        // Picks the smallest area that covers the request: 1000x700 fits both 1024x768 and
        // 1280x720, and the first wins with 786432 pixels against 921600. On equal areas the
        // earlier mode stays.
        if (m.width >= width && m.height >= height && m.maxDepth >= depth &&
            (!best || m.width * m.height < best->width * best->height)) {
            best = &m;
        }
    }
    AmigaStub_LogCall("BestModeID");
    return best ? best->id : INVALID_ID;
}

// Builds the whole record and copies as much as the buffer's size allows, returning the bytes
// written. An unknown mode, a null buffer or another tag gives 0.
uint32 GraphicsIFace::GetDisplayInfoData(DisplayInfoHandle, APTR buffer, uint32 size, uint32 tagID, uint32 displayID) {
    const Mode *m = FindMode(displayID);
    if (!m || !buffer) {
        return 0;
    }
    if (tagID == DTAG_DIMS) {
        DimensionInfo d{};
        d.Header = {tagID, displayID, 0, sizeof d};
        d.MaxDepth = static_cast<uint16>(m->maxDepth);
        d.MinRasterWidth = 1;
        d.MinRasterHeight = 1;
        d.MaxRasterWidth = static_cast<uint16>(m->width);
        d.MaxRasterHeight = static_cast<uint16>(m->height);
        // The rectangle's edges are inclusive, so a width of 640 runs from 0 to 639.
        d.Nominal = {0, 0, static_cast<int16>(m->width - 1), static_cast<int16>(m->height - 1)};
        d.MaxOScan = d.VideoOScan = d.TxtOScan = d.StdOScan = d.Nominal;
        uint32 n = size < sizeof d ? size : static_cast<uint32>(sizeof d);
        memcpy(buffer, &d, n);
        return n;
    }
    if (tagID == DTAG_NAME) {
        NameInfo info{};
        info.Header = {tagID, displayID, 0, sizeof info};
        memcpy(info.Name, m->name, sizeof info.Name);
        uint32 n = size < sizeof info ? size : static_cast<uint32>(sizeof info);
        memcpy(buffer, &info, n);
        return n;
    }
    return 0;
}

struct BitMap *GraphicsIFace::AllocBitMapTags(uint32 width, uint32 height, uint32 depth, ...) {
    GraphicsDisplayState &s = State();
    STUB_COLLECT_TAGS(depth, s.bitMapTags, kTagCapacity);
    char line[64];
    snprintf(line, sizeof line, "AllocBitMap %ux%u", width, height);
    AmigaStub_LogCall(line);
    // Counted before the size check, so a call with a bad size also uses up one step of the
    // countdown.
    if (s.failBitMapIn > 0 && --s.failBitMapIn == 0) {
        return nullptr;
    }
    // The upper limit keeps a row within the 16-bit BytesPerRow: 16383 * 4 is 65532, while 16384 *
    // 4 would need 65536.
    if (width == 0 || height == 0 || width > 16383 || height > 16383) {
        return nullptr;
    }
    BitMap *b = static_cast<BitMap *>(calloc(1, sizeof(BitMap)));
    uint8 *pixels = static_cast<uint8 *>(calloc(static_cast<size_t>(width) * height, 4));
    // Either allocation may have failed; free accepts null, so both can be released without asking
    // which.
    if (!b || !pixels) {
        free(b);
        free(pixels);
        return nullptr;
    }
    b->BytesPerRow = static_cast<uint16>(width * 4 > 0xFFFF ? 0xFFFF : width * 4);
    b->Rows = static_cast<uint16>(height);
    // The depth is only recorded, with 0 taken as 32. The pixels use 4 bytes each whatever it
    // says.
    b->Depth = static_cast<uint8>(depth ? depth : 32);
    b->Planes[0] = pixels;
    s.live.push_back(b);
    s.counters.bitmapsLive++;
    s.counters.bitmapsAllocated++;
    return b;
}

void GraphicsIFace::FreeBitMap(struct BitMap *bitmap) {
    if (!bitmap) {
        return;
    }
    GraphicsDisplayState &s = State();
    AmigaStub_LogCall("FreeBitMap");
    // The list is searched before the bitmap is read, so a double free or a foreign pointer only
    // raises badFrees.
    for (size_t i = 0; i < s.live.size(); i++) {
        if (s.live[i] == bitmap) {
            s.live.erase(s.live.begin() + static_cast<long>(i));
            s.counters.bitmapsLive--;
            free(bitmap->Planes[0]);
            free(bitmap);
            return;
        }
    }
    s.counters.badFrees++;
}

void GraphicsIFace::BltBitMapRastPort(const struct BitMap *source, int16 xSource, int16 ySource,
                                      struct RastPort *destination, int16 xDest, int16 yDest, int16 width,
                                      int16 height, uint8) {
    // Counts calls, including those that return below without drawing.
    State().counters.blits++;
    if (!source || !destination || !destination->BitMap || !source->Planes[0] || !destination->BitMap->Planes[0]) {
        return;
    }
    StubPixels_Copy(source, xSource, ySource, destination->BitMap, xDest, yDest, width, height);
    // Comes after the copy, so that the Intuition side is told once the new pixels are in place.
    IntuitionStub_Shown(destination);
}

extern "C" {

void GraphicsStub_AddMode(uint32 id, int width, int height, int maxDepth, const char *name) {
    // Removing the old entry first keeps ids unique, so FindMode cannot return an outdated mode.
    GraphicsStub_RemoveMode(id);
    Mode m{id, width, height, maxDepth, {}};
    snprintf(m.name, sizeof m.name, "%s", name ? name : "");
    State().modes.push_back(m);
}

void GraphicsStub_RemoveMode(uint32 id) {
    std::vector<Mode> &modes = State().modes;
    for (size_t i = 0; i < modes.size(); i++) {
        if (modes[i].id == id) {
            modes.erase(modes.begin() + static_cast<long>(i));
            return;
        }
    }
}

void GraphicsStub_FailBitMap(int nth) { State().failBitMapIn = nth; }

const struct GraphicsStubCounters *GraphicsStub_Counters(void) { return &State().counters; }

const struct TagItem *GraphicsStub_LastBestModeTags(void) { return State().bestModeTags; }

const struct TagItem *GraphicsStub_LastBitMapTags(void) { return State().bitMapTags; }

int GraphicsStub_BitMapLive(const struct BitMap *bitmap) { return Live(bitmap) ? 1 : 0; }

// Derived from the row length, since the bitmap holds no width of its own: 2560 bytes give 640
// pixels.
int GraphicsStub_BitMapWidth(const struct BitMap *bitmap) { return bitmap ? bitmap->BytesPerRow / 4 : 0; }

void GraphicsStub_Reset(void) {
    GraphicsDisplayState &s = State();
    // Frees the bitmaps still live, so pointers a test kept from before the reset must not be used
    // again.
    while (!s.live.empty()) {
        BitMap *b = s.live.back();
        s.live.pop_back();
        free(b->Planes[0]);
        free(b);
    }
    s.modes.clear();
    s.modesSet = false;
    // Called for its effect: with the flag cleared it refills the same static state that s refers
    // to.
    State();
    // The loop above does not count its frees; clearing here brings bitmapsLive back in line with
    // the empty list.
    s.counters = {};
    s.failBitMapIn = 0;
    s.bestModeTags[0] = {TAG_END, 0};
    s.bitMapTags[0] = {TAG_END, 0};
}

}  // extern "C"
