// ahi.device stand-in: the device, its "main" interface, audio controls, sounds, channel settings,
// effects and the mode requester, with the event log, the contract checks and fault injection.
// The mixer and the outputs are in ahi_mixer.cpp.

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "platform/amiga/ahi_internal.h"
#include "platform/amiga/dos.h"
#include "platform/amiga/exec_stub.h"

namespace ahi {
namespace {

// Imitates an audio device for a program under test and records what the program does with it. A
// program opens the device, takes its interface, allocates an audio control, loads sounds and then
// drives channels. Calls are checked against the device's contract, and breaches become violation
// texts instead of crashes. State sits in one process-wide record behind one recursive lock, and
// control handles are looked up by address. The calls only set up channel state, which the mixer
// turns into samples. The functions at the end let tests read the log, inject failures and reset
// the record.
constexpr uint16 kDeviceVersion = 6;
// Events past this count are tallied in droppedEvents and not stored, so a long run cannot grow
// the log without bound.
constexpr size_t kEventLimit = 1000000;
constexpr uint32 kMinMixFreq = 4000;
constexpr uint32 kMaxMixFreq = 192000;
constexpr uint32 kMaxChannels = 64;

// The negative rate at the end makes a mixing-rate query answer with the control's own rate; zero
// or more would be returned as the answer itself.
const AHIStubConfig kDefaultConfig = {0x00020004u, "Host: 16 bit stereo", 1024, 44100, -1};
// The mode is the one in the default configuration. AHI_AllocAudioA refuses other modes, so a
// default requester answer has to name it for the following allocation to work.
const AHIStubRequesterAnswer kDefaultAnswer = {1, 0x00020004u, 44100, 0};

// An event as the log keeps it: the tag text, rare, apart from the fixed record.
struct StoredEvent {
    // Also the index into kCalls, from which AHIStub_EventText takes the name and the number of
    // arguments to print.
    int call;
    // Controls count from 1, so 0 means that the event belongs to no control.
    int ctrl;
    int onMixer;
    // The control's mixed-frame count when the event was logged, which places a call on the
    // audio's own time line; 0 without a control.
    uint64_t frame;
    int64_t args[6];
    std::string tags;
};

// Immortal, like the other stand-ins' state: static destructors may still reach the device.
struct State {
    std::recursive_mutex lock;
    bool registered = false;
    Device base{};
    AHIIFace iface{};
    // Interfaces handed out less those dropped. There is one shared interface object, so this
    // count is what tells a live interface from a dropped one.
    int interfaceRefs = 0;
    std::vector<std::unique_ptr<Ctrl>> ctrls;  // freed ones stay, so that stale handles are known
    int ctrlCount = 0;
    std::set<AHIAudioModeRequester *> requesters;
    std::vector<StoredEvent> events;
    int droppedEvents = 0;
    std::vector<std::string> violations;
    AHIStubCounters counters{};
    // One countdown per step that can be made to fail; 0 leaves the step alone.
    int failCountdown[AHISTUB_STEP_COUNT] = {};
    AHIStubRequesterAnswer answer = kDefaultAnswer;
    AHIStubConfig config = kDefaultConfig;
    // Owns the text that config.modeName points to after AHIStub_Configure, so the two have to
    // change together.
    std::string modeName = kDefaultConfig.modeName;
    uint64_t wavLimit = 0;  // 0: the format's
};

// Made on first use, so static constructors elsewhere can reach it whatever order they run in.
State &S() {
    static auto *state = new State;
    return *state;
}

// Counts down to one injected failure. With a countdown of 2 the first call leaves 1 and passes,
// the second reaches 0 and fails, and later calls pass again. Asking uses up a count, so where a
// caller places this among its other checks decides which attempts are counted.
bool Fails(int step) {
    int &countdown = S().failCountdown[step];
    return countdown > 0 && --countdown == 0;
}

// ---- Tag lists ----

// The variadic forms of the calls: their tags become a list for the list form.
#define FORWARD_TAGS(tag, call)                           \
    va_list args;                                         \
    va_start(args, tag);                                  \
    std::vector<TagItem> tags = CollectTags(tag, args);   \
    va_end(args);                                         \
    call

// The data of a tag is read at pointer width, so callers must pass it that wide. The terminator is
// not followed by data, hence the test before the second va_arg. It is added again at the end
// because the list forms stop on it.
std::vector<TagItem> CollectTags(Tag tag, va_list args) {
    std::vector<TagItem> tags;
    for (Tag t = tag; t != TAG_END; t = va_arg(args, Tag)) {
        tags.push_back(TagItem{t, va_arg(args, uintptr_t)});
    }
    tags.push_back(TagItem{TAG_END, 0});
    return tags;
}

// The data of these tags is read as a C string, so only tags that carry text may be added here.
bool IsTextTag(Tag tag) { return tag == AHIR_TitleText || tag == AHIR_PubScreenName; }
// Tags whose data is where the device writes its answer: logged as "&", not as an address.
bool IsAnswerTag(Tag tag) {
    return tag == AHIC_MixFreq_Query || tag == AHIDB_AudioID || tag == AHIDB_Name || tag == AHIDB_MaxPlaySamples ||
           tag == AHIDB_Realtime;
}
// Logged as a fixed word, because an address would differ from run to run and spoil comparisons of
// the log.
bool IsPointerTag(Tag tag) { return tag == AHIA_PlayerFunc; }

// Writes a list as "tag=value" pairs parted by spaces, the tag as eight hex digits: 5 under tag
// 0x80000001 becomes "0x80000001=5". A null list adds nothing. Filter lists are written in braces
// one level deep. Inside them depth is 1, and tags that elsewhere receive an answer are printed as
// numbers, since there they hold values to compare with.
void AppendTags(std::string &out, const TagItem *tags, int depth) {
    if (!tags) {
        return;
    }
    bool first = true;
    for (const TagItem *t = tags; t->ti_Tag != TAG_END; t++) {
        char head[24];
        snprintf(head, sizeof head, "%s0x%08" PRIx32 "=", first ? "" : " ", t->ti_Tag);
        out += head;
        first = false;
        if (IsTextTag(t->ti_Tag)) {
            const char *text = reinterpret_cast<const char *>(t->ti_Data);
            out += text ? "\"" + std::string(text) + "\"" : "0";
        } else if (depth == 0 && IsAnswerTag(t->ti_Tag)) {
            out += t->ti_Data ? "&" : "0";
        } else if (IsPointerTag(t->ti_Tag)) {
            out += t->ti_Data ? "hook" : "0";
        } else if (t->ti_Tag == AHIR_FilterTags && depth == 0) {
            out += "{";
            AppendTags(out, reinterpret_cast<const TagItem *>(t->ti_Data), 1);
            out += "}";
        } else {
            out += std::to_string(t->ti_Data);
        }
    }
}

// ---- Event log ----

void Log(Ctrl *ctrl, int call, std::initializer_list<int64_t> args, const TagItem *tags = nullptr) {
    State &s = S();
    // Once the log is full, later events are lost and earlier ones kept, so the start of a run
    // stays readable.
    if (s.events.size() >= kEventLimit) {
        s.droppedEvents++;
        return;
    }
    // The arguments start as zeros, so slots a call does not fill read as 0. The frame count is
    // taken now because it moves on while the control plays.
    StoredEvent event{call, ctrl ? ctrl->index : 0, OnMixer() ? 1 : 0, ctrl ? ctrl->frames : 0, {}, {}};
    int i = 0;
    for (int64_t a : args) {
        // The record has six slots; further arguments are left out instead of running past the
        // array.
        if (i < 6) {
            event.args[i++] = a;
        }
    }
    if (tags) {
        AppendTags(event.tags, tags, 0);
    }
    s.events.push_back(std::move(event));
}

// The argument count says how many of the six stored slots belong to the call's text; it has to
// match what the call passes to Log.
struct CallInfo {
    const char *name;
    int args;
};
// Indexed directly by the AHISTUB_ call code, so the order here must follow those codes. A new
// call needs its entry at the matching place.
const CallInfo kCalls[] = {
    {"OpenDevice", 3},        {"CloseDevice", 0},     {"AHI_AllocAudio", 6},      {"AHI_FreeAudio", 0},
    {"AHI_ControlAudio", 3},  {"AHI_GetAudioAttrs", 2}, {"AHI_SampleFrameSize", 2}, {"AHI_LoadSound", 5},
    {"AHI_UnloadSound", 1},   {"AHI_SetSound", 5},    {"AHI_SetFreq", 3},         {"AHI_SetVol", 4},
    {"AHI_Play", 6},          {"AHI_SetEffect", 3},   {"AHI_AllocAudioRequest", 1}, {"AHI_AudioRequest", 4},
    {"AHI_FreeAudioRequest", 0}, {"PlayerHook", 1},   {"EffectHook", 1},
};

// ---- Contract checks ----

// The compiler may assume that this is never null; the barrier keeps the check.
bool InterfaceOk(const AHIIFace *self, const char *call) {
    const void *p = self;
    asm volatile("" : "+r"(p));
    State &s = S();
    if (!p) {
        Violation(std::string(call) + ": called through a null interface");
        return false;
    }
    if (p != &s.iface) {
        Violation(std::string(call) + ": called through an interface that is not ahi.device's");
        return false;
    }
    // A call passes while at least one reference is out, whichever holder makes it: after two
    // fetches and one drop the interface still counts as live.
    if (s.interfaceRefs <= 0) {
        Violation(std::string(call) + ": called through a dropped interface");
        return false;
    }
    return true;
}

// Compares addresses without reading through the handle, so a wild pointer can be looked up
// without touching its memory. Freed controls are found too, which lets CtrlOf tell a stale handle
// from an unknown one.
Ctrl *FindCtrl(const AHIAudioCtrl *handle) {
    for (auto &c : S().ctrls) {
        if (&c->pub == handle) {
            return c.get();
        }
    }
    return nullptr;
}

// Turns the program's handle into a control that may be used, or records why it may not and
// returns null. The three failures have separate texts: no handle, a handle that was not given
// out, and one used after being freed. Callers return early on null.
Ctrl *CtrlOf(const AHIAudioCtrl *handle, const char *call) {
    if (!handle) {
        Violation(std::string(call) + ": no audio control");
        return nullptr;
    }
    Ctrl *c = FindCtrl(handle);
    if (!c) {
        Violation(std::string(call) + ": an audio control AHI_AllocAudio never returned");
        return nullptr;
    }
    if (c->freed) {
        Violation(std::string(call) + ": audio control " + std::to_string(c->index) + " used after AHI_FreeAudio");
        return nullptr;
    }
    return c;
}

// The program made a call: an offline render waiting for the program's answer goes on.
void NoteProgramCall(Ctrl *c) {
    // Null is accepted so that calls without a control can pass through here. Calls made from a
    // hook do not count, because they come from the mixing itself and are no sign that the program
    // has answered.
    if (!c || OnMixer()) {
        return;
    }
    {
        // The count changes under the lock that goes with the condition, so a waiter cannot check
        // the old count and then miss the wake-up. The block ends before the notification, so a
        // woken thread does not run straight into a held lock.
        std::lock_guard<std::mutex> hold(c->paceLock);
        c->programCalls++;
    }
    c->paceChanged.notify_all();
}

// The pointer leads into the control's channel vector, which is sized at allocation and emptied by
// AHI_FreeAudio. It must therefore not be kept beyond the lock.
Channel *ChannelOf(Ctrl *c, uint16 channel, const char *call) {
    if (channel >= c->channels.size()) {
        Violation(std::string(call) + ": channel " + std::to_string(channel) + " beyond the " +
                  std::to_string(c->channels.size()) + " allocated");
        return nullptr;
    }
    return &c->channels[channel];
}

// Volume and pan travel as a pair, so a caller that changes one passes the present value of the
// other. When not immediate, the pair is parked in the next fields with a flag. There is one such
// place, so a second queued change replaces the first.
void SetVolume(Channel &ch, Fixed volume, sposition pan, bool now) {
    if (now) {
        ch.volume = volume;
        ch.pan = pan;
    } else {
        ch.volumeQueued = true;
        ch.nextVolume = volume;
        ch.nextPan = pan;
    }
}

void SetFrequency(Channel &ch, uint32 freq, bool now) {
    if (now) {
        ch.freq = freq;
    } else {
        ch.freqQueued = true;
        ch.nextFreq = freq;
    }
}

// An immediate segment starts at its first frame and also cancels a queued one; otherwise a
// segment queued for the old sound would follow the new one. A queued segment leaves the current
// one and its position untouched.
void SetSegment(Channel &ch, const Segment &segment, bool now) {
    if (now) {
        ch.current = segment;
        ch.position = 0;
        ch.queued = false;
    } else {
        ch.next = segment;
        ch.queued = true;
    }
}

// ---- The device ----

int8 DeviceOpen(IORequest *request, uint32 unit, uint32) {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    State &s = S();
    int8 result = 0;
    uint16 version = 0;
    // The size is tested before the version is read, because the version field lies in the larger
    // AHIRequest and a plain I/O request would be read past its end.
    if (request->io_Message.mn_Length < sizeof(AHIRequest)) {
        Violation("OpenDevice: I/O request of " + std::to_string(request->io_Message.mn_Length) +
                  " bytes, smaller than struct AHIRequest (" + std::to_string(sizeof(AHIRequest)) + ")");
        result = IOERR_OPENFAIL;
    } else {
        version = reinterpret_cast<AHIRequest *>(request)->ahir_Version;
        // The injected failure is asked first, so its countdown runs for each request of
        // sufficient size, even one refused for its unit or version.
        if (Fails(AHISTUB_FAIL_OPEN) || unit != AHI_NO_UNIT || version > kDeviceVersion) {
            result = IOERR_OPENFAIL;
        }
    }
    // Refused opens are logged as well, with the error as the last argument. A request that was
    // too small shows version 0.
    Log(nullptr, AHISTUB_OPENDEVICE, {static_cast<int64_t>(unit), version, result});
    if (result == 0) {
        request->io_Device = &s.base;
        request->io_Unit = nullptr;
        s.counters.devicesOpen++;
    }
    return result;
}

void DeviceClose(IORequest *) {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    Log(nullptr, AHISTUB_CLOSEDEVICE, {});
    S().counters.devicesOpen--;
}

// The device's own I/O (reading and writing units) is not offered: only the no-unit form opens.
void DeviceBeginIO(IORequest *request) {
    // A quick request is finished in place and the caller reads the error from it. Without the
    // quick flag the caller waits for a message, so the request has to be replied to or that wait
    // would not end.
    request->io_Error = IOERR_NOCMD;
    if (!(request->io_Flags & IOF_QUICK)) {
        IExec->ReplyMsg(&request->io_Message);
    }
}

Interface *DeviceGetInterface(Library *, const char *name, uint32 version) {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    State &s = S();
    // The injected failure comes last here: a wrong name or version is refused without using up
    // its countdown.
    if (strcmp(name, "main") != 0 || version > 1 || Fails(AHISTUB_FAIL_INTERFACE)) {
        return nullptr;
    }
    s.interfaceRefs++;
    return &s.iface;
}

void DeviceDropInterface(Interface *interface) {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    // Foreign pointers and surplus drops are ignored, which keeps the count from going below zero
    // and hiding a later fetch.
    if (interface == &S().iface && S().interfaceRefs > 0) {
        S().interfaceRefs--;
    }
}

const AmigaStubDevice kDevice = {AHINAME,           DeviceOpen,         DeviceClose,        DeviceBeginIO, nullptr,
                                 DeviceGetInterface, DeviceDropInterface};

// As ahi.device does, the channels a program allocates share the output through a master volume:
// each of the two sides has room for half of them (rounded up) at full volume, so channels spread
// over both sides, as a module player pans its four, add up without overflow, while a program
// with one or two channels keeps the full scale.
Fixed MasterVolume(uint32 channels) { return static_cast<Fixed>(0x10000 / ((channels + 1) / 2)); }

// Bytes per frame over both sides, so 16 bit stereo gives 2 * 2 = 4. The 0 for other types is what
// AHI_LoadSound takes as the sign of a bad sample type.
uint32 FrameSize(uint32 sampleType) {
    switch (sampleType) {
    case AHIST_M8S: return 1;
    case AHIST_M16S: return 2;
    case AHIST_S8S: return 2;
    case AHIST_S16S: return 4;
    default: return 0;
    }
}

}  // namespace

// Recursive, so that a thread already holding it can enter another function here that takes it as
// well.
std::recursive_mutex &Lock() { return S().lock; }

// Takes no lock itself; the calls here hold it already. The text is only recorded, and the calling
// function decides whether to go on.
void Violation(const std::string &text) { S().violations.push_back(text); }

// Any code other than the player hook's is counted as an effect call, so a third kind of hook
// would need its own branch.
void LogHookEvent(Ctrl *ctrl, int call, int64_t arg) {
    Log(ctrl, call, {arg});
    if (call == AHISTUB_PLAYERHOOK) {
        S().counters.hookCalls++;
    } else {
        S().counters.effectCalls++;
    }
}

void NoteSdlOpen() { S().counters.sdlOpens++; }
void NoteWavFinished() { S().counters.wavFiles++; }
uint64_t WavLimit() {
    constexpr uint64_t kFormatLimit = 0xFFFFFFFFull - 36;  // the RIFF size word counts the header's 36
    // A test's limit can lower the format's limit but not raise it.
    uint64_t limit = S().wavLimit ? std::min(S().wavLimit, kFormatLimit) : kFormatLimit;
    // Rounded down to whole groups of four bytes, the size of a 16 bit stereo frame: a limit of 10
    // gives 8, and the format's 4294967259 gives 4294967256.
    return limit - limit % 4;
}
void NoteClamped(uint64_t samples) { S().counters.clampedSamples += static_cast<int64_t>(samples); }
const AHIStubConfig &Config() { return S().config; }

// Gives out a copy of the list, so the caller can work through it without the lock, as stopping
// outputs requires. The pointers outlive AHI_FreeAudio, because freed controls stay in the list
// until AHIStub_Reset.
std::vector<Ctrl *> LiveCtrls() {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    std::vector<Ctrl *> live;
    for (auto &c : S().ctrls) {
        if (!c->freed) {
            live.push_back(c.get());
        }
    }
    return live;
}

}  // namespace ahi

