// The compiled code block: its layout for a few sizes, and its release on every path.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/amiga/exec_stub.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/vm_local.h"
#include "port/engine_shims/engine_shims.h"
#include "tests/common/child_process.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::ConsoleCapture;
using velkarn_test::TempDir;

// The modules here are loaded but not run, so this callback just fills the argument.
intptr_t NoSystemCalls(intptr_t *) { return 0; }

// Builds a module file in memory: header, code, 8 data bytes and 4 literal bytes. One code byte
// counts as one instruction. The 100 bss bytes appear in the header alone, since they take no room
// in the file, but they do count towards the machine's memory.
std::string Image(const std::vector<unsigned char> &code) {
    vmHeader_t header = {};
    header.vmMagic = VM_MAGIC;
    header.instructionCount = static_cast<int32_t>(code.size());
    header.codeOffset = sizeof(header);
    header.codeLength = static_cast<int32_t>(code.size());
    header.dataOffset = header.codeOffset + header.codeLength;
    header.dataLength = 8;
    header.litLength = 4;
    header.bssLength = 100;
    std::string image(reinterpret_cast<const char *>(&header), sizeof(header));
    image.append(code.begin(), code.end());
    image.append("DATADATALIT!", 12);
    return image;
}

// The stub of Exec counts allocations and releases, which makes a leaked or twice-freed code block
// visible. TearDown checks this for every test, whatever the test itself looks at.
class CodeBlock : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = data_ / "basevkn/vm";
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        // Registering and setting are separate steps, so the folder changes even if an earlier
        // test already registered the variable.
        Cvar_Get("fs_homepath", "", CVAR_INIT | CVAR_PROTECTED);
        Cvar_SetString("fs_homepath", data_.Path().c_str());
        // Machines left from before are released ahead of the reset, so that their frees don't
        // count for this test. The number of live blocks is then noted, and only the difference
        // from it matters at the end.
        VM_FreeAll();
        AmigaStub_ResetExec();
        liveBefore_ = AmigaStub_ExecCounters()->liveBlocks;
    }
    void TearDown() override {
        VM_FreeAll();
        EXPECT_EQ(AmigaStub_ExecCounters()->liveBlocks, liveBefore_);
        EXPECT_EQ(AmigaStub_ExecCounters()->badFrees, 0);
    }
    // Writes a module where VM_Create looks for it. Writing the same name again replaces the code
    // the next load sees.
    void Module(const char *name, const std::vector<unsigned char> &code) {
        ASSERT_TRUE(velkarn_test::WriteFile(data_ / (std::string("basevkn/vm/") + name + ".qvm"), Image(code)));
    }
    const AmigaExecCounters &Exec() { return *AmigaStub_ExecCounters(); }

    TempDir data_;
    int liveBefore_ = 0;
};

// Reads one 32-bit word in the host's byte order; index 7 means bytes 28 to 31. The copy avoids
// reading bytes through a pointer of another type.
uint32_t Word(const uint8_t *block, int index) {
    uint32_t word;
    memcpy(&word, block + 4 * index, 4);
    return word;
}

