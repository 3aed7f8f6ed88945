// The JSON match document: a compact object written from the game module's match record with a
// small growable text builder in zone memory.

#include <cmath>
#include <cstring>

#include "game/ladder/ladder_local.h"
#include "platform/engine/qcommon.h"

namespace {

const char *TeamName(int team) {
    switch (team) {
        case 1: return "red";
        case 2: return "blue";
        case 5: return "spectator";
        default: return "free";  // 3, 4 and every value the game does not know
    }
}

// Makes room for count more bytes and their NUL, doubling the block as often as needed.
int Reserve(jsonBuffer_t *buffer, uint64_t count) {
    if (!buffer->text) {
        return 0;
    }
    uint64_t needed = static_cast<uint64_t>(buffer->length) + count + 1;
    if (needed <= buffer->capacity) {
        return 1;
    }
    uint64_t capacity = buffer->capacity;
    while (capacity < needed) {
        capacity *= 2;
    }
    // The zone takes int sizes; a document never comes near that, but a bad count must not wrap.
    if (capacity > 0x40000000u) {
        return 0;
    }
    char *block = static_cast<char *>(Z_Malloc(static_cast<int>(capacity)));
    if (!block) {
        return 0;
    }
    memcpy(block, buffer->text, buffer->length + 1);
    Z_Free(buffer->text);
    buffer->text = block;
    buffer->capacity = static_cast<uint32_t>(capacity);
    return 1;
}

// The piece writers below are inlined into the document's writers, where each key's length is a
// constant: a full record holds some three thousand members.
#define JSON_PIECE inline __attribute__((always_inline))

// Where the next piece goes once room is made: the comma that a member needs unless it is the
// first of its object (no flag: no member, no comma), then the literal that needs no escaping
// (a quoted key with its colon, or nothing).
JSON_PIECE char *Begin(jsonBuffer_t *buffer, uint32_t comma, int *first, const char *literal, uint32_t literalLength) {
    if (first) {
        *first = 0;
    }
    char *out = buffer->text + buffer->length;
    if (comma) {
        *out++ = ',';
    }
    memcpy(out, literal, literalLength);
    return out + literalLength;
}

JSON_PIECE void Commit(jsonBuffer_t *buffer, uint64_t total) {
    buffer->length += static_cast<uint32_t>(total);
    buffer->text[buffer->length] = 0;
}

JSON_PIECE uint32_t CommaFor(const int *first) { return first && !*first ? 1 : 0; }

// Every value reaches the text through this or AppendQuoted: one piece (comma, literal, value)
// after one growth check.
JSON_PIECE int AppendPiece(jsonBuffer_t *buffer, int *first, const char *literal, uint32_t literalLength,
                           const char *value, uint32_t valueLength) {
    uint32_t comma = CommaFor(first);
    uint64_t total = static_cast<uint64_t>(comma) + literalLength + valueLength;
    if (!Reserve(buffer, total)) {
        return 0;
    }
    memcpy(Begin(buffer, comma, first, literal, literalLength), value, valueLength);
    Commit(buffer, total);
    return 1;
}

// Bytes written for each byte of a string; 0 for the NUL that ends it.
struct EscapeTable {
    uint8_t size[256];
    constexpr EscapeTable() : size() {
        for (int c = 0; c < 256; c++) {
            size[c] = c < 0x20 ? 6 : 1;
        }
        size[0] = 0;
        size[uint8_t{'"'}] = size[uint8_t{'\\'}] = 2;
        size[0x08] = size[0x0C] = size[0x0A] = size[0x0D] = size[0x09] = 2;
    }
};
constexpr EscapeTable kEscape;

// Measures a string up to its NUL or its width: its byte count and its escaped size.
inline uint64_t MeasureEscaped(const char *text, uint32_t width, uint32_t *count) {
    uint64_t size = 0;
    uint32_t n = 0;
    if (text) {
        for (; n < width; n++) {
            uint8_t bytes = kEscape.size[static_cast<unsigned char>(text[n])];
            if (!bytes) {
                break;
            }
            size += bytes;
        }
    }
    *count = n;
    return size;
}

// Writes the escaped bytes of a measured string; returns the end of what it wrote.
char *WriteEscaped(char *out, const char *text, uint32_t count, uint64_t escapedSize) {
    if (escapedSize == count) {
        if (count) {
            memcpy(out, text, count);  // the usual case: nothing to escape
        }
        return out + count;
    }
    for (uint32_t i = 0; i < count; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (kEscape.size[c] == 1) {
            *out++ = static_cast<char>(c);  // 0x7F and 0x80-0xFF included: the service takes them as they are
            continue;
        }
        *out++ = '\\';
        switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case 0x08: *out++ = 'b'; break;
            case 0x0C: *out++ = 'f'; break;
            case 0x0A: *out++ = 'n'; break;
            case 0x0D: *out++ = 'r'; break;
            case 0x09: *out++ = 't'; break;
            default: {
                char escape[8];
                Com_sprintf(escape, 7, "\\u%04x", c);
                memcpy(out - 1, escape, 6);
                out += 5;
                break;
            }
        }
    }
    return out;
}

