// AmigaOS stand-in: Exec's tasks, signals, message ports, I/O requests, devices, the cache call and
// the processor description. Tasks are the host's threads; one lock guards every signal and port so
// that a device's thread (a mixer, a timer) and the program's task meet as they do on AmigaOS.

#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/amiga/exec_stub.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of AddressSanitizer through __has_feature. The test is nested because a preprocessor
// without that feature could not parse the call inside the same condition.
#define VELKARN_STUB_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELKARN_STUB_ASAN 1
#endif
#ifdef VELKARN_STUB_ASAN
#include <sanitizer/asan_interface.h>
#define VELKARN_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#else
// Without the sanitizer the arguments are still evaluated and cast to void, so callers compile
// without unused-value warnings.
#define VELKARN_POISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// The task must stay the first member: Record() turns a Task pointer back into its record by a
// plain cast. Both masks are guarded by IOState::lock, because other threads set signals here.
struct TaskRecord {
    Task task{};
    uint32 signals = 0;
    uint32 allocated = 0xFFFFu;  // bits 0-15 are the system's
};

struct OpenDeviceRecord {
    const AmigaStubDevice *device;
};

// Immortal, like the rest of the stand-ins' state: static destructors may still use Exec.
struct IOState {
    std::mutex lock;
    std::condition_variable changed;
    // Holds the registered pointers, not copies, so a device description must outlive its
    // registration and each request opened on it.
    std::map<std::string, const AmigaStubDevice *> devices;
    // Entries are never erased and map nodes do not move, so the address handed to
    // AmigaStub_RegisterBase stays valid.
    std::map<const AmigaStubDevice *, AmigaStubLibrary> deviceOwners;
    std::map<IORequest *, OpenDeviceRecord> openRequests;
    // Waiting messages live here in arrival order; the port's own mp_MsgList is set up empty and
    // not used for them.
    std::map<MsgPort *, std::deque<Message *>> queues;
    std::map<APTR, uint32> objects;  // live system objects and their types
    // Deleted ports keep their memory, so that no new port takes the address and a read of the old
    // one is seen (under AddressSanitizer the memory is poisoned as a free would).
    std::set<MsgPort *> deadPorts;
    AmigaExecIOCounters counters{};
    // Countdowns for TakeCountdown; 0 means no failure is due.
    int failObjectCountdown = 0;
    int failOpenCountdown = 0;
    APTR lastCacheAddress = nullptr;
    uint32 lastCacheLength = 0;
    uint32 lastCacheCaches = 0;
    AmigaStubCPUInfo cpu;
};

const AmigaStubCPUInfo kDefaultCPU = {
    3,  // G4 PowerPC 74xx
    8,  // 74xx (Apollo type)
    "MPC7447/7457 V1.2",
    0x80021202u,
    "1.2",
    166666666ull,
    1000000000ull,
    32768,
    524288,
    0,
    1,  // AltiVec
    AMIGASTUB_CPU_ALL,
};

// The first call creates the state, and C++ makes that initialisation of a local static
// thread-safe, so any thread may come first. Members not named in the initialiser keep their
// defaults.
IOState &State() {
    static auto *state = new IOState{.cpu = kDefaultCPU};
    return *state;
}

// Valid only for tasks made by CurrentRecord(), since the cast relies on the record around the
// Task.
TaskRecord *Record(Task *task) { return reinterpret_cast<TaskRecord *>(task); }

// Needs no lock, as it touches only the calling thread's own pointer. It may therefore be called
// with the lock held or free.
TaskRecord *CurrentRecord() {
    thread_local TaskRecord *current = nullptr;
    if (!current) {
        current = new TaskRecord;  // lives as long as the process: other threads may signal it
        current->task.tc_Node.ln_Name = const_cast<char *>("host task");
    }
    return current;
}


// True exactly once, on the nth call after the countdown was set to n. With 3 the calls see 2, 1
// and 0 left and only the third returns true; from then on 0 stays 0.
bool TakeCountdown(int &countdown) { return countdown > 0 && --countdown == 0; }

