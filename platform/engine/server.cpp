// Engine stand-in: the server side. Its initialisation registers the ladder settings and starts
// the uploader, each server frame drives it, and the shutdown releases it.

#include <cerrno>
#include <cstring>

#include "game/ladder/ladder.h"
#include "platform/engine/engine.h"
#include "platform/engine/server.h"
#include "platform/engine/sys.h"
#include "platform/engine/vm.h"

namespace {

// Stands in for the game module at the end of a match: the record from a file is placed in the
// module's data area and handed over through system call 46, as the module would.
void SV_SubmitMatch_f() {
    if (Cmd_ArgumentCount() != 2) {
        Com_ConsolePrint("usage: submitmatch <file>\n");
        return;
    }
    const char *path = Cmd_Argument(1);
    FILE *file = Sys_OpenFile(path, "rb");
    if (!file) {
        Com_ConsolePrint("submitmatch: cannot open %s (%s)\n", path, strerror(errno));
        return;
    }
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) {
        size = ftell(file);
    }
    if (size != static_cast<long>(sizeof(ladderMatch_t))) {
        fclose(file);
        Com_ConsolePrint("submitmatch: %s is %ld bytes; a match record is %d bytes\n", path, size,
                         static_cast<int>(sizeof(ladderMatch_t)));
        return;
    }
    uint8_t *area = static_cast<uint8_t *>(VM_HostPointer(gvm, SV_SUBMITMATCH_ADDRESS));
    int ok = area && fseek(file, 0, SEEK_SET) == 0 && fread(area, 1, sizeof(ladderMatch_t), file) == sizeof(ladderMatch_t);
    fclose(file);
    if (!ok) {
        Com_ConsolePrint("submitmatch: cannot read %s\n", path);
        return;
    }
    intptr_t args[2] = {G_SUBMIT_LADDER_MATCH, SV_SUBMITMATCH_ADDRESS};
    gvm->systemCall(args);
}

}  // namespace

extern "C" {

intptr_t SV_GameTrapDispatch(intptr_t *args) {
    switch (args[0]) {
        case G_SUBMIT_LADDER_MATCH:
            return Ladder_SubmitMatchTrap(gvm, args[1]);
        default:
            Com_Error(ERR_DROP, "Bad game system trap: %ld", static_cast<long>(args[0]));
    }
}

void SV_InitModule(void) {
    Ladder_RegisterSettings();
    if (!Cmd_Exists("submitmatch")) {
        Cmd_AddCommand("submitmatch", SV_SubmitMatch_f);
    }
    Ladder_Init();
}

void SV_RunFrame(void) { Ladder_Frame(); }

void SV_ShutdownServer(void) { Ladder_Shutdown(); }

}  // extern "C"
