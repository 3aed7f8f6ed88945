// The engine's bytecode virtual machines as the game's extensions and the port's shims see them.
#pragma once

#include <cstdint>

#include "platform/engine/qcommon.h"

extern "C" {

#define MAX_VM 3
typedef enum { VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED } vmInterpret_t;

typedef struct vm_s vm_t;
typedef intptr_t (*vmSystemCall_t)(intptr_t *args);

struct vm_s {
    vmSystemCall_t systemCall;
    char name[64];
    void *dllHandle;               // native module: its library handle (never set on AmigaOS)
    void (*destroy)(vm_t *self);   // called when the machine is freed (compiled code release)
    int callLevel;                 // non-zero while the machine is running
    int compiled;                  // 1 once the compiled code block is complete
    uint8_t *codeBase;             // compiled block, or the interpreter's instruction array
    int codeLength;                // whole compiled block in bytes
    intptr_t *instructionPointers; // one entry per bytecode instruction
    int instructionCount;
    uint8_t *dataBase;             // the module's data area
    int dataMask;                  // data area size minus one (the size is a power of two)
    int dataAlloc;                 // bytes allocated for the data area
};

// A module address as a host pointer into the module's data area; address 0 gives null. The
// dispatcher that receives the address checks the range it needs against the data area first.
void *VM_HostPointer(vm_t *vm, intptr_t moduleAddress);

// The server's game module (the stand-in keeps one with a real data area).
extern vm_t *gvm;

}  // extern "C"
