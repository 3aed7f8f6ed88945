// The match record that the game module fills in its own memory and hands to the server through
// game system call 46. Its layout is an interface shared with the bytecode module: every offset
// is fixed, integers and floats are 32 bits in the host's byte order, texts are fixed-width fields
// that may lack their NUL.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The player array is the record's last member, so a new limit moves no offset and changes only
// the total size: 65 players would give 39732 + 612 = 40344 bytes. The module must be built with
// the same number, or the two sides disagree on where the record ends.
#define LADDER_MAX_PLAYERS 64
// Part of every player, so one more lap has a wide effect: kills and all later members move by 4,
// a player grows to 616 bytes and the match to 564 + 64 * 616 = 39988.
#define LADDER_MAX_LAPS 32
// Json_AppendIntArray takes exactly six values, so this count cannot change alone; teamTimes,
// playerCount and players would move too.
#define LADDER_TEAM_COUNT 6

// Each member is a 32-bit value or a text whose width is a multiple of four, so the compiler adds
// no padding. A new member has to keep to that, and a pointer has no place here because its size
// depends on the host.
typedef struct ladderPlayer_s {
    int32_t clientNum;
    // A text that fills its field has no NUL, and strlen or a plain %s would run on into guid.
    // Json_AppendStringField takes the width for this reason.
    char playerId[96];
    char guid[64];
    char name[32];
    char cleanName[32];
    char model[64];
    char vehicle[64];
    int32_t team;
    int32_t isBot;
    int32_t score;
    int32_t ping;
    int32_t time;
    int32_t scoreFlags;
    int32_t powerUps;
    int32_t accuracy;
    int32_t impressiveCount;
    int32_t impressiveTelefragCount;
    int32_t excellentCount;
    int32_t gauntletCount;
    int32_t defendCount;
    int32_t assistCount;
    int32_t perfect;
    int32_t captures;
    int32_t damageDealt;
    int32_t damageTaken;
    int32_t position;
    int32_t bestLapMs;
    int32_t totalRaceMs;
    // Nothing in the type keeps this within 0 to 32. Used as a bound for lapTimes it needs that
    // range, since index 32 already lies on kills.
    int32_t lapCount;
    int32_t lapTimes[LADDER_MAX_LAPS];
    int32_t kills;
    int32_t deaths;
    int32_t zoneHoldMs;
    int32_t zoneActiveSigil;
    int32_t survivalMs;
    int32_t eliminationRound;
    int32_t eliminationPlayersRemaining;
    // A float set by the module can hold any bit pattern, NaN and infinity included, and JSON has
    // no number for those.
    float eliminationMetric;
    int32_t finishRaceTime;
    float kdRatio;
} ladderPlayer_t;

typedef struct ladderMatch_s {
    int32_t valid;
    // The spool file name takes at most 31 characters of a match identifier, only letters, digits,
    // '-' and '_', or "pending" if none remain.
    char matchId[64];
    char mode[32];
    int32_t gametype;
    char map[64];
    char startTime[32];
    char endTime[32];
    char duration[32];
    int32_t startEpoch;
    int32_t endEpoch;
    int32_t durationSeconds;
    char serverName[64];
    char serverHost[96];
    char serverBuild[32];
    int32_t levelStartTime;
    int32_t levelEndTime;
    int32_t raceStartTime;
    int32_t raceEndTime;
    // Separate from the player member of the same name: this one is at 484 in the match, the other
    // at 604 within each player.
    int32_t finishRaceTime;
    int32_t winnerClientNum;
    int32_t numberOfLaps;
    int32_t trackReversed;
    int32_t eliminationStartDelay;
    int32_t eliminationInterval;
    int32_t eliminationWarning;
    int32_t teamScores[LADDER_TEAM_COUNT];
    int32_t teamTimes[LADDER_TEAM_COUNT];
    // As a bound for players it must stay within 0 to 64; a 65th player would start at 39732, just
    // past the record.
    int32_t playerCount;
    ladderPlayer_t players[LADDER_MAX_PLAYERS];
} ladderMatch_t;

}  // extern "C"

// int32_t has a fixed width but float does not, and another width would resize every player.
static_assert(sizeof(float) == 4, "the record's floats are IEEE 754 single precision");

