// The game's own base archives: they ship with the game, so a client never asks a server for
// them and a server's copy never replaces them.

#include "game/engine_ext/engine_ext.h"

extern "C" {

const gameBasePak_t gameBasePaks[] = {
    {BASEGAME, "assets0"},
    {BASEGAME, "qvm"},
    {BASEGAME, "textures"},
    {BASEGAME, nullptr},
};

qboolean FS_IsGameBasePak(const char *name) {
    char path[MAX_OSPATH];
    for (const gameBasePak_t *pak = gameBasePaks; pak->name; pak++) {
        Com_sprintf(path, sizeof(path), "%s/%s", pak->folder, pak->name);
        if (!FS_FilenameCompare(name, path)) {
            return qtrue;
        }
    }
    return qfalse;
}

}  // extern "C"
