// The two reports: dumpInfo (OpenGL ES strings, the library's banner, the processor) and
// PrintCPUInfo (the processor as Exec describes it, on DOS's output stream).

#include <cstdio>

#include "platform/amiga/dos.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/vantel/services.h"

namespace {

// Indexed by Exec's family and model numbers; 0 and numbers past the end are unknown.
const char *const kFamilies[] = {
    "unknown\n",      "PowerPC 60x\n",  "G3 PowerPC 7x0\n", "G4 PowerPC 74xx\n",
    "PowerPC 4xx\n",  "Semi PowerPC\n", "E300 PowerPC\n",   "E5500 PowerPC\n",
};

// The position is Exec's model number, so entries must not be sorted or removed: "PPC 7410" has to
// stay at index 6. Each text carries its own newline because DOS's PutStr adds none.
const char *const kModels[] = {
    "unknown\n",     "PPC 603 E\n",   "PPC 604 E\n",  "PPC 750 CXE\n", "PPC 750 FX\n",
    "PPC GX\n",      "PPC 7410\n",    "PPC 74xx (Vger type)\n", "PPC 74xx (Apollo type)\n",
    "PPC 405 LP\n",  "PPC 405 EP\n",  "PPC 405 GP\n", "PPC 405 GPR\n", "PPC 440 EP\n",
    "PPC 440 GP\n",  "PPC 440 GX\n",  "PPC 440 SX\n", "PPC 440 CP\n",  "PPC PA6T\n",
    "PPC 460 EX\n",  "PPC 5121 E\n",  "PPC P50XX\n",
};

// N is deduced from the array, so the bound follows the table when entries are appended. The value
// is unsigned and needs no test below zero. With the eight families, 7 gives "E5500 PowerPC" and 8
// falls back to entry 0.
template <size_t N>
const char *Lookup(const char *const (&table)[N], uint32 value) {
    return value < N ? table[value] : table[0];
}

// The byte after each colon is 0xA0, the no-break space of ISO 8859-1.
const char *const kCacheLines[] = {
    "L1CacheSize:\xA0%ld kBytes\n",
    "L2CacheSize:\xA0%ld kBytes\n",
    "L3CacheSize:\xA0%ld kBytes\n",
};

}  // namespace

extern "C" {

// The format must hold exactly one %s. Without an open library the text is null, and vantel_text
// stands between that null and printf.
void vantel_print_gl_string(const char *format, uint32 name) {
    const GLubyte *text = IOGLES2 ? IOGLES2->glGetString(IOGLES2, name) : nullptr;
    printf(format, vantel_text(reinterpret_cast<const char *>(text)));
}

void vantel_print_gl_strings(void) {
    vantel_print_gl_string("Vendor: %s\n", GL_VENDOR);
    vantel_print_gl_string("Renderer: %s\n", GL_RENDERER);
    vantel_print_gl_string("Version: %s\n", GL_VERSION);
    vantel_print_gl_string("GLSL: %s\n", GL_SHADING_LANGUAGE_VERSION);
}

// Returns the model string Exec supplied, or null when it supplied none, so a caller that prints
// it needs vantel_text as dumpInfo does.
const char *PrintCPUInfo(void) {
    // The zeros are the fallback: a value Exec does not write is then reported as unknown, as no
    // vector unit or as an absent cache.
    uint32 family = 0, model = 0, vectorUnit = 0;
    uint32 caches[3] = {0, 0, 0};
    uint64_t speed = 0;
    // Each tag is followed by the address that receives its answer. The speed goes into a 64-bit
    // variable and the other numbers into 32-bit ones, so a variable's type must not change
    // without its tag.
    IExec->GetCPUInfoTags(GCIT_Family, reinterpret_cast<uintptr_t>(&family), GCIT_Model,
                          reinterpret_cast<uintptr_t>(&model), GCIT_ProcessorSpeed, reinterpret_cast<uintptr_t>(&speed),
                          GCIT_VectorUnit, reinterpret_cast<uintptr_t>(&vectorUnit), GCIT_L1CacheSize,
                          reinterpret_cast<uintptr_t>(&caches[0]), GCIT_L2CacheSize,
                          reinterpret_cast<uintptr_t>(&caches[1]), GCIT_L3CacheSize,
                          reinterpret_cast<uintptr_t>(&caches[2]), TAG_END);
    IDOS->PutStr("CPU Family: ");
    IDOS->PutStr(Lookup(kFamilies, family));
    IDOS->PutStr("CPU Model: ");
    IDOS->PutStr(Lookup(kModels, model));
    IDOS->PutStr("CPU Vector Unit: ");
    IDOS->PutStr(vectorUnit == 1 ? "AltiVec\n" : "none\n");
    IDOS->PutStr("CPU Speed: ");
    // Exec answers in Hz.
    IDOS->Printf("%lld Mhz\n", static_cast<long long>(speed / 1000000u));
    // A cache of size 0 gets no line. The shift turns bytes into kBytes: 32768 >> 10 prints 32.
    for (int i = 0; i < 3; i++) {
        if (caches[i] != 0) {
            IDOS->Printf(kCacheLines[i], static_cast<long>(caches[i] >> 10));
        }
    }

    const char *modelString = nullptr;
    const char *versionString = nullptr;
    IExec->GetCPUInfoTags(GCIT_ModelString, reinterpret_cast<uintptr_t>(&modelString), GCIT_VersionString,
                          reinterpret_cast<uintptr_t>(&versionString), TAG_END);
    IDOS->Printf("CPU:\xA0%s V%s\n", vantel_text(modelString), vantel_text(versionString));
    return modelString;
}

void dumpInfo(void) {
    if (vantel_debug) {
        puts("dumpInfo EGL:");
    }
    if (glu_debug) {
        puts("dumpInfo GLU:");
    }
    vantel_print_gl_strings();
    vantel_print_gl_string("Extensions: %s\n", GL_EXTENSIONS);
    printf("vantel.library 0.7.21: EGL 1.4, GLUT/GLU and ES 2 utilities on ogles2.library\n");
    // DOS's output stream and the C library's buffer are separate: keep the lines in order.
    fflush(stdout);
    const char *model = PrintCPUInfo();
    fflush(stdout);
    printf("CPU: %s\n", vantel_text(model));
    putchar('\n');
}

}  // extern "C"
