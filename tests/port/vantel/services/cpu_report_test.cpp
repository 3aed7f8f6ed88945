// The processor report over Exec's tables, byte for byte, and dumpInfo with Mesa's real strings.

#include <gtest/gtest.h>

#include <string>

#include "platform/amiga/exec_stub.h"
#include "port/vantel/services.h"
#include "tests/port/vantel/mesa_context.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

class CpuReport : public ::testing::Test {
protected:
    void TearDown() override {
        AmigaStub_ResetCPUInfo();
        vantel_debug = glu_debug = 0;
    }
    static AmigaStubCPUInfo Processor() {
        // Starts zeroed, so the L3 size stays 0 and the baseline report has no L3 line.
        AmigaStubCPUInfo cpu{};
        cpu.family = 3;
        cpu.model = 8;
        cpu.modelString = "MPC7447/7457";
        cpu.versionString = "1.2";
        cpu.processorSpeed = 1333333333ull;
        cpu.l1CacheSize = 32768;
        cpu.l2CacheSize = 524288;
        cpu.vectorUnit = 1;
        cpu.answered = AMIGASTUB_CPU_ALL;
        return cpu;
    }
    // Returns the printed text and, if asked, passes on the model string that PrintCPUInfo
    // returns.
    static std::string Report(const AmigaStubCPUInfo &cpu, const char **model = nullptr) {
        AmigaStub_SetCPUInfo(&cpu);
        testing::internal::CaptureStdout();
        const char *answer = PrintCPUInfo();
        if (model) *model = answer;
        return testing::internal::GetCapturedStdout();
    }
    // The first line (with its line end) that begins with start.
    static std::string Line(const std::string &text, const std::string &start) {
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            size_t end = text.find('\n', at);
            if (text.compare(at, start.size(), start) == 0) return text.substr(at, end + 1 - at);
            // Without this stop, npos + 1 would wrap to 0 and the search would begin again without
            // end.
            if (end == std::string::npos) break;
        }
        // An empty answer means that no line has this label, which is how a test checks that a
        // line is absent.
        return "";
    }
};

TEST_F(CpuReport, AWholeReportByteForByte) {
    const char *model = nullptr;
    // The literals are split after \xA0 because a hex escape takes in the hex digits that follow,
    // here the 3 of 32. The M after the last \xA0 is no hex digit, so that one needs no split. The
    // speed is cut, not rounded: 1333333333 Hz gives 1333.
    EXPECT_EQ("CPU Family: G4 PowerPC 74xx\n"
              "CPU Model: PPC 74xx (Apollo type)\n"
              "CPU Vector Unit: AltiVec\n"
              "CPU Speed: 1333 Mhz\n"
              "L1CacheSize:\xA0" "32 kBytes\n"
              "L2CacheSize:\xA0" "512 kBytes\n"
              "CPU:\xA0MPC7447/7457 V1.2\n",
              Report(Processor(), &model));
    EXPECT_STREQ("MPC7447/7457", model);
}

TEST_F(CpuReport, FamilyAndModelTables) {
    const char *families[] = {"unknown", "PowerPC 60x", "G3 PowerPC 7x0", "G4 PowerPC 74xx", "PowerPC 4xx",
                              "Semi PowerPC", "E300 PowerPC", "E5500 PowerPC", "unknown"};
    // The array index is the number Exec reports. Value 8 lies one past the last known family and
    // must read as unknown, as 0 does.
    for (uint32 value = 0; value < 9; value++) {
        AmigaStubCPUInfo cpu = Processor();
        cpu.family = value;
        EXPECT_EQ(std::string("CPU Family: ") + families[value] + "\n", Line(Report(cpu), "CPU Family: ")) << value;
    }
    const char *models[] = {"unknown",      "PPC 603 E",    "PPC 604 E",  "PPC 750 CXE", "PPC 750 FX",
                            "PPC GX",       "PPC 7410",     "PPC 74xx (Vger type)", "PPC 74xx (Apollo type)",
                            "PPC 405 LP",   "PPC 405 EP",   "PPC 405 GP", "PPC 405 GPR", "PPC 440 EP",
                            "PPC 440 GP",   "PPC 440 GX",   "PPC 440 SX", "PPC 440 CP",  "PPC PA6T",
                            "PPC 460 EX",   "PPC 5121 E",   "PPC P50XX",  "unknown"};
    for (uint32 value = 0; value < 23; value++) {
        AmigaStubCPUInfo cpu = Processor();
        cpu.model = value;
        EXPECT_EQ(std::string("CPU Model: ") + models[value] + "\n", Line(Report(cpu), "CPU Model: ")) << value;
    }
    AmigaStubCPUInfo cpu = Processor();
    // As signed numbers both values would be negative and slip under a check of the upper bound
    // alone, then index before the table.
    cpu.family = 0xFFFFFFFFu;
    cpu.model = 0x80000000u;
    std::string text = Report(cpu);
    EXPECT_EQ("CPU Family: unknown\n", Line(text, "CPU Family: "));
    EXPECT_EQ("CPU Model: unknown\n", Line(text, "CPU Model: "));
}

