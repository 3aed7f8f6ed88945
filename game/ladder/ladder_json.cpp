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

// Bytes written for one byte of a string.
inline uint32_t EscapedSize(unsigned char c) {
    if (c == '"' || c == '\\' || c == 0x08 || c == 0x0C || c == 0x0A || c == 0x0D || c == 0x09) {
        return 2;
    }
    return c < 0x20 ? 6 : 1;
}

// The escaped string is measured first and then written straight into the block: one growth
// check for the whole string rather than one per byte.
int AppendEscaped(jsonBuffer_t *buffer, const char *text, uint32_t width) {
    uint32_t count = 0;
    uint64_t size = 2;
    if (text) {
        while (count < width && text[count]) {
            size += EscapedSize(static_cast<unsigned char>(text[count]));
            count++;
        }
    }
    if (size > 0x40000000u || !Reserve(buffer, static_cast<uint32_t>(size))) {
        return 0;
    }
    char *out = buffer->text + buffer->length;
    *out++ = '"';
    for (uint32_t i = 0; i < count; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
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
    *out++ = '"';
    buffer->length += static_cast<uint32_t>(size);
    *out = 0;
    return 1;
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
    char digits[32];
    int pos = static_cast<int>(sizeof(digits));
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) {
        digits[--pos] = '-';
    }
    return Json_AppendRaw(buffer, digits + pos, static_cast<uint32_t>(sizeof(digits)) - static_cast<uint32_t>(pos));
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
    if (*first) {
        *first = 0;
    } else if (!Json_AppendComma(buffer)) {
        return 0;
    }
    return Json_AppendString(buffer, key) && Json_AppendChar(buffer, ':');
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

int KeyInt(jsonBuffer_t *b, const char *key, int *first, int value) {
    return Json_AppendKey(b, key, first) && Json_AppendInt(b, value);
}

int KeyBool(jsonBuffer_t *b, const char *key, int *first, int value) {
    return Json_AppendKey(b, key, first) && Json_AppendBool(b, value);
}

int KeyFloat(jsonBuffer_t *b, const char *key, int *first, float value) {
    return Json_AppendKey(b, key, first) && Json_AppendFloat(b, value);
}

int KeyField(jsonBuffer_t *b, const char *key, int *first, const char *field, uint32_t width) {
    return Json_AppendKey(b, key, first) && Json_AppendStringField(b, field, width);
}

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
    if (!Json_AppendKey(b, "lapTimes", &first) || !Json_AppendChar(b, '[')) return 0;
    int laps = p->lapCount > LADDER_MAX_LAPS ? LADDER_MAX_LAPS : p->lapCount;
    if (laps < 0) laps = 0;
    for (int i = 0; i < laps; i++) {
        if ((i && !Json_AppendComma(b)) || !Json_AppendInt(b, p->lapTimes[i])) return 0;
    }
    if (!Json_AppendChar(b, ']')) return 0;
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

    if (!Json_AppendKey(b, "teamScores", &top) || !Json_AppendIntArray(b, m->teamScores)) return 0;
    if (!Json_AppendKey(b, "teamTimes", &top) || !Json_AppendIntArray(b, m->teamTimes)) return 0;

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
