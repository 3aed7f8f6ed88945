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
int Reserve(jsonBuffer_t *buffer, uint32_t count) {
    if (!buffer->text) {
        return 0;
    }
    uint64_t needed = static_cast<uint64_t>(buffer->length) + count + 1;
    if (needed <= buffer->capacity) {
        return 1;
    }
    uint64_t capacity = buffer->capacity ? buffer->capacity : LADDER_JSON_INITIAL_CAPACITY;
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

// Appends bytes that are known to need no escaping; room must have been reserved.
inline void Put(jsonBuffer_t *buffer, const char *bytes, uint32_t count) {
    memcpy(buffer->text + buffer->length, bytes, count);
    buffer->length += count;
    buffer->text[buffer->length] = 0;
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

// A quoted string with optional text around it (the key's comma and colon), written after one
// growth check for the whole piece.
int AppendQuoted(jsonBuffer_t *buffer, const char *before, uint32_t beforeLength, const char *text, uint32_t width,
                 const char *after, uint32_t afterLength) {
    uint32_t count = 0;
    uint64_t size = MeasureEscaped(text, width, &count);
    uint64_t total = beforeLength + size + 2 + afterLength;
    if (total > 0x40000000u || !Reserve(buffer, static_cast<uint32_t>(total))) {
        return 0;
    }
    char *out = buffer->text + buffer->length;
    memcpy(out, before, beforeLength);
    out += beforeLength;
    *out++ = '"';
    out = WriteEscaped(out, text, count, size);
    *out++ = '"';
    memcpy(out, after, afterLength);
    buffer->length += static_cast<uint32_t>(total);
    buffer->text[buffer->length] = 0;
    return 1;
}

// "%d" without the formatter; digits end at the end of the 12-byte buffer.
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

int AppendEscaped(jsonBuffer_t *buffer, const char *text, uint32_t width) {
    return AppendQuoted(buffer, "", 0, text, width, "", 0);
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
    if (!Reserve(buffer, count)) {
        return 0;
    }
    Put(buffer, bytes, count);
    return 1;
}

int Json_AppendChar(jsonBuffer_t *buffer, char c) { return Json_AppendRaw(buffer, &c, 1); }

int Json_AppendComma(jsonBuffer_t *buffer) { return Json_AppendChar(buffer, ','); }

int Json_AppendInt(jsonBuffer_t *buffer, int value) {
    // The same text "%d" gives, without a trip through the formatter for each of the thousands of
    // numbers in a full record.
    char digits[12];
    uint32_t count = FormatInt(value, digits);
    return Json_AppendRaw(buffer, digits + 12 - count, count);
}

int Json_AppendBool(jsonBuffer_t *buffer, int value) {
    return value ? Json_AppendRaw(buffer, "true", 4) : Json_AppendRaw(buffer, "false", 5);
}

int Json_AppendFloat(jsonBuffer_t *buffer, float value) {
    if (std::isnan(value) || std::fabs(value) > 3.40282347e38f) {
        value = 0.0f;
    }
    char text[48];
    int length = Com_sprintf(text, sizeof(text), "%.3f", static_cast<double>(value));
    if (length < 0 || length >= static_cast<int>(sizeof(text))) {
        return 0;
    }
    return Json_AppendRaw(buffer, text, static_cast<uint32_t>(length));
}

int Json_AppendString(jsonBuffer_t *buffer, const char *text) { return AppendEscaped(buffer, text, UINT32_MAX); }

int Json_AppendStringField(jsonBuffer_t *buffer, const char *field, uint32_t width) {
    return AppendEscaped(buffer, field, width);
}

int Json_AppendKey(jsonBuffer_t *buffer, const char *key, int *first) {
    // The comma, the key as Json_AppendString writes it and the colon, in one piece.
    int comma = !*first;
    if (!buffer->text) {
        return 0;
    }
    *first = 0;
    return AppendQuoted(buffer, ",", comma ? 1 : 0, key, UINT32_MAX, ":", 1);
}

int Json_AppendIntArray(jsonBuffer_t *buffer, const int32_t values[6]) {
    if (!Json_AppendChar(buffer, '[')) {
        return 0;
    }
    for (int i = 0; i < 6; i++) {
        if ((i && !Json_AppendComma(buffer)) || !Json_AppendInt(buffer, values[i])) {
            return 0;
        }
    }
    return Json_AppendChar(buffer, ']');
}

}  // extern "C"

namespace {

#define FIELD(record, member) (record)->member, static_cast<uint32_t>(sizeof((record)->member))

// The document's members are written whole: the comma, the quoted key (a constant that needs no
// escaping, so it is copied as it stands) and the value, after one growth check. The text is the
// same as key and value appended one by one; a full record holds some three thousand members.
template <size_t N>
inline char *PutKey(jsonBuffer_t *b, int *first, const char (&quotedKey)[N], uint32_t valueSize, uint32_t *total) {
    uint32_t comma = *first ? 0 : 1;
    *total = comma + static_cast<uint32_t>(N - 1) + valueSize;
    if (!Reserve(b, *total)) {
        return nullptr;
    }
    *first = 0;
    char *out = b->text + b->length;
    if (comma) {
        *out++ = ',';
    }
    memcpy(out, quotedKey, N - 1);
    return out + N - 1;
}

inline void Finish(jsonBuffer_t *b, uint32_t total) {
    b->length += total;
    b->text[b->length] = 0;
}


template <size_t N>
int KeyIntLit(jsonBuffer_t *b, const char (&quotedKey)[N], int *first, int value) {
    char digits[12];
    uint32_t n = FormatInt(value, digits);
    uint32_t total;
    char *out = PutKey(b, first, quotedKey, n, &total);
    if (!out) return 0;
    memcpy(out, digits + 12 - n, n);
    Finish(b, total);
    return 1;
}

template <size_t N>
int KeyBoolLit(jsonBuffer_t *b, const char (&quotedKey)[N], int *first, int value) {
    uint32_t total;
    char *out = PutKey(b, first, quotedKey, value ? 4 : 5, &total);
    if (!out) return 0;
    memcpy(out, value ? "true" : "false", value ? 4 : 5);
    Finish(b, total);
    return 1;
}

template <size_t N>
int KeyFieldLit(jsonBuffer_t *b, const char (&quotedKey)[N], int *first, const char *field, uint32_t width) {
    uint32_t count = 0;
    uint64_t size = MeasureEscaped(field, width, &count);
    uint32_t total;
    char *out = PutKey(b, first, quotedKey, static_cast<uint32_t>(size) + 2, &total);
    if (!out) return 0;
    *out++ = '"';
    out = WriteEscaped(out, field, count, size);
    *out = '"';
    Finish(b, total);
    return 1;
}

template <size_t N>
int KeyFloatLit(jsonBuffer_t *b, const char (&quotedKey)[N], int *first, float value) {
    int comma = !*first;
    *first = 0;
    return Json_AppendRaw(b, ",", comma ? 1 : 0) && Json_AppendRaw(b, quotedKey, N - 1) && Json_AppendFloat(b, value);
}

// An array of ints, "[" and the values separated by "," and "]", as one member.
template <size_t N>
int KeyIntList(jsonBuffer_t *b, const char (&quotedKey)[N], int *first, const int32_t *values, int count) {
    char text[2 + LADDER_MAX_LAPS * 12];
    uint32_t n = 0;
    text[n++] = '[';
    for (int i = 0; i < count; i++) {
        if (i) text[n++] = ',';
        char digits[12];
        uint32_t d = FormatInt(values[i], digits);
        memcpy(text + n, digits + 12 - d, d);
        n += d;
    }
    text[n++] = ']';
    uint32_t total;
    char *out = PutKey(b, first, quotedKey, n, &total);
    if (!out) return 0;
    memcpy(out, text, n);
    Finish(b, total);
    return 1;
}

#define KeyInt(b, key, first, value) KeyIntLit(b, "\"" key "\":", first, value)
#define KeyBool(b, key, first, value) KeyBoolLit(b, "\"" key "\":", first, value)
#define KeyFloat(b, key, first, value) KeyFloatLit(b, "\"" key "\":", first, value)
#define KeyField(b, key, first, ...) KeyFieldLit(b, "\"" key "\":", first, __VA_ARGS__)

int WritePlayer(jsonBuffer_t *b, const ladderPlayer_t *p) {
    int first = 1;
    if (!Json_AppendChar(b, '{')) return 0;
    if (!KeyInt(b, "clientNum", &first, p->clientNum)) return 0;
    if (!KeyField(b, "playerId", &first, FIELD(p, playerId))) return 0;
    if (!KeyField(b, "guid", &first, FIELD(p, guid))) return 0;
    if (!KeyField(b, "name", &first, FIELD(p, name))) return 0;
    if (!KeyField(b, "cleanName", &first, FIELD(p, cleanName))) return 0;
    if (!KeyField(b, "displayName", &first, FIELD(p, cleanName))) return 0;
    if (!KeyField(b, "model", &first, FIELD(p, model))) return 0;
    if (!KeyField(b, "vehicle", &first, FIELD(p, vehicle))) return 0;
    if (!KeyInt(b, "team", &first, p->team)) return 0;
    if (!Json_AppendKey(b, "teamName", &first) || !Json_AppendString(b, TeamName(p->team))) return 0;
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
    if (!KeyIntList(b, "\"lapTimes\":", &first, p->lapTimes, laps)) return 0;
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
    if (!KeyField(b, "matchId", &top, FIELD(m, matchId))) return 0;
    if (!KeyField(b, "mode", &top, FIELD(m, mode))) return 0;
    if (!KeyInt(b, "gametype", &top, m->gametype)) return 0;
    if (!KeyField(b, "map", &top, FIELD(m, map))) return 0;
    if (!KeyField(b, "startTime", &top, FIELD(m, startTime))) return 0;
    if (!KeyField(b, "endTime", &top, FIELD(m, endTime))) return 0;
    if (!KeyField(b, "duration", &top, FIELD(m, duration))) return 0;
    if (!KeyInt(b, "startEpoch", &top, m->startEpoch)) return 0;
    if (!KeyInt(b, "endEpoch", &top, m->endEpoch)) return 0;
    if (!KeyInt(b, "durationSeconds", &top, m->durationSeconds)) return 0;

    int inner = 1;
    if (!Json_AppendKey(b, "server", &top) || !Json_AppendChar(b, '{')) return 0;
    if (!KeyField(b, "name", &inner, FIELD(m, serverName))) return 0;
    if (!KeyField(b, "host", &inner, FIELD(m, serverHost))) return 0;
    if (!KeyField(b, "build", &inner, FIELD(m, serverBuild))) return 0;
    if (!Json_AppendChar(b, '}')) return 0;

    inner = 1;
    if (!Json_AppendKey(b, "settings", &top) || !Json_AppendChar(b, '{')) return 0;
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

    if (!KeyIntList(b, "\"teamScores\":", &top, m->teamScores, LADDER_TEAM_COUNT)) return 0;
    if (!KeyIntList(b, "\"teamTimes\":", &top, m->teamTimes, LADDER_TEAM_COUNT)) return 0;

    int count = m->playerCount;
    if (count < 0) {
        count = 0;
    } else if (count > LADDER_MAX_PLAYERS) {
        Com_ConsolePrint("Ladder: clamping playerCount from %d to %d\n", count, LADDER_MAX_PLAYERS);
        count = LADDER_MAX_PLAYERS;
    }
    if (!KeyInt(b, "playerCount", &top, count)) return 0;
    if (!Json_AppendKey(b, "players", &top) || !Json_AppendChar(b, '[')) return 0;
    for (int i = 0; i < count; i++) {
        if ((i && !Json_AppendComma(b)) || !WritePlayer(b, &m->players[i])) return 0;
    }
    return Json_AppendChar(b, ']') && Json_AppendChar(b, '}');
}

}  // namespace

extern "C" int Ladder_SerializeMatch(const ladderMatch_t *match, char **text, int *length) {
    *text = nullptr;
    *length = 0;
    jsonBuffer_t buffer;
    int ok = match && Json_Init(&buffer);
    if (ok) {
        ok = WriteDocument(&buffer, match) && buffer.length > 0;
    }
    if (!ok) {
        if (match && buffer.text) {
            Z_Free(buffer.text);
        }
        Com_ConsolePrint("Ladder: failed to serialize match payload\n");
        return 0;
    }
    *text = buffer.text;
    *length = static_cast<int>(buffer.length);
    return 1;
}