// Reads tag/data pairs up to TAG_END and stores the data of tags[i] in found[i], setting bit i of
// the result. Size and duplicate for an I/O request, at places 0 and 2, give 1 | 4 = 5. Unknown
// tags are passed over together with their data, and a repeated tag keeps its last value.
uint32 Tags(va_list args, uint32 wanted, uintptr_t *found, size_t count, const uint32 *tags) {
    uint32 seen = 0;
    for (;;) {
        uint32 tag = va_arg(args, uint32);
        if (tag == TAG_END) {
            break;
        }
        uintptr_t data = va_arg(args, uintptr_t);
        for (size_t i = 0; i < count; i++) {
            if (tags[i] == tag) {
                found[i] = data;
                seen |= 1u << i;
            }
        }
    }
    return seen & wanted;
}

void Log(const std::string &line) { AmigaStub_LogCall(line.c_str()); }

}  // namespace

// ---- Tasks and signals ----

struct Task *ExecIFace::FindTask(CONST_STRPTR name) {
    if (name) {
        return nullptr;  // no named tasks on the host
    }
    return &CurrentRecord()->task;
}

int8 ExecIFace::AllocSignal(int32 signalNumber) {
    TaskRecord *task = CurrentRecord();
    std::lock_guard<std::mutex> hold(State().lock);
    int bit = -1;
    // A number from 0 to 31 asks for that very bit and fails if it is taken, which the system's
    // bits 0-15 are from the start. Any other number, -1 by convention, searches from 31 down to
    // 16, so a fresh task gets 31 first.
    if (signalNumber >= 0 && signalNumber < 32) {
        if (!(task->allocated & (1u << signalNumber))) {
            bit = signalNumber;
        }
    } else {
        for (int b = 31; b >= 16; b--) {
            if (!(task->allocated & (1u << b))) {
                bit = b;
                break;
            }
        }
    }
    if (bit < 0) {
        return -1;
    }
    task->allocated |= 1u << bit;
    // A signal left over from the bit's previous use must not wake the new owner.
    task->signals &= ~(1u << bit);
    State().counters.signalsAllocated++;
    return static_cast<int8>(bit);
}

void ExecIFace::FreeSignal(int32 signalNumber) {
    // The system's bits cannot be freed, and the range check also keeps the shifts below within 32
    // bits.
    if (signalNumber < 16 || signalNumber > 31) {
        return;
    }
    // Bits are freed in the calling task's record only, so a bit must be freed by the task that
    // allocated it.
    TaskRecord *task = CurrentRecord();
    std::lock_guard<std::mutex> hold(State().lock);
    if (task->allocated & (1u << signalNumber)) {
        task->allocated &= ~(1u << signalNumber);
        State().counters.signalsAllocated--;
    }
}

namespace {
// Counts calls of Signal() alone; Deliver() sets signal bits directly and does not add to it.
// Being per thread, it needs no lock.
thread_local uint64_t signalsSentByThread = 0;
}

void ExecIFace::Signal(struct Task *task, uint32 signals) {
    if (!task) {
        return;
    }
    signalsSentByThread++;
    std::lock_guard<std::mutex> hold(State().lock);
    Record(task)->signals |= signals;
    // One condition variable serves signals, ports and I/O requests alike, so all waiters are
    // woken and each checks its own condition again. Waking just one could pick a thread that
    // waits for something else.
    State().changed.notify_all();
}

uint32 ExecIFace::SetSignal(uint32 newSignals, uint32 signalSet) {
    TaskRecord *task = CurrentRecord();
    std::lock_guard<std::mutex> hold(State().lock);
    uint32 old = task->signals;
    // Only bits in signalSet change. With 0x3000 pending, SetSignal(0, 0x1000) leaves 0x2000 and
    // returns 0x3000; SetSignal(0, 0) just reads. No wake-up is needed, since the only task
    // affected is the caller.
    task->signals = (old & ~signalSet) | (newSignals & signalSet);
    return old;
}

uint32 ExecIFace::Wait(uint32 signalSet) {
    TaskRecord *task = CurrentRecord();
    std::unique_lock<std::mutex> hold(State().lock);
    // An empty set could never be satisfied, so it returns instead of blocking for good.
    if (!signalSet) {
        return 0;
    }
    State().changed.wait(hold, [&] { return (task->signals & signalSet) != 0; });
    uint32 got = task->signals & signalSet;
    // Takes only the bits that were asked for. With 0x5000 pending and a set of 0x1000, the call
    // returns 0x1000 and 0x4000 stays for a later Wait.
    task->signals &= ~got;
    return got;
}

