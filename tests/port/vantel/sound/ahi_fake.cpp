/*
 * Stands in for the device by keeping one global state that the test and the interface methods
 * share. Reset must run first: it registers the stub table, so opening the device and fetching its
 * interface in the engine under test land in the functions here. The variadic methods gather their
 * tag list into a map, log the values, consult the fault switches and then move the counters that
 * show what is still held. Allocating an audio control also captures its player hook, which Tick
 * then calls in place of a mixer.
 */
#include "tests/port/vantel/sound/ahi_fake.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "platform/amiga/dos.h"
#include "platform/amiga/exec_stub.h"

namespace ahi_fake {
namespace {

State state;
struct Device device = {{"ahi.device", 6, 0, 0}};
// One object serves every request, so two engines hold the same pointer and only interfacesOut
// tells their holds apart.
struct AHIIFace iface;
// head must stay the first member: callers receive its address, and AHI_FreeAudio casts that
// address back to look for the Ctrl.
struct Ctrl {
    struct AHIAudioCtrl head;
    // Kept so that freeing a newer control can bring back the player hook of an older one.
    std::map<Tag, uintptr_t> tags;
};
// Every audio control allocated and not freed; state.ctrl is the latest of them.
std::vector<Ctrl *> live;

// The first tag is a named parameter of the caller, so it arrives outside the va_list. TAG_END has
// no value after it and ends the loop before another read. A repeated tag keeps its last value.
std::map<Tag, uintptr_t> collect(Tag tag, va_list args) {
    std::map<Tag, uintptr_t> tags;
    while (tag != TAG_END) {
        tags[tag] = va_arg(args, uintptr_t);
        tag = va_arg(args, Tag);
    }
    return tags;
}

// A line longer than 255 characters is cut by vsnprintf, not overrun.
void log(const char *format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    state.log.emplace_back(line);
}

// The request has to be the head of an AHIRequest with ahir_Version filled in beforehand, because
// the version is read from there.
int8 open(struct IORequest *request, uint32 unit, uint32 flags) {
    state.openedVersion = reinterpret_cast<struct AHIRequest *>(request)->ahir_Version;
    log("OpenDevice unit=%u flags=%u version=%u", unit, flags, state.openedVersion);
    request->io_Device = &device;
    state.devicesOpen++;
    return 0;
}

void close(struct IORequest *) {
    log("CloseDevice");
    state.devicesOpen--;
}

void beginIO(struct IORequest *) {}
void abortIO(struct IORequest *) {}

struct Interface *getInterface(struct Library *base, const char *name, uint32 version) {
    // The refusal comes before the log line and the counter, so a failed request leaves no trace
    // in either.
    if (state.faults.getInterface) return nullptr;
    iface.Data_LibBase = base;
    log("GetInterface %s %u", name, version);
    state.interfacesOut++;
    return &iface;
}

void dropInterface(struct Interface *) {
    log("DropInterface");
    state.interfacesOut--;
}

const struct AmigaStubDevice kDevice = {"ahi.device", open, close, beginIO, abortIO, getInterface, dropInterface};

}  // namespace

State &Fake() { return state; }

void Reset() {
    // The controls go first, since the state assignment below only forgets pointers and would leak
    // them.
    for (Ctrl *c : live) delete c;
    live.clear();
    // Assigned in place, so a reference obtained from Fake() before a reset still refers to the
    // current state afterwards.
    state = State();
    AmigaStub_RegisterDevice(&kDevice);
}

// Runs the hook of the newest live control and yields 0 when that control was allocated without
// one.
uint32 Tick() {
    if (state.playerHook == nullptr) return 0;
    return state.playerHook->h_Entry(state.playerHook, state.ctrl, nullptr);
}

// A plain prefix match: "AllocAudio" also picks up "AllocAudioRequest" lines.
std::vector<std::string> Calls(const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &line : state.log) {
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
}

}  // namespace ahi_fake

using ahi_fake::state;

struct AHIAudioCtrl *AHIIFace::AHI_AllocAudioA(const struct TagItem *) { return nullptr; }