using namespace ahi;

// ---- Audio controls ----

struct AHIAudioCtrl *AHIIFace::AHI_AllocAudioA(const struct TagItem *tags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    State &s = S();
    if (!InterfaceOk(this, "AHI_AllocAudio")) {
        return nullptr;
    }
    uint32 mode = AHI_DEFAULT_ID, freq = AHI_DEFAULT_FREQ;
    // Stays at -1 when the tag is missing, and the range checks below then refuse the allocation:
    // both counts have to be given.
    int64_t channels = -1, sounds = -1;
    Hook *player = nullptr;
    uint32 playerFreq = 0, minPlayer = 0, maxPlayer = 0;
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        switch (t->ti_Tag) {
        case AHIA_AudioID: mode = static_cast<uint32>(t->ti_Data); break;
        case AHIA_MixFreq: freq = static_cast<uint32>(t->ti_Data); break;
        case AHIA_Channels: channels = static_cast<int64_t>(t->ti_Data); break;
        case AHIA_Sounds: sounds = static_cast<int64_t>(t->ti_Data); break;
        case AHIA_PlayerFunc: player = reinterpret_cast<Hook *>(t->ti_Data); break;
        case AHIA_PlayerFreq: playerFreq = static_cast<uint32>(t->ti_Data); break;
        case AHIA_MinPlayerFreq: minPlayer = static_cast<uint32>(t->ti_Data); break;
        case AHIA_MaxPlayerFreq: maxPlayer = static_cast<uint32>(t->ti_Data); break;
        default: break;
        }
    }
    // Logged before defaults and limits are applied, so the event shows what the program asked
    // for, and a refused request is in the log too.
    Log(nullptr, AHISTUB_ALLOCAUDIO, {mode, freq, channels, sounds, playerFreq, player ? 1 : 0}, tags);
    if (mode == AHI_DEFAULT_ID) {
        mode = s.config.modeID;
    }
    // The number AHI_NOSOUND is reserved for silence. That many sounds is the most allowed, as the
    // highest index is then one below it.
    bool refused = Fails(AHISTUB_FAIL_ALLOCAUDIO) || mode != s.config.modeID || channels < 1 ||
                   channels > kMaxChannels || sounds < 0 || sounds > AHI_NOSOUND;
    if (refused) {
        return nullptr;
    }
    // The default is replaced before the clamp, so a configured default rate is held to the limits
    // too. A request for 1000 becomes 4000.
    if (freq == AHI_DEFAULT_FREQ) {
        freq = s.config.defaultMixFreq;
    }
    freq = freq < kMinMixFreq ? kMinMixFreq : (freq > kMaxMixFreq ? kMaxMixFreq : freq);
    // A bound of 0 means that none was given. The upper bound is applied second, so it wins when
    // the two contradict each other.
    if (minPlayer && playerFreq < minPlayer) {
        playerFreq = minPlayer;
    }
    if (maxPlayer && playerFreq > maxPlayer) {
        playerFreq = maxPlayer;
    }
    // At most one player call per mixed frame.
    if (static_cast<uint64_t>(playerFreq) > (static_cast<uint64_t>(freq) << 16)) {
        // The player rate is 16.16 fixed point, so at 44100 frames the limit is 44100 * 65536 =
        // 2890137600. The shift cannot overflow here: the 64 bit comparison has just shown that
        // the result is below a 32 bit number.
        playerFreq = freq << 16;
    }

    auto ctrl = std::make_unique<Ctrl>();
    // Numbered from 1, which leaves 0 free for events without a control.
    ctrl->index = ++s.ctrlCount;
    ctrl->mode = mode;
    ctrl->mixFreq = freq;
    ctrl->passFrames = s.config.maxPlaySamples ? s.config.maxPlaySamples : 1024;
    // Four channels give 0x10000 / 2 = 0x8000, half scale each; one or two give the full 0x10000.
    ctrl->masterVolume = MasterVolume(static_cast<uint32>(channels));
    ctrl->sounds.resize(static_cast<size_t>(sounds));
    ctrl->channels.resize(static_cast<size_t>(channels));
    ctrl->player = player;
    // Without a hook the rate is forced to 0, so a rate given alone asks for no player calls.
    ctrl->playerFreq = player ? playerFreq : 0;
    s.counters.liveCtrls++;
    s.ctrls.push_back(std::move(ctrl));
    // The list holds pointers to controls, so its growth does not move them and this address stays
    // good as a handle.
    return &s.ctrls.back()->pub;
}