// ---- Message ports and messages ----

struct MsgPort *ExecIFace::CreateMsgPort() {
    return static_cast<MsgPort *>(AllocSysObjectTags(ASOT_PORT, TAG_END));
}

void ExecIFace::DeleteMsgPort(struct MsgPort *port) { FreeSysObject(ASOT_PORT, port); }

struct IORequest *ExecIFace::CreateIORequest(struct MsgPort *port, uint32 size) {
    if (!port) {
        return nullptr;
    }
    return static_cast<IORequest *>(AllocSysObjectTags(ASOT_IOREQUEST, ASOIOR_Size, static_cast<uintptr_t>(size),
                                                       ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(port),
                                                       TAG_END));
}

void ExecIFace::DeleteIORequest(struct IORequest *request) { FreeSysObject(ASOT_IOREQUEST, request); }

namespace {

// Queues a message on a port (none: only its type changes) and wakes the port's task.
void Deliver(MsgPort *port, Message *message, uint8 type) {
    std::lock_guard<std::mutex> hold(State().lock);
    // WaitIO and CheckIO look at this type to see whether a request is finished, so it changes
    // under the lock, and waiters are woken even when there is no port.
    message->mn_Node.ln_Type = type;
    if (port) {
        State().queues[port].push_back(message);
        // A PA_IGNORE port still queues the message but sets no signal; its owner has to poll, or
        // use WaitPort, which watches the queue.
        if (port->mp_Flags == PA_SIGNAL && port->mp_SigTask) {
            Record(port->mp_SigTask)->signals |= 1u << port->mp_SigBit;
        }
    }
    State().changed.notify_all();
}

}  // namespace

void ExecIFace::PutMsg(struct MsgPort *port, struct Message *message) {
    if (port && message) {
        Deliver(port, message, NT_MESSAGE);
    }
}

struct Message *ExecIFace::GetMsg(struct MsgPort *port) {
    if (!port) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(State().lock);
    // Looks up the address alone and never reads the port's memory, which may be poisoned by now.
    if (State().deadPorts.count(port)) {
        State().counters.deadPortReads++;
        return nullptr;
    }
    auto it = State().queues.find(port);
    if (it == State().queues.end() || it->second.empty()) {
        return nullptr;
    }
    // The port's signal bit is left alone. Several messages may share one signal, so after a Wait
    // the caller should take messages until null comes back.
    Message *message = it->second.front();
    it->second.pop_front();
    return message;
}

void ExecIFace::ReplyMsg(struct Message *message) {
    if (message) {
        Deliver(message->mn_ReplyPort, message, NT_REPLYMSG);
    }
}

struct Message *ExecIFace::WaitPort(struct MsgPort *port) {
    if (!port) {
        return nullptr;
    }
    std::unique_lock<std::mutex> hold(State().lock);
    // The reference stays good across the wait, although the lock is released, because inserting
    // other ports does not move map nodes.
    auto &queue = State().queues[port];
    State().changed.wait(hold, [&] { return !queue.empty(); });
    // Clears the signal but leaves the message queued: GetMsg must still fetch it. A later Wait on
    // this bit does not return for messages already in the queue, so empty the queue first.
    if (port->mp_SigTask) {
        Record(port->mp_SigTask)->signals &= ~(1u << port->mp_SigBit);
    }
    return queue.front();
}

// ---- System objects ----

