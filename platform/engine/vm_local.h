// The engine's virtual machine operations: creating, restarting and freeing the module slots.
#pragma once

#include "platform/engine/vm.h"

extern "C" {

// The stand-in's bytecode image ("vm/NAME.qvm" in the game's data): the engine's header, then
// the code (one byte per instruction, see VM_CompilePowerPC), then data and literals.
#define VM_MAGIC 0x12721444
typedef struct {
    int32_t vmMagic;
    int32_t instructionCount;
    int32_t codeOffset;
    int32_t codeLength;
    int32_t dataOffset;
    int32_t dataLength;
    int32_t litLength;
    int32_t bssLength;
} vmHeader_t;

vm_t *VM_Create(const char *module, vmSystemCall_t systemCalls, vmInterpret_t interpret);
void VM_Free(vm_t *vm);
vm_t *VM_Restart(vm_t *vm, qboolean unpure);
void VM_FreeAll(void);
// The engine's forced-unload state: a running machine may be freed in between.
void VM_Forced_Unload_Start(void);
void VM_Forced_Unload_Done(void);
// The bytecode compiler; on success the machine holds its compiled block.
void VM_CompilePowerPC(vm_t *vm, const vmHeader_t *header);
// What the generated code calls: the system-call trampoline and the block-copy routine.
intptr_t VM_CompiledCallStub(intptr_t *args);
void VM_BlockCopy(unsigned int dest, unsigned int src, size_t n);

extern vm_t *currentVM;
extern vm_t *lastVM;

}  // extern "C"