// A piece whose value is a quoted, escaped string of at most width bytes, with text after it
// (the colon of a key).
int AppendQuoted(jsonBuffer_t *buffer, int *first, const char *literal, uint32_t literalLength, const char *text,
                 uint32_t width, const char *after, uint32_t afterLength) {
    uint32_t count = 0;
    uint64_t size = MeasureEscaped(text, width, &count);
    uint32_t comma = CommaFor(first);
    uint64_t total = comma + literalLength + size + 2 + afterLength;
    if (!Reserve(buffer, total)) {
        return 0;
    }
    char *out = Begin(buffer, comma, first, literal, literalLength);
    *out++ = '"';
    out = WriteEscaped(out, text, count, size);
    *out++ = '"';
    memcpy(out, after, afterLength);
    Commit(buffer, total);
    return 1;
}

// "%d" without the formatter, for the thousands of numbers in a full record; the digits end at the
// end of the 12-byte buffer.
inline uint32_t FormatInt(int value, char digits[12]) {
    int pos = 12;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) {
        digits[--pos] = '-';
    }
    return static_cast<uint32_t>(12 - pos);
}

JSON_PIECE int AppendIntPiece(jsonBuffer_t *buffer, int *first, const char *literal, uint32_t literalLength,
                              int value) {
    char digits[12];
    uint32_t n = FormatInt(value, digits);
    return AppendPiece(buffer, first, literal, literalLength, digits + 12 - n, n);
}

JSON_PIECE int AppendBoolPiece(jsonBuffer_t *buffer, int *first, const char *literal, uint32_t literalLength,
                               int value) {
    return value ? AppendPiece(buffer, first, literal, literalLength, "true", 4)
                 : AppendPiece(buffer, first, literal, literalLength, "false", 5);
}

// A NaN or an infinity is written as 0; 48 bytes hold "%.3f" of every finite float.
int AppendFloatPiece(jsonBuffer_t *buffer, int *first, const char *literal, uint32_t literalLength, float value) {
    if (std::isnan(value) || std::fabs(value) > 3.40282347e38f) {
        value = 0.0f;
    }
    char text[48];
    int length = Com_sprintf(text, sizeof(text), "%.3f", static_cast<double>(value));
    return AppendPiece(buffer, first, literal, literalLength, text, static_cast<uint32_t>(length));
}

// "[", the ints separated by ",", "]".
int AppendIntListPiece(jsonBuffer_t *buffer, int *first, const char *literal, uint32_t literalLength,
                       const int32_t *values, int count) {
    char text[2 + LADDER_MAX_LAPS * 12];
    uint32_t n = 0;
    text[n++] = '[';
    for (int i = 0; i < count; i++) {
        if (i) {
            text[n++] = ',';
        }
        char digits[12];
        uint32_t d = FormatInt(values[i], digits);
        memcpy(text + n, digits + 12 - d, d);
        n += d;
    }
    text[n++] = ']';
    return AppendPiece(buffer, first, literal, literalLength, text, n);
}

}  // namespace