TEST_F(CodeBlock, LaysOutHeaderConstantsAndInstructionsInOneExactBlock) {
    // Each stand-in instruction compiles to (op & 3) + 1 words and adds a constant when op & 4.
    const struct {
        // n is the number of instruction words and d the number of constants. For {4, 5, 7, 1} the
        // words are 1 + 2 + 4 + 2 = 9, and 4, 5 and 7 have the constant bit set, so d is 3.
        std::vector<unsigned char> code;
        int n;
        int d;
    } cases[] = {
        {{0, 0, 0}, 3, 0},
        {{4, 5, 7, 1}, 9, 3},
        {{}, 0, 0},
        {std::vector<unsigned char>(100, 3), 400, 0},
        {std::vector<unsigned char>(50, 6), 150, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n << ", D " << c.d);
        Module("cgame", c.code);
        // The counts below are exact, so everything recorded for the previous case is dropped
        // first. That case's machine was already freed at the end of its turn.
        AmigaStub_ResetExec();
        AmigaStub_ResetExecIO();
        AmigaStub_ClearCallLog();
        ConsoleCapture console;
        vm_t *vm = VM_Create("cgame", NoSystemCalls, VMI_COMPILED);
        ASSERT_NE(vm, nullptr);
        // Seven header words, then the constants, then the instructions. For n 9 and d 3 that is 4
        // * 19 = 76 bytes; empty code still needs the 28 bytes of header.
        const int size = 4 * (7 + c.d + c.n);
        EXPECT_EQ(vm->compiled, 1);
        EXPECT_EQ(vm->codeLength, size);
        EXPECT_EQ(vm->destroy, VM_FreeCompiledCode);
        EXPECT_EQ(Exec().executableAllocations, 1);
        // The memory has to be taken as executable, or the processor may refuse to run what is
        // written there.
        EXPECT_NE(AmigaStub_BlockAttributes(vm->codeBase) & MEMF_EXECUTABLE, 0u);

        const uint8_t *block = vm->codeBase;
        // Word 0 is the byte offset of the first instruction and word 1 the length of the
        // instructions in bytes. With n 9 and d 3 they are 40 and 36, which add up to the block's
        // 76.
        EXPECT_EQ(Word(block, 0), static_cast<uint32_t>(28 + 4 * c.d));
        EXPECT_EQ(Word(block, 1), static_cast<uint32_t>(4 * c.n));
        // The block has 32 bits for an address, while a host pointer may be wider, so addresses
        // are compared in the form VM_CodeAddressWord gives them.
        EXPECT_EQ(Word(block, 2), VM_CodeAddressWord(reinterpret_cast<void *>(VM_CompiledCallStub)));
        EXPECT_EQ(Word(block, 3), VM_CodeAddressWord(reinterpret_cast<void *>(VM_BlockCopy)));
        EXPECT_EQ(Word(block, 4), VM_CodeAddressWord(vm->instructionPointers));
        EXPECT_EQ(Word(block, 5), static_cast<uint32_t>(vm->dataMask));
        // Data, literals and bss make 8 + 4 + 100 = 112 bytes. The area is rounded up to the power
        // of two 128, which gives the mask 127.
        EXPECT_EQ(vm->dataMask, 127);
        EXPECT_EQ(Word(block, 6), 0x59800004u);
        float intToFloat;
        uint32_t bits = Word(block, 6);
        memcpy(&intToFloat, &bits, 4);
        // The word's bits, read as a float, are exactly 2 to the 52nd plus 2 to the 31st. A float
        // holds that sum without rounding, so comparing for equality is sound.
        EXPECT_EQ(intToFloat, 4503601774854144.0f);

        // Constants in the order collected, then each bytecode instruction's words where the
        // instruction table says they start.
        int constant = 0;
        // Counts words from the start of the block. For {4, 5, 7, 1} the instructions start at
        // words 10, 11, 13 and 17, and the count ends at 19, the size of the block in words.
        int word = 7 + c.d;
        for (size_t i = 0; i < c.code.size(); i++) {
            if (c.code[i] & 4) {
                // A constant carries the index of the instruction that added it, so one stored out
                // of order or twice would show up here.
                EXPECT_EQ(Word(block, 7 + constant++), 0x3f800000u + static_cast<uint32_t>(i));
            }
            EXPECT_EQ(vm->instructionPointers[i], reinterpret_cast<intptr_t>(block + 4 * word));
            // The first word of an instruction holds its index from bit 8 upwards. The low byte is
            // masked away and not checked.
            EXPECT_EQ(Word(block, word) & 0xffffff00u, 0x60000000u | (static_cast<uint32_t>(i) << 8));
            word += (c.code[i] & 3) + 1;
        }
        EXPECT_EQ(word, 7 + c.d + c.n);

        // The whole block is made coherent once, after it was taken and written.
        APTR clearedAddress = nullptr;
        uint32 clearedLength = 0, caches = 0;
        AmigaStub_LastCacheClear(&clearedAddress, &clearedLength, &caches);
        // PowerPC processors have separate data and instruction caches. Unless the written code is
        // flushed from the one and dropped from the other, stale instructions could run. The clear
        // has to cover the whole block, and come after the writing.
        EXPECT_EQ(AmigaStub_ExecIOCounters()->cacheClears, 1);
        EXPECT_EQ(clearedAddress, static_cast<APTR>(vm->codeBase));
        EXPECT_EQ(clearedLength, static_cast<uint32>(size));
        EXPECT_EQ(caches, CACRF_ClearD | CACRF_ClearI);
        std::vector<std::string> calls;
        for (int i = 0; i < AmigaStub_CallLogCount(); i++) {
            calls.push_back(AmigaStub_CallLogLine(i));
        }
        // The log holds nothing but these two calls in this order: no trial allocation, no later
        // resize, and no cache clear before the block exists.
        EXPECT_EQ(calls, (std::vector<std::string>{"AllocVec " + std::to_string(size),
                                                   "CacheClearE " + std::to_string(size)}));

        char expected[160];
        snprintf(expected, sizeof(expected), "VM file cgame compiled to %i bytes of code (%p - %p)\n", size,
                 static_cast<const void *>(block), static_cast<const void *>(block + size));
        std::vector<std::string> lines = console.Lines();
        ASSERT_EQ(lines.size(), 2u) << console.Text();
        EXPECT_EQ(lines[0] + "\n", expected);
        // The time differs from run to run, so only the start and the length of the line are
        // checked. That still requires less than a second and six decimals.
        EXPECT_EQ(lines[1].rfind("compilation took 0.", 0), 0u) << lines[1];
        EXPECT_EQ(lines[1].size(), std::string("compilation took 0.000000 seconds").size());
        VM_Free(vm);
        EXPECT_EQ(Exec().frees, 1);
    }
}