struct AHIAudioCtrl *AHIIFace::AHI_AllocAudio(Tag tag, ...) {
    FORWARD_TAGS(tag, return AHI_AllocAudioA(tags.data()));
}

// Works in three steps: check the handle under the lock, stop and finish the output without it,
// then clear the control under it again. A hook still running on the mixer may be inside a call
// that waits for this lock, so holding it while stopping could leave both sides waiting.
uint32 AHIIFace::AHI_FreeAudio(struct AHIAudioCtrl *audioCtrl) {
    Ctrl *c = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        if (!InterfaceOk(this, "AHI_FreeAudio")) {
            return AHIE_UNKNOWN;
        }
        if (!audioCtrl) {
            return AHIE_OK;  // nothing to free, as with FreeVec
        }
        c = CtrlOf(audioCtrl, "AHI_FreeAudio");
        if (!c) {
            return AHIE_UNKNOWN;
        }
        Log(c, AHISTUB_FREEAUDIO, {});
        // The output cannot be shut down from a hook that it is itself running, so the control is
        // left as it was.
        if (OnMixer()) {
            Violation("AHI_FreeAudio: called from a hook of the control it frees");
            return AHIE_UNKNOWN;
        }
    }
    StopOutput(c);
    FinishOutput(c);
    std::lock_guard<std::recursive_mutex> hold(Lock());
    State &s = S();
    // Sounds still loaded go with the control, so they are taken off the live count without
    // counting as violations.
    for (const Sound &sound : c->sounds) {
        if (sound.loaded) {
            s.counters.liveSounds--;
        }
    }
    c->sounds.clear();
    c->channels.clear();
    c->channelInfo = nullptr;
    // The object itself stays in the list, marked, so that later use of its handle is reported and
    // its frame count can still be read.
    c->freed = true;
    s.counters.liveCtrls--;
    NoteProgramCall(c);
    return AHIE_OK;
}

