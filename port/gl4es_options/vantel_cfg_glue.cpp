// The library's own copy of the configuration file's reader and writer, on the older layout of the
// record. Only the library's window opener calls it; it keeps working storage of its own.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "port/gl4es_options/option_steps.h"
#include "port/gl4es_options/vantel_options.h"

namespace {

using vantel_options::CfgPair;

vantel_options::CfgStorage glue;

// The older file's pairs: the shared ones, then the older layout's five gl4es options of positions
// 35 to 39, then the gl4es options both layouts share; each gl4es option carries its name as key
// and comment.
const CfgPair<vantel_options_glue_t> kFile[] = {
#define VANTEL_PAIR(comment, key, field, def) {comment, #key, &vantel_options_glue_t::field, def},
#define VANTEL_GL4ES_PAIR(name, def, ...) {#name, #name, &vantel_options_glue_t::name, def},
    VANTEL_PAIRS(VANTEL_PAIR)
    VANTEL_GL4ES_PAIR(LIBGL_ALPHAHACK, 0)
    VANTEL_GL4ES_PAIR(LIBGL_COPY, 1)
    VANTEL_GL4ES_PAIR(LIBGL_ES, 1)
    VANTEL_GL4ES_PAIR(LIBGL_FB, 1)
    VANTEL_GL4ES_PAIR(LIBGL_FBOMAKECURRENT, 1)
    VANTEL_SHARED_GL4ES_OPTIONS(VANTEL_GL4ES_PAIR, VANTEL_GL4ES_PAIR)
#undef VANTEL_PAIR
#undef VANTEL_GL4ES_PAIR
};
static_assert(std::size(kFile) == 77);

const char kHeader[] = "# vantel.cfg: option file of the Vantel library, 2023 edition\n";

// Both layouts view one record; the older one is read and written through a copy so that the
// live record is never accessed through the other type.
vantel_options_glue_t Load() {
    vantel_options_glue_t view;
    memcpy(&view, &options, sizeof view);
    return view;
}

void Store(const vantel_options_glue_t &view) { memcpy(&options, &view, sizeof view); }

}  // namespace

extern "C" {

void load_cfg_glue(void) {
    vantel_options_glue_t view = Load();
    vantel_options::StoreDefaults(kFile, view);
    glue.file = fopen(VANTEL_CFG, "r");
    if (!glue.file) {
        // As in the live copy: only a missing file is created, an unreadable one is kept.
        if (errno == ENOENT) {
            mkdir(VANTEL_FOLDER, 0777);
            Store(view);
            write_cfg_glue();
        } else {
            Store(view);
        }
        return;
    }
    vantel_options::ReadKeyLines(glue, kFile, view);
    fclose(glue.file);
    glue.file = nullptr;
    Store(view);
}

void write_cfg_glue(void) {
    vantel_options::WriteFile(glue, kHeader, kFile, Load());
}

}  // extern "C"