// Several paths can release a compiled block: the machine's own shutdown, its destroy hook, a
// restart, a forced unload and the clearing of all machines. Some of them can follow one another
// on the same machine, so each has to leave the record in a state where the next finds nothing to
// free.
TEST_F(CodeBlock, EveryReleasePathGivesTheBlockBackExactlyOnce) {
    Module("qagame", {1, 4, 2});
    Module("ui", {0, 0});
    {
        SCOPED_TRACE("module shutdown, then hunk clear");
        vm_t *vm = VM_Create("qagame", NoSystemCalls, VMI_COMPILED);
        uint8_t *block = vm->codeBase;
        VM_Free(vm);
        EXPECT_EQ(Exec().frees, 1);
        // The stub answers with all bits set for a block it no longer holds. The old address
        // serves here just as a key and is not read through.
        EXPECT_EQ(AmigaStub_BlockAttributes(block), 0xffffffffu);
        EXPECT_EQ(vm->codeBase, nullptr);
        // codeBase is null by now, so neither the second free nor the clearing of all machines
        // reaches Exec, and the count stays at 1.
        VM_Free(vm);
        VM_FreeAll();
        EXPECT_EQ(Exec().frees, 1);
    }
    {
        SCOPED_TRACE("the destroy hook twice");
        AmigaStub_ResetExec();
        vm_t *vm = VM_Create("qagame", NoSystemCalls, VMI_COMPILED);
        VM_FreeCompiledCode(vm);
        // The hook clears codeBase itself, which makes calling it again harmless, and also the
        // VM_Free that follows.
        VM_FreeCompiledCode(vm);
        EXPECT_EQ(vm->codeBase, nullptr);
        VM_Free(vm);
        EXPECT_EQ(Exec().frees, 1);
    }
    {
        SCOPED_TRACE("a compiled block without its hook");
        AmigaStub_ResetExec();
        vm_t *vm = VM_Create("qagame", NoSystemCalls, VMI_COMPILED);
        // Even with the hook gone, VM_Free has to recognise a compiled machine and give its block
        // back.
        vm->destroy = nullptr;
        VM_Free(vm);
        EXPECT_EQ(Exec().frees, 1);
    }
    {
        SCOPED_TRACE("interpreted machine");
        AmigaStub_ResetExec();
        vm_t *vm = VM_Create("ui", NoSystemCalls, VMI_BYTECODE);
        EXPECT_EQ(vm->compiled, 0);
        EXPECT_EQ(vm->destroy, nullptr);
        // An interpreted machine has a codeBase as well, but it didn't come from Exec. Releasing
        // it as a compiled block would be a bad free, so both counts have to stay 0.
        EXPECT_NE(vm->codeBase, nullptr);
        VM_Free(vm);
        EXPECT_EQ(Exec().allocations, 0);
        EXPECT_EQ(Exec().frees, 0);
    }
    {
        SCOPED_TRACE("bytecode restart keeps the block; native restart replaces it");
        AmigaStub_ResetExec();
        vm_t *vm = VM_Create("qagame", NoSystemCalls, VMI_COMPILED);
        uint8_t *block = vm->codeBase;
        ConsoleCapture console;
        // A bytecode restart works on the same record, so the pointer comes back unchanged and the
        // compiled code stays in use.
        EXPECT_EQ(VM_Restart(vm, qfalse), vm);
        EXPECT_EQ(console.Text(), "VM_Restart()\n");
        EXPECT_EQ(vm->codeBase, block);
        EXPECT_EQ(Exec().frees, 0);

        vm->dllHandle = reinterpret_cast<void *>(1);  // as if it were a native module
        // With a library handle set, the restart frees the machine and creates it anew: a second
        // allocation and one release. The final clear brings the releases to 2, level with the
        // allocations.
        vm_t *again = VM_Restart(vm, qfalse);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Exec().frees, 1);
        EXPECT_EQ(Exec().allocations, 2);
        EXPECT_EQ(again->compiled, 1);
        EXPECT_NE(AmigaStub_BlockAttributes(again->codeBase), 0xffffffffu);
        VM_FreeAll();
        EXPECT_EQ(Exec().frees, 2);
    }
    {
        SCOPED_TRACE("forced unload of a running machine");
        AmigaStub_ResetExec();
        vm_t *vm = VM_Create("qagame", NoSystemCalls, VMI_COMPILED);
        // A call level above 0 marks the machine as running. Freeing it is a fatal error unless it
        // happens between the start and the end of a forced unload.
        vm->callLevel = 1;
        VM_Forced_Unload_Start();
        ConsoleCapture console;
        VM_Free(vm);
        VM_Forced_Unload_Done();
        EXPECT_EQ(console.Text(), "forcefully unloading qagame vm\n");
        EXPECT_EQ(Exec().frees, 1);
    }
    {
        SCOPED_TRACE("all three slots at hunk clear");
        AmigaStub_ResetExec();
        Module("cgame", {7});
        VM_Create("qagame", NoSystemCalls, VMI_COMPILED);
        VM_Create("ui", NoSystemCalls, VMI_BYTECODE);
        VM_Create("cgame", NoSystemCalls, VMI_NATIVE);  // no native libraries: compiled
        // Three machines are created but ui is interpreted, so two blocks are taken and the clear
        // has to give exactly two back.
        EXPECT_EQ(Exec().executableAllocations, 2);
        VM_FreeAll();
        EXPECT_EQ(Exec().frees, 2);
    }
}