APTR ExecIFace::AllocSysObjectTags(uint32 type, ...) {
    static const uint32 kTags[] = {ASOIOR_Size, ASOIOR_ReplyPort, ASOIOR_Duplicate};
    uintptr_t found[3] = {0, 0, 0};
    va_list args;
    va_start(args, type);
    uint32 seen = Tags(args, 7, found, 3, kTags);
    va_end(args);

    IOState &state = State();
    {
        // This block ends before the port branch because AllocSignal takes the same lock, and
        // std::mutex cannot be locked twice by one thread. The countdown runs before the type is
        // examined, so ports and requests share it.
        std::lock_guard<std::mutex> hold(state.lock);
        if (TakeCountdown(state.failObjectCountdown)) {
            state.counters.objectFailures++;
            Log("AllocSysObject " + std::to_string(type) + " failed");
            return nullptr;
        }
    }
    if (type == ASOT_PORT) {
        // The bit comes from the calling task, which thereby becomes the one the port signals.
        // With all sixteen bits in use no port is made.
        int8 bit = AllocSignal(-1);
        if (bit < 0) {
            return nullptr;
        }
        auto *port = static_cast<MsgPort *>(calloc(1, sizeof(MsgPort)));
        port->mp_Node.ln_Type = NT_MSGPORT;
        port->mp_Flags = PA_SIGNAL;
        port->mp_SigBit = static_cast<uint8>(bit);
        port->mp_SigTask = FindTask(nullptr);
        // The form of an empty Exec list: the head points at the tail field, which calloc left
        // null, and lh_TailPred points back at the head.
        port->mp_MsgList.lh_Head = reinterpret_cast<Node *>(&port->mp_MsgList.lh_Tail);
        port->mp_MsgList.lh_TailPred = reinterpret_cast<Node *>(&port->mp_MsgList.lh_Head);
        std::lock_guard<std::mutex> hold(state.lock);
        state.objects[port] = ASOT_PORT;
        state.queues[port];
        state.counters.ports++;
        Log("AllocSysObject port");
        return port;
    }
    if (type == ASOT_IOREQUEST) {
        const auto *duplicate = reinterpret_cast<const IORequest *>(found[2]);
        // An explicit size wins over the duplicate's recorded length, and that over a plain
        // IORequest. Anything smaller is raised to sizeof(IORequest), because the fields set below
        // must fit.
        uint32 size = (seen & 1) ? static_cast<uint32>(found[0])
                                 : (duplicate ? duplicate->io_Message.mn_Length : sizeof(IORequest));
        if (size < sizeof(IORequest)) {
            size = sizeof(IORequest);
        }
        auto *request = static_cast<IORequest *>(calloc(1, size));
        if (duplicate) {
            // Copies the shorter of the two lengths, so neither record is overrun; any remainder
            // stays zero from calloc.
            memcpy(request, duplicate, duplicate->io_Message.mn_Length < size ? duplicate->io_Message.mn_Length : size);
        }
        // Comes after the copy so that a reply port given by tag replaces the one taken from the
        // duplicate. Length and type are rewritten for the same reason.
        if (seen & 2) {
            request->io_Message.mn_ReplyPort = reinterpret_cast<MsgPort *>(found[1]);
        }
        request->io_Message.mn_Length = static_cast<uint16>(size);
        request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;  // not in flight
        std::lock_guard<std::mutex> hold(state.lock);
        state.objects[request] = ASOT_IOREQUEST;
        state.counters.requests++;
        Log("AllocSysObject ioreq " + std::to_string(size));
        return request;
    }
    return nullptr;
}

void ExecIFace::FreeSysObject(uint32 type, APTR object) {
    if (!object) {
        return;
    }
    IOState &state = State();
    int8 signalBit = -1;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        auto it = state.objects.find(object);
        // An unknown address, a second free or a wrong type is only counted; the object itself is
        // not touched.
        if (it == state.objects.end() || it->second != type) {
            state.counters.badObjectFrees++;
            return;
        }
        state.objects.erase(it);
        if (type == ASOT_PORT) {
            auto *port = static_cast<MsgPort *>(object);
            state.queues.erase(port);
            state.counters.ports--;
            // FreeSignal works on the caller's record, so the bit is released only when the port's
            // own task deletes it. From another thread it would free an unrelated bit of that
            // thread.
            if (port->mp_SigTask == FindTask(nullptr)) {
                signalBit = static_cast<int8>(port->mp_SigBit);
            }
            Log("FreeSysObject port");
        } else {
            state.counters.requests--;
            Log("FreeSysObject ioreq");
        }
    }
    // Done after the block above because FreeSignal takes the lock itself.
    if (signalBit >= 0) {
        FreeSignal(signalBit);
    }
    if (type == ASOT_PORT) {
        auto *port = static_cast<MsgPort *>(object);
        std::lock_guard<std::mutex> hold(state.lock);
        state.deadPorts.insert(port);
        // The last step for a port: its signal bit and task had to be read before the memory
        // became unreadable.
        VELKARN_POISON(port, sizeof(MsgPort));
        return;
    }
    free(object);
}

