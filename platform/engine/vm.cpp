// Engine stand-in: the three module slots, their creation, restart and release, and a stand-in
// bytecode compiler whose output goes through the port's executable code block.
//
// The stand-in's bytecode is one byte per instruction: bits 0-1 + 1 give the number of
// instruction words it compiles to, bit 2 adds one constant to the constant area, and 0xFF is a
// jump whose target does not exist (a compiler error raised once the block is taken).

#include "platform/engine/vm_local.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/amiga/exec.h"
#include "platform/engine/files.h"
#include "port/engine_shims/engine_shims.h"

namespace {

// Keeps the module slots and takes each module from its image file to a form that can run.
// VM_Create claims a slot, LoadImage checks the image, SetUpData lays out the data area, and then
// VM_CompilePowerPC or, if no compiled code results, PrepareInterpreter supplies the code. A slot
// counts as free while its name is empty, which VM_Free restores by zeroing the record. The
// routines for generated code, VM_CompiledCallStub and VM_BlockCopy, work on currentVM, so it must
// name the running machine before they are called.
vm_t vmTable[MAX_VM];
qboolean forcedUnload;

// This value also has bits 0-2 set, so it still compiles to four words and one constant before
// WriteJumps rejects it.
constexpr unsigned char kBadJump = 0xFF;

struct JumpContext {
    const unsigned char *code;
    int count;
};

// Returns null when the jumps are acceptable, otherwise the error text. The context is a local of
// VM_CompilePowerPC, so it is valid only until that function returns.
const char *WriteJumps(void *context, uint32_t *, vm_t *) {
    const JumpContext *jumps = static_cast<const JumpContext *>(context);
    for (int i = 0; i < jumps->count; i++) {
        if (jumps->code[i] == kBadJump) {
            return "No instruction to jump to";
        }
    }
    return nullptr;
}

bool LoadImage(vm_t *vm, std::vector<unsigned char> *image) {
    char path[MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "vm/%s.qvm", vm->name);
    void *data = nullptr;
    int length = FS_ReadFile(path, &data);
    // The cast keeps the comparison signed; a negative length would otherwise become a huge
    // unsigned value and pass.
    if (length < static_cast<int>(sizeof(vmHeader_t))) {
        FS_FreeFile(data);
        Com_ConsolePrint("VM_Create: %s not found or too short\n", path);
        return false;
    }
    image->assign(static_cast<unsigned char *>(data), static_cast<unsigned char *>(data) + length);
    FS_FreeFile(data);
    vmHeader_t header;
    memcpy(&header, image->data(), sizeof(header));
    // Adds in 64 bits, so an offset of 2147483647 with size 1 is found too large instead of
    // wrapping to a negative number.
    auto inside = [&](int32_t offset, int32_t size) {
        return offset >= 0 && size >= 0 && static_cast<int64_t>(offset) + size <= length;
    };
    // Later steps index the image by these offsets without checking again. codeLength must equal
    // instructionCount because each instruction is one byte.
    if (header.vmMagic != VM_MAGIC || header.instructionCount < 0 || header.bssLength < 0 ||
        header.codeLength != header.instructionCount || !inside(header.codeOffset, header.codeLength) ||
        !inside(header.dataOffset, static_cast<int32_t>(static_cast<int64_t>(header.dataLength) + header.litLength))) {
        Com_ConsolePrint("VM_Create: %s has a bad header\n", path);
        return false;
    }
    return true;
}

// The module's data area (the stand-in's hunk): data and literals from the image, zeroed bss.
void SetUpData(vm_t *vm, const std::vector<unsigned char> &image) {
    vmHeader_t header;
    memcpy(&header, image.data(), sizeof(header));
    int wanted = header.dataLength + header.litLength + header.bssLength;
    // Rounds up to a power of two so that size - 1 works as an address mask: 5000 wanted bytes
    // give 8192 and mask 8191, and 0 gives 1 and mask 0.
    int size = 1;
    while (size < wanted) {
        size <<= 1;
    }
    // On a restart an area of the same size is kept, so dataBase does not change; a different size
    // moves it.
    if (vm->dataBase && vm->dataAlloc != size) {
        Z_Free(vm->dataBase);
        vm->dataBase = nullptr;
    }
    if (!vm->dataBase) {
        vm->dataBase = static_cast<uint8_t *>(Z_Malloc(size));
    }
    // Clears the whole area, so values from an earlier run, the bss and the rounding space all
    // start at zero.
    memset(vm->dataBase, 0, static_cast<size_t>(size));
    memcpy(vm->dataBase, image.data() + header.dataOffset, static_cast<size_t>(header.dataLength + header.litLength));
    vm->dataAlloc = size;
    vm->dataMask = size - 1;
}

void PrepareInterpreter(vm_t *vm, const std::vector<unsigned char> &image) {
    vmHeader_t header;
    memcpy(&header, image.data(), sizeof(header));
    // Four bytes per instruction with the opcode in the first, so instruction 3 sits at byte 12. A
    // module without instructions still gets a four-byte block.
    int bytes = header.instructionCount > 0 ? header.instructionCount * 4 : 4;
    vm->codeBase = static_cast<uint8_t *>(Z_Malloc(bytes));  // the engine's hunk, not Exec memory
    for (int i = 0; i < header.instructionCount; i++) {
        vm->codeBase[i * 4] = image[static_cast<size_t>(header.codeOffset + i)];
    }
    vm->codeLength = bytes;
    vm->compiled = 0;
}

}  // namespace

