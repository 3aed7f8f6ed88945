/*
 * Gives the harnesses their failure report, console capture, file helpers, server start and seed
 * writing. The print hook appends to one string, which Console reads, ClearConsole empties and
 * Fail prints before it aborts, so a harness clears it just before the step whose output it
 * checks. StartServer builds its home folder inside the scratch folder and must run before
 * anything that needs the spool folder it returns.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "tests/common/temp_dir.h"

namespace velkarn_fuzz {
namespace {

std::string captured;

void Hook(const char *text) { captured += text; }

}  // namespace

void Fail(const char *file, int line, const std::string &what) {
    fprintf(stderr, "\n%s:%d: rule broken: %s\n", file, line, what.c_str());
    if (!captured.empty()) {
        fprintf(stderr, "console:\n%s\n", Shown(captured).c_str());
    }
    fflush(stderr);
    abort();
}

std::string Shown(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // A newline is shown escaped and then also breaks the line, to keep long console output
        // readable.
        if (c == '\n') {
            out += "\\n\n";
        } else if (c < 0x20 || c >= 0x7F || c == '\\') {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void CaptureConsole() {
    captured.clear();
    Com_SetPrintHook(Hook);
}

const std::string &Console() { return captured; }

void ClearConsole() { captured.clear(); }

bool WriteFile(const std::string &path, const std::string &content) { return velkarn_test::WriteFile(path, content); }

bool ReadFile(const std::string &path, std::string *content) { return velkarn_test::ReadFile(path, content); }

bool FileExists(const std::string &path) { return velkarn_test::FileExists(path); }

std::vector<std::string> FolderNames(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(path.c_str())) {
        while (struct dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            // Without this, EmptyFolder would follow ".." out of the folder it empties.
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    // readdir promises no order, and callers compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

void EmptyFolder(const std::string &path) {
    for (const std::string &name : FolderNames(path)) {
        std::string entry = path + "/" + name;
        // remove fails on a folder that still has entries, so it is emptied first and then
        // removed.
        if (remove(entry.c_str()) != 0) {
            EmptyFolder(entry);
            remove(entry.c_str());
        }
    }
}

const std::string &ScratchFolder() {
    // Created at the first call and destroyed at normal exit.
    static velkarn_test::TempDir folder;
    return folder.Path();
}

const char kUnreachableLadder[] = "fuzz://ladder.invalid/match";

std::string StartServer() {
    std::string home = ScratchFolder() + "/home";
    mkdir(home.c_str(), 0755);
    Cvar_Get("fs_homepath", "", CVAR_INIT | CVAR_PROTECTED);
    Cvar_SetString("fs_homepath", home.c_str());
    std::string noCertificates = ScratchFolder() + "/no-certificates.pem";
    FUZZ_CHECK(WriteFile(noCertificates, ""), "the certificate file can be written");
    setenv("SSL_CERT_FILE", noCertificates.c_str(), 1);
    setenv("SSL_CERT_DIR", ScratchFolder().c_str(), 1);
    // Set before the module starts, so its start-up output is captured as well.
    CaptureConsole();
    SV_InitModule();
    return home + "/telemetry/outbox";
}

void WriteSeedsIfAsked(const Seeds &seeds) {
    const char *dir = getenv("VELKARN_FUZZ_SEEDS");
    if (!dir || !*dir) {
        return;
    }
    int n = 0;
    for (const std::string &seed : seeds) {
        char name[32];
        snprintf(name, sizeof name, "/seed-%03d", n++);
        if (!WriteFile(dir + std::string(name), seed)) {
            fprintf(stderr, "cannot write the seed %s%s\n", dir, name);
            exit(1);
        }
    }
    printf("%d seeds written to %s\n", n, dir);
    exit(0);
}

}  // namespace velkarn_fuzz