uint32 AHIIFace::AHI_ControlAudioA(struct AHIAudioCtrl *audioCtrl, const struct TagItem *tags) {
    Ctrl *c = nullptr;
    // Stays at -1 when no play tag is given, which is different from 0, a request to stop. If the
    // tag is repeated, the last one holds.
    int64_t play = -1;
    bool query = false;
    uint32 *queryAnswer = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        if (!InterfaceOk(this, "AHI_ControlAudio") || !(c = CtrlOf(audioCtrl, "AHI_ControlAudio"))) {
            return AHIE_UNKNOWN;
        }
        for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
            if (t->ti_Tag == AHIC_Play) {
                play = t->ti_Data ? 1 : 0;
            } else if (t->ti_Tag == AHIC_MixFreq_Query) {
                query = true;
                queryAnswer = reinterpret_cast<uint32 *>(t->ti_Data);
            }
        }
    }
    uint32 result = AHIE_OK;
    // The query is answered before playback changes, and a failed query skips the start or stop
    // altogether.
    if (query) {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        if (Fails(AHISTUB_FAIL_RATEQUERY)) {
            result = AHIE_UNKNOWN;
        } else if (queryAnswer) {
            int64_t answer = S().config.queryMixFreq;
            *queryAnswer = answer >= 0 ? static_cast<uint32>(answer) : c->mixFreq;
        }
    }
    if (result == AHIE_OK && play >= 0) {
        bool failed;
        {
            // Held just for the countdown. StartOutput and StopOutput run without the lock, for
            // the same reason as in AHI_FreeAudio.
            std::lock_guard<std::recursive_mutex> hold(Lock());
            failed = Fails(play ? AHISTUB_FAIL_PLAY : AHISTUB_FAIL_STOP);
        }
        if (failed) {
            result = AHIE_UNKNOWN;
        } else {
            result = play ? StartOutput(c) : StopOutput(c);
        }
    }
    std::lock_guard<std::recursive_mutex> hold(Lock());
    // Logged after the action because the result is part of the event. Hook calls set off by a
    // start can therefore stand before it in the log.
    Log(c, AHISTUB_CONTROLAUDIO, {play, query ? 1 : 0, result}, tags);
    NoteProgramCall(c);
    return result;
}