// ---- Devices ----

int8 ExecIFace::OpenDevice(CONST_STRPTR name, uint32 unit, struct IORequest *request, uint32 flags) {
    if (!request) {
        return IOERR_OPENFAIL;
    }
    IOState &state = State();
    const AmigaStubDevice *device = nullptr;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        auto it = name ? state.devices.find(name) : state.devices.end();
        // The countdown is spent on every call with a request, even when the name is unknown.
        bool injected = TakeCountdown(state.failOpenCountdown);
        if (it != state.devices.end() && !injected) {
            device = it->second;
        }
    }
    // The device's open hook runs without the lock, so it may itself call Exec functions that take
    // it. A missing device or hook counts as a failed open.
    int8 error = device && device->open ? device->open(request, unit, flags) : IOERR_OPENFAIL;
    // The unit is logged as signed, so CONU_LIBRARY, which arrives as 0xFFFFFFFF, reads as -1.
    Log(std::string("OpenDevice ") + (name ? name : "(null)") + " " + std::to_string(static_cast<int32>(unit)) +
        (error ? " failed" : ""));
    std::lock_guard<std::mutex> hold(state.lock);
    if (error) {
        request->io_Error = error;
        request->io_Device = nullptr;
        state.counters.deviceOpenFailures++;
        return error;
    }
    request->io_Error = 0;
    // From here on DeviceOf() finds the device by the request's address; I/O on a request without
    // this entry ends in IOERR_NOCMD.
    state.openRequests[request] = OpenDeviceRecord{device};
    state.counters.devicesOpen++;
    // The open hook may leave io_Device null; the device then has no library base to count or to
    // register for interfaces.
    if (request->io_Device) {
        AmigaStubLibrary &owner = state.deviceOwners[device];
        owner.name = device->name;
        owner.getInterface = device->getInterface;
        owner.dropInterface = device->dropInterface;
        request->io_Device->dd_Library.lib_OpenCnt++;
    }
    if (request->io_Device) {
        AmigaStub_RegisterBase(&request->io_Device->dd_Library, &state.deviceOwners[device]);
    }
    return 0;
}

void ExecIFace::CloseDevice(struct IORequest *request) {
    if (!request) {
        return;
    }
    IOState &state = State();
    const AmigaStubDevice *device = nullptr;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        auto it = state.openRequests.find(request);
        if (it == state.openRequests.end()) {
            state.counters.badDeviceCloses++;
            return;
        }
        device = it->second.device;
        // The entry goes before the close hook runs, so a second close is counted as bad and does
        // not reach the device again.
        state.openRequests.erase(it);
        state.counters.devicesOpen--;
    }
    Log(std::string("CloseDevice ") + device->name);
    // Called without the lock and with io_Device still set, so the hook can use both Exec and its
    // device record.
    if (device->close) {
        device->close(request);
    }
    if (request->io_Device) {
        request->io_Device->dd_Library.lib_OpenCnt--;
    }
    request->io_Device = nullptr;
}

namespace {

// The lock is released on return, which lets the callers run the device's hooks without holding
// it.
const AmigaStubDevice *DeviceOf(IORequest *request) {
    std::lock_guard<std::mutex> hold(State().lock);
    auto it = State().openRequests.find(request);
    return it == State().openRequests.end() ? nullptr : it->second.device;
}

}  // namespace

void ExecIFace::SendIO(struct IORequest *request) {
    if (!request) {
        return;
    }
    const AmigaStubDevice *device = DeviceOf(request);
    {
        std::lock_guard<std::mutex> hold(State().lock);
        // With IOF_QUICK cleared, completion is shown only by the reply. The type must become
        // NT_MESSAGE before the device starts, or a reused request would still look finished from
        // its last round.
        request->io_Flags &= static_cast<uint8>(~IOF_QUICK);
        request->io_Message.mn_Node.ln_Type = NT_MESSAGE;
    }
    if (!device || !device->beginIO) {
        request->io_Error = IOERR_NOCMD;
        // A refused request is replied to all the same, so a caller waiting in WaitIO or on the
        // port is not left hanging.
        ReplyMsg(&request->io_Message);
        return;
    }
    device->beginIO(request);
}

