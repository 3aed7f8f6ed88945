// The library's own copy of the configuration file's reader and writer, on the older layout of the
// record. Only the library's window opener calls it; it keeps working storage of its own.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/gl4es_options/option_steps.h"
#include "port/gl4es_options/vantel_options.h"

namespace {

#define VANTEL_FOLDER "SYS:Prefs/Env-Archive/Vantel"
#define VANTEL_CFG VANTEL_FOLDER "/vantel.cfg"

FILE *file;
char formatBuffer[256];
char lineHolder[256];
char keyHolder[128];
int32_t valueHolder;

using KeyField = vantel_options::KeyFieldOf<vantel_options_glue_t>;

using Pair = vantel_options::PairOf<vantel_options_glue_t>;

const Pair kPairs[] = {
#define VANTEL_PAIR(comment, key, field) {comment, #key, &vantel_options_glue_t::field},
    VANTEL_PAIRS_HEAD(VANTEL_PAIR) VANTEL_PAIR_SECOND_NOSTEREO(VANTEL_PAIR) VANTEL_PAIRS_TAIL(VANTEL_PAIR)
#undef VANTEL_PAIR
    {"LIBGL_ALPHAHACK", "LIBGL_ALPHAHACK", &vantel_options_glue_t::LIBGL_ALPHAHACK},
    {"LIBGL_COPY", "LIBGL_COPY", &vantel_options_glue_t::LIBGL_COPY},
    {"LIBGL_ES", "LIBGL_ES", &vantel_options_glue_t::LIBGL_ES},
    {"LIBGL_FB", "LIBGL_FB", &vantel_options_glue_t::LIBGL_FB},
    {"LIBGL_FBOMAKECURRENT", "LIBGL_FBOMAKECURRENT", &vantel_options_glue_t::LIBGL_FBOMAKECURRENT},
#define VANTEL_GL4ES_PAIR(key) {#key, #key, &vantel_options_glue_t::key},
    VANTEL_SHARED_GL4ES_KEYS(VANTEL_GL4ES_PAIR)
#undef VANTEL_GL4ES_PAIR
};
static_assert(sizeof kPairs / sizeof kPairs[0] == 77);

// The file's order with the second "nostereo" left out.
const KeyField kKeys[] = {
#define VANTEL_KEY(comment, key, field) {#key, &vantel_options_glue_t::field},
    VANTEL_PAIRS_HEAD(VANTEL_KEY) VANTEL_PAIRS_TAIL(VANTEL_KEY)
#undef VANTEL_KEY
    {"LIBGL_ALPHAHACK", &vantel_options_glue_t::LIBGL_ALPHAHACK},
    {"LIBGL_COPY", &vantel_options_glue_t::LIBGL_COPY},
    {"LIBGL_ES", &vantel_options_glue_t::LIBGL_ES},
    {"LIBGL_FB", &vantel_options_glue_t::LIBGL_FB},
    {"LIBGL_FBOMAKECURRENT", &vantel_options_glue_t::LIBGL_FBOMAKECURRENT},
#define VANTEL_GL4ES_KEY(key) {#key, &vantel_options_glue_t::key},
    VANTEL_SHARED_GL4ES_KEYS(VANTEL_GL4ES_KEY)
#undef VANTEL_GL4ES_KEY
};
static_assert(sizeof kKeys / sizeof kKeys[0] == 76);

const char kHeader[] = "# vantel.cfg: option file of the Vantel library, 2023 edition\n";

// Both layouts view one record; the older one is read and written through a copy so that the
// live record is never accessed through the other type.
vantel_options_glue_t Load() {
    vantel_options_glue_t view;
    memcpy(&view, &options, sizeof view);
    return view;
}

void Store(const vantel_options_glue_t &view) { memcpy(&options, &view, sizeof view); }

void StoreDefaults(vantel_options_glue_t *o) {
    o->bpp = 1;
    o->fullscreen = 0;
    o->joystick = 0;
    o->lister = 0;
    o->vsync = 0;
    o->inputrate = 1;
    o->buffer = 0;
    o->fps = 0;
    o->player1joy = 0;
    o->player2joy = 0;
    o->nostereo = 0;
    o->pngminifying = 5;
    o->pngmagnification = 1;
    o->jpegminifying = 5;
    o->jpegmagnification = 1;
    o->bmpminifying = 5;
    o->bmpmagnification = 1;
    o->tgaminifying = 5;
    o->tgamagnification = 1;
    o->pngbuffer = 1;
    o->jpegbuffer = 1;
    o->bmpbuffer = 1;
    o->tgabuffer = 1;
    o->pngdebug = 0;
    o->jpegdebug = 0;
    o->bmpdebug = 0;
    o->tgadebug = 0;
    o->egldebug = 0;
    o->gludebug = 0;
    o->keysdebug = 0;
    o->benchmark = 0;
    o->envyht = 0;
    o->audiodebug = 0;
    o->ahirequest = 0;
    o->j1buttonx = 2;
    o->j1buttona = 0;
    o->j1buttonb = 1;
    o->j1buttony = 3;
    o->j1buttonl = 5;
    o->j1buttonr = 6;
    o->j1buttonstart = 4;
    o->j2buttonx = 2;
    o->j2buttona = 0;
    o->j2buttonb = 1;
    o->j2buttony = 3;
    o->j2buttonl = 5;
    o->j2buttonr = 6;
    o->j2buttonstart = 4;
    o->LIBGL_ALPHAHACK = 0;
    o->LIBGL_COPY = 1;
    o->LIBGL_ES = 1;
    o->LIBGL_FB = 1;
    o->LIBGL_FBOMAKECURRENT = 1;
    o->LIBGL_FORCENPOT = 1;
    o->LIBGL_FPS = 0;
    o->LIBGL_GL = 0;
    o->LIBGL_LOGSHADERERROR = 0;
    o->LIBGL_MIPMAP = 1;
    o->LIBGL_NODOWNSAMPLING = 1;
    o->LIBGL_NOLUMALPHA = 1;
    o->LIBGL_NOVAOCACHE = 1;
    o->LIBGL_RECYCLEFBO = 0;
    o->LIBGL_SILENTSTUB = 1;
    o->LIBGL_STACKTRACE = 1;
    o->LIBGL_TEXCOPY = 0;
    o->LIBGL_FBOFORCETEX = 1;
    o->LIBGL_VABGRA = 1;
    o->LIBGL_VSYNC = 0;
    o->LIBGL_BLENDCOLOR = 1;
    o->LIBGL_BLENDHACK = 0;
    o->LIBGL_NOBANNER = 1;
    o->LIBGL_NOHIGHP = 0;
    o->LIBGL_NOPSA = 1;
    o->LIBGL_USEVBO = 0;
}

}  // namespace

extern "C" {

void load_cfg_glue(void) {
    vantel_options_glue_t view = Load();
    StoreDefaults(&view);
    file = fopen(VANTEL_CFG, "r");
    if (!file) {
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
    vantel_options::ReadKeyLines(file, lineHolder, keyHolder, &valueHolder, kKeys, view);
    fclose(file);
    file = nullptr;
    Store(view);
}

void write_cfg_glue(void) {
    const vantel_options_glue_t view = Load();
    file = fopen(VANTEL_CFG, "w");
    if (!file) {
        return;
    }
    fwrite(kHeader, 1, sizeof kHeader - 1, file);
    fputc('\n', file);
    for (const Pair &pair : kPairs) {
        fwrite("# ", 1, 2, file);
        fwrite(pair.comment, 1, strlen(pair.comment), file);
        fwrite("\n", 1, 1, file);
        snprintf(formatBuffer, sizeof formatBuffer, "%s %d\n", pair.key, view.*pair.field);
        fputs(formatBuffer, file);
    }
    fputc('\n', file);
    fclose(file);
    file = nullptr;
}

}  // extern "C"
