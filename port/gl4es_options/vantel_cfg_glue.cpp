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

struct Pair {
    const char *comment;
    const char *key;
    int32_t vantel_options_glue_t::*field;
};

const Pair kPairs[] = {
    {"Select Bpp", "bpp", &vantel_options_glue_t::bpp},
    {"enable Fullscreen", "fullscreen", &vantel_options_glue_t::fullscreen},
    {"enable joystick support", "joystick", &vantel_options_glue_t::joystick},
    {"activated listmode screen requester", "lister", &vantel_options_glue_t::lister},
    {"disable interleave", "vsync", &vantel_options_glue_t::vsync},
    {"Sound inputrate", "inputrate", &vantel_options_glue_t::inputrate},
    {"Sound buffer", "buffer", &vantel_options_glue_t::buffer},
    {"show fps", "fps", &vantel_options_glue_t::fps},
    {"player1 joypad", "player1joy", &vantel_options_glue_t::player1joy},
    {"player2 joypad", "player2joy", &vantel_options_glue_t::player2joy},
    {"no stereo", "nostereo", &vantel_options_glue_t::nostereo},
    {"PNG image minifying", "pngminifying", &vantel_options_glue_t::pngminifying},
    {"PNG image magnification", "pngmagnification", &vantel_options_glue_t::pngmagnification},
    {"JPEG image minifying", "jpegminifying", &vantel_options_glue_t::jpegminifying},
    {"JPEG image magnification", "jpegmagnification", &vantel_options_glue_t::jpegmagnification},
    {"BMP image minifying", "bmpminifying", &vantel_options_glue_t::bmpminifying},
    {"BMP image magnification", "bmpmagnification", &vantel_options_glue_t::bmpmagnification},
    {"TGA image minifying", "tgaminifying", &vantel_options_glue_t::tgaminifying},
    {"TGA image magnification", "tgamagnification", &vantel_options_glue_t::tgamagnification},
    {"Enable PNG image buffer", "pngbuffer", &vantel_options_glue_t::pngbuffer},
    {"Enable JPEG image buffer", "jpegbuffer", &vantel_options_glue_t::jpegbuffer},
    {"Enable BMP image buffer", "bmpbuffer", &vantel_options_glue_t::bmpbuffer},
    {"Enable TGA image buffer", "tgabuffer", &vantel_options_glue_t::tgabuffer},
    {"Enable PNG image debug", "pngdebug", &vantel_options_glue_t::pngdebug},
    {"Enable JPEG image debug", "jpegdebug", &vantel_options_glue_t::jpegdebug},
    {"Enable BMP image debug", "bmpdebug", &vantel_options_glue_t::bmpdebug},
    {"Enable TGA image debug", "tgadebug", &vantel_options_glue_t::tgadebug},
    {"Enable EGL library debug", "egldebug", &vantel_options_glue_t::egldebug},
    {"Enable GLU library debug", "gludebug", &vantel_options_glue_t::gludebug},
    {"Enable KEYS events debug", "keysdebug", &vantel_options_glue_t::keysdebug},
    {"Enable BenchMark mode on EGL GLUes", "benchmark", &vantel_options_glue_t::benchmark},
    {"AHI inputrate option", "sound", &vantel_options_glue_t::inputrate},
    {"AHI soundbuffer option", "soundbuffer", &vantel_options_glue_t::buffer},
    {"AHI patch ENVY24HT option", "envyht", &vantel_options_glue_t::envyht},
    {"AHI nostereo option", "nostereo", &vantel_options_glue_t::nostereo},
    {"AUDIO AHI debug option", "audiodebug", &vantel_options_glue_t::audiodebug},
    {"AHI request option", "ahirequest", &vantel_options_glue_t::ahirequest},
    {"j1buttonx", "j1buttonx", &vantel_options_glue_t::j1buttonx},
    {"j1buttona", "j1buttona", &vantel_options_glue_t::j1buttona},
    {"j1buttonb", "j1buttonb", &vantel_options_glue_t::j1buttonb},
    {"j1buttony", "j1buttony", &vantel_options_glue_t::j1buttony},
    {"j1buttonl", "j1buttonl", &vantel_options_glue_t::j1buttonl},
    {"j1buttonr", "j1buttonr", &vantel_options_glue_t::j1buttonr},
    {"j1buttonstart", "j1buttonstart", &vantel_options_glue_t::j1buttonstart},
    {"j2buttonx", "j2buttonx", &vantel_options_glue_t::j2buttonx},
    {"j2buttona", "j2buttona", &vantel_options_glue_t::j2buttona},
    {"j2buttonb", "j2buttonb", &vantel_options_glue_t::j2buttonb},
    {"j2buttony", "j2buttony", &vantel_options_glue_t::j2buttony},
    {"j2buttonl", "j2buttonl", &vantel_options_glue_t::j2buttonl},
    {"j2buttonr", "j2buttonr", &vantel_options_glue_t::j2buttonr},
    {"j2buttonstart", "j2buttonstart", &vantel_options_glue_t::j2buttonstart},
    {"LIBGL_ALPHAHACK", "LIBGL_ALPHAHACK", &vantel_options_glue_t::LIBGL_ALPHAHACK},
    {"LIBGL_COPY", "LIBGL_COPY", &vantel_options_glue_t::LIBGL_COPY},
    {"LIBGL_ES", "LIBGL_ES", &vantel_options_glue_t::LIBGL_ES},
    {"LIBGL_FB", "LIBGL_FB", &vantel_options_glue_t::LIBGL_FB},
    {"LIBGL_FBOMAKECURRENT", "LIBGL_FBOMAKECURRENT", &vantel_options_glue_t::LIBGL_FBOMAKECURRENT},
    {"LIBGL_FORCENPOT", "LIBGL_FORCENPOT", &vantel_options_glue_t::LIBGL_FORCENPOT},
    {"LIBGL_FPS", "LIBGL_FPS", &vantel_options_glue_t::LIBGL_FPS},
    {"LIBGL_GL", "LIBGL_GL", &vantel_options_glue_t::LIBGL_GL},
    {"LIBGL_LOGSHADERERROR", "LIBGL_LOGSHADERERROR", &vantel_options_glue_t::LIBGL_LOGSHADERERROR},
    {"LIBGL_MIPMAP", "LIBGL_MIPMAP", &vantel_options_glue_t::LIBGL_MIPMAP},
    {"LIBGL_NODOWNSAMPLING", "LIBGL_NODOWNSAMPLING", &vantel_options_glue_t::LIBGL_NODOWNSAMPLING},
    {"LIBGL_NOLUMALPHA", "LIBGL_NOLUMALPHA", &vantel_options_glue_t::LIBGL_NOLUMALPHA},
    {"LIBGL_NOVAOCACHE", "LIBGL_NOVAOCACHE", &vantel_options_glue_t::LIBGL_NOVAOCACHE},
    {"LIBGL_RECYCLEFBO", "LIBGL_RECYCLEFBO", &vantel_options_glue_t::LIBGL_RECYCLEFBO},
    {"LIBGL_SILENTSTUB", "LIBGL_SILENTSTUB", &vantel_options_glue_t::LIBGL_SILENTSTUB},
    {"LIBGL_STACKTRACE", "LIBGL_STACKTRACE", &vantel_options_glue_t::LIBGL_STACKTRACE},
    {"LIBGL_TEXCOPY", "LIBGL_TEXCOPY", &vantel_options_glue_t::LIBGL_TEXCOPY},
    {"LIBGL_FBOFORCETEX", "LIBGL_FBOFORCETEX", &vantel_options_glue_t::LIBGL_FBOFORCETEX},
    {"LIBGL_VABGRA", "LIBGL_VABGRA", &vantel_options_glue_t::LIBGL_VABGRA},
    {"LIBGL_VSYNC", "LIBGL_VSYNC", &vantel_options_glue_t::LIBGL_VSYNC},
    {"LIBGL_BLENDCOLOR", "LIBGL_BLENDCOLOR", &vantel_options_glue_t::LIBGL_BLENDCOLOR},
    {"LIBGL_BLENDHACK", "LIBGL_BLENDHACK", &vantel_options_glue_t::LIBGL_BLENDHACK},
    {"LIBGL_NOBANNER", "LIBGL_NOBANNER", &vantel_options_glue_t::LIBGL_NOBANNER},
    {"LIBGL_NOHIGHP", "LIBGL_NOHIGHP", &vantel_options_glue_t::LIBGL_NOHIGHP},
    {"LIBGL_NOPSA", "LIBGL_NOPSA", &vantel_options_glue_t::LIBGL_NOPSA},
    {"LIBGL_USEVBO", "LIBGL_USEVBO", &vantel_options_glue_t::LIBGL_USEVBO},
};
static_assert(sizeof kPairs / sizeof kPairs[0] == 77);

