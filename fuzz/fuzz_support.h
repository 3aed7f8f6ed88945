// What every harness shares: a failed rule ends the run as a crash that libFuzzer keeps, console
// capture, files, and the seed corpus that each harness writes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkarn_fuzz {

// Ends the run with the rule that failed and what was seen; libFuzzer saves the input.
[[noreturn]] void Fail(const char *file, int line, const std::string &what);

#define FUZZ_CHECK(condition, what)                                  \
    do {                                                             \
        if (!(condition)) {                                          \
            ::velkarn_fuzz::Fail(__FILE__, __LINE__, (what));        \
        }                                                            \
    } while (0)

// Bytes shown escaped, for failure messages.
std::string Shown(const std::string &bytes);

// The engine's console output from the first call on, kept until Clear.
void CaptureConsole();
const std::string &Console();
void ClearConsole();

bool WriteFile(const std::string &path, const std::string &content);
bool ReadFile(const std::string &path, std::string *content);
bool FileExists(const std::string &path);
// Every entry of a folder (not its sub-folders' entries), removed.
void EmptyFolder(const std::string &path);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderNames(const std::string &path);

// A folder of this process, removed at exit.
const std::string &ScratchFolder();

// The server side as the engine starts it, on a home folder of this process: the ladder's settings
// registered, the uploader initialised with reporting off, the console captured. Returns the spool
// folder. The system's certificates are an empty file here: reading the real ones at every start
// of the uploader would cost more than the rest of a run.
std::string StartServer();
// A ladder address that no transfer reaches: libcurl refuses its scheme at once, without the
// network, so an upload fails in its first frame.
extern const char kUnreachableLadder[];

// Seed corpus: with VELKARN_FUZZ_SEEDS=DIR set, LLVMFuzzerInitialize hands the harness's seeds to
// WriteSeeds, which writes them as files in DIR and ends the process.
typedef std::vector<std::string> Seeds;
void WriteSeedsIfAsked(const Seeds &seeds);

// libFuzzer's input as text.
inline std::string Bytes(const uint8_t *data, size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

}  // namespace velkarn_fuzz
