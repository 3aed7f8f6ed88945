// A match record of any content, written as the JSON match document: the document must be the one
// the record's rules give (members, order, numbers, escapes, clamps) and parse as JSON; handed over
// through game system call 46 at any address of the module's data area, the stored report must be
// that same document, or nothing when the record does not lie wholly inside the area.
//
// Input: one byte with the record's misalignment (low three bits) and where the module puts it
// (next two bits: not handed over, inside the area, at its very end, past its end), then the
// record's bytes (missing ones are zero).

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/ladder/ladder_local.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/vm.h"

using namespace velkarn_fuzz;

namespace {

// Builds the expected JSON text of a match record with a second, plain writer and holds the output
// of Ladder_SerializeMatch to it byte for byte. LLVMFuzzerTestOneInput fills a record from the
// input, Document composes the expected text from small helpers that each return finished JSON,
// and CheckJson parses what was written. HandOver then sends the same bytes through the module's
// memory and compares the file left in the outbox folder. The engine and that folder are shared by
// successive inputs, so HandOver empties the folder and switches the ladder on and off around each
// call.
typedef std::vector<std::pair<std::string, std::string>> Members;

// Quotes a fixed-width field, stopping at the first NUL or at the width, so a field filled to its
// last byte is taken whole and not read beyond. Bytes 0x7F and up pass unchanged.
std::string Text(const char *field, size_t width) {
    std::string out = "\"";
    for (size_t i = 0; i < width && field[i]; i++) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0D: out += "\\r"; break;
        case 0x09: out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string Int(int32_t value) { return std::to_string(value); }
std::string Bool(int32_t value) { return value ? "true" : "false"; }

// JSON has no NaN or infinity, so both become 0.000. NaN needs its own test because comparing it
// with FLT_MAX is false. Finite values get three decimals: 1.23456 gives 1.235 and -0.5 gives
// -0.500.
std::string Float(float value) {
    if (std::isnan(value) || std::fabs(value) > FLT_MAX) {
        return "0.000";
    }
    char text[64];
    snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

std::string Ints(const int32_t *values, int count) {
    std::string out = "[";
    for (int i = 0; i < count; i++) {
        out += (i ? "," : "") + Int(values[i]);
    }
    return out + "]";
}

// Values are inserted as they are and must already be JSON text, with strings quoted by Text.
// Names are not escaped. Member order and the absence of spaces matter, because the result is
// compared as text and not as parsed JSON.
std::string Object(const Members &members) {
    std::string out = "{";
    for (size_t i = 0; i < members.size(); i++) {
        out += (i ? ",\"" : "\"") + members[i].first + "\":" + members[i].second;
    }
    return out + "}";
}

// The field must be an array inside the record: for a pointer, sizeof would give the pointer's
// size instead of the text's width.
#define TEXT(record, field) Text(record.field, sizeof record.field)

// Numbers other than 1, 2 and 5, negative ones included, are named "free"; the "team" member
// beside it still shows the raw number.
std::string TeamName(int32_t team) {
    return team == 1 ? "\"red\"" : team == 2 ? "\"blue\"" : team == 5 ? "\"spectator\"" : "\"free\"";
}

std::string Player(const ladderPlayer_t &p) {
    // The clamp bounds only how many lapTimes are read from the array. The lapCount member keeps
    // the raw value, so a count of -1 is written as -1 next to an empty list.
    int laps = std::max(0, std::min(p.lapCount, LADDER_MAX_LAPS));
    return Object({
        {"clientNum", Int(p.clientNum)}, {"playerId", TEXT(p, playerId)}, {"guid", TEXT(p, guid)},
        {"name", TEXT(p, name)}, {"cleanName", TEXT(p, cleanName)}, {"displayName", TEXT(p, cleanName)},
        {"model", TEXT(p, model)}, {"vehicle", TEXT(p, vehicle)}, {"team", Int(p.team)},
        {"teamName", TeamName(p.team)}, {"isBot", Bool(p.isBot)}, {"score", Int(p.score)},
        {"rawScore", Int(p.score)}, {"ping", Int(p.ping)}, {"time", Int(p.time)},
        {"scoreFlags", Int(p.scoreFlags)}, {"powerUps", Int(p.powerUps)}, {"accuracy", Int(p.accuracy)},
        {"impressiveCount", Int(p.impressiveCount)}, {"impressiveTelefragCount", Int(p.impressiveTelefragCount)},
        {"excellentCount", Int(p.excellentCount)}, {"gauntletCount", Int(p.gauntletCount)},
        {"defendCount", Int(p.defendCount)}, {"assistCount", Int(p.assistCount)}, {"perfect", Bool(p.perfect)},
        {"captures", Int(p.captures)}, {"damageDealt", Int(p.damageDealt)}, {"damageTaken", Int(p.damageTaken)},
        {"position", Int(p.position)}, {"bestLapMs", Int(p.bestLapMs)}, {"totalRaceMs", Int(p.totalRaceMs)},
        {"lapCount", Int(p.lapCount)}, {"lapTimes", Ints(p.lapTimes, laps)}, {"kills", Int(p.kills)},
        {"deaths", Int(p.deaths)}, {"zoneHoldMs", Int(p.zoneHoldMs)}, {"zoneActiveSigil", Int(p.zoneActiveSigil)},
        {"survivalMs", Int(p.survivalMs)}, {"eliminationRound", Int(p.eliminationRound)},
        {"eliminationPlayersRemaining", Int(p.eliminationPlayersRemaining)},
        {"eliminationMetric", Float(p.eliminationMetric)}, {"finishRaceTime", Int(p.finishRaceTime)},
        {"kdRatio", Float(p.kdRatio)},
    });
}

// Keeps the loop in Document inside the players array. Unlike lapCount, the clamped value is also
// what the document states, so a playerCount of 70 is written as 64 and a negative one as 0.
int PlayerCount(const ladderMatch_t &r) { return std::max(0, std::min(r.playerCount, LADDER_MAX_PLAYERS)); }

// The document the record's rules give.
std::string Document(const ladderMatch_t &r) {
    std::string players = "[";
    for (int i = 0; i < PlayerCount(r); i++) {
        players += (i ? "," : "") + Player(r.players[i]);
    }
    players += "]";
    // These 16 outer members are the number CheckJson expects, so adding or removing one means
    // changing both. The game type appears twice, here and as g_gametype in the settings. The
    // record's valid word is not written.
    return Object({
        {"matchId", TEXT(r, matchId)}, {"mode", TEXT(r, mode)}, {"gametype", Int(r.gametype)},
        {"map", TEXT(r, map)}, {"startTime", TEXT(r, startTime)}, {"endTime", TEXT(r, endTime)},
        {"duration", TEXT(r, duration)}, {"startEpoch", Int(r.startEpoch)}, {"endEpoch", Int(r.endEpoch)},
        {"durationSeconds", Int(r.durationSeconds)},
        {"server", Object({{"name", TEXT(r, serverName)}, {"host", TEXT(r, serverHost)},
                           {"build", TEXT(r, serverBuild)}})},
        {"settings", Object({
             {"g_gametype", Int(r.gametype)}, {"levelStartTime", Int(r.levelStartTime)},
             {"levelEndTime", Int(r.levelEndTime)}, {"raceStartTime", Int(r.raceStartTime)},
             {"raceEndTime", Int(r.raceEndTime)}, {"finishRaceTime", Int(r.finishRaceTime)},
             {"winnerClientNum", Int(r.winnerClientNum)}, {"numberOfLaps", Int(r.numberOfLaps)},
             {"trackReversed", Bool(r.trackReversed)}, {"eliminationStartDelay", Int(r.eliminationStartDelay)},
             {"eliminationInterval", Int(r.eliminationInterval)}, {"eliminationWarning", Int(r.eliminationWarning)},
         })},
        {"teamScores", Ints(r.teamScores, LADDER_TEAM_COUNT)}, {"teamTimes", Ints(r.teamTimes, LADDER_TEAM_COUNT)},
        {"playerCount", Int(PlayerCount(r))}, {"players", players},
    });
}

// Only a count above the limit is reported; a negative one is clamped to 0 silently. The 64 is
// spelled out in the text and has to follow LADDER_MAX_PLAYERS.
std::string ClampMessage(const ladderMatch_t &r) {
    return r.playerCount > LADDER_MAX_PLAYERS
               ? "Ladder: clamping playerCount from " + std::to_string(r.playerCount) + " to 64\n"
               : "";
}

// The writer copies bytes from 0x80 up unchanged, as the record holds them, so a document is UTF-8
// only when the record's texts are; its JSON structure is checked with those bytes shown as '?'.
void CheckJson(const std::string &document, const ladderMatch_t &r) {
    std::string masked = document;
    for (char &c : masked) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value for the
    // check below. The ordered type keeps members in text order; the plain json type would sort
    // them, and begin() would no longer be the first one written.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(masked, nullptr, false);
    FUZZ_CHECK(!parsed.is_discarded() && parsed.is_object() && parsed.size() == 16,
               "the document is one JSON object of 16 members");
    FUZZ_CHECK(parsed["players"].is_array() && parsed["players"].size() == static_cast<size_t>(PlayerCount(r)),
               "the players array holds the clamped count");
    FUZZ_CHECK(parsed.begin().key() == "matchId", "the document begins with the match identifier");
}

std::string outbox;
const uint32_t kRecordSize = sizeof(ladderMatch_t);

// The record handed over by the module through system call 46 at the address it chose; the
// module's copy is cut off where its data area ends.
void HandOver(const std::string &bytes, uint32_t address, const ladderMatch_t &record, const std::string &document) {
    // The mask is the area's size less one: a mask of 0xFFFFFF stands for 0x1000000 bytes.
    const uint32_t area = static_cast<uint32_t>(gvm->dataMask) + 1;
    const bool inside = address + kRecordSize <= area;
    EmptyFolder(outbox);
    Cvar_SetString("sv_ladderEnabled", "1");
    Ladder_Init();
    // Cleared after Ladder_Init, so what start-up prints is not taken for output of the hand-over.
    ClearConsole();
    // A record starting one byte too late has only its first kRecordSize - 1 bytes copied, which
    // keeps this write inside the area. The address must not be above the area's size.
    memcpy(gvm->dataBase + address, bytes.data(), std::min(kRecordSize, area - address));
    intptr_t args[2] = {G_SUBMIT_LADDER_MATCH, static_cast<intptr_t>(address)};
    FUZZ_CHECK(gvm->systemCall(args) == 0, "system call 46 returns 0");
    std::vector<std::string> stored = FolderNames(outbox);
    // The valid word counts only on this path: an invalid record with 70 players prints no clamp
    // message here, although serializing it directly does.
    if (!inside || !record.valid) {
        FUZZ_CHECK(Console().empty() && stored.empty(),
                   inside ? "a record whose valid word is 0 is ignored" : "a record not wholly inside is ignored");
    } else {
        FUZZ_CHECK(Console() == ClampMessage(record), "the hand-over prints only the clamp");
        FUZZ_CHECK(stored.size() == 1, "the report is stored");
        std::string content;
        FUZZ_CHECK(ReadFile(outbox + "/" + stored[0], &content) && content == document,
                   "the stored report is the record's document");
    }
    Ladder_Shutdown();
    Cvar_SetString("sv_ladderEnabled", "0");
}

Seeds MakeSeeds() {
    auto record = std::make_unique<ladderMatch_t>();
    memset(record.get(), 0, sizeof *record);
    record->valid = 1;
    strcpy(record->matchId, "race-12");
    strcpy(record->mode, "race");
    record->gametype = 3;
    strcpy(record->map, "vkn_harbour");
    record->playerCount = 2;
    record->teamScores[1] = 4;
    for (int i = 0; i < 2; i++) {
        ladderPlayer_t &p = record->players[i];
        p.clientNum = i;
        strcpy(p.name, i ? "Tab\there \"q\" \x01" : "\xc3\xa9l\xff\x7f");
        // Leaves no NUL in the field, so only its width ends the text.
        memset(p.cleanName, 'c', sizeof p.cleanName);
        p.team = i + 1;
        p.lapCount = i ? 40 : -1;
        p.lapTimes[0] = 61000;
        p.eliminationMetric = i ? NAN : 1.23456f;
        p.kdRatio = i ? -INFINITY : -0.5f;
    }
    std::string bytes(reinterpret_cast<const char *>(record.get()), sizeof *record);
    Seeds seeds;
    // The low three bits are the misalignment and the next two the placement: 0x0b is placement 1
    // with misalignment 3, and 0x1b is placement 3 with 3, which ends 4 bytes past the area.
    for (char placement : {'\x08', '\x0b', '\x10', '\x1b', '\x00'}) {
        seeds.push_back(placement + bytes);
    }
    record->playerCount = 70;
    seeds.push_back('\x09' + std::string(reinterpret_cast<const char *>(record.get()), sizeof *record));
    // The explicit length keeps the NUL bytes in the string. The rest of the record is zero-filled
    // when the input is run.
    seeds.push_back(std::string("\x08\x01\x00\x00\x00", 5));
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    WriteSeedsIfAsked(MakeSeeds());
    // Must be set before the first input runs, since HandOver empties and lists this folder.
    outbox = StartServer();
    Cvar_SetString("sv_ladderUrl", kUnreachableLadder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t misalignment = data[0] & 7;
    const int placement = (data[0] >> 3) & 3;
    // Bytes beyond one record are ignored, and a one-byte input gives an all-zero record.
    std::string bytes = Bytes(data + 1, std::min<size_t>(size - 1, kRecordSize));
    bytes.resize(kRecordSize, '\0');
    auto record = std::make_unique<ladderMatch_t>();
    memcpy(record.get(), bytes.data(), kRecordSize);

    const std::string document = Document(*record);
    // Taken before serializing and compared at the very end, so it covers both the text freed
    // below and whatever the hand-over allocates up to Ladder_Shutdown.
    const int zoneBefore = Z_LiveBlocks();
    ClearConsole();
    char *text = nullptr;
    int length = 0;
    FUZZ_CHECK(Ladder_SerializeMatch(record.get(), &text, &length) == 1 && text, "every record gives a document");
    const std::string written(text, static_cast<size_t>(length));
    // The length leaves out the final NUL; a NUL inside the text would make strlen come out
    // shorter.
    FUZZ_CHECK(strlen(text) == static_cast<size_t>(length), "the document's length is its text's");
    Z_Free(text);
    FUZZ_CHECK(Console() == ClampMessage(*record), "serializing prints only the clamp");
    FUZZ_CHECK(written == document, "the document is the record's: expected\n" + Shown(document) + "\nwritten\n" +
                                        Shown(written));
    CheckJson(written, *record);

    const uint32_t area = static_cast<uint32_t>(gvm->dataMask) + 1;
    if (placement == 1) {
        HandOver(bytes, 0x10000 + misalignment, *record, document);
    } else if (placement == 2) {
        // Subtracting the misalignment keeps the record inside: it ends 0 to 7 bytes before the
        // area does.
        HandOver(bytes, area - kRecordSize - misalignment, *record, document);
    } else if (placement == 3) {
        HandOver(bytes, area - kRecordSize + 1 + misalignment, *record, document);  // 1 to 8 bytes past the end
    }
    FUZZ_CHECK(Z_LiveBlocks() == zoneBefore, "every zone block is given back");
    return 0;
}