int8 ExecIFace::DoIO(struct IORequest *request) {
    if (!request) {
        return IOERR_NOCMD;
    }
    const AmigaStubDevice *device = DeviceOf(request);
    {
        std::lock_guard<std::mutex> hold(State().lock);
        // Offers the device quick completion. If it leaves the flag set, WaitIO returns at once
        // and nothing is queued; if it clears the flag, it must reply later, and WaitIO blocks
        // until then.
        request->io_Flags |= IOF_QUICK;
        request->io_Message.mn_Node.ln_Type = NT_MESSAGE;
    }
    if (!device || !device->beginIO) {
        request->io_Error = IOERR_NOCMD;
        request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;
        return request->io_Error;
    }
    device->beginIO(request);
    return WaitIO(request);
}

struct IORequest *ExecIFace::CheckIO(struct IORequest *request) {
    if (!request) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(State().lock);
    // Does not wait and does not take the reply off its port; WaitIO or GetMsg still has to do
    // that. A request that was never sent counts as finished too, since it is created as
    // NT_REPLYMSG.
    if (request->io_Flags & IOF_QUICK) {
        return request;
    }
    return request->io_Message.mn_Node.ln_Type == NT_REPLYMSG ? request : nullptr;
}

int8 ExecIFace::WaitIO(struct IORequest *request) {
    if (!request) {
        return IOERR_NOCMD;
    }
    std::unique_lock<std::mutex> hold(State().lock);
    if (request->io_Flags & IOF_QUICK) {
        request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;
        return request->io_Error;
    }
    // Waits for the type and not for the queue, so a request without a reply port works as well.
    State().changed.wait(hold, [&] { return request->io_Message.mn_Node.ln_Type == NT_REPLYMSG; });
    // Take the reply off its port, as WaitIO does, so that the port's queue stays clean.
    MsgPort *reply = request->io_Message.mn_ReplyPort;
    if (reply) {
        auto it = State().queues.find(reply);
        if (it != State().queues.end()) {
            auto &queue = it->second;
            for (auto q = queue.begin(); q != queue.end(); ++q) {
                if (*q == &request->io_Message) {
                    queue.erase(q);
                    break;
                }
            }
            // The signal is dropped only when no other message remains; otherwise the task could
            // sleep through the ones still queued.
            if (queue.empty() && reply->mp_SigTask) {
                Record(reply->mp_SigTask)->signals &= ~(1u << reply->mp_SigBit);
            }
        }
    }
    return request->io_Error;
}

void ExecIFace::AbortIO(struct IORequest *request) {
    const AmigaStubDevice *device = request ? DeviceOf(request) : nullptr;
    // Only passes the wish on to the device. Nothing is marked as finished here, so the caller
    // still needs WaitIO before reusing or freeing the request.
    if (device && device->abortIO) {
        device->abortIO(request);
    }
}

// ---- Cache and processor ----

void ExecIFace::CacheClearE(APTR address, uint32 length, uint32 caches) {
    {
        // Only records the call for AmigaStub_LastCacheClear; no cache of the host is touched.
        std::lock_guard<std::mutex> hold(State().lock);
        State().lastCacheAddress = address;
        State().lastCacheLength = length;
        State().lastCacheCaches = caches;
        State().counters.cacheClears++;
    }
    Log("CacheClearE " + std::to_string(length));
}

