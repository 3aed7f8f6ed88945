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
};

extern "C" struct ExecIFace *IExec;
