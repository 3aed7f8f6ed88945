// The bytecode compiler's output in one block of executable Exec memory: a seven-word header, the
// constants the code loads, then the instructions. The block is sized exactly from the counts the
// compiler has made, taken in one allocation and given back exactly once.

#include <sys/time.h>

#include <cstring>

#include "platform/amiga/exec.h"
#include "port/engine_shims/engine_shims.h"

extern "C" {

uint32_t VM_CodeAddressWord(const void *address) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

int64_t VM_WallClockMicroseconds(void) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

void VM_PlaceCompiledCode(vm_t *vm, const vmCompiledOutput_t *output) {
    const uint32_t n = static_cast<uint32_t>(output->instructionWords > 0 ? output->instructionWords : 0);
    const uint32_t d = static_cast<uint32_t>(output->constantWords > 0 ? output->constantWords : 0);
    const uint32_t size = 4 * (VM_CODE_HEADER_WORDS + d + n);

    uint8_t *block = static_cast<uint8_t *>(IExec->AllocVec(size, MEMF_EXECUTABLE));
    if (!block) {
        Com_Error(ERR_DROP, "vm_powerpc compiler error: Not enough memory\n");
    }

    uint32_t *instructionArea = reinterpret_cast<uint32_t *>(block + 4 * (VM_CODE_HEADER_WORDS + d));
    if (n) {
        memcpy(instructionArea, output->instructions, 4 * n);
    }
    for (int i = 0; i < output->bytecodeInstructions && i < vm->instructionCount; i++) {
        vm->instructionPointers[i] = reinterpret_cast<intptr_t>(instructionArea + output->instructionStart[i]);
    }
    if (output->writeJumps) {
        const char *error = output->writeJumps(output->jumpContext, instructionArea, vm);
        if (error) {
            // The block is not the machine's yet: give it back before the error ends the compilation.
            IExec->FreeVec(block);
            Com_Error(ERR_DROP, "vm_powerpc compiler error: %s\n", error);
        }
    }

    vm->codeBase = block;
    vm->codeLength = static_cast<int>(size);

    vmCodeHeader_t header;
    header.entryOffset = 4 * (VM_CODE_HEADER_WORDS + d);
    header.instructionBytes = 4 * n;
    header.syscallTrampoline = VM_CodeAddressWord(output->syscallTrampoline);
    header.blockCopyRoutine = VM_CodeAddressWord(output->blockCopyRoutine);
    header.instructionTable = VM_CodeAddressWord(vm->instructionPointers);
    header.memoryMask = static_cast<uint32_t>(vm->dataMask);
    header.intToFloatConstant = VM_INT_TO_FLOAT_CONSTANT;
    memcpy(block, &header, sizeof(header));
    if (d) {
        memcpy(block + sizeof(header), output->constants, 4 * d);
    }
    // The PowerPC fetches instructions through its own cache: the words just written still sit in
    // the data cache, and the instruction cache may hold what the block's memory held before.
    IExec->CacheClearE(block, size, CACRF_ClearD | CACRF_ClearI);

    vm->destroy = VM_FreeCompiledCode;
    vm->compiled = 1;

    Com_ConsolePrint("VM file %s compiled to %i bytes of code (%p - %p)\n", vm->name, vm->codeLength,
                     static_cast<void *>(block), static_cast<void *>(block + size));
    int64_t elapsed = VM_WallClockMicroseconds() - output->startMicroseconds;
    if (elapsed < 0) {
        elapsed = 0;
    }
    Com_ConsolePrint("compilation took %lu.%06lu seconds\n", static_cast<unsigned long>(elapsed / 1000000),
                     static_cast<unsigned long>(elapsed % 1000000));
}

void VM_FreeCompiledCode(vm_t *vm) {
    if (vm->codeBase) {
        IExec->FreeVec(vm->codeBase);
    }
    vm->codeBase = nullptr;
}

}  // extern "C"