uint32 AHIIFace::AHI_ControlAudio(struct AHIAudioCtrl *audioCtrl, Tag tag, ...) {
    FORWARD_TAGS(tag, return AHI_ControlAudioA(audioCtrl, tags.data()));
}

BOOL AHIIFace::AHI_GetAudioAttrsA(uint32 id, struct AHIAudioCtrl *audioCtrl, const struct TagItem *tags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    State &s = S();
    if (!InterfaceOk(this, "AHI_GetAudioAttrs")) {
        return FALSE;
    }
    Ctrl *c = nullptr;
    // With AHI_INVALID_ID the control says which mode is meant, so it must be a live one. With a
    // real mode the control argument is not looked at.
    if (id == AHI_INVALID_ID) {
        c = CtrlOf(audioCtrl, "AHI_GetAudioAttrs");
    }
    bool known = id == AHI_INVALID_ID ? c != nullptr : (id == AHI_DEFAULT_ID || id == s.config.modeID);
    Log(c, AHISTUB_GETAUDIOATTRS, {id, known ? 1 : 0}, tags);
    NoteProgramCall(c);
    if (!known) {
        return FALSE;
    }
    // Collected in a pass of its own, since the buffer length may stand after the name tag it
    // applies to.
    uint32 bufferLength = 0;
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        if (t->ti_Tag == AHIDB_BufferLen) {
            bufferLength = static_cast<uint32>(t->ti_Data);
        }
    }
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        auto *word = reinterpret_cast<uint32 *>(t->ti_Data);
        // Tags with zero data are passed over, so a caller may leave an answer out.
        if (!word) {
            continue;
        }
        switch (t->ti_Tag) {
        case AHIDB_AudioID: *word = s.config.modeID; break;
        case AHIDB_MaxPlaySamples: *word = s.config.maxPlaySamples; break;
        case AHIDB_Realtime: *word = TRUE; break;
        case AHIDB_Name:
            // Without a length nothing is written. Otherwise the name is cut to fit and
            // terminated: 8 bytes receive "Host: 1" from the default name.
            if (bufferLength > 0) {
                snprintf(reinterpret_cast<char *>(t->ti_Data), bufferLength, "%s", s.modeName.c_str());
            }
            break;
        default: break;
        }
    }
    return TRUE;
}

BOOL AHIIFace::AHI_GetAudioAttrs(uint32 id, struct AHIAudioCtrl *audioCtrl, Tag tag, ...) {
    FORWARD_TAGS(tag, return AHI_GetAudioAttrsA(id, audioCtrl, tags.data()));
}

uint32 AHIIFace::AHI_SampleFrameSize(uint32 sampleType) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (!InterfaceOk(this, "AHI_SampleFrameSize")) {
        return 0;
    }
    uint32 size = FrameSize(sampleType);
    Log(nullptr, AHISTUB_SAMPLEFRAMESIZE, {sampleType, size});
    return size;
}

// ---- Sounds ----

uint32 AHIIFace::AHI_LoadSound(uint16 sound, uint32 type, APTR info, struct AHIAudioCtrl *audioCtrl) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_LoadSound") || !(c = CtrlOf(audioCtrl, "AHI_LoadSound"))) {
        return AHIE_UNKNOWN;
    }
    const auto *sample = static_cast<const AHISampleInfo *>(info);
    uint32 result = AHIE_OK;
    // The first check that fails decides the result. The injected failure stands last, so its
    // countdown counts only loads that would otherwise succeed. A null address passes when the
    // length is 0, which gives an empty sound.
    if (sound >= c->sounds.size()) {
        Violation("AHI_LoadSound: sound " + std::to_string(sound) + " beyond the " + std::to_string(c->sounds.size()) +
                  " allocated");
        result = AHIE_UNKNOWN;
    } else if (type != AHIST_SAMPLE && type != AHIST_DYNAMICSAMPLE) {
        result = AHIE_BADSOUNDTYPE;
    } else if (!sample) {
        result = AHIE_UNKNOWN;
    } else if (FrameSize(sample->ahisi_Type) == 0) {
        result = AHIE_BADSAMPLETYPE;
    } else if (!sample->ahisi_Address && sample->ahisi_Length > 0) {
        result = AHIE_UNKNOWN;
    } else if (Fails(AHISTUB_FAIL_LOADSOUND)) {
        result = AHIE_NOMEM;
    }
    // Logged before the early return, so failed loads appear with their error. A missing sample
    // description shows as -1 for type and length.
    Log(c, AHISTUB_LOADSOUND,
        {sound, type, sample ? int64_t{sample->ahisi_Type} : -1, sample ? int64_t{sample->ahisi_Length} : -1, result});
    NoteProgramCall(c);
    if (result != AHIE_OK) {
        return result;
    }
    Sound &slot = c->sounds[sound];
    // Loading into an occupied slot replaces the sound and leaves the live count alone; counting
    // again would make it look like a leak after the unload.
    if (!slot.loaded) {
        S().counters.liveSounds++;
    }
    slot.loaded = true;
    slot.type = type;
    slot.sampleType = sample->ahisi_Type;
    // The pointer is kept and the samples are not copied, so the program's memory has to stay
    // valid while the sound is loaded.
    slot.data = static_cast<const uint8_t *>(sample->ahisi_Address);
    slot.frames = sample->ahisi_Length;
    return AHIE_OK;
}

