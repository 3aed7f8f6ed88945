// AmigaOS 4 Exec as the port layer sees it, on the host: memory, libraries and interfaces.
// Interfaces are reached as on AmigaOS, IExec->AllocVecTags(...): the interface record's methods
// receive the interface itself as their hidden first argument.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef void *APTR;
typedef const char *CONST_STRPTR;
typedef char *STRPTR;
typedef int32_t BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Tag items: a 32-bit tag and its data. On the host the data is pointer-wide so that a tag can
// carry a pointer, as it does on the 32-bit system.
typedef uint32_t Tag;
struct TagItem {
    Tag ti_Tag;
    uintptr_t ti_Data;
};
#define TAG_END 0
#define TAG_DONE 0
#define TAG_USER 0x80000000u

// Memory attributes.
#define MEMF_ANY 0x00000000u
#define MEMF_PRIVATE 0x00000800u
#define MEMF_SHARED 0x00001000u
#define MEMF_CLEAR 0x00010000u
#define MEMF_EXECUTABLE 0x00002000u
// AllocVecTags tags.
#define AVT_Type (TAG_USER + 1)
#define AVT_ClearWithValue (TAG_USER + 5)

struct Library {
    const char *lib_Name;
    uint16 lib_Version;
    uint16 lib_Revision;
    int32 lib_OpenCnt;
};

// Lists, nodes, tasks, message ports, messages and I/O requests. The field names are Exec's; the
// host's records are pointer-wide where Exec's are 32-bit.
struct MinNode {
    struct MinNode *mln_Succ;
    struct MinNode *mln_Pred;
};
struct Node {
    struct Node *ln_Succ;
    struct Node *ln_Pred;
    uint8 ln_Type;
    int8 ln_Pri;
    char *ln_Name;
};
struct List {
    struct Node *lh_Head;
    struct Node *lh_Tail;
    struct Node *lh_TailPred;
    uint8 lh_Type;
    uint8 l_pad;
};
#define NT_MSGPORT 4
#define NT_MESSAGE 5
#define NT_REPLYMSG 7

// A task: on the host, one per thread, made the first time the thread asks for it.
struct Task {
    struct Node tc_Node;
};

#define PA_SIGNAL 0
#define PA_IGNORE 2
struct MsgPort {
    struct Node mp_Node;
    uint8 mp_Flags;
    uint8 mp_SigBit;
    struct Task *mp_SigTask;
    struct List mp_MsgList;
};

struct Message {
    struct Node mn_Node;
    struct MsgPort *mn_ReplyPort;
    uint16 mn_Length;
};

struct Unit;
struct Device {
    struct Library dd_Library;
};

struct IORequest {
    struct Message io_Message;
    struct Device *io_Device;
    struct Unit *io_Unit;
    uint16 io_Command;
    uint8 io_Flags;
    int8 io_Error;
};
// Exec's IOStdReq repeats IORequest's fields; deriving gives the same layout and names.
struct IOStdReq : IORequest {
    uint32 io_Actual;
    uint32 io_Length;
    APTR io_Data;
    uint32 io_Offset;
};
#define IOF_QUICK 1
#define CMD_INVALID 0
#define CMD_RESET 1
#define CMD_READ 2
#define CMD_WRITE 3
#define CMD_UPDATE 4
#define CMD_CLEAR 5
#define CMD_STOP 6
#define CMD_START 7
#define CMD_FLUSH 8
#define CMD_NONSTD 9
#define IOERR_OPENFAIL (-1)
#define IOERR_ABORTED (-2)
#define IOERR_NOCMD (-3)

// A standard hook: AmigaOS calls h_Entry with (hook, object, message).
struct Hook {
    struct MinNode h_MinNode;
    uint32 (*h_Entry)(struct Hook *hook, APTR object, APTR message);
    uint32 (*h_SubEntry)(struct Hook *hook, APTR object, APTR message);
    APTR h_Data;
};

// AllocSysObjectTags types and tags.
#define ASOT_IOREQUEST 0
#define ASOT_HOOK 1
#define ASOT_PORT 6
#define ASOIOR_Size (TAG_USER + 10)
#define ASOIOR_ReplyPort (TAG_USER + 11)
#define ASOIOR_Duplicate (TAG_USER + 12)

