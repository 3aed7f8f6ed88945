// The update host's version file, delivered in chunks of any size as a transfer would hand them to
// the check's write callback, then read; the four status settings must show what the file's rules
// make of the body, whatever the chunks were.
//
// Input: one byte with the number of chunk boundaries (low four bits) and the callback's argument
// order (bit 4), that many bytes of chunk lengths, then the body.

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/update/cl_update.h"

using namespace velkarn_fuzz;

namespace {

const size_t kKept = UPDATE_RESPONSE_SIZE - 1;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string Trimmed(std::string text) {
    while (!text.empty() && IsSpace(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start])) start++;
    return text.substr(start);
}

std::string Lower(std::string text) {
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

struct Outcome {
    std::string state, remote, date, error;
};

// The file's rules on the kept part of the body (its first 1023 bytes, as a text up to a NUL).
Outcome Expected(const std::string &body) {
    std::string text = body.substr(0, kKept);
    text = text.substr(0, text.find('\0'));
    const Outcome invalid = {"failed", "", "", "Invalid version file"};

    size_t cut = text.find_first_of("\r\n");
    std::string line1 = text.substr(0, cut);
    std::string line2;
    if (cut != std::string::npos) {
        size_t next = text.find_first_not_of("\r\n", cut);
        if (next != std::string::npos) {
            line2 = text.substr(next, text.find_first_of("\r\n", next) - next);
        }
    }
    if (line1.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        line1 = line1.substr(3);
    }
    std::string version = Trimmed(line1);
    if (version.empty()) {
        return invalid;
    }
    if (version.size() >= 2 && (version[0] == '"' || version[0] == '\'') && version.back() == version[0]) {
        version = Trimmed(version.substr(1, version.size() - 2));
        if (version.empty()) {
            return invalid;
        }
    }
    std::string compared = version;
    if ((compared[0] == 'v' || compared[0] == 'V') && compared.size() > 1 && IsAlnum(compared[1])) {
        compared = compared.substr(1);
    }
    return {Lower(compared) == "0.7" ? "current" : "outdated", version, Trimmed(line2), ""};
}

std::string Setting(const char *name) {
    const char *value = Cvar_LookupString(name);
    FUZZ_CHECK(value, std::string(name) + " is registered");
    return value;
}

Seeds MakeSeeds() {
    const char *bodies[] = {
        "0.7\n2026-01-07\n",
        "\xEF\xBB\xBF  \"  V0.7 \"  \r\n\r\n\n  release  \n",
        "''\n",
        "0.7.1",
        "v\nx",
        "<html><body>404 Not Found</body></html>\n",
    };
    Seeds seeds;
    for (const char *body : bodies) {
        seeds.push_back(std::string("\x02\x03\x01", 3) + body);
    }
    seeds.push_back(std::string("\x11\xff", 2) + std::string(1500, 'v'));
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    WriteSeedsIfAsked(MakeSeeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    size_t boundaries = data[0] & 0x0F;
    bool sizeFirst = data[0] & 0x10;
    if (size < 1 + boundaries) {
        return 0;
    }
    std::vector<size_t> chunks(data + 1, data + 1 + boundaries);
    std::string body = Bytes(data + 1 + boundaries, size - 1 - boundaries);

    CL_UpdateRegister();
    updateCheck_t *check = CL_UpdateCheckState();
    size_t at = 0;
    for (size_t i = 0; i <= boundaries; i++) {
        size_t n = i < boundaries ? std::min(chunks[i], body.size() - at) : body.size() - at;
        // Each chunk in a block of its own size, so that a read past it is caught.
        std::vector<char> chunk(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + n));
        at += n;
        size_t taken = sizeFirst ? CL_UpdateWrite(chunk.data(), n, n ? 1 : 0, check)
                                 : CL_UpdateWrite(chunk.data(), 1, n, check);
        FUZZ_CHECK(taken == n, "the write callback takes every byte it is given");
    }
    size_t kept = std::min(body.size(), kKept);
    FUZZ_CHECK(static_cast<size_t>(check->responseLength) == kept, "the first 1023 bytes are kept");
    FUZZ_CHECK(memcmp(check->responseText, body.data(), kept) == 0 && check->responseText[kept] == '\0',
               "the kept bytes are the body's, NUL-terminated");

    CL_UpdateReadVersionFile(check->responseText);
    Outcome want = Expected(body);
    Outcome got = {Setting("cl_updateState"), Setting("cl_updateRemote"), Setting("cl_updateDate"),
                   Setting("cl_updateError")};
    FUZZ_CHECK(got.state == want.state && got.remote == want.remote && got.date == want.date &&
                   got.error == want.error,
               "state " + got.state + " (" + want.state + "), remote '" + Shown(got.remote) + "' ('" +
                   Shown(want.remote) + "'), date '" + Shown(got.date) + "' ('" + Shown(want.date) + "'), error '" +
                   got.error + "' ('" + want.error + "')");
    return 0;
}