void AHIIFace::AHI_UnloadSound(uint16 sound, struct AHIAudioCtrl *audioCtrl) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_UnloadSound") || !(c = CtrlOf(audioCtrl, "AHI_UnloadSound"))) {
        return;
    }
    Log(c, AHISTUB_UNLOADSOUND, {sound});
    NoteProgramCall(c);
    if (sound >= c->sounds.size() || !c->sounds[sound].loaded) {
        Violation("AHI_UnloadSound: sound " + std::to_string(sound) + " is not loaded");
        return;
    }
    // A channel that plays the sound or has it queued is silenced, current and queued segment
    // alike, because the program may release the samples right after this call.
    if (c->playing) {
        for (size_t i = 0; i < c->channels.size(); i++) {
            Channel &ch = c->channels[i];
            if (ch.current.sound == sound || (ch.queued && ch.next.sound == sound)) {
                Violation("AHI_UnloadSound: sound " + std::to_string(sound) + " unloaded while channel " +
                          std::to_string(i) + " plays it");
                ch.current = Segment{};
                ch.queued = false;
            }
        }
    }
    c->sounds[sound] = Sound{};
    S().counters.liveSounds--;
}

// ---- Channels ----

void AHIIFace::AHI_SetSound(uint16 channel, uint16 sound, uint32 offset, int32 length, struct AHIAudioCtrl *audioCtrl,
                            uint32 flags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_SetSound") || !(c = CtrlOf(audioCtrl, "AHI_SetSound"))) {
        return;
    }
    Log(c, AHISTUB_SETSOUND, {channel, sound, offset, length, flags});
    NoteProgramCall(c);
    Channel *ch = ChannelOf(c, channel, "AHI_SetSound");
    if (!ch) {
        return;
    }
    // Left as it is for AHI_NOSOUND, and a default segment stands for silence.
    Segment segment;
    if (sound != AHI_NOSOUND) {
        std::string what = "AHI_SetSound: sound " + std::to_string(sound);
        if (sound >= c->sounds.size() || !c->sounds[sound].loaded) {
            Violation(what + (sound >= c->sounds.size() ? " beyond the sounds allocated" : " is not loaded"));
            // An unknown sound leaves the channel playing what it had.
            return;
        }
        uint32 frames = c->sounds[sound].frames;
        // A negative length plays backwards from the offset. It is widened before the sign
        // changes, since the lowest 32 bit number has no positive counterpart in 32 bits.
        uint64_t count = length < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(length)) : static_cast<uint64_t>(length);
        // Backwards play includes the offset frame itself, so offset 9 allows up to 10 frames, 9
        // down to 0.
        bool inside = length >= 0 ? offset + count <= frames : (offset < frames && count <= uint64_t{offset} + 1);
        if (count == 0 || !inside) {
            Violation(what + (count == 0 ? ": length 0" : ": beyond its " + std::to_string(frames) + " frames"));
        }
        // Played within the sound whatever was asked: the mixer never reads past what was loaded.
        if (length >= 0) {
            // In a sound of 100 frames, offset 90 with length 20 is cut to 10 frames. An offset
            // past the end leaves none, which becomes silence below.
            uint32 first = offset < frames ? offset : frames;
            count = count < frames - first ? count : frames - first;
            segment = Segment{sound, first, static_cast<uint32>(count), 1};
        } else {
            // Backwards, an offset of 150 in 100 frames starts at 99, and length -20 then plays 99
            // down to 80. An empty sound gets length 0, as it has no last frame to start from.
            uint32 first = offset < frames ? offset : (frames ? frames - 1 : 0);
            count = count < uint64_t{first} + 1 ? count : uint64_t{first} + 1;
            segment = Segment{sound, first, frames ? static_cast<uint32>(count) : 0, -1};
        }
        if (segment.length == 0) {
            segment = Segment{};
        }
    }
    // Without the immediate flag the segment is queued behind the current one.
    SetSegment(*ch, segment, flags & AHISF_IMM);
}

void AHIIFace::AHI_SetFreq(uint16 channel, uint32 freq, struct AHIAudioCtrl *audioCtrl, uint32 flags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_SetFreq") || !(c = CtrlOf(audioCtrl, "AHI_SetFreq"))) {
        return;
    }
    Log(c, AHISTUB_SETFREQ, {channel, freq, flags});
    NoteProgramCall(c);
    if (Channel *ch = ChannelOf(c, channel, "AHI_SetFreq")) {
        // A channel out of range is logged and reported, but changes nothing.
        SetFrequency(*ch, freq, flags & AHISF_IMM);
    }
}

void AHIIFace::AHI_SetVol(uint16 channel, Fixed volume, sposition pan, struct AHIAudioCtrl *audioCtrl, uint32 flags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_SetVol") || !(c = CtrlOf(audioCtrl, "AHI_SetVol"))) {
        return;
    }
    Log(c, AHISTUB_SETVOL, {channel, volume, pan, flags});
    NoteProgramCall(c);
    if (Channel *ch = ChannelOf(c, channel, "AHI_SetVol")) {
        SetVolume(*ch, volume, pan, flags & AHISF_IMM);
    }
}

