// The port's steps in gl4es's start-up: the arming load, the logging switch and the shader
// archive's removal.

#include "port/gl4es_options/gl4es_hooks.h"

#include <cstdio>

#include "platform/gl4es/gl4es.h"
#include "port/gl4es_options/vantel_options.h"

extern "C" {
int32_t gl4es_banner = 0;
}

namespace {

#define ARCHIVE_PATH "PROGDIR:.gl4es.psa"
#define NOT_DELETED "ERROR, .gl4es.psa is Not Deleted!! "

// With LIBGL_NOPSA on, the archive goes before gl4es could load it. gl4es's quiet setting is still
// 0 here, so the logging switch alone decides whether the outcome is shown.
void RemoveArchive() {
    FILE *archive = fopen(ARCHIVE_PATH, "r");
    if (!archive) {
        gl4es_log_print(NOT_DELETED);
        return;
    }
    fclose(archive);
    if (remove(ARCHIVE_PATH) == 0) {
        gl4es_log_print(".gl4es.psa is Deleted successfully");
    } else {
        gl4es_log_print(NOT_DELETED);
    }
}

}  // namespace

extern "C" {

void gl4es_port_startup(void) {
    initialyzeENV_gl4es();
    if (options.LIBGL_NOBANNER == 0) {
        gl4es_banner = 1;
    }
    if (options.LIBGL_NOPSA == 1) {
        RemoveArchive();
    }
}

}  // extern "C"
