// The port's services for the engine on AmigaOS 4: executable memory for the bytecode compiler's
// output, and random bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/engine/vm.h"

extern "C" {

// The header at the start of a compiled code block. The generated code and the engine's call
// path read it by position: seven 32-bit words, then the constants, then the instructions.
//
// Host build: every word is stored in the host's byte order (big-endian on the target, so the
// same rule). The three address words are 32-bit addresses on the target; on the 64-bit host
// they hold the low 32 bits of the address (VM_CodeAddressWord). Nothing on the host runs the
// generated code, so nothing reads them back as pointers; the layout and the block size stay
// those of the target.
typedef struct {
    uint32_t entryOffset;         // 28 + 4 * constant words
    uint32_t instructionBytes;    // 4 * instruction words
    uint32_t syscallTrampoline;   // VM_CompiledCallStub
    uint32_t blockCopyRoutine;    // the block-copy instruction's routine
    uint32_t instructionTable;    // the machine's instruction table
    uint32_t memoryMask;          // the data-memory mask
    uint32_t intToFloatConstant;  // VM_INT_TO_FLOAT_CONSTANT
} vmCodeHeader_t;

#define VM_CODE_HEADER_WORDS 7
#define VM_INT_TO_FLOAT_CONSTANT 0x59800004u  // 2^52 + 2^31 as a single-precision value

static_assert(sizeof(vmCodeHeader_t) == 28, "the code header is seven words");
static_assert(offsetof(vmCodeHeader_t, entryOffset) == 0, "code header layout");
static_assert(offsetof(vmCodeHeader_t, instructionBytes) == 4, "code header layout");
static_assert(offsetof(vmCodeHeader_t, syscallTrampoline) == 8, "code header layout");
static_assert(offsetof(vmCodeHeader_t, blockCopyRoutine) == 12, "code header layout");
static_assert(offsetof(vmCodeHeader_t, instructionTable) == 16, "code header layout");
static_assert(offsetof(vmCodeHeader_t, memoryMask) == 20, "code header layout");
static_assert(offsetof(vmCodeHeader_t, intToFloatConstant) == 24, "code header layout");

// An address as a header word: the whole address on the 32-bit target, its low 32 bits on the host.
uint32_t VM_CodeAddressWord(const void *address);

// What the compiler hands over once it has generated every instruction and collected every
// constant. instructionStart[i] is the index of bytecode instruction i's first generated word.
typedef struct {
    const uint32_t *instructions;
    int instructionWords;  // N
    const uint32_t *constants;
    int constantWords;  // D
    const int *instructionStart;
    int bytecodeInstructions;
    void *syscallTrampoline;
    void *blockCopyRoutine;
    // Writes the jump instructions in place once the code has its final address; returns null, or
    // the text of the compiler error that ends the compilation.
    const char *(*writeJumps)(void *context, uint32_t *instructionArea, vm_t *vm);
    void *jumpContext;
    int64_t startMicroseconds;  // wall clock when compilation began
} vmCompiledOutput_t;

// The end of the compiler: takes the executable block, lays out header, constants and
// instructions, records the block in the machine and installs its release.
void VM_PlaceCompiledCode(vm_t *vm, const vmCompiledOutput_t *output);
// The destroy hook of a compiled machine: gives the block back to Exec.
void VM_FreeCompiledCode(vm_t *vm);
// Microseconds of the wall clock (compilation timing).
int64_t VM_WallClockMicroseconds(void);

// Fills the buffer from the platform's entropy source; false when it gave fewer bytes.
qboolean Sys_FillRandomBytes(uint8_t *string, int len);

}  // extern "C"