void ExecIFace::GetCPUInfoTags(Tag tag, ...) {
    AmigaStubCPUInfo cpu;
    {
        std::lock_guard<std::mutex> hold(State().lock);
        // Works on a copy, so the lock is not held while the caller's variables are written.
        cpu = State().cpu;
    }
    va_list args;
    va_start(args, tag);
    for (Tag t = tag; t != TAG_END; t = va_arg(args, Tag)) {
        uintptr_t data = va_arg(args, uintptr_t);
        // GCIT_Family is bit 0 of the answered mask and GCIT_VectorUnit bit 12 - 2 = 10. A lower
        // tag wraps round here, but the range test comes before the shift. Skipped tags leave the
        // caller's variable unchanged, so callers should preset it.
        uint32 index = t - GCIT_Family;
        if (t < GCIT_Family || t > GCIT_VectorUnit || !(cpu.answered & (1u << index)) || !data) {
            continue;
        }
        auto *word = reinterpret_cast<uint32 *>(data);
        // The two speeds are written as 64 bits, the strings as pointers and the rest as 32 bits;
        // a narrower variable would be overrun.
        auto *wide = reinterpret_cast<uint64_t *>(data);
        auto *text = reinterpret_cast<const char **>(data);
        switch (t) {
        case GCIT_Family: *word = cpu.family; break;
        case GCIT_Model: *word = cpu.model; break;
        case GCIT_ModelString: *text = cpu.modelString; break;
        case GCIT_Version: *word = cpu.version; break;
        case GCIT_VersionString: *text = cpu.versionString; break;
        case GCIT_FrontsideSpeed: *wide = cpu.frontsideSpeed; break;
        case GCIT_ProcessorSpeed: *wide = cpu.processorSpeed; break;
        case GCIT_L1CacheSize: *word = cpu.l1CacheSize; break;
        case GCIT_L2CacheSize: *word = cpu.l2CacheSize; break;
        case GCIT_L3CacheSize: *word = cpu.l3CacheSize; break;
        case GCIT_VectorUnit: *word = cpu.vectorUnit; break;
        default: break;
        }
    }
    va_end(args);
}

// ---- Test hooks ----

extern "C" {

void AmigaStub_RegisterDevice(const struct AmigaStubDevice *device) {
    std::lock_guard<std::mutex> hold(State().lock);
    // A device of the same name is replaced for later opens, while requests already open keep the
    // pointer they were opened with.
    State().devices[device->name] = device;
}

void AmigaStub_UnregisterDevice(const char *name) {
    std::lock_guard<std::mutex> hold(State().lock);
    State().devices.erase(name);
}

// Points at the live counters, which go on changing after the call; reading through it takes no
// lock.
const struct AmigaExecIOCounters *AmigaStub_ExecIOCounters(void) { return &State().counters; }

void AmigaStub_FailSysObject(int nth) {
    std::lock_guard<std::mutex> hold(State().lock);
    State().failObjectCountdown = nth;
}

void AmigaStub_FailOpenDevice(int nth) {
    std::lock_guard<std::mutex> hold(State().lock);
    State().failOpenCountdown = nth;
}

void AmigaStub_LastCacheClear(APTR *address, uint32 *length, uint32 *caches) {
    std::lock_guard<std::mutex> hold(State().lock);
    // Null outputs are skipped, so a caller can ask for just the values it needs.
    if (address) *address = State().lastCacheAddress;
    if (length) *length = State().lastCacheLength;
    if (caches) *caches = State().lastCacheCaches;
}

uint64_t AmigaStub_SignalsSentByThread(void) { return signalsSentByThread; }

uint32 AmigaStub_TaskSignals(struct Task *task) {
    std::lock_guard<std::mutex> hold(State().lock);
    return task ? Record(task)->signals : 0;
}

void AmigaStub_SetCPUInfo(const struct AmigaStubCPUInfo *info) {
    std::lock_guard<std::mutex> hold(State().lock);
    // Null stores a default-constructed description, not kDefaultCPU; AmigaStub_ResetCPUInfo
    // restores the latter.
    State().cpu = info ? *info : AmigaStubCPUInfo{};
}

void AmigaStub_ResetCPUInfo(void) { AmigaStub_SetCPUInfo(&kDefaultCPU); }

void AmigaStub_ResetExecIO(void) {
    std::lock_guard<std::mutex> hold(State().lock);
    AmigaExecIOCounters &c = State().counters;
    // Counts of live ports, requests, devices and signals are kept, because later frees still
    // lower them. Registered devices and the processor description survive as well.
    c.objectFailures = c.badObjectFrees = c.deviceOpenFailures = c.badDeviceCloses = c.cacheClears = 0;
    State().failObjectCountdown = 0;
    State().failOpenCountdown = 0;
    State().lastCacheAddress = nullptr;
    State().lastCacheLength = 0;
    State().lastCacheCaches = 0;
}

}  // extern "C"
