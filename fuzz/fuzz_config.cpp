// The configuration file "SYS:Prefs/Env-Archive/Vantel/vantel.cfg" as a user may leave it: both
// readers (the live layout and the older one) against the file's rules, each reader's own file
// read back by itself, and each layout's file read by the other.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/volumes_stub.h"
#include "port/gl4es_options/vantel_options.h"

using namespace velkarn_fuzz;

namespace {

constexpr int kLiveFields = 76;
constexpr int kGlueFields = 74;
constexpr int32_t kUntouched = 0x5A5A5A5A;

typedef std::vector<int32_t> Record;

// Field names by position in each layout; "" is the field without a key.
std::vector<std::string> Words(const char *text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word == "-" ? "" : word);
    }
    return words;
}

const char kShared[] =
    "bpp lister fullscreen joystick vsync inputrate buffer fps nostereo player1joy player2joy pngminifying "
    "pngmagnification jpegminifying jpegmagnification bmpminifying bmpmagnification tgaminifying "
    "tgamagnification pngbuffer jpegbuffer bmpbuffer tgabuffer pngdebug jpegdebug bmpdebug tgadebug egldebug "
    "gludebug keysdebug benchmark envyht audiodebug ahirequest ";
const char kSharedGl4es[] =
    " LIBGL_FORCENPOT LIBGL_FPS LIBGL_GL LIBGL_LOGSHADERERROR LIBGL_MIPMAP LIBGL_NODOWNSAMPLING "
    "LIBGL_NOLUMALPHA LIBGL_NOVAOCACHE LIBGL_RECYCLEFBO LIBGL_SILENTSTUB LIBGL_STACKTRACE LIBGL_TEXCOPY "
    "LIBGL_FBOFORCETEX LIBGL_VABGRA LIBGL_VSYNC LIBGL_BLENDCOLOR LIBGL_BLENDHACK LIBGL_NOBANNER LIBGL_NOHIGHP "
    "LIBGL_NOPSA LIBGL_USEVBO ";
const char kJoypads[] =
    " j1buttonx j1buttona j1buttonb j1buttony j1buttonl j1buttonr j1buttonstart j2buttonx j2buttona j2buttonb "
    "j2buttony j2buttonl j2buttonr j2buttonstart";

const std::vector<std::string> kLiveNames =
    Words((std::string(kShared) + "- LIBGL_ALPHAHACK LIBGL_ES LIBGL_FB LIBGL_BLITFULLSCREEN" + kSharedGl4es +
           "LIBGL_NOARBPROGRAM LIBGL_BLITFB0" + kJoypads)
              .c_str());
const std::vector<std::string> kGlueNames =
    Words((std::string(kShared) + "LIBGL_ALPHAHACK LIBGL_COPY LIBGL_ES LIBGL_FB LIBGL_FBOMAKECURRENT" +
           kSharedGl4es + kJoypads)
              .c_str());

// The position of a key's field in the layout, -1 for a key the layout does not have.
int Position(const std::vector<std::string> &names, const std::string &key) {
    typedef std::unordered_map<std::string, int> Index;
    auto indexOf = [](const std::vector<std::string> &layout) {
        Index index;
        for (size_t i = 0; i < layout.size(); i++) {
            if (!layout[i].empty()) index[layout[i]] = static_cast<int>(i);
        }
        index["sound"] = index["inputrate"];
        index["soundbuffer"] = index["buffer"];
        return index;
    };
    static const Index live = indexOf(kLiveNames), glue = indexOf(kGlueNames);
    const Index &index = &names == &kLiveNames ? live : glue;
    auto found = index.find(key);
    return found == index.end() ? -1 : found->second;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct KeyLine {
    std::string key;
    int32_t value;
};

// The lines that assign a value, as the file's rules read them: pieces of at most 254 bytes up to
// and with a line feed (a NUL ends the text of its piece), the first word as the key and the
// integer after it as the value; no integer, no assignment. Numbers beyond 32 bits are held at the
// nearest limit.
std::vector<KeyLine> KeyLines(const std::string &file) {
    std::vector<KeyLine> lines;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = std::min(at + 254, file.size());
        size_t feed = file.find('\n', at);
        if (feed != std::string::npos && feed < end) {
            end = feed + 1;
        }
        std::string piece = file.substr(at, end - at);
        at = end;
        piece = piece.substr(0, piece.find('\0'));
        size_t i = 0;
        while (i < piece.size() && IsSpace(piece[i])) i++;
        size_t j = i;
        while (j < piece.size() && !IsSpace(piece[j])) j++;
        if (i == j || j - i > 127) {
            continue;  // no word, or one that no key of 127 characters or fewer can match
        }
        size_t k = j;
        while (k < piece.size() && IsSpace(piece[k])) k++;
        bool negative = false;
        if (k < piece.size() && (piece[k] == '+' || piece[k] == '-')) {
            negative = piece[k++] == '-';
        }
        if (k >= piece.size() || !IsDigit(piece[k])) {
            continue;
        }
        int64_t magnitude = 0;
        for (; k < piece.size() && IsDigit(piece[k]); k++) {
            magnitude = std::min<int64_t>(magnitude * 10 + (piece[k] - '0'), int64_t{1} << 32);
        }
        int64_t value = negative ? std::max<int64_t>(-magnitude, INT32_MIN) : std::min<int64_t>(magnitude, INT32_MAX);
        lines.push_back({piece.substr(i, j - i), static_cast<int32_t>(value)});
    }
    return lines;
}