void AHIIFace::AHI_PlayA(struct AHIAudioCtrl *audioCtrl, const struct TagItem *tags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_Play") || !(c = CtrlOf(audioCtrl, "AHI_Play"))) {
        return;
    }
    // Tags that are missing show as -1. For the begin and end channel the first value is kept, for
    // the others the last, so a call that sets several channels is told in full only by its tag
    // text.
    int64_t logged[6] = {-1, -1, -1, -1, -1, -1};
    // Set by a begin tag and cleared by an end tag. Settings outside such a pair, or after a begin
    // tag with a bad channel, are logged but not applied.
    Channel *ch = nullptr;
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        int64_t data = static_cast<int64_t>(t->ti_Data);
        switch (t->ti_Tag) {
        case AHIP_BeginChannel:
            ch = ChannelOf(c, static_cast<uint16>(t->ti_Data), "AHI_Play");
            logged[0] = logged[0] < 0 ? data : logged[0];
            break;
        case AHIP_EndChannel:
            ch = nullptr;
            logged[1] = logged[1] < 0 ? data : logged[1];
            break;
        case AHIP_Freq:
            logged[2] = data;
            if (ch) SetFrequency(*ch, static_cast<uint32>(t->ti_Data), true);
            break;
        case AHIP_Vol:
            logged[3] = static_cast<Fixed>(t->ti_Data);
            // The pan is handed back unchanged because SetVolume writes both; the pan tag does the
            // same with the volume.
            if (ch) SetVolume(*ch, static_cast<Fixed>(t->ti_Data), ch->pan, true);
            break;
        case AHIP_Pan:
            logged[4] = static_cast<sposition>(t->ti_Data);
            if (ch) SetVolume(*ch, ch->volume, static_cast<sposition>(t->ti_Data), true);
            break;
        case AHIP_Sound: {
            logged[5] = data;
            uint16 sound = static_cast<uint16>(t->ti_Data);
            if (!ch) {
                break;
            }
            if (sound == AHI_NOSOUND) {
                SetSegment(*ch, Segment{}, true);
            } else if (sound >= c->sounds.size() || !c->sounds[sound].loaded) {
                // An empty sound takes neither this branch nor the next, so the channel keeps what
                // it was playing.
                Violation("AHI_Play: sound " + std::to_string(sound) + " is not loaded");
            } else if (c->sounds[sound].frames > 0) {
                SetSegment(*ch, Segment{sound, 0, c->sounds[sound].frames, 1}, true);
            }
            break;
        }
        default: break;
        }
    }
    Log(c, AHISTUB_PLAY, {logged[0], logged[1], logged[2], logged[3], logged[4], logged[5]}, tags);
    NoteProgramCall(c);
}

void AHIIFace::AHI_Play(struct AHIAudioCtrl *audioCtrl, Tag tag, ...) {
    FORWARD_TAGS(tag, AHI_PlayA(audioCtrl, tags.data()));
}

uint32 AHIIFace::AHI_SetEffect(APTR effect, struct AHIAudioCtrl *audioCtrl) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Ctrl *c = nullptr;
    if (!InterfaceOk(this, "AHI_SetEffect") || !(c = CtrlOf(audioCtrl, "AHI_SetEffect"))) {
        return AHIE_UNKNOWN;
    }
    // A null effect reads as type 0, which matches nothing below and ends in AHIE_UNKNOWN.
    uint32 type = effect ? static_cast<AHIEffect *>(effect)->ahie_Effect : 0;
    uint32 result = AHIE_UNKNOWN;
    int64_t channels = -1;
    // The cancel flag is masked out, so setting and cancelling arrive in the same branch. Channel
    // information is the one effect offered; cancelling it succeeds even when none was set.
    if ((type & ~AHIET_CANCEL) == AHIET_CHANNELINFO) {
        auto *info = static_cast<AHIEffChannelInfo *>(effect);
        if (type & AHIET_CANCEL) {
            c->channelInfo = nullptr;
            result = AHIE_OK;
        } else {
            channels = info->ahieci_Channels;
            if (info->ahieci_Func && info->ahieci_Channels > 0) {
                // Only the pointer is stored, so the program's structure has to live until the
                // effect is cancelled or the control is freed.
                c->channelInfo = info;
                result = AHIE_OK;
            }
        }
    }
    Log(c, AHISTUB_SETEFFECT, {type, channels, result});
    NoteProgramCall(c);
    return result;
}

// ---- The mode requester ----

struct AHIAudioModeRequester *AHIIFace::AHI_AllocAudioRequestA(const struct TagItem *tags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (!InterfaceOk(this, "AHI_AllocAudioRequest")) {
        return nullptr;
    }
    bool refused = Fails(AHISTUB_FAIL_REQUESTER);
    Log(nullptr, AHISTUB_ALLOCAUDIOREQUEST, {refused ? 0 : 1}, tags);
    if (refused) {
        return nullptr;
    }
    auto *requester = new AHIAudioModeRequester{};
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        switch (t->ti_Tag) {
        case AHIR_InitialLeftEdge: requester->ahiam_LeftEdge = static_cast<int16>(t->ti_Data); break;
        case AHIR_InitialTopEdge: requester->ahiam_TopEdge = static_cast<int16>(t->ti_Data); break;
        case AHIR_InitialHeight: requester->ahiam_Height = static_cast<int16>(t->ti_Data); break;
        default: break;
        }
    }
    // Remembered so that later calls can check the address before using it, and so that a reset
    // can delete what the program left behind.
    S().requesters.insert(requester);
    S().counters.liveRequesters++;
    return requester;
}

struct AHIAudioModeRequester *AHIIFace::AHI_AllocAudioRequest(Tag tag, ...) {
    FORWARD_TAGS(tag, return AHI_AllocAudioRequestA(tags.data()));
}

BOOL AHIIFace::AHI_AudioRequestA(struct AHIAudioModeRequester *requester, const struct TagItem *tags) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (!InterfaceOk(this, "AHI_AudioRequest")) {
        return FALSE;
    }
    State &s = S();
    // The set is searched by address, so a null, freed or foreign requester is reported without
    // being read.
    if (!s.requesters.count(requester)) {
        Violation("AHI_AudioRequest: a requester AHI_AllocAudioRequest did not return");
        return FALSE;
    }
    const AHIStubRequesterAnswer &a = s.answer;
    Log(nullptr, AHISTUB_AUDIOREQUEST, {a.chosen ? 1 : 0, a.mode, a.rate, a.chosen ? 0 : a.ioErr}, tags);
    if (a.chosen) {
        requester->ahiam_AudioID = a.mode;
        requester->ahiam_MixFreq = a.rate;
        // A choice clears the error code. After a refusal the configured code is what a program
        // can look at to learn why.
        IDOS->SetIoErr(0);
        return TRUE;
    }
    IDOS->SetIoErr(a.ioErr);
    return FALSE;
}

BOOL AHIIFace::AHI_AudioRequest(struct AHIAudioModeRequester *requester, Tag tag, ...) {
    FORWARD_TAGS(tag, return AHI_AudioRequestA(requester, tags.data()));
}

void AHIIFace::AHI_FreeAudioRequest(struct AHIAudioModeRequester *requester) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (!InterfaceOk(this, "AHI_FreeAudioRequest") || !requester) {
        return;
    }
    Log(nullptr, AHISTUB_FREEAUDIOREQUEST, {});
    // Erasing first makes sure that a requester is deleted once: a second free no longer finds it
    // and is reported.
    if (!S().requesters.erase(requester)) {
        Violation("AHI_FreeAudioRequest: a requester that is not live");
        return;
    }
    S().counters.liveRequesters--;
    delete requester;
}