extern "C" {

vm_t *currentVM;
vm_t *lastVM;

intptr_t VM_CompiledCallStub(intptr_t *args) {
    vm_t *vm = currentVM;
    return vm && vm->systemCall ? vm->systemCall(args) : 0;
}

void VM_BlockCopy(unsigned int dest, unsigned int src, size_t n) {
    vm_t *vm = currentVM;
    unsigned int mask = vm ? static_cast<unsigned int>(vm->dataMask) : 0;
    // Masking changes any address beyond the area. With mask 0xFFF, dest 0xFF0 and n 0x20 end at
    // 0x1010, which masks to 0x10, so the copy is refused, not wrapped.
    if ((dest & mask) != dest || (src & mask) != src || ((dest + n) & mask) != dest + n ||
        ((src + n) & mask) != src + n) {
        Com_Error(ERR_DROP, "OP_BLOCK_COPY out of range!");
    }
    // Source and destination may overlap, which memcpy would not allow.
    memmove(vm->dataBase + dest, vm->dataBase + src, n);
}

// The header must be the start of the complete image, since the code is addressed relative to it.
// Success shows in vm->compiled, which VM_Create tests afterwards.
void VM_CompilePowerPC(vm_t *vm, const vmHeader_t *header) {
    int64_t start = VM_WallClockMicroseconds();
    vm->compiled = 0;
    const unsigned char *code = reinterpret_cast<const unsigned char *>(header) + header->codeOffset;
    std::vector<uint32_t> instructions;
    std::vector<uint32_t> constants;
    std::vector<int> starts;
    for (int i = 0; i < header->instructionCount; i++) {
        // Records the index of the instruction's first word: opcodes 2 and 0 compile to three
        // words and one, so their starts are 0 and 3.
        starts.push_back(static_cast<int>(instructions.size()));
        unsigned char op = code[i];
        int words = (op & 3) + 1;
        for (int w = 0; w < words; w++) {
            instructions.push_back(0x60000000u | (static_cast<uint32_t>(i) << 8) | static_cast<uint32_t>(w));  // nop
        }
        if (op & 4) {
            constants.push_back(0x3f800000u + static_cast<uint32_t>(i));
        }
    }
    JumpContext jumps = {code, header->instructionCount};
    vmCompiledOutput_t output = {};
    // These pointers are taken only once the vectors are full, as another push_back could move
    // their storage. They end with this function.
    output.instructions = instructions.data();
    output.instructionWords = static_cast<int>(instructions.size());
    output.constants = constants.data();
    output.constantWords = static_cast<int>(constants.size());
    output.instructionStart = starts.data();
    output.bytecodeInstructions = header->instructionCount;
    output.syscallTrampoline = reinterpret_cast<void *>(VM_CompiledCallStub);
    output.blockCopyRoutine = reinterpret_cast<void *>(VM_BlockCopy);
    output.writeJumps = WriteJumps;
    output.jumpContext = &jumps;
    output.startMicroseconds = start;
    VM_PlaceCompiledCode(vm, &output);
}

vm_t *VM_Create(const char *module, vmSystemCall_t systemCalls, vmInterpret_t interpret) {
    if (!module || !module[0] || !systemCalls) {
        Com_Error(ERR_FATAL, "VM_Create: bad parms");
    }
    vm_t *vm = nullptr;
    // A module that is already loaded is returned as it is, ignoring the new systemCalls and
    // interpret. The search for a free slot is a separate loop because a match may stand behind an
    // empty slot.
    for (vm_t &slot : vmTable) {
        if (!Q_stricmp(slot.name, module)) {
            return &slot;
        }
    }
    for (vm_t &slot : vmTable) {
        if (!slot.name[0]) {
            vm = &slot;
            break;
        }
    }
    if (!vm) {
        Com_Error(ERR_FATAL, "VM_Create: no free vm_t");
    }
    // Set before LoadImage, which builds the file path from vm->name.
    Q_strncpyz(vm->name, module, sizeof(vm->name));
    vm->systemCall = systemCalls;

    std::vector<unsigned char> image;
    // Freeing the half-filled record empties its name, so the slot can be claimed again.
    if (!LoadImage(vm, &image)) {
        VM_Free(vm);
        Com_ConsolePrint("Failed to load %s\n", module);
        return nullptr;
    }
    vmHeader_t header;
    memcpy(&header, image.data(), sizeof(header));
    SetUpData(vm, image);
    vm->instructionCount = header.instructionCount;
    vm->instructionPointers =
        static_cast<intptr_t *>(Z_Malloc(static_cast<int>(sizeof(intptr_t)) * (header.instructionCount + 1)));

    // No native game libraries in this build: a native request is compiled.
    if (interpret == VMI_COMPILED || interpret == VMI_NATIVE) {
        VM_CompilePowerPC(vm, reinterpret_cast<const vmHeader_t *>(image.data()));
    }
    // Reached for VMI_BYTECODE and also when compiling did not succeed, so the module then falls
    // back to the interpreter.
    if (!vm->compiled) {
        PrepareInterpreter(vm, image);
    }
    return vm;
}

// Accepts null and empty slots. A running machine is a fatal error unless a forced unload is in
// progress.
void VM_Free(vm_t *vm) {
    if (!vm) {
        return;
    }
    if (vm->callLevel) {
        if (!forcedUnload) {
            Com_Error(ERR_FATAL, "VM_Free(%s) on running vm", vm->name);
        }
        Com_ConsolePrint("forcefully unloading %s vm\n", vm->name);
    }
    // Runs first, while the record is still whole; the releases below then act on whatever
    // pointers the hook leaves set.
    if (vm->destroy) {
        vm->destroy(vm);
    }
    if (vm->dllHandle) {
        // Native modules are never loaded on this platform; the record is cleared below.
        vm->dllHandle = nullptr;
    }
    if (vm->compiled && vm->codeBase) {
        // A compiled block the destroy hook did not take back is still Exec's memory.
        IExec->FreeVec(vm->codeBase);
    } else if (vm->codeBase) {
        Z_Free(vm->codeBase);  // the interpreter's instructions: the stand-in's hunk
    }
    if (vm->instructionPointers) {
        Z_Free(vm->instructionPointers);
    }
    if (vm->dataBase) {
        Z_Free(vm->dataBase);
    }
    memset(vm, 0, sizeof(*vm));
    // Cleared whichever machine was freed, so a caller that still runs another one has to set
    // currentVM again.
    currentVM = nullptr;
    lastVM = nullptr;
}

// Without a library handle only the data area is rebuilt; the code and instruction pointers from
// VM_Create stay in use.
vm_t *VM_Restart(vm_t *vm, qboolean) {
    if (vm->dllHandle) {
        // VM_Free zeroes the record, so the name and the system call are saved before it runs.
        char name[sizeof(vm->name)];
        Q_strncpyz(name, vm->name, sizeof(name));
        vmSystemCall_t systemCall = vm->systemCall;
        VM_Free(vm);
        return VM_Create(name, systemCall, VMI_NATIVE);
    }
    Com_ConsolePrint("VM_Restart()\n");
    std::vector<unsigned char> image;
    if (!LoadImage(vm, &image)) {
        Com_Error(ERR_DROP, "VM_Restart failed");
    }
    SetUpData(vm, image);
    return vm;
}

void VM_FreeAll(void) {
    for (vm_t &slot : vmTable) {
        VM_Free(&slot);
    }
}

// A plain flag, not a counter: one VM_Forced_Unload_Done ends the state however often it was
// started.
void VM_Forced_Unload_Start(void) { forcedUnload = qtrue; }
void VM_Forced_Unload_Done(void) { forcedUnload = qfalse; }

}  // extern "C"