extern "C" {

int Json_Init(jsonBuffer_t *buffer) {
    buffer->length = 0;
    buffer->capacity = 0;
    buffer->text = static_cast<char *>(Z_Malloc(LADDER_JSON_INITIAL_CAPACITY));
    if (!buffer->text) {
        return 0;
    }
    buffer->capacity = LADDER_JSON_INITIAL_CAPACITY;
    buffer->text[0] = 0;
    return 1;
}

int Json_AppendRaw(jsonBuffer_t *buffer, const char *bytes, uint32_t count) {
    return AppendPiece(buffer, nullptr, "", 0, bytes, count);
}

int Json_AppendChar(jsonBuffer_t *buffer, char c) { return Json_AppendRaw(buffer, &c, 1); }

int Json_AppendComma(jsonBuffer_t *buffer) { return Json_AppendChar(buffer, ','); }

int Json_AppendInt(jsonBuffer_t *buffer, int value) { return AppendIntPiece(buffer, nullptr, "", 0, value); }

int Json_AppendBool(jsonBuffer_t *buffer, int value) { return AppendBoolPiece(buffer, nullptr, "", 0, value); }

int Json_AppendFloat(jsonBuffer_t *buffer, float value) { return AppendFloatPiece(buffer, nullptr, "", 0, value); }

int Json_AppendString(jsonBuffer_t *buffer, const char *text) {
    return AppendQuoted(buffer, nullptr, "", 0, text, UINT32_MAX, "", 0);
}

int Json_AppendStringField(jsonBuffer_t *buffer, const char *field, uint32_t width) {
    return AppendQuoted(buffer, nullptr, "", 0, field, width, "", 0);
}

int Json_AppendKey(jsonBuffer_t *buffer, const char *key, int *first) {
    return AppendQuoted(buffer, first, "", 0, key, UINT32_MAX, ":", 1);
}

int Json_AppendIntArray(jsonBuffer_t *buffer, const int32_t values[6]) {
    return AppendIntListPiece(buffer, nullptr, "", 0, values, 6);
}

int Ladder_IsWholeDocument(const char *text, int length) {
    if (length < 2 || text[0] != '{') {
        return 0;
    }
    int depth = 0;
    int inString = 0;
    for (int i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) {
            return 0;
        }
        if (inString) {
            if (c == '\\') {
                i++;  // the escaped byte, whatever it is, ends nothing
                if (i == length || static_cast<unsigned char>(text[i]) < 0x20) {
                    return 0;
                }
            } else if (c == '"') {
                inString = 0;
            }
        } else if (c == '"') {
            inString = 1;
        } else if (c == '{' || c == '[') {
            depth++;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i == length - 1;
        }
    }
    return 0;
}

}  // extern "C"