// ---- Test hooks ----

extern "C" {

void AHIStub_Register(void) {
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        State &s = S();
        // Repeated registration does nothing. The flag also survives a reset, since the device
        // stays known to the system.
        if (s.registered) {
            return;
        }
        s.registered = true;
        s.base.dd_Library.lib_Name = AHINAME;
        s.base.dd_Library.lib_Version = kDeviceVersion;
        s.base.dd_Library.lib_Revision = 0;
        s.iface.Data_LibBase = &s.base.dd_Library;
        s.iface.Data_Name = "main";
        s.iface.Data_Version = 1;
    }
    AmigaStub_RegisterDevice(&kDevice);
}

void AHIStub_Reset(void) {
    // Outputs are stopped before the lock is taken, as in AHI_FreeAudio; the controls must not be
    // destroyed while one still runs.
    for (Ctrl *c : LiveCtrls()) {
        StopOutput(c);
        FinishOutput(c);
    }
    std::lock_guard<std::recursive_mutex> hold(Lock());
    State &s = S();
    // Here the controls really go, freed ones included. Handles from before the reset are no
    // longer recognised, and numbering starts again at 1.
    s.ctrls.clear();
    s.ctrlCount = 0;
    for (AHIAudioModeRequester *r : s.requesters) {
        delete r;
    }
    s.requesters.clear();
    s.events.clear();
    s.droppedEvents = 0;
    s.violations.clear();
    // Carried over because a program may still have the device open, and its later close would
    // otherwise bring the count to -1. The interface references are left alone as well.
    int devicesOpen = s.counters.devicesOpen;
    s.counters = AHIStubCounters{};
    s.counters.devicesOpen = devicesOpen;
    for (int &countdown : s.failCountdown) {
        countdown = 0;
    }
    s.answer = kDefaultAnswer;
    s.config = kDefaultConfig;
    s.modeName = kDefaultConfig.modeName;
    s.wavLimit = 0;
}

int AHIStub_EventCount(void) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    return static_cast<int>(S().events.size());
}

int AHIStub_Event(int index, struct AHIStubEvent *event) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (index < 0 || index >= static_cast<int>(S().events.size()) || !event) {
        return 0;
    }
    const StoredEvent &e = S().events[static_cast<size_t>(index)];
    *event = AHIStubEvent{e.call, e.ctrl, e.onMixer, e.frame, {}, {}};
    memcpy(event->args, e.args, sizeof e.args);
    // Tag text longer than the record's field is cut; AHIStub_EventText can give it whole in a
    // larger buffer.
    snprintf(event->tags, sizeof event->tags, "%s", e.tags.c_str());
    return 1;
}

int AHIStub_EventText(int index, char *buffer, size_t size) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (index < 0 || index >= static_cast<int>(S().events.size()) || !buffer || size == 0) {
        return 0;
    }
    const StoredEvent &e = S().events[static_cast<size_t>(index)];
    // The text is the name, the arguments the call uses and then the tags, as in "AHI_UnloadSound
    // 3". If the buffer is too small the text is cut, and the result is still 1.
    const CallInfo &info = kCalls[e.call];
    std::string text = info.name;
    for (int i = 0; i < info.args; i++) {
        text += " " + std::to_string(e.args[i]);
    }
    if (!e.tags.empty()) {
        text += " " + e.tags;
    }
    snprintf(buffer, size, "%s", text.c_str());
    return 1;
}

int AHIStub_CountCalls(int call) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    int count = 0;
    for (const StoredEvent &e : S().events) {
        count += e.call == call;
    }
    return count;
}

void AHIStub_ClearEvents(void) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    S().events.clear();
    S().droppedEvents = 0;
}

int AHIStub_DroppedEvents(void) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    return S().droppedEvents;
}

int AHIStub_ViolationCount(void) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    return static_cast<int>(S().violations.size());
}

const char *AHIStub_ViolationText(int index) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (index < 0 || index >= static_cast<int>(S().violations.size())) {
        return nullptr;
    }
    // The pointer belongs to the stored text and holds until the list changes, so a caller should
    // copy it before making calls that may add a violation or reset.
    return S().violations[static_cast<size_t>(index)].c_str();
}

struct AHIStubCounters AHIStub_Counters(void) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    AHIStubCounters counters = S().counters;
    // Counted afresh from the controls at this moment, so there is no running total to keep in
    // step with starts and stops.
    counters.playing = 0;
    for (auto &c : S().ctrls) {
        counters.playing += c->playing ? 1 : 0;
    }
    return counters;
}

void AHIStub_Fail(int step, int nth) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (step >= 0 && step < AHISTUB_STEP_COUNT) {
        // 1 makes the next attempt fail, 3 the third from now, and 0 takes a pending failure back.
        S().failCountdown[step] = nth;
    }
}

void AHIStub_SetRequesterAnswer(const struct AHIStubRequesterAnswer *answer) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    S().answer = answer ? *answer : kDefaultAnswer;
}

struct AHIStubConfig AHIStub_DefaultConfig(void) { return kDefaultConfig; }

void AHIStub_SetWavLimit(uint64_t bytes) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    // 0 brings the format's own limit back.
    S().wavLimit = bytes;
}

void AHIStub_Configure(const struct AHIStubConfig *config) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    State &s = S();
    s.config = config ? *config : kDefaultConfig;
    // The name is copied first and the configuration then pointed at the copy, so the caller's
    // string may go away after this call. A null name becomes an empty one. Controls already
    // allocated keep the rate and pass size they took at allocation.
    s.modeName = s.config.modeName ? s.config.modeName : "";
    s.config.modeName = s.modeName.c_str();
}

uint64_t AHIStub_FramesMixed(int ctrl) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    // Freed controls are searched too, so a test can read the total after the program has cleaned
    // up. An unknown number gives 0, the same as a control that has mixed nothing.
    for (auto &c : S().ctrls) {
        if (c->index == ctrl) {
            return c->frames;
        }
    }
    return 0;
}

uint32 AHIStub_MixFrames(int ctrl, int16_t *out, uint32 frames) {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    for (auto &c : S().ctrls) {
        // Only a stopped control is mixed by hand; with its output running, both would advance the
        // same channels. A return of 0 means that nothing was written.
        if (c->index == ctrl && !c->freed && !c->playing && out) {
            Mix(c.get(), out, frames);
            return frames;
        }
    }
    return 0;
}

}  // extern "C"