// Indexing the map gives 0 for a tag the caller left out, so the line always has the same fields.
// The hook is logged as 0 or 1 because its address would differ between runs. The line is written
// before the fault check, so a failing call is visible too.
struct AHIAudioCtrl *AHIIFace::AHI_AllocAudio(Tag tag, ...) {
    va_list args;
    va_start(args, tag);
    std::map<Tag, uintptr_t> tags = ahi_fake::collect(tag, args);
    va_end(args);
    ahi_fake::log("AllocAudio mode=%#x rate=%u channels=%u sounds=%u hook=%d player=%#x,%#x,%#x",
                  (unsigned)tags[AHIA_AudioID], (unsigned)tags[AHIA_MixFreq], (unsigned)tags[AHIA_Channels],
                  (unsigned)tags[AHIA_Sounds], tags[AHIA_PlayerFunc] != 0, (unsigned)tags[AHIA_PlayerFreq],
                  (unsigned)tags[AHIA_MinPlayerFreq], (unsigned)tags[AHIA_MaxPlayerFreq]);
    if (state.faults.allocAudio) return nullptr;
    auto *ctrl = new ahi_fake::Ctrl{{nullptr}, tags};
    ahi_fake::live.push_back(ctrl);
    state.liveCtrls++;
    state.ctrl = &ctrl->head;
    // Becomes null when the new control names no player function, even if an older control has
    // one.
    state.playerHook = reinterpret_cast<struct Hook *>(tags[AHIA_PlayerFunc]);
    return state.ctrl;
}

// The pointer is only compared with the live list, so an unknown or null one is logged as
// "foreign" and not dereferenced. After a free, the newest remaining control and its hook become
// current again: with A then B allocated, freeing B restores A.
uint32 AHIIFace::AHI_FreeAudio(struct AHIAudioCtrl *audioCtrl) {
    auto &live = ahi_fake::live;
    auto it = std::find(live.begin(), live.end(), reinterpret_cast<ahi_fake::Ctrl *>(audioCtrl));
    ahi_fake::log("FreeAudio %s", it != live.end() ? "ok" : "foreign");
    if (it == live.end()) return AHIE_OK;
    delete *it;
    live.erase(it);
    state.liveCtrls--;
    state.ctrl = live.empty() ? nullptr : &live.back()->head;
    state.playerHook = live.empty() ? nullptr : reinterpret_cast<struct Hook *>(live.back()->tags[AHIA_PlayerFunc]);
    return AHIE_OK;
}

uint32 AHIIFace::AHI_ControlAudioA(struct AHIAudioCtrl *, const struct TagItem *) { return AHIE_UNKNOWN; }

uint32 AHIIFace::AHI_ControlAudio(struct AHIAudioCtrl *, Tag tag, ...) {
    va_list args;
    va_start(args, tag);
    std::map<Tag, uintptr_t> tags = ahi_fake::collect(tag, args);
    va_end(args);
    // count() is used rather than indexing, which would insert the tag and make an absent one look
    // present.
    if (tags.count(AHIC_MixFreq_Query)) {
        ahi_fake::log("ControlAudio mixquery");
        if (state.faults.mixQuery) return AHIE_UNKNOWN;
        *reinterpret_cast<uint32 *>(tags[AHIC_MixFreq_Query]) = state.mixFreq;
    }
    if (tags.count(AHIC_Play)) {
        ahi_fake::log("ControlAudio play=%u", (unsigned)tags[AHIC_Play]);
        // The value picks the switch: play=1 can fail through playStart, play=0 through playStop.
        if (tags[AHIC_Play] ? state.faults.playStart : state.faults.playStop) return AHIE_UNKNOWN;
    }
    return AHIE_OK;
}

BOOL AHIIFace::AHI_GetAudioAttrsA(uint32, struct AHIAudioCtrl *, const struct TagItem *) { return FALSE; }

BOOL AHIIFace::AHI_GetAudioAttrs(uint32 id, struct AHIAudioCtrl *, Tag tag, ...) {
    va_list args;
    va_start(args, tag);
    std::map<Tag, uintptr_t> tags = ahi_fake::collect(tag, args);
    va_end(args);
    ahi_fake::log("GetAudioAttrs %#x buflen=%u", id, (unsigned)tags[AHIDB_BufferLen]);
    if (tags.count(AHIDB_MaxPlaySamples)) *reinterpret_cast<uint32 *>(tags[AHIDB_MaxPlaySamples]) = state.maxPlaySamples;
    if (tags.count(AHIDB_AudioID)) *reinterpret_cast<uint32 *>(tags[AHIDB_AudioID]) = 0x00230001;
    // The copy is bounded by the caller's AHIDB_BufferLen; without that tag the length is 0 and
    // nothing is written.
    if (tags.count(AHIDB_Name)) snprintf(reinterpret_cast<char *>(tags[AHIDB_Name]), tags[AHIDB_BufferLen], "Fake:HiFi");
    return TRUE;
}

uint32 AHIIFace::AHI_SampleFrameSize(uint32 sampleType) {
    static const uint32 sizes[] = {1, 2, 2, 4};
    return sampleType < 4 ? sizes[sampleType] : 0;
}