// Sizes are divided by 1024 and cut, so 2047 bytes give 1 kByte, and a size of 0 prints no line. A
// vector unit of 2 is reported as none, where the baseline's 1 is AltiVec.
TEST_F(CpuReport, CachesInWholeKilobytesAndOnlyWhenPresent) {
    AmigaStubCPUInfo cpu = Processor();
    cpu.l1CacheSize = 0;
    cpu.l2CacheSize = 1048576;
    cpu.l3CacheSize = 2047;
    cpu.vectorUnit = 2;
    std::string text = Report(cpu);
    EXPECT_EQ("", Line(text, "L1CacheSize"));
    EXPECT_EQ("L2CacheSize:\xA0" "1024 kBytes\n", Line(text, "L2CacheSize"));
    EXPECT_EQ("L3CacheSize:\xA0" "1 kBytes\n", Line(text, "L3CacheSize"));
    EXPECT_EQ("CPU Vector Unit: none\n", Line(text, "CPU Vector Unit: "));
}

// The baseline values are still in the structure, but none may show. The text says unknown for the
// model while the returned pointer is null, and the starting value of model proves that it was
// overwritten.
TEST_F(CpuReport, TagsExecLeavesUnansweredReadAsNothing) {
    AmigaStubCPUInfo cpu = Processor();
    cpu.answered = 0;
    const char *model = "left over";
    EXPECT_EQ("CPU Family: unknown\n"
              "CPU Model: unknown\n"
              "CPU Vector Unit: none\n"
              "CPU Speed: 0 Mhz\n"
              "CPU:\xA0unknown Vunknown\n",
              Report(cpu, &model));
    EXPECT_EQ(nullptr, model);
}

class DumpInfo : public CpuReport {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) GTEST_SKIP() << "Mesa's software renderer is not available";
        ASSERT_NE(nullptr, velkarn_test::OpenGles(OGLES2STUB_BACKEND_MESA));
    }
    // Runs after a skipped SetUp too, when nothing was opened; ResetGles checks its pointers for
    // null.
    void TearDown() override {
        velkarn_test::ResetGles();
        CpuReport::TearDown();
    }
    static std::string Dump() {
        testing::internal::CaptureStdout();
        dumpInfo();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(DumpInfo, MesasStringsTheBannerAndTheProcessor) {
    // A local, so its destructor, which calls through IOGLES2, runs before TearDown closes the
    // library.
    velkarn_test::MesaContext context;
    ASSERT_TRUE(context.Ok());
    AmigaStubCPUInfo cpu = Processor();
    AmigaStub_SetCPUInfo(&cpu);
    glu_debug = 1;
    std::string text = Dump();
    ASSERT_EQ(0u, text.find("dumpInfo GLU:\nVendor: ")) << text;
    for (const char *label : {"Vendor: ", "Renderer: ", "Version: ", "GLSL: ", "Extensions: "}) {
        std::string line = Line(text, label);
        // The line includes its line end, so this asks for a value of at least two characters.
        EXPECT_GT(line.size(), strlen(label) + 2) << label;
        EXPECT_EQ(std::string::npos, line.find("unknown")) << line;
    }
    EXPECT_NE(std::string::npos, Line(text, "Version: ").find("OpenGL ES")) << text;
    EXPECT_NE(std::string::npos, text.find("\nvantel.library 0.7.21"));
    size_t report = text.find("CPU Family: G4 PowerPC 74xx\n");
    ASSERT_NE(std::string::npos, report);
    EXPECT_GT(report, text.find("\nvantel.library"));
    // The processor report comes last, followed by dumpInfo's own line with the returned model and
    // an empty line.
    const std::string tail = "CPU:\xA0MPC7447/7457 V1.2\nCPU: MPC7447/7457\n\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
}

// The library is open but no context is current, so each GL string falls back to unknown. This
// flag also selects the EGL heading, where glu_debug gave GLU.
TEST_F(DumpInfo, WithoutAContextTheStringsAreUnknown) {
    vantel_debug = 1;
    std::string text = Dump();
    EXPECT_EQ(0u, text.find("dumpInfo EGL:\nVendor: unknown\nRenderer: unknown\nVersion: unknown\nGLSL: unknown\n"
                            "Extensions: unknown\n"))
        << text;
}

}  // namespace
