// Engine stand-in: command line, initialisation, the frame loop and quitting.

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/sys.h"

namespace {

// Brings the engine up, runs frames at the rate set by sv_fps and takes it down again. The command
// line is used twice: its "set" commands apply before the settings are registered, and its other
// commands are queued once the server and client have started. Com_Main then loops until the
// process exits, and a dropped error jumps back into that loop instead of ending it.
std::vector<std::string> startupCommands;
int frameCount;
bool initialised;
std::jmp_buf dropJump;
bool dropJumpSet;

// The command line joined as the engine does it (an argument with a blank is quoted), then cut
// into one command per word that begins with '+' outside quotes.
std::vector<std::string> SplitCommandLine(int argc, char **argv) {
    std::string line;
    for (int i = 1; i < argc; i++) {
        bool spaces = strchr(argv[i], ' ') != nullptr;
        if (spaces) line += '"';
        line += argv[i];
        if (spaces) line += '"';
        line += ' ';
    }
    std::vector<std::string> result;
    std::string current;
    bool quoted = false;
    bool have = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        }
        // The arguments +set a 1 +map x become "set a 1 " and "map x ", without the plus signs.
        // Words before the first '+' belong to no command and are dropped, and a '+' inside a word
        // or quotes starts nothing.
        if (!quoted && c == '+' && (i == 0 || line[i - 1] == ' ')) {
            if (have) result.push_back(current);
            current.clear();
            have = true;
            continue;
        }
        if (have) current += c;
    }
    if (have) result.push_back(current);
    return result;
}

void SetStartupVariables() {
    for (const std::string &command : startupCommands) {
        Cmd_TokenizeString(command.c_str());
        if (Cmd_ArgumentCount() >= 3 && !Q_stricmp(Cmd_Argument(0), "set")) {
            // Creates the setting ahead of its owner, whose later Cvar_Get keeps this value.
            // Cvar_SetString does not check for read-only flags, so start-up values such as
            // "dedicated" can be given here.
            Cvar_SetString(Cmd_Argument(1), Cmd_Argument(2));
        }
    }
}

void Cmd_Quit_f() { Com_Quit(0); }

void Cmd_Set_f() {
    if (Cmd_ArgumentCount() < 3) {
        Com_ConsolePrint("usage: set <variable> <value>\n");
        return;
    }
    Cvar_SetFromConsole(Cmd_Argument(1), Cmd_Argument(2));
}

void DropToFrameLoop(const char *) {
    // Before Com_Main has set the jump target this returns, and Com_Error then treats the drop as
    // fatal.
    if (dropJumpSet) {
        std::longjmp(dropJump, 1);
    }
}

std::string DefaultHomePath() {
    const char *home = getenv("HOME");
    std::string path = home && *home ? home : ".";
    return path + "/.velkarn";
}

}  // namespace

extern "C" {

void Com_Init(int argc, char **argv) {
    startupCommands = SplitCommandLine(argc, argv);
    SetStartupVariables();

    Cvar_Get("developer", "0", CVAR_TEMP);
    Cvar_Get("dedicated", "0", CVAR_INIT);
    Cvar_Get("sv_fps", "20", CVAR_TEMP);
    const char *home = Cvar_Get("fs_homepath", DefaultHomePath().c_str(), CVAR_INIT | CVAR_PROTECTED)->string;
    // The engine keeps its configuration and the game's files in the home folder: make it now.
    if (home[0]) {
        std::string folder = std::string(home) + PATH_SEP;
        FS_CreatePath(folder.c_str());
    }
    Cvar_Get("version", GAME_VERSION_STRING, CVAR_ROM);
    // A certificate authority file to trust besides the system's, for every HTTPS request.
    Cvar_Get("net_caFile", "", CVAR_INIT | CVAR_PROTECTED);
    Cmd_AddCommand("quit", Cmd_Quit_f);
    Cmd_AddCommand("set", Cmd_Set_f);

    SV_InitModule();
    if (!Cvar_VariableIntegerValue("dedicated")) {
        CL_Startup();
    }
    initialised = true;

    for (const std::string &command : startupCommands) {
        Cmd_TokenizeString(command.c_str());
        // These were applied before initialisation; queued again, they would run through the
        // console's checks and report read-only settings.
        if (!Q_stricmp(Cmd_Argument(0), "set")) {
            continue;
        }
        Cbuf_AddText(command.c_str());
    }
}

void Com_Frame(void) {
    Cbuf_Execute();
    SV_RunFrame();
    if (!Cvar_VariableIntegerValue("dedicated")) {
        int fps = Cvar_VariableIntegerValue("sv_fps");
        // The frame length is in whole milliseconds: 20 frames a second give 50, 30 give 33, and
        // zero or less falls back to 50.
        CL_RunFrame(fps > 0 ? 1000 / fps : 50);
    }
    frameCount++;
}

int Com_FrameCount(void) { return frameCount; }

void Com_Shutdown(void) {
    if (!initialised) {
        return;
    }
    // Cleared before the work starts, so a second or nested call, such as from Com_Quit, does not
    // shut things down twice.
    initialised = false;
    SV_ShutdownServer();
    if (!Cvar_VariableIntegerValue("dedicated")) {
        CL_ShutdownSubsystems();
    }
}

void Com_Quit(int status) {
    Com_Shutdown();
    fflush(stdout);
    exit(status);
}

int Com_Main(int argc, char **argv) {
    Com_Init(argc, argv);
    Com_SetDropHandler(DropToFrameLoop);
    if (setjmp(dropJump)) {
        // Reached only after a drop: the rest of the queued commands and any pending wait are
        // discarded before frames resume.
        Cbuf_Clear();
    }
    dropJumpSet = true;
    int next = Sys_ElapsedMilliseconds();
    for (;;) {
        Com_Frame();
        int fps = Cvar_VariableIntegerValue("sv_fps");
        // The deadline advances by fixed steps, so a sleep that runs slightly long shortens the
        // next one. With a deadline of 1050, a frame done at 1020 sleeps 30 ms; one done at 1080
        // restarts the schedule from there, so no burst of frames follows.
        next += fps > 0 ? 1000 / fps : 50;
        int wait = next - Sys_ElapsedMilliseconds();
        if (wait > 0) {
            Sys_Sleep(wait);
        } else {
            next = Sys_ElapsedMilliseconds();
        }
    }
}

}  // extern "C"