// What a reader of the layout must make of the file, from its defaults.
Record Expected(const std::string &file, const std::vector<std::string> &names, Record record) {
    for (const KeyLine &line : KeyLines(file)) {
        int position = Position(names, line.key);
        if (position >= 0) {
            record[static_cast<size_t>(position)] = line.value;
        }
    }
    return record;
}

Record Options() {
    Record record(kLiveFields);
    memcpy(record.data(), &options, sizeof options);
    return record;
}

void SetOptions(const Record &record) { memcpy(&options, record.data(), sizeof options); }

std::string cfgPath;
Record liveDefaults, glueDefaults;

std::string FileText() {
    std::string text;
    FUZZ_CHECK(ReadFile(cfgPath, &text), "the configuration file is readable");
    return text;
}

// One reader on the file as it is, from a record whose every field shows whether it was written.
Record Load(void (*load)(void)) {
    SetOptions(Record(kLiveFields, kUntouched));
    AmigaStub_ClearCallLog();
    load();
    for (int i = 0; i < AmigaStub_CallLogCount(); i++) {
        // An existing file is only read: nothing created, no command run.
        FUZZ_CHECK(false, std::string("reading an existing file made the call ") + AmigaStub_CallLogLine(i));
    }
    return Options();
}

std::string Describe(const Record &got, const Record &want, const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] != want[i]) {
            text += " " + (i < names.size() && !names[i].empty() ? names[i] : "position " + std::to_string(i + 1)) +
                    ": " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]) + ";";
        }
    }
    return text;
}

void CheckRecord(const Record &got, const Record &want, const std::vector<std::string> &names, const char *what) {
    FUZZ_CHECK(got == want, std::string(what) + Describe(got, want, names));
}

// The live reader leaves the unkeyed field alone; the older one never reaches past its 74 fields.
Record LiveExpected(const std::string &file) {
    Record record = Expected(file, kLiveNames, liveDefaults);
    record[34] = kUntouched;
    return record;
}

Record GlueExpected(const std::string &file) {
    Record record = Expected(file, kGlueNames, glueDefaults);
    record[74] = record[75] = kUntouched;
    return record;
}

// A writer's file: a "# " header, an empty line, comment and key lines in pairs, an empty line.
void CheckWrittenFile(const std::string &file, size_t pairs, const Record &record,
                      const std::vector<std::string> &names, const char *what) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : file) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    FUZZ_CHECK(line.empty(), std::string(what) + ": the file ends with a line feed");
    FUZZ_CHECK(lines.size() == 2 * pairs + 3, std::string(what) + ": " + std::to_string(lines.size()) + " lines");
    FUZZ_CHECK(lines[0].rfind("# ", 0) == 0 && lines[1].empty() && lines.back().empty(),
               std::string(what) + ": header line and empty lines");
    for (size_t pair = 0; pair < pairs; pair++) {
        const std::string &comment = lines[2 + 2 * pair];
        const std::string &keyLine = lines[3 + 2 * pair];
        FUZZ_CHECK(comment.rfind("# ", 0) == 0, std::string(what) + ": comment line " + comment);
        size_t blank = keyLine.find(' ');
        FUZZ_CHECK(blank != std::string::npos, std::string(what) + ": key line " + keyLine);
        int position = Position(names, keyLine.substr(0, blank));
        FUZZ_CHECK(position >= 0, std::string(what) + ": unknown key in " + keyLine);
        FUZZ_CHECK(keyLine.substr(blank + 1) == std::to_string(record[static_cast<size_t>(position)]),
                   std::string(what) + ": value in " + keyLine);
    }
}

