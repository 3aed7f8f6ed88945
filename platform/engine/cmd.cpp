// Engine stand-in: console commands, the tokenizer and the command buffer.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"

namespace {

// Turns console text into calls of registered functions or into reads and changes of settings.
// Text queues up in one buffer, Cbuf_Execute cuts it into lines, and Cmd_ExecuteString splits each
// into words and looks the first one up. The words live in shared state that the next tokenizing
// replaces, so a command must read its arguments before it runs or tokenizes other text.
struct Command {
    std::string name;
    xcommand_t function;
};

std::vector<Command> commands;
std::vector<std::string> argv;
std::vector<size_t> argStarts;  // offset of each word in cmdText, for Cmd_ArgumentsFrom
std::string cmdText;
std::string buffer;
// Counts the coming Cbuf_Execute calls that run nothing; above zero it holds back the whole
// buffer.
int waitFrames;

const Command *FindCommand(const char *name) {
    for (const Command &command : commands) {
        if (!Q_stricmp(command.name.c_str(), name)) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

void Cmd_AddCommand(const char *name, xcommand_t function) {
    // Names compare without case, and the first registration stays: a second one under the same
    // name changes nothing.
    if (FindCommand(name)) {
        Com_ConsolePrint("Cmd_AddCommand: %s already defined\n", name);
        return;
    }
    commands.push_back({name, function});
}

void Cmd_RemoveCommand(const char *name) {
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        if (!Q_stricmp(it->name.c_str(), name)) {
            commands.erase(it);
            return;
        }
    }
}

qboolean Cmd_Exists(const char *name) { return FindCommand(name) ? qtrue : qfalse; }

int Cmd_ArgumentCount(void) { return static_cast<int>(argv.size()); }

const char *Cmd_Argument(int n) {
    if (n < 0 || static_cast<size_t>(n) >= argv.size()) {
        return "";
    }
    return argv[static_cast<size_t>(n)].c_str();
}

const char *Cmd_ArgumentsFrom(int n) {
    if (n < 0 || static_cast<size_t>(n) >= argStarts.size()) {
        return "";
    }
    // Points into the original text, so quotes and later words are kept: for say "a b" c, n = 1
    // gives "a b" c with its quotes, while Cmd_Argument(1) gives a b without them.
    return cmdText.c_str() + argStarts[static_cast<size_t>(n)];
}

void Cmd_TokenizeString(const char *text) {
    argv.clear();
    argStarts.clear();
    cmdText = text ? text : "";
    const char *p = cmdText.c_str();
    const char *start = p;
    for (;;) {
        while (*p && static_cast<unsigned char>(*p) <= ' ') {
            p++;
        }
        if (!*p || (p[0] == '/' && p[1] == '/')) {
            break;
        }
        argStarts.push_back(static_cast<size_t>(p - start));
        std::string word;
        if (*p == '"') {
            p++;
            while (*p && *p != '"') {
                word += *p++;
            }
            if (*p == '"') {
                p++;
            }
        } else {
            // A quote or a comment also ends a bare word, even without a blank: ab"c d" gives the
            // two words ab and c d, and a//b gives only a.
            while (*p && static_cast<unsigned char>(*p) > ' ' && *p != '"' && !(p[0] == '/' && p[1] == '/')) {
                word += *p++;
            }
        }
        argv.push_back(word);
    }
}

void Cmd_ExecuteString(const char *text) {
    Cmd_TokenizeString(text);
    if (argv.empty()) {
        return;
    }
    const char *name = argv[0].c_str();
    // Commands go before settings, so a setting with the same name as a command cannot be reached
    // by its bare name. A command registered without a function is accepted silently.
    if (const Command *command = FindCommand(name)) {
        if (command->function) {
            command->function();
        }
        return;
    }
    if (cvar_t *var = Cvar_Find(name)) {
        if (argv.size() == 1) {
            Com_ConsolePrint("\"%s\" is:\"%s\"\n", var->name, var->string);
        } else {
            Cvar_SetFromConsole(var->name, argv[1].c_str());
        }
        return;
    }
    Com_ConsolePrint("Unknown command \"%s\"\n", name);
}

void Cmd_Shutdown(void) {
    commands.clear();
    argv.clear();
    argStarts.clear();
}

void Cbuf_AddText(const char *text) {
    buffer += text;
    // The closing line feed keeps text added later from joining this command.
    if (!buffer.empty() && buffer.back() != '\n') {
        buffer += '\n';
    }
}

qboolean Cbuf_Waiting(void) { return waitFrames > 0 ? qtrue : qfalse; }

void Cbuf_Clear(void) {
    buffer.clear();
    waitFrames = 0;
}

void Cbuf_Execute(void) {
    if (waitFrames > 0) {
        // After "wait 2" two calls only count down, 2 to 1 and 1 to 0; the third runs the rest of
        // the buffer.
        waitFrames--;
        return;
    }
    while (!buffer.empty()) {
        // One line: up to ';' or a line break outside quotes; a "//" comment runs to the line's end.
        size_t i = 0;
        bool quoted = false;
        bool comment = false;
        for (; i < buffer.size(); i++) {
            char c = buffer[i];
            if (c == '\n' || c == '\r') {
                break;
            }
            if (comment) {
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == '/' && i + 1 < buffer.size() && buffer[i + 1] == '/') {
                comment = true;
            } else if (!quoted && c == ';') {
                break;
            }
        }
        std::string line = buffer.substr(0, i);
        // The line and its separator leave the buffer before the line runs, so a command may
        // itself add text or clear the buffer.
        buffer.erase(0, i < buffer.size() ? i + 1 : i);

        Cmd_TokenizeString(line.c_str());
        // "wait" is handled here and not as a registered command, because it has to leave this
        // loop with the remaining text still queued.
        if (!argv.empty() && !Q_stricmp(argv[0].c_str(), "wait")) {
            int frames = argv.size() > 1 ? atoi(argv[1].c_str()) : 1;
            waitFrames = frames > 0 ? frames : 1;
            return;
        }
        Cmd_ExecuteString(line.c_str());
    }
}

}  // extern "C"
