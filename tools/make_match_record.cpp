// make_match_record: writes a match record (the 39,732-byte ladderMatch_t the game module hands to
// system call 46) from a readable description, for "submitmatch" and the main job.
//
//   make_match_record DESCRIPTION OUTPUT
//
// The description holds one "key = value" per line; '#' starts a comment line. Keys are the
// record's field names ("matchId", "teamScores", ...) and, for a player slot, "player[N].field"
// ("player[0].name"). Arrays are comma-separated numbers. Texts may use \t \n \" \\ and \xHH.
// "valid" defaults to 1, "playerCount" to the highest player slot used plus one and each player's
// "lapCount" to the number of lap times given.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/ladder/ladder_match.h"

namespace {

// The kind picks the parser in Store and how Field::width is read. Each description line goes
// through one of two field tables, which turn a key into a kind and a byte offset, so supporting
// another plain member of these kinds takes only a table row.
enum FieldKind { kInt, kFloat, kText, kIntArray };

// The offset counts from the start of ladderMatch_t for rows of kMatchFields and from the start of
// one ladderPlayer_t for rows of kPlayerFields. Nothing in the row says which, so the base given
// to Store must match the table the row came from.
struct Field {
    const char *name;
    FieldKind kind;
    size_t offset;
    size_t width;  // bytes of a text, entries of an array
};

// #f makes the member's name the key as well, so renaming a member in the struct also changes what
// descriptions must say. Store copies exactly 4 bytes for an integer or float and 4 per array
// entry, so these macros fit only members of that size.
#define M_INT(f) {#f, kInt, offsetof(ladderMatch_t, f), 1}
#define M_TEXT(f) {#f, kText, offsetof(ladderMatch_t, f), sizeof(ladderMatch_t::f)}
#define M_ARRAY(f) {#f, kIntArray, offsetof(ladderMatch_t, f), LADDER_TEAM_COUNT}
#define P_INT(f) {#f, kInt, offsetof(ladderPlayer_t, f), 1}
#define P_FLOAT(f) {#f, kFloat, offsetof(ladderPlayer_t, f), 1}
#define P_TEXT(f) {#f, kText, offsetof(ladderPlayer_t, f), sizeof(ladderPlayer_t::f)}

const Field kMatchFields[] = {
    M_INT(valid), M_TEXT(matchId), M_TEXT(mode), M_INT(gametype), M_TEXT(map), M_TEXT(startTime),
    M_TEXT(endTime), M_TEXT(duration), M_INT(startEpoch), M_INT(endEpoch), M_INT(durationSeconds),
    M_TEXT(serverName), M_TEXT(serverHost), M_TEXT(serverBuild), M_INT(levelStartTime), M_INT(levelEndTime),
    M_INT(raceStartTime), M_INT(raceEndTime), M_INT(finishRaceTime), M_INT(winnerClientNum), M_INT(numberOfLaps),
    M_INT(trackReversed), M_INT(eliminationStartDelay), M_INT(eliminationInterval), M_INT(eliminationWarning),
    M_ARRAY(teamScores), M_ARRAY(teamTimes), M_INT(playerCount),
};

// lapTimes is written out because its length is LADDER_MAX_LAPS, not the team count that M_ARRAY
// assumes. main takes the length of whatever array it stores from this table as the lap count, so
// a second array here would need its own handling there.
const Field kPlayerFields[] = {
    P_INT(clientNum), P_TEXT(playerId), P_TEXT(guid), P_TEXT(name), P_TEXT(cleanName), P_TEXT(model),
    P_TEXT(vehicle), P_INT(team), P_INT(isBot), P_INT(score), P_INT(ping), P_INT(time), P_INT(scoreFlags),
    P_INT(powerUps), P_INT(accuracy), P_INT(impressiveCount), P_INT(impressiveTelefragCount),
    P_INT(excellentCount), P_INT(gauntletCount), P_INT(defendCount), P_INT(assistCount), P_INT(perfect),
    P_INT(captures), P_INT(damageDealt), P_INT(damageTaken), P_INT(position), P_INT(bestLapMs),
    P_INT(totalRaceMs), P_INT(lapCount), {"lapTimes", kIntArray, offsetof(ladderPlayer_t, lapTimes), LADDER_MAX_LAPS},
    P_INT(kills), P_INT(deaths), P_INT(zoneHoldMs), P_INT(zoneActiveSigil), P_INT(survivalMs),
    P_INT(eliminationRound), P_INT(eliminationPlayersRemaining), P_FLOAT(eliminationMetric),
    P_INT(finishRaceTime), P_FLOAT(kdRatio),
};

// Stripping \r as well lets descriptions with CRLF line ends parse the same way. Text of nothing
// but blanks gives an empty string.
std::string Trim(const std::string &text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Leaves *out untouched on failure. Base 0 accepts decimal, 0x hex and leading-zero octal, so
// "010" is 8.
bool ParseInt(const std::string &text, int32_t *out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char *end = nullptr;
    long long value = strtoll(t.c_str(), &end, 0);
    // The upper limit is the unsigned one, so a 32-bit pattern can be written either way:
    // 4294967295 and 0xFFFFFFFF are both stored as -1. Numbers too big for strtoll come back
    // clamped to its limits and fail here too.
    if (*end || value < INT32_MIN || value > UINT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool Unescape(const std::string &text, std::string *out) {
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        // A lone backslash at the end of the text has nothing to escape and is an error.
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case 't': *out += '\t'; break;
            case 'n': *out += '\n'; break;
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case 'x': {
                // i stands on the 'x', so both digits must lie at i+1 and i+2. In "\x41" the x is
                // at index 1 and the size is 4, so 3 >= 4 is false and the byte 0x41 is added.
                if (i + 2 >= text.size()) return false;
                std::string hex = text.substr(i + 1, 2);
                char *end = nullptr;
                long value = strtol(hex.c_str(), &end, 16);
                if (hex.size() != 2 || *end) return false;
                *out += static_cast<char>(value);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// Stores one value; returns an error text, empty on success. *count receives an array's length.
std::string Store(uint8_t *base, const Field &field, const std::string &value, int *count) {
    uint8_t *at = base + field.offset;
    switch (field.kind) {
        case kInt: {
            int32_t v;
            if (!ParseInt(value, &v)) return "not an integer: " + value;
            memcpy(at, &v, 4);
            return "";
        }
        case kFloat: {
            std::string t = Trim(value);
            char *end = nullptr;
            float v = strtof(t.c_str(), &end);
            if (t.empty() || *end) return "not a number: " + value;
            memcpy(at, &v, 4);
            return "";
        }
        case kText: {
            std::string text;
            // Trimming comes before unescaping, so blanks wanted at either end can be written as
            // escapes: a value ending in \x20 keeps its space.
            if (!Unescape(Trim(value), &text)) return "bad escape in: " + value;
            // The limit applies to the unescaped bytes, so \x41 counts as one. A text may fill the
            // field exactly, and then no terminating zero follows it.
            if (text.size() > field.width) return "longer than " + std::to_string(field.width) + " bytes: " + value;
            // Clearing first matters when a key is repeated: "xy" after "abcdef" must not leave
            // "cdef" behind.
            memset(at, 0, field.width);
            memcpy(at, text.data(), text.size());
            return "";
        }
        case kIntArray: {
            std::vector<int32_t> values;
            std::string rest = Trim(value);
            size_t pos = 0;
            // An empty value skips the loop and stores all zeros with a count of 0. A trailing
            // comma is an error: in "1,2," pos ends at 4, equal to the size, so one more empty
            // item is read and ParseInt refuses it.
            while (!rest.empty() && pos <= rest.size()) {
                size_t comma = rest.find(',', pos);
                std::string item = rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                int32_t v;
                if (!ParseInt(item, &v)) return "not an integer list: " + value;
                values.push_back(v);
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
            if (values.size() > field.width) return "more than " + std::to_string(field.width) + " values: " + value;
            memset(at, 0, field.width * 4);
            memcpy(at, values.data(), values.size() * 4);
            *count = static_cast<int>(values.size());
            return "";
        }
    }
    return "bad field";
}

// Matches the whole name, case included, and returns null if the table has no such row.
const Field *FindField(const Field *fields, size_t n, const std::string &name) {
    for (size_t i = 0; i < n; i++) {
        if (name == fields[i].name) return &fields[i];
    }
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: make_match_record DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        fprintf(stderr, "make_match_record: cannot open %s\n", argv[1]);
        return 1;
    }
    static ladderMatch_t record;
    // The whole struct is later written out byte for byte, so whatever the description leaves
    // unset reaches the file as zero.
    memset(&record, 0, sizeof(record));
    record.valid = 1;
    bool countGiven = false;
    bool lapCountGiven[LADDER_MAX_PLAYERS] = {};
    int lapTimesGiven[LADDER_MAX_PLAYERS] = {};
    int highestPlayer = -1;

    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        lineNumber++;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Only the first '=' splits the line, so a value may contain more of them. Likewise '#' is
        // a comment only at the start of a line.
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            fprintf(stderr, "%s:%d: expected key = value\n", argv[1], lineNumber);
            return 1;
        }
        std::string key = Trim(t.substr(0, eq));
        std::string value = t.substr(eq + 1);
        std::string error;
        int count = 0;
        unsigned slot = 0;
        char fieldName[64];
        // Both conversions must succeed for a key to count as a player key. "playerCount" fails at
        // the bracket and falls through to the match table.
        if (sscanf(key.c_str(), "player[%u].%63s", &slot, fieldName) == 2) {
            const Field *field = FindField(kPlayerFields, sizeof(kPlayerFields) / sizeof(kPlayerFields[0]), fieldName);
            // The slot must be checked before it indexes players or the arrays below. A negative
            // index such as -1 wraps to a huge unsigned number and is refused here as well.
            if (slot >= LADDER_MAX_PLAYERS || !field) {
                fprintf(stderr, "%s:%d: unknown key %s\n", argv[1], lineNumber, key.c_str());
                return 1;
            }
            error = Store(reinterpret_cast<uint8_t *>(&record.players[slot]), *field, value, &count);
            if (field->kind == kIntArray) lapTimesGiven[slot] = count;
            if (!strcmp(fieldName, "lapCount")) lapCountGiven[slot] = true;
            if (static_cast<int>(slot) > highestPlayer) highestPlayer = static_cast<int>(slot);
        } else {
            const Field *field = FindField(kMatchFields, sizeof(kMatchFields) / sizeof(kMatchFields[0]), key);
            if (!field) {
                fprintf(stderr, "%s:%d: unknown key %s\n", argv[1], lineNumber, key.c_str());
                return 1;
            }
            error = Store(reinterpret_cast<uint8_t *>(&record), *field, value, &count);
            if (key == "playerCount") countGiven = true;
        }
        if (!error.empty()) {
            fprintf(stderr, "%s:%d: %s\n", argv[1], lineNumber, error.c_str());
            return 1;
        }
    }
    // Slots are counted from the highest one used, not by how many were filled: a description with
    // only player[3] gives 4, with slots 0 to 2 left zero apart from any default.
    if (!countGiven) record.playerCount = highestPlayer + 1;
    // Done after the last line is read, so lapCount and lapTimes can come in either order and an
    // explicit lapCount wins, even if it is 0.
    for (int i = 0; i < LADDER_MAX_PLAYERS; i++) {
        if (!lapCountGiven[i]) record.players[i].lapCount = lapTimesGiven[i];
    }

    // Opened only once the description has parsed completely, so a mistake in it leaves an
    // existing output file as it was.
    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "make_match_record: cannot create %s\n", argv[2]);
        return 1;
    }
    bool ok = fwrite(&record, 1, sizeof(record), out) == sizeof(record);
    // fclose stands first so that it runs even after a short write. Its result counts because
    // buffered bytes may reach the disk only then.
    ok = (fclose(out) == 0) && ok;
    if (!ok) {
        fprintf(stderr, "make_match_record: cannot write %s\n", argv[2]);
        return 1;
    }
    // The precision bounds the read of matchId, which need not end in a zero byte.
    printf("make_match_record: wrote %s (%zu bytes, match %.64s, %d players)\n", argv[2], sizeof(record),
           record.matchId, record.playerCount);
    return 0;
}