// Fields of one layout as the other layout's reader must see them: the same value under the same
// key, the reader's default for a key that the writer does not know.
Record Across(const Record &written, const std::vector<std::string> &writtenNames, const Record &readerDefaults,
              const std::vector<std::string> &readerNames) {
    Record record = readerDefaults;
    for (size_t i = 0; i < readerNames.size(); i++) {
        int from = readerNames[i].empty() ? -1 : Position(writtenNames, readerNames[i]);
        if (from >= 0) {
            record[i] = written[static_cast<size_t>(from)];
        }
    }
    return record;
}

void Run(const std::string &input) {
    FUZZ_CHECK(WriteFile(cfgPath, input), "the configuration file can be written");

    Record live = Load(load_cfg_egl);
    CheckRecord(live, LiveExpected(input), kLiveNames, "live reader:");
    FUZZ_CHECK(FileText() == input, "the live reader leaves the file as it was");

    Record glue = Load(load_cfg_glue);
    CheckRecord(glue, GlueExpected(input), kGlueNames, "older reader:");
    FUZZ_CHECK(FileText() == input, "the older reader leaves the file as it was");

    // The live writer's file, read by both readers.
    SetOptions(live);
    write_cfg_egl();
    std::string written = FileText();
    CheckWrittenFile(written, 78, live, kLiveNames, "live writer");
    CheckRecord(Load(load_cfg_egl), live, kLiveNames, "live file read back:");
    Record acrossToGlue = Across(live, kLiveNames, glueDefaults, kGlueNames);
    acrossToGlue[74] = acrossToGlue[75] = kUntouched;
    CheckRecord(Load(load_cfg_glue), acrossToGlue, kGlueNames, "live file read by the older reader:");

    // The older writer's file, read by both readers.
    SetOptions(glue);
    write_cfg_glue();
    written = FileText();
    CheckWrittenFile(written, 77, glue, kGlueNames, "older writer");
    CheckRecord(Load(load_cfg_glue), glue, kGlueNames, "older file read back:");
    Record acrossToLive = Across(glue, kGlueNames, liveDefaults, kLiveNames);
    acrossToLive[34] = kUntouched;
    CheckRecord(Load(load_cfg_egl), acrossToLive, kLiveNames, "older file read by the live reader:");
}

Seeds MakeSeeds() {
    Seeds seeds;
    SetOptions(liveDefaults);
    write_cfg_egl();
    seeds.push_back(FileText());
    SetOptions(glueDefaults);
    write_cfg_glue();
    seeds.push_back(FileText());
    seeds.push_back(
        "  bpp 16abc\n#bpp 3\n#\tfps 1\nBPP 4\nfps=1\ninputrate 22050\nsound 1\nnostereo -5 7\nLIBGL_COPY 7\n"
        "LIBGL_BLITFB0 +3\nj2buttonstart 99999999999\negldebug\n\n\r\nLIBGL_USEVBO -2147483649\n" +
        std::string(300, 'x') + " LIBGL_FB 3\n" + std::string(251, ' ') + "tgadebug 12\n" + std::string(250, ' ') +
        "bpp 7\n" + std::string(254, '#') + "fps 3\n");
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string root = ScratchFolder() + "/amiga";
    setenv("VELKARN_AMIGA_ROOT", root.c_str(), 1);
    char host[4096];
    FUZZ_CHECK(AmigaStub_MapPath("SYS:Prefs/Env-Archive/Vantel/vantel.cfg", host, sizeof host, 1) == 1,
               "SYS: maps to the scratch folder");
    cfgPath = host;
    mkdir(cfgPath.substr(0, cfgPath.rfind('/')).c_str(), 0755);
    FUZZ_CHECK(kLiveNames.size() == kLiveFields && kGlueNames.size() == kGlueFields, "the layouts' names");

    // An empty file gives each reader its defaults.
    FUZZ_CHECK(WriteFile(cfgPath, ""), "the configuration file can be written");
    liveDefaults = Load(load_cfg_egl);
    glueDefaults = Load(load_cfg_glue);
    liveDefaults[34] = glueDefaults[74] = glueDefaults[75] = kUntouched;
    WriteSeedsIfAsked(MakeSeeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Run(Bytes(data, size));
    return 0;
}