uint32 AHIIFace::AHI_LoadSound(uint16 sound, uint32 type, APTR info, struct AHIAudioCtrl *) {
    auto *si = static_cast<struct AHISampleInfo *>(info);
    ahi_fake::log("LoadSound %u type=%u sampletype=%u frames=%u", sound, type, si->ahisi_Type, si->ahisi_Length);
    // The default of -1 matches no sound, as the uint16 number is widened to int for the
    // comparison.
    if (state.faults.loadSound == sound) return AHIE_NOMEM;
    state.liveSounds++;
    return AHIE_OK;
}

void AHIIFace::AHI_UnloadSound(uint16 sound, struct AHIAudioCtrl *) {
    ahi_fake::log("UnloadSound %u", sound);
    state.liveSounds--;
}

void AHIIFace::AHI_SetSound(uint16 channel, uint16 sound, uint32 offset, int32 length, struct AHIAudioCtrl *,
                            uint32 flags) {
    ahi_fake::log("SetSound %u %u %u %d %u", channel, sound, offset, length, flags);
}

void AHIIFace::AHI_SetFreq(uint16 channel, uint32 freq, struct AHIAudioCtrl *, uint32 flags) {
    ahi_fake::log("SetFreq %u %u %u", channel, freq, flags);
}

void AHIIFace::AHI_SetVol(uint16 channel, Fixed volume, sposition pan, struct AHIAudioCtrl *, uint32 flags) {
    ahi_fake::log("SetVol %u %d %d %u", channel, volume, pan, flags);
}

void AHIIFace::AHI_PlayA(struct AHIAudioCtrl *, const struct TagItem *) {}

void AHIIFace::AHI_Play(struct AHIAudioCtrl *, Tag tag, ...) {
    va_list args;
    va_start(args, tag);
    std::map<Tag, uintptr_t> tags = ahi_fake::collect(tag, args);
    va_end(args);
    ahi_fake::log("Play channels=%u-%u rate=%u vol=%#x pan=%#x sound=%u", (unsigned)tags[AHIP_BeginChannel],
                  (unsigned)tags[AHIP_EndChannel], (unsigned)tags[AHIP_Freq], (unsigned)tags[AHIP_Vol],
                  (unsigned)tags[AHIP_Pan], (unsigned)tags[AHIP_Sound]);
}

uint32 AHIIFace::AHI_SetEffect(APTR effect, struct AHIAudioCtrl *) {
    uint32 type = *static_cast<uint32 *>(effect);
    ahi_fake::log("SetEffect %#x", type);
    // The record itself is kept, not a copy, so a test can write offsets into it and call its
    // hook.
    state.effect = (type & AHIET_CANCEL) ? nullptr : effect;
    return AHIE_OK;
}

struct AHIAudioModeRequester *AHIIFace::AHI_AllocAudioRequestA(const struct TagItem *) { return nullptr; }

struct AHIAudioModeRequester *AHIIFace::AHI_AllocAudioRequest(Tag tag, ...) {
    va_list args;
    va_start(args, tag);
    std::map<Tag, uintptr_t> tags = ahi_fake::collect(tag, args);
    va_end(args);
    ahi_fake::log("AllocAudioRequest left=%u top=%u height=%u mixfreq=%u title=%s",
                  (unsigned)tags[AHIR_InitialLeftEdge], (unsigned)tags[AHIR_InitialTopEdge],
                  (unsigned)tags[AHIR_InitialHeight], (unsigned)tags[AHIR_DoMixFreq],
                  reinterpret_cast<const char *>(tags[AHIR_TitleText]));
    if (state.faults.allocRequest) return nullptr;
    auto *requester = new AHIAudioModeRequester{};
    return requester;
}

BOOL AHIIFace::AHI_AudioRequestA(struct AHIAudioModeRequester *, const struct TagItem *) { return FALSE; }

BOOL AHIIFace::AHI_AudioRequest(struct AHIAudioModeRequester *requester, Tag tag, ...) {
    va_list args;
    va_start(args, tag);
    std::map<Tag, uintptr_t> tags = ahi_fake::collect(tag, args);
    va_end(args);
    const struct TagItem *filter = reinterpret_cast<const struct TagItem *>(tags[AHIR_FilterTags]);
    ahi_fake::log("AudioRequest filter=%#x:%u", filter ? filter[0].ti_Tag : 0, filter ? (unsigned)filter[0].ti_Data : 0);
    // Zero counts as a failure with an error value of 0, which is why -1 means no fault.
    if (state.faults.requestError >= 0) {
        IDOS->SetIoErr(state.faults.requestError);
        return FALSE;
    }
    requester->ahiam_AudioID = state.requesterMode;
    requester->ahiam_MixFreq = state.requesterRate;
    return TRUE;
}

void AHIIFace::AHI_FreeAudioRequest(struct AHIAudioModeRequester *requester) {
    ahi_fake::log("FreeAudioRequest");
    delete requester;
}