namespace {

// A member's quoted key with its colon, a constant that needs no escaping, and its length.
#define KEY(name) "\"" name "\":", static_cast<uint32_t>(sizeof("\"" name "\":") - 1)
#define FIELD(record, member) (record)->member, static_cast<uint32_t>(sizeof((record)->member))

#define KeyInt(b, name, first, value) AppendIntPiece(b, first, KEY(name), value)
#define KeyBool(b, name, first, value) AppendBoolPiece(b, first, KEY(name), value)
#define KeyFloat(b, name, first, value) AppendFloatPiece(b, first, KEY(name), value)
#define KeyIntList(b, name, first, values, count) AppendIntListPiece(b, first, KEY(name), values, count)
#define KeyString(b, name, first, text, width) AppendQuoted(b, first, KEY(name), text, width, "", 0)
#define KeyField(b, name, first, record, member) AppendQuoted(b, first, KEY(name), FIELD(record, member), "", 0)
// A nested object or array opens in the same piece as its key.
#define KeyOpen(b, name, first, bracket) AppendPiece(b, first, KEY(name), bracket, 1)

int WritePlayer(jsonBuffer_t *b, int *firstPlayer, const ladderPlayer_t *p) {
    int first = 1;
    if (!AppendPiece(b, firstPlayer, "", 0, "{", 1)) return 0;
    if (!KeyInt(b, "clientNum", &first, p->clientNum)) return 0;
    if (!KeyField(b, "playerId", &first, p, playerId)) return 0;
    if (!KeyField(b, "guid", &first, p, guid)) return 0;
    if (!KeyField(b, "name", &first, p, name)) return 0;
    if (!KeyField(b, "cleanName", &first, p, cleanName)) return 0;
    if (!KeyField(b, "displayName", &first, p, cleanName)) return 0;
    if (!KeyField(b, "model", &first, p, model)) return 0;
    if (!KeyField(b, "vehicle", &first, p, vehicle)) return 0;
    if (!KeyInt(b, "team", &first, p->team)) return 0;
    if (!KeyString(b, "teamName", &first, TeamName(p->team), UINT32_MAX)) return 0;
    if (!KeyBool(b, "isBot", &first, p->isBot)) return 0;
    if (!KeyInt(b, "score", &first, p->score)) return 0;
    if (!KeyInt(b, "rawScore", &first, p->score)) return 0;
    if (!KeyInt(b, "ping", &first, p->ping)) return 0;
    if (!KeyInt(b, "time", &first, p->time)) return 0;
    if (!KeyInt(b, "scoreFlags", &first, p->scoreFlags)) return 0;
    if (!KeyInt(b, "powerUps", &first, p->powerUps)) return 0;
    if (!KeyInt(b, "accuracy", &first, p->accuracy)) return 0;
    if (!KeyInt(b, "impressiveCount", &first, p->impressiveCount)) return 0;
    if (!KeyInt(b, "impressiveTelefragCount", &first, p->impressiveTelefragCount)) return 0;
    if (!KeyInt(b, "excellentCount", &first, p->excellentCount)) return 0;
    if (!KeyInt(b, "gauntletCount", &first, p->gauntletCount)) return 0;
    if (!KeyInt(b, "defendCount", &first, p->defendCount)) return 0;
    if (!KeyInt(b, "assistCount", &first, p->assistCount)) return 0;
    if (!KeyBool(b, "perfect", &first, p->perfect)) return 0;
    if (!KeyInt(b, "captures", &first, p->captures)) return 0;
    if (!KeyInt(b, "damageDealt", &first, p->damageDealt)) return 0;
    if (!KeyInt(b, "damageTaken", &first, p->damageTaken)) return 0;
    if (!KeyInt(b, "position", &first, p->position)) return 0;
    if (!KeyInt(b, "bestLapMs", &first, p->bestLapMs)) return 0;
    if (!KeyInt(b, "totalRaceMs", &first, p->totalRaceMs)) return 0;
    if (!KeyInt(b, "lapCount", &first, p->lapCount)) return 0;
    int laps = p->lapCount > LADDER_MAX_LAPS ? LADDER_MAX_LAPS : p->lapCount;
    if (laps < 0) laps = 0;
    if (!KeyIntList(b, "lapTimes", &first, p->lapTimes, laps)) return 0;
    if (!KeyInt(b, "kills", &first, p->kills)) return 0;
    if (!KeyInt(b, "deaths", &first, p->deaths)) return 0;
    if (!KeyInt(b, "zoneHoldMs", &first, p->zoneHoldMs)) return 0;
    if (!KeyInt(b, "zoneActiveSigil", &first, p->zoneActiveSigil)) return 0;
    if (!KeyInt(b, "survivalMs", &first, p->survivalMs)) return 0;
    if (!KeyInt(b, "eliminationRound", &first, p->eliminationRound)) return 0;
    if (!KeyInt(b, "eliminationPlayersRemaining", &first, p->eliminationPlayersRemaining)) return 0;
    if (!KeyFloat(b, "eliminationMetric", &first, p->eliminationMetric)) return 0;
    if (!KeyInt(b, "finishRaceTime", &first, p->finishRaceTime)) return 0;
    if (!KeyFloat(b, "kdRatio", &first, p->kdRatio)) return 0;
    return Json_AppendChar(b, '}');
}

int WriteDocument(jsonBuffer_t *b, const ladderMatch_t *m) {
    int top = 1;
    if (!Json_AppendChar(b, '{')) return 0;
    if (!KeyField(b, "matchId", &top, m, matchId)) return 0;
    if (!KeyField(b, "mode", &top, m, mode)) return 0;
    if (!KeyInt(b, "gametype", &top, m->gametype)) return 0;
    if (!KeyField(b, "map", &top, m, map)) return 0;
    if (!KeyField(b, "startTime", &top, m, startTime)) return 0;
    if (!KeyField(b, "endTime", &top, m, endTime)) return 0;
    if (!KeyField(b, "duration", &top, m, duration)) return 0;
    if (!KeyInt(b, "startEpoch", &top, m->startEpoch)) return 0;
    if (!KeyInt(b, "endEpoch", &top, m->endEpoch)) return 0;
    if (!KeyInt(b, "durationSeconds", &top, m->durationSeconds)) return 0;

    int inner = 1;
    if (!KeyOpen(b, "server", &top, "{")) return 0;
    if (!KeyField(b, "name", &inner, m, serverName)) return 0;
    if (!KeyField(b, "host", &inner, m, serverHost)) return 0;
    if (!KeyField(b, "build", &inner, m, serverBuild)) return 0;
    if (!Json_AppendChar(b, '}')) return 0;

    inner = 1;
    if (!KeyOpen(b, "settings", &top, "{")) return 0;
    if (!KeyInt(b, "g_gametype", &inner, m->gametype)) return 0;
    if (!KeyInt(b, "levelStartTime", &inner, m->levelStartTime)) return 0;
    if (!KeyInt(b, "levelEndTime", &inner, m->levelEndTime)) return 0;
    if (!KeyInt(b, "raceStartTime", &inner, m->raceStartTime)) return 0;
    if (!KeyInt(b, "raceEndTime", &inner, m->raceEndTime)) return 0;
    if (!KeyInt(b, "finishRaceTime", &inner, m->finishRaceTime)) return 0;
    if (!KeyInt(b, "winnerClientNum", &inner, m->winnerClientNum)) return 0;
    if (!KeyInt(b, "numberOfLaps", &inner, m->numberOfLaps)) return 0;
    if (!KeyBool(b, "trackReversed", &inner, m->trackReversed)) return 0;
    if (!KeyInt(b, "eliminationStartDelay", &inner, m->eliminationStartDelay)) return 0;
    if (!KeyInt(b, "eliminationInterval", &inner, m->eliminationInterval)) return 0;
    if (!KeyInt(b, "eliminationWarning", &inner, m->eliminationWarning)) return 0;
    if (!Json_AppendChar(b, '}')) return 0;

    if (!KeyIntList(b, "teamScores", &top, m->teamScores, LADDER_TEAM_COUNT)) return 0;
    if (!KeyIntList(b, "teamTimes", &top, m->teamTimes, LADDER_TEAM_COUNT)) return 0;

    int count = m->playerCount;
    if (count < 0) {
        count = 0;
    } else if (count > LADDER_MAX_PLAYERS) {
        Com_ConsolePrint("Ladder: clamping playerCount from %d to %d\n", count, LADDER_MAX_PLAYERS);
        count = LADDER_MAX_PLAYERS;
    }
    if (!KeyInt(b, "playerCount", &top, count)) return 0;
    if (!KeyOpen(b, "players", &top, "[")) return 0;
    int firstPlayer = 1;
    for (int i = 0; i < count; i++) {
        if (!WritePlayer(b, &firstPlayer, &m->players[i])) return 0;
    }
    return Json_AppendChar(b, ']') && Json_AppendChar(b, '}');
}

}  // namespace

// A written document is never empty: it begins with its opening brace.
extern "C" int Ladder_SerializeMatch(const ladderMatch_t *match, char **text, int *length) {
    *text = nullptr;
    *length = 0;
    jsonBuffer_t buffer;
    if (!Json_Init(&buffer) || !WriteDocument(&buffer, match)) {
        if (buffer.text) {
            Z_Free(buffer.text);
        }
        Com_ConsolePrint("Ladder: failed to serialize match payload\n");
        return 0;
    }
    *text = buffer.text;
    *length = static_cast<int>(buffer.length);
    return 1;
}