// The file's order with the second "nostereo" left out.
const KeyField kKeys[] = {
    {"bpp", &vantel_options_glue_t::bpp},
    {"fullscreen", &vantel_options_glue_t::fullscreen},
    {"joystick", &vantel_options_glue_t::joystick},
    {"lister", &vantel_options_glue_t::lister},
    {"vsync", &vantel_options_glue_t::vsync},
    {"inputrate", &vantel_options_glue_t::inputrate},
    {"buffer", &vantel_options_glue_t::buffer},
    {"fps", &vantel_options_glue_t::fps},
    {"player1joy", &vantel_options_glue_t::player1joy},
    {"player2joy", &vantel_options_glue_t::player2joy},
    {"nostereo", &vantel_options_glue_t::nostereo},
    {"pngminifying", &vantel_options_glue_t::pngminifying},
    {"pngmagnification", &vantel_options_glue_t::pngmagnification},
    {"jpegminifying", &vantel_options_glue_t::jpegminifying},
    {"jpegmagnification", &vantel_options_glue_t::jpegmagnification},
    {"bmpminifying", &vantel_options_glue_t::bmpminifying},
    {"bmpmagnification", &vantel_options_glue_t::bmpmagnification},
    {"tgaminifying", &vantel_options_glue_t::tgaminifying},
    {"tgamagnification", &vantel_options_glue_t::tgamagnification},
    {"pngbuffer", &vantel_options_glue_t::pngbuffer},
    {"jpegbuffer", &vantel_options_glue_t::jpegbuffer},
    {"bmpbuffer", &vantel_options_glue_t::bmpbuffer},
    {"tgabuffer", &vantel_options_glue_t::tgabuffer},
    {"pngdebug", &vantel_options_glue_t::pngdebug},
    {"jpegdebug", &vantel_options_glue_t::jpegdebug},
    {"bmpdebug", &vantel_options_glue_t::bmpdebug},
    {"tgadebug", &vantel_options_glue_t::tgadebug},
    {"egldebug", &vantel_options_glue_t::egldebug},
    {"gludebug", &vantel_options_glue_t::gludebug},
    {"keysdebug", &vantel_options_glue_t::keysdebug},
    {"benchmark", &vantel_options_glue_t::benchmark},
    {"sound", &vantel_options_glue_t::inputrate},
    {"soundbuffer", &vantel_options_glue_t::buffer},
    {"envyht", &vantel_options_glue_t::envyht},
    {"audiodebug", &vantel_options_glue_t::audiodebug},
    {"ahirequest", &vantel_options_glue_t::ahirequest},
    {"j1buttonx", &vantel_options_glue_t::j1buttonx},
    {"j1buttona", &vantel_options_glue_t::j1buttona},
    {"j1buttonb", &vantel_options_glue_t::j1buttonb},
    {"j1buttony", &vantel_options_glue_t::j1buttony},
    {"j1buttonl", &vantel_options_glue_t::j1buttonl},
    {"j1buttonr", &vantel_options_glue_t::j1buttonr},
    {"j1buttonstart", &vantel_options_glue_t::j1buttonstart},
    {"j2buttonx", &vantel_options_glue_t::j2buttonx},
    {"j2buttona", &vantel_options_glue_t::j2buttona},
    {"j2buttonb", &vantel_options_glue_t::j2buttonb},
    {"j2buttony", &vantel_options_glue_t::j2buttony},
    {"j2buttonl", &vantel_options_glue_t::j2buttonl},
    {"j2buttonr", &vantel_options_glue_t::j2buttonr},
    {"j2buttonstart", &vantel_options_glue_t::j2buttonstart},
    {"LIBGL_ALPHAHACK", &vantel_options_glue_t::LIBGL_ALPHAHACK},
    {"LIBGL_COPY", &vantel_options_glue_t::LIBGL_COPY},
    {"LIBGL_ES", &vantel_options_glue_t::LIBGL_ES},
    {"LIBGL_FB", &vantel_options_glue_t::LIBGL_FB},
    {"LIBGL_FBOMAKECURRENT", &vantel_options_glue_t::LIBGL_FBOMAKECURRENT},
    {"LIBGL_FORCENPOT", &vantel_options_glue_t::LIBGL_FORCENPOT},
    {"LIBGL_FPS", &vantel_options_glue_t::LIBGL_FPS},
    {"LIBGL_GL", &vantel_options_glue_t::LIBGL_GL},
    {"LIBGL_LOGSHADERERROR", &vantel_options_glue_t::LIBGL_LOGSHADERERROR},
    {"LIBGL_MIPMAP", &vantel_options_glue_t::LIBGL_MIPMAP},
    {"LIBGL_NODOWNSAMPLING", &vantel_options_glue_t::LIBGL_NODOWNSAMPLING},
    {"LIBGL_NOLUMALPHA", &vantel_options_glue_t::LIBGL_NOLUMALPHA},
    {"LIBGL_NOVAOCACHE", &vantel_options_glue_t::LIBGL_NOVAOCACHE},
    {"LIBGL_RECYCLEFBO", &vantel_options_glue_t::LIBGL_RECYCLEFBO},
    {"LIBGL_SILENTSTUB", &vantel_options_glue_t::LIBGL_SILENTSTUB},
    {"LIBGL_STACKTRACE", &vantel_options_glue_t::LIBGL_STACKTRACE},
    {"LIBGL_TEXCOPY", &vantel_options_glue_t::LIBGL_TEXCOPY},
    {"LIBGL_FBOFORCETEX", &vantel_options_glue_t::LIBGL_FBOFORCETEX},
    {"LIBGL_VABGRA", &vantel_options_glue_t::LIBGL_VABGRA},
    {"LIBGL_VSYNC", &vantel_options_glue_t::LIBGL_VSYNC},
    {"LIBGL_BLENDCOLOR", &vantel_options_glue_t::LIBGL_BLENDCOLOR},
    {"LIBGL_BLENDHACK", &vantel_options_glue_t::LIBGL_BLENDHACK},
    {"LIBGL_NOBANNER", &vantel_options_glue_t::LIBGL_NOBANNER},
    {"LIBGL_NOHIGHP", &vantel_options_glue_t::LIBGL_NOHIGHP},
    {"LIBGL_NOPSA", &vantel_options_glue_t::LIBGL_NOPSA},
    {"LIBGL_USEVBO", &vantel_options_glue_t::LIBGL_USEVBO},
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