// Signals: bits 0-15 belong to the system (SIGBREAKF_CTRL_C is bit 12), 16-31 are allocated.
#define SIGBREAKF_CTRL_C (1u << 12)
#define SIGBREAKF_CTRL_D (1u << 13)
#define SIGBREAKF_CTRL_E (1u << 14)
#define SIGBREAKF_CTRL_F (1u << 15)

// CacheClearE caches.
#define CACRF_ClearI 0x00000008u
#define CACRF_ClearD 0x00000800u
#define CACRF_InvalidateD 0x00008000u

// GetCPUInfoTags tags.
#define GCIT_Family (TAG_USER + 2)
#define GCIT_Model (TAG_USER + 3)
#define GCIT_ModelString (TAG_USER + 4)
#define GCIT_Version (TAG_USER + 5)
#define GCIT_VersionString (TAG_USER + 6)
#define GCIT_FrontsideSpeed (TAG_USER + 7)
#define GCIT_ProcessorSpeed (TAG_USER + 8)
#define GCIT_L1CacheSize (TAG_USER + 9)
#define GCIT_L2CacheSize (TAG_USER + 10)
#define GCIT_L3CacheSize (TAG_USER + 11)
#define GCIT_VectorUnit (TAG_USER + 12)

// The common head of every interface record.
struct Interface {
    struct Library *Data_LibBase;
    const char *Data_Name;
    uint32 Data_Version;
    int32 Data_RefCount;
};

struct ExecIFace : Interface {
    APTR AllocVec(uint32 size, uint32 attributes);
    // Tag/data pairs ending with TAG_END; no tags is TAG_END alone. Tag data is pointer-wide on the
    // host, so callers pass each data as (uintptr_t) to keep the variadic call well-defined.
    APTR AllocVecTags(uint32 size, ...);
    void FreeVec(APTR memory);
    struct Library *OpenLibrary(CONST_STRPTR name, uint32 version);
    void CloseLibrary(struct Library *library);
    struct Interface *GetInterface(struct Library *library, CONST_STRPTR name, uint32 version, struct TagItem *tags);
    void DropInterface(struct Interface *interface);

    // System objects: ASOT_PORT (a message port with a fresh signal bit of the calling task) and
    // ASOT_IOREQUEST (ASOIOR_Size bytes, cleared, replying to ASOIOR_ReplyPort). Tags as for
    // AllocVecTags, each data passed as (uintptr_t).
    APTR AllocSysObjectTags(uint32 type, ...);
    void FreeSysObject(uint32 type, APTR object);
    struct MsgPort *CreateMsgPort();
    void DeleteMsgPort(struct MsgPort *port);
    struct IORequest *CreateIORequest(struct MsgPort *port, uint32 size);
    void DeleteIORequest(struct IORequest *request);

    // Messages. PutMsg signals the port's task; ReplyMsg puts the message on its reply port.
    void PutMsg(struct MsgPort *port, struct Message *message);
    struct Message *GetMsg(struct MsgPort *port);
    void ReplyMsg(struct Message *message);
    struct Message *WaitPort(struct MsgPort *port);

    // Tasks and signals; every call is safe from any thread.
    struct Task *FindTask(CONST_STRPTR name);  // null: the calling task
    int8 AllocSignal(int32 signalNumber);      // -1 picks a free bit; -1 when none is free
    void FreeSignal(int32 signalNumber);
    void Signal(struct Task *task, uint32 signals);
    uint32 SetSignal(uint32 newSignals, uint32 signalSet);
    uint32 Wait(uint32 signalSet);

    // Devices: 0 when the device opened (io_Device set), else an error code in io_Error too.
    int8 OpenDevice(CONST_STRPTR name, uint32 unit, struct IORequest *request, uint32 flags);
    void CloseDevice(struct IORequest *request);
    int8 DoIO(struct IORequest *request);
    void SendIO(struct IORequest *request);
    struct IORequest *CheckIO(struct IORequest *request);
    int8 WaitIO(struct IORequest *request);
    void AbortIO(struct IORequest *request);

    // Makes memory that was written as data coherent for execution.
    void CacheClearE(APTR address, uint32 length, uint32 caches);

    // Answers each tag's data, a pointer to a variable of the tag's width (pointer-wide data).
    void GetCPUInfoTags(Tag tag, ...);
};

extern "C" struct ExecIFace *IExec;