// Compiler errors end the game (a drop): the child reports what the record and Exec hold then.
vm_t compiling;
// The record and this count are globals because the drop handler is a plain function that receives
// only the message and has no other way to reach them.
int liveAtStart;
// Takes the place of the drop and ends the child with exit code 0. _exit does not flush standard
// output, so without the fflush the report could be lost. Live blocks are given relative to the
// start of the compilation.
void ReportDrop(const char *) {
    const AmigaExecCounters *exec = AmigaStub_ExecCounters();
    printf("record: block %s, compiled %d, hook %s; exec: live %d, frees %d, bad %d, cache clears %d\n",
           compiling.codeBase ? "set" : "none", compiling.compiled, compiling.destroy ? "set" : "none",
           exec->liveBlocks - liveAtStart, exec->frees, exec->badFrees, AmigaStub_ExecIOCounters()->cacheClears);
    fflush(stdout);
    _exit(0);
}

// Compiles in a child process, because a compiler error doesn't return. The compiler is called
// directly rather than through VM_Create, so the record stays within the handler's reach. An exit
// code of 0 means the handler ran; 3 means the compilation returned without an error.
void CompileInChild(const std::vector<unsigned char> &code, int failAllocation, std::string *output) {
    std::string image = Image(code);
    auto result = velkarn_test::RunInChild([&] {
        Com_SetDropHandler(ReportDrop);
        AmigaStub_ResetExec();
        AmigaStub_ResetExecIO();
        liveAtStart = AmigaStub_ExecCounters()->liveBlocks;
        Q_strncpyz(compiling.name, "qagame", sizeof(compiling.name));
        compiling.dataMask = 0xff;
        compiling.instructionCount = static_cast<int>(code.size());
        std::vector<intptr_t> table(code.size() + 1);
        compiling.instructionPointers = table.data();
        // 1 makes the first allocation fail, and 0 lets them all succeed.
        AmigaStub_FailAllocation(failAllocation);
        VM_CompilePowerPC(&compiling, reinterpret_cast<const vmHeader_t *>(image.data()));
        return 3;  // the error did not come
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    *output = result.output;
}

TEST(CodeBlockErrors, AFailedCompilationKeepsNoBlock) {
    std::string output;
    // The failed allocation is the one for the code block, so there is nothing to give back and no
    // release is counted.
    CompileInChild({1, 2}, 1, &output);
    EXPECT_NE(output.find("ERROR: vm_powerpc compiler error: Not enough memory\n"), std::string::npos) << output;
    EXPECT_NE(output.find("record: block none, compiled 0, hook none; exec: live 0, frees 0, bad 0, cache clears 0"), std::string::npos)
        << output;

    // An error after the block was taken gives it back before it ends the compilation.
    CompileInChild({1, 0xFF, 2}, 0, &output);
    EXPECT_NE(output.find("ERROR: vm_powerpc compiler error: No instruction to jump to\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("record: block none, compiled 0, hook none; exec: live 0, frees 1, bad 0, cache clears 0"), std::string::npos)
        << output;
}

// No forced unload is under way here, so the call level of 2 makes VM_Free end the process with
// exit code 1. An exit code of 0 would mean it had returned.
TEST(CodeBlockErrors, FreeingARunningMachineIsFatal) {
    auto result = velkarn_test::RunInChild([] {
        vm_t vm = {};
        Q_strncpyz(vm.name, "cgame", sizeof(vm.name));
        vm.callLevel = 2;
        VM_Free(&vm);
        return 0;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("VM_Free(cgame) on running vm"), std::string::npos) << result.output;
}

}  // namespace
