// One file of any content in the spool folder when the server starts: the uploader must queue it,
// or skip it, or delete it, exactly as the spool's rules say, take the match identifier out of it,
// keep what it may not delete, and give back all its memory at shutdown.
//
// Input: one byte whose low two bits choose the file's name and whose next two bits may pad the
// content with blanks to the largest size loaded (2) or one byte past it (3), then the content.

#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/ladder/ladder.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"

using namespace velkarn_fuzz;

namespace {

const char *const kNames[] = {
    "match-0001e240-00-fuzz.json",
    ".match-0001e240-01-hidden.json",  // a name beginning with a dot is never loaded
    "MATCH-0001E240-02-UPPER.JSON",    // the extension is compared without regard to case
    "match-0001e240-03-notes.txt",     // not a report
};

const size_t kLargestSpoolFile = 524288;

std::string outbox;

bool EndsWithJson(const std::string &name) {
    if (name.size() < 5) return false;
    std::string end = name.substr(name.size() - 5);
    for (char &c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".json";
}

// The identifier the loader takes from a stored document, as console lines show it: the text after
// the first "matchId":" up to the next quote, at most 63 bytes, no escape undone; control bytes
// shown as '?' so that a file cannot write terminal escapes to the console.
std::string ShownId(const std::string &content) {
    std::string text = content.substr(0, content.find('\0'));
    static const std::string key = "\"matchId\":\"";
    size_t found = text.find(key);
    if (found == std::string::npos) {
        return "<unknown>";
    }
    std::string id = text.substr(found + key.size());
    id = id.substr(0, std::min(id.find('"'), size_t{63}));
    if (id.empty()) {
        return "<unknown>";
    }
    for (char &c : id) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return id;
}

void CheckFile(const std::string &path, const std::string &content, const char *when) {
    std::string now;
    FUZZ_CHECK(ReadFile(path, &now), std::string("the file is kept ") + when);
    FUZZ_CHECK(now == content, std::string("the file is unchanged ") + when);
}

// Frames until the stored report's first upload has failed; its retry keeps the file.
void UploadOnce(const std::string &path, const std::string &content) {
    Cvar_SetString("sv_ladderEnabled", "1");
    Cvar_SetString("sv_ladderUrl", kUnreachableLadder);
    ClearConsole();
    const std::string prefix = "Ladder: upload failed for match ";
    for (int frame = 0; frame < 200 && Console().find(prefix) == std::string::npos; frame++) {
        Ladder_Frame();
    }
    const std::string expected = prefix + ShownId(content) + " (";
    FUZZ_CHECK(Console().compare(0, expected.size(), expected) == 0,
               "the failed upload names the stored match: expected " + Shown(expected));
    CheckFile(path, content, "after a failed upload");
}

Seeds MakeSeeds() {
    const std::string document = "{\"matchId\":\"race-12\",\"mode\":\"race\",\"gametype\":3,\"players\":[]}";
    return {
        std::string(1, '\0') + document,
        std::string(1, '\2') + document,
        std::string(1, '\0'),
        std::string(1, '\0') + "{\"matchId\":\"unterminated",
        std::string(1, '\0') + "{\"mode\":\"no id\"}",
        std::string(1, '\0') + "{\"matchId\":\"\x1b[2J\",\"matchId\":\"second\"}",
        std::string(1, '\1') + document,
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    WriteSeedsIfAsked(MakeSeeds());
    outbox = StartServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string name = kNames[data[0] & 3];
    std::string content = Bytes(data + 1, size - 1);
    const int padding = (data[0] >> 2) & 3;
    if (padding >= 2) {
        content.resize(kLargestSpoolFile + (padding == 3 ? 1 : 0), ' ');
    }
    const bool invalidSize = content.empty() || content.size() > kLargestSpoolFile;
    const std::string path = outbox + "/" + name;
    EmptyFolder(outbox);
    FUZZ_CHECK(WriteFile(path, content), "the spool file can be written");

    Cvar_SetString("sv_ladderEnabled", "0");
    ClearConsole();
    const int zoneBefore = Z_LiveBlocks();
    Ladder_Init();
    if (!EndsWithJson(name) || name[0] == '.') {
        FUZZ_CHECK(Console().empty(), "a file that is not a report is not looked at");
        CheckFile(path, content, "when it is not a report");
    } else if (invalidSize) {
        FUZZ_CHECK(Console() == "Ladder: skipping spool file '" + path + "' (invalid size)\n",
                   "an empty or oversized report is skipped");
        FUZZ_CHECK(!FileExists(path), "an empty or oversized report is deleted");
    } else {
        FUZZ_CHECK(Console() == "Ladder: queued 1 stored match from spool\n", "a stored report is queued");
        CheckFile(path, content, "when it is queued");
        UploadOnce(path, content);
    }
    Ladder_Shutdown();
    Cvar_SetString("sv_ladderEnabled", "0");
    FUZZ_CHECK(Z_LiveBlocks() == zoneBefore, "the uploader gives back every zone block at shutdown");
    if (!invalidSize || !EndsWithJson(name) || name[0] == '.') {
        CheckFile(path, content, "at shutdown");
    }
    FUZZ_CHECK(FolderNames(outbox) == std::vector<std::string>(FileExists(path) ? 1 : 0, name),
               "the spool folder holds no other file");
    return 0;
}