// The size check alone would miss two swapped members of equal width, such as team and isBot, so
// each offset is pinned. These checks see only this side of the interface.
static_assert(offsetof(ladderPlayer_t, clientNum) == 0);
static_assert(offsetof(ladderPlayer_t, playerId) == 4);
static_assert(offsetof(ladderPlayer_t, guid) == 100);
static_assert(offsetof(ladderPlayer_t, name) == 164);
static_assert(offsetof(ladderPlayer_t, cleanName) == 196);
static_assert(offsetof(ladderPlayer_t, model) == 228);
static_assert(offsetof(ladderPlayer_t, vehicle) == 292);
static_assert(offsetof(ladderPlayer_t, team) == 356);
static_assert(offsetof(ladderPlayer_t, isBot) == 360);
static_assert(offsetof(ladderPlayer_t, score) == 364);
static_assert(offsetof(ladderPlayer_t, ping) == 368);
static_assert(offsetof(ladderPlayer_t, time) == 372);
static_assert(offsetof(ladderPlayer_t, scoreFlags) == 376);
static_assert(offsetof(ladderPlayer_t, powerUps) == 380);
static_assert(offsetof(ladderPlayer_t, accuracy) == 384);
static_assert(offsetof(ladderPlayer_t, impressiveCount) == 388);
static_assert(offsetof(ladderPlayer_t, impressiveTelefragCount) == 392);
static_assert(offsetof(ladderPlayer_t, excellentCount) == 396);
static_assert(offsetof(ladderPlayer_t, gauntletCount) == 400);
static_assert(offsetof(ladderPlayer_t, defendCount) == 404);
static_assert(offsetof(ladderPlayer_t, assistCount) == 408);
static_assert(offsetof(ladderPlayer_t, perfect) == 412);
static_assert(offsetof(ladderPlayer_t, captures) == 416);
static_assert(offsetof(ladderPlayer_t, damageDealt) == 420);
static_assert(offsetof(ladderPlayer_t, damageTaken) == 424);
static_assert(offsetof(ladderPlayer_t, position) == 428);
static_assert(offsetof(ladderPlayer_t, bestLapMs) == 432);
static_assert(offsetof(ladderPlayer_t, totalRaceMs) == 436);
static_assert(offsetof(ladderPlayer_t, lapCount) == 440);
static_assert(offsetof(ladderPlayer_t, lapTimes) == 444);
// 444 + 32 laps * 4 bytes = 572.
static_assert(offsetof(ladderPlayer_t, kills) == 572);
static_assert(offsetof(ladderPlayer_t, deaths) == 576);
static_assert(offsetof(ladderPlayer_t, zoneHoldMs) == 580);
static_assert(offsetof(ladderPlayer_t, zoneActiveSigil) == 584);
static_assert(offsetof(ladderPlayer_t, survivalMs) == 588);
static_assert(offsetof(ladderPlayer_t, eliminationRound) == 592);
static_assert(offsetof(ladderPlayer_t, eliminationPlayersRemaining) == 596);
static_assert(offsetof(ladderPlayer_t, eliminationMetric) == 600);
static_assert(offsetof(ladderPlayer_t, finishRaceTime) == 604);
static_assert(offsetof(ladderPlayer_t, kdRatio) == 608);
// Also the step between players: player i starts at 564 + i * 612, so player 1 is at 1176.
static_assert(sizeof(ladderPlayer_t) == 612);

static_assert(offsetof(ladderMatch_t, valid) == 0);
static_assert(offsetof(ladderMatch_t, matchId) == 4);
static_assert(offsetof(ladderMatch_t, mode) == 68);
static_assert(offsetof(ladderMatch_t, gametype) == 100);
static_assert(offsetof(ladderMatch_t, map) == 104);
static_assert(offsetof(ladderMatch_t, startTime) == 168);
static_assert(offsetof(ladderMatch_t, endTime) == 200);
static_assert(offsetof(ladderMatch_t, duration) == 232);
static_assert(offsetof(ladderMatch_t, startEpoch) == 264);
static_assert(offsetof(ladderMatch_t, endEpoch) == 268);
static_assert(offsetof(ladderMatch_t, durationSeconds) == 272);
static_assert(offsetof(ladderMatch_t, serverName) == 276);
static_assert(offsetof(ladderMatch_t, serverHost) == 340);
static_assert(offsetof(ladderMatch_t, serverBuild) == 436);
static_assert(offsetof(ladderMatch_t, levelStartTime) == 468);
static_assert(offsetof(ladderMatch_t, levelEndTime) == 472);
static_assert(offsetof(ladderMatch_t, raceStartTime) == 476);
static_assert(offsetof(ladderMatch_t, raceEndTime) == 480);
static_assert(offsetof(ladderMatch_t, finishRaceTime) == 484);
static_assert(offsetof(ladderMatch_t, winnerClientNum) == 488);
static_assert(offsetof(ladderMatch_t, numberOfLaps) == 492);
static_assert(offsetof(ladderMatch_t, trackReversed) == 496);
static_assert(offsetof(ladderMatch_t, eliminationStartDelay) == 500);
static_assert(offsetof(ladderMatch_t, eliminationInterval) == 504);
static_assert(offsetof(ladderMatch_t, eliminationWarning) == 508);
static_assert(offsetof(ladderMatch_t, teamScores) == 512);
static_assert(offsetof(ladderMatch_t, teamTimes) == 536);
static_assert(offsetof(ladderMatch_t, playerCount) == 560);
static_assert(offsetof(ladderMatch_t, players) == 564);
// 564 + 64 * 612 = 39732, with no padding at the end.
static_assert(sizeof(ladderMatch_t) == 39732);
