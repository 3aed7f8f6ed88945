// The ladder uploader's costs: writing a full match document (against nlohmann-json building and
// dumping the same document), frames while an upload waits for its answer, and a start-up with a
// crowded spool folder.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "game/ladder/ladder_local.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"
#include "tests/common/http_server.h"
#include "tests/common/temp_dir.h"

namespace {

// Measures the ladder code in three ways: turning a match into text, running frames during a slow
// upload, and starting with a full spool folder. FullRecord supplies the match for each of them,
// and NlohmannDocument builds the reference text from the same record. The ladder and the console
// variables are global state, so the two benchmarks that start the ladder go through SetUpLadder
// first and clear everything again at their end. They also silence console output while they run.
void Quiet(const char *) {}

// Builds a match with the listed text fields, the player list and the lap lists filled to
// capacity. Whatever is not set here stays zero from the memset, so isBot and perfect come out as
// false.
std::unique_ptr<ladderMatch_t> FullRecord() {
    auto m = std::make_unique<ladderMatch_t>();
    memset(m.get(), 0, sizeof(*m));
    m->valid = 1;
    // Writes the full width and leaves no terminating NUL, so these fields must be read with their
    // size as the limit, as Field does.
    auto fill = [](char *field, size_t width, char c) { memset(field, c, width); };
    fill(m->matchId, sizeof(m->matchId), 'm');
    fill(m->mode, sizeof(m->mode), 'o');
    fill(m->map, sizeof(m->map), 'p');
    fill(m->startTime, sizeof(m->startTime), 's');
    fill(m->endTime, sizeof(m->endTime), 'e');
    fill(m->duration, sizeof(m->duration), 'd');
    fill(m->serverName, sizeof(m->serverName), 'n');
    fill(m->serverHost, sizeof(m->serverHost), 'h');
    fill(m->serverBuild, sizeof(m->serverBuild), 'b');
    m->playerCount = LADDER_MAX_PLAYERS;
    for (int i = 0; i < LADDER_MAX_PLAYERS; i++) {
        ladderPlayer_t &p = m->players[i];
        p.clientNum = i;
        fill(p.playerId, sizeof(p.playerId), 'i');
        fill(p.guid, sizeof(p.guid), 'g');
        fill(p.name, sizeof(p.name), 'N');
        fill(p.cleanName, sizeof(p.cleanName), 'c');
        fill(p.model, sizeof(p.model), 'M');
        fill(p.vehicle, sizeof(p.vehicle), 'v');
        // Cycles through 0 to 5, which covers every branch of TeamName once there are six players.
        p.team = i % 6;
        // Player 0 gets -7 and player 1 gets 993, so a negative number is written too.
        p.score = 1000 * i - 7;
        p.ping = 40 + i;
        p.time = 600000 + i;
        p.lapCount = LADDER_MAX_LAPS;
        // Times differ between neighbouring laps: player 2, lap 3 gets 60000 + 74 + 3 = 60077.
        for (int l = 0; l < LADDER_MAX_LAPS; l++) p.lapTimes[l] = 60000 + i * 37 + l;
        p.damageDealt = 123456 + i;
        // Multiples of an eighth are exact in binary, so player 3 has exactly 0.375.
        p.eliminationMetric = 0.125f * static_cast<float>(i);
        p.kdRatio = 1.5f + static_cast<float>(i);
    }
    return m;
}

// Stops at the first NUL or at the field's width, whichever comes first, so a field filled to its
// last byte is read whole and not beyond.
std::string Field(const char *field, size_t width) { return std::string(field, strnlen(field, width)); }
// The member must be a char array: for a pointer, sizeof would give the pointer's size and cut the
// text.
#define F(record, member) Field((record).member, sizeof((record).member))

const char *TeamName(int team) {
    // Any other number, such as 0, 3 or 4, is "free".
    return team == 1 ? "red" : team == 2 ? "blue" : team == 5 ? "spectator" : "free";
}

// The same document through nlohmann-json (ordered, so that the member order is the same).
std::string NlohmannDocument(const ladderMatch_t &m) {
    nlohmann::ordered_json doc;
    doc["matchId"] = F(m, matchId);
    doc["mode"] = F(m, mode);
    doc["gametype"] = m.gametype;
    doc["map"] = F(m, map);
    doc["startTime"] = F(m, startTime);
    doc["endTime"] = F(m, endTime);
    doc["duration"] = F(m, duration);
    doc["startEpoch"] = m.startEpoch;
    doc["endEpoch"] = m.endEpoch;
    doc["durationSeconds"] = m.durationSeconds;
    // A braced list of pairs that each start with a string becomes a JSON object, not an array of
    // arrays.
    doc["server"] = {{"name", F(m, serverName)}, {"host", F(m, serverHost)}, {"build", F(m, serverBuild)}};
    doc["settings"] = {{"g_gametype", m.gametype}, {"levelStartTime", m.levelStartTime},
                       {"levelEndTime", m.levelEndTime}, {"raceStartTime", m.raceStartTime},
                       {"raceEndTime", m.raceEndTime}, {"finishRaceTime", m.finishRaceTime},
                       {"winnerClientNum", m.winnerClientNum}, {"numberOfLaps", m.numberOfLaps},
                       {"trackReversed", m.trackReversed != 0}, {"eliminationStartDelay", m.eliminationStartDelay},
                       {"eliminationInterval", m.eliminationInterval}, {"eliminationWarning", m.eliminationWarning}};
    doc["teamScores"] = std::vector<int>(m.teamScores, m.teamScores + 6);
    doc["teamTimes"] = std::vector<int>(m.teamTimes, m.teamTimes + 6);
    // Keeps the loop inside the players array, and makes the written count agree with the list's
    // length: -1 becomes 0 with an empty list.
    int count = std::clamp(m.playerCount, 0, LADDER_MAX_PLAYERS);
    doc["playerCount"] = count;
    // Made an array explicitly, because a default value is null and would be dumped as null when
    // there are no players.
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (int i = 0; i < count; i++) {
        const ladderPlayer_t &p = m.players[i];
        nlohmann::ordered_json o;
        o["clientNum"] = p.clientNum;
        o["playerId"] = F(p, playerId);
        o["guid"] = F(p, guid);
        o["name"] = F(p, name);
        o["cleanName"] = F(p, cleanName);
        o["displayName"] = F(p, cleanName);
        o["model"] = F(p, model);
        o["vehicle"] = F(p, vehicle);
        o["team"] = p.team;
        o["teamName"] = TeamName(p.team);
        o["isBot"] = p.isBot != 0;
        o["score"] = p.score;
        o["rawScore"] = p.score;
        o["ping"] = p.ping;
        o["time"] = p.time;
        o["scoreFlags"] = p.scoreFlags;
        o["powerUps"] = p.powerUps;
        o["accuracy"] = p.accuracy;
        o["impressiveCount"] = p.impressiveCount;
        o["impressiveTelefragCount"] = p.impressiveTelefragCount;
        o["excellentCount"] = p.excellentCount;
        o["gauntletCount"] = p.gauntletCount;
        o["defendCount"] = p.defendCount;
        o["assistCount"] = p.assistCount;
        o["perfect"] = p.perfect != 0;
        o["captures"] = p.captures;
        o["damageDealt"] = p.damageDealt;
        o["damageTaken"] = p.damageTaken;
        o["position"] = p.position;
        o["bestLapMs"] = p.bestLapMs;
        o["totalRaceMs"] = p.totalRaceMs;
        o["lapCount"] = p.lapCount;
        // The clamp bounds the pointer range below; the lapCount member above is written as it
        // stands.
        int laps = std::clamp(p.lapCount, 0, LADDER_MAX_LAPS);
        o["lapTimes"] = std::vector<int>(p.lapTimes, p.lapTimes + laps);
        o["kills"] = p.kills;
        o["deaths"] = p.deaths;
        o["zoneHoldMs"] = p.zoneHoldMs;
        o["zoneActiveSigil"] = p.zoneActiveSigil;
        o["survivalMs"] = p.survivalMs;
        o["eliminationRound"] = p.eliminationRound;
        o["eliminationPlayersRemaining"] = p.eliminationPlayersRemaining;
        o["eliminationMetric"] = p.eliminationMetric;
        o["finishRaceTime"] = p.finishRaceTime;
        o["kdRatio"] = p.kdRatio;
        players.push_back(std::move(o));
    }
    doc["players"] = std::move(players);
    // Without an indent argument the output is compact. dump throws on invalid UTF-8, which the
    // ASCII filler avoids.
    return doc.dump();
}

void BM_SerializeMatch(benchmark::State &state) {
    auto record = FullRecord();
    size_t bytes = 0;
    for (auto _ : state) {
        char *text = nullptr;
        int length = 0;
        if (!Ladder_SerializeMatch(record.get(), &text, &length)) {
            state.SkipWithError("serialization failed");
            break;
        }
        bytes = static_cast<size_t>(length);
        benchmark::DoNotOptimize(text);
        // The caller owns the text. Freeing it inside the loop counts the release as part of the
        // cost, just as the reference pays for destroying its string.
        Z_Free(text);
    }
    // Reported by both serializers, so that a difference in document size shows up beside the
    // times.
    state.counters["documentBytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SerializeMatch);

void BM_SerializeMatch_NlohmannReference(benchmark::State &state) {
    auto record = FullRecord();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = NlohmannDocument(*record);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["documentBytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SerializeMatch_NlohmannReference);

void SetUpLadder(const std::string &home, const std::string &url) {
    // The ladder is reset before the console variables go away. They are then created afresh, the
    // home folder and CA file first, then the ladder's own settings, whose values are replaced
    // last. The caller still has to call Ladder_Init.
    Ladder_ResetForTests();
    Cvar_Shutdown();
    Cvar_Get("fs_homepath", home.c_str(), CVAR_INIT | CVAR_PROTECTED);
    Cvar_Get("net_caFile", "", CVAR_INIT | CVAR_PROTECTED);
    Ladder_RegisterSettings();
    Cvar_SetString("sv_ladderEnabled", "1");
    Cvar_SetString("sv_ladderUrl", url.c_str());
    Cvar_SetString("sv_telemetryMaxBatch", "64");
}

// 10,000 frames while the one upload waits for an answer the server holds for 2 seconds.
void BM_FrameWhileInFlight(benchmark::State &state) {
    Com_SetPrintHook(Quiet);
    velkarn_test::TempDir home;
    velkarn_test::LoopbackHttpServer server;
    server.SetDefault({201, "", 2000, false, {}});
    SetUpLadder(home.Path(), server.Url("/m"));
    Ladder_Init();
    std::vector<double> frames;
    // Room for one iteration's samples, so the vector doesn't grow between frames.
    frames.reserve(10000);
    for (auto _ : state) {
        auto record = FullRecord();
        Ladder_SubmitMatch(record.get());
        for (int i = 0; i < 10000; i++) {
            // The clock brackets Ladder_Frame alone; building the record, submitting it and
            // storing the sample stay out of the frame figures.
            auto start = std::chrono::steady_clock::now();
            Ladder_Frame();
            auto end = std::chrono::steady_clock::now();
            frames.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        // The samples count only if the upload was still waiting after the last frame. With an
        // answer held for 2 seconds, 10,000 frames must average under 200 µs, or the run is
        // reported as an error.
        if (!Ladder_GetState()->inFlight) state.SkipWithError("the upload ended before the frames did");
        // Dropping the pending upload and starting again is kept out of the iteration's time.
        state.PauseTiming();
        Ladder_ResetForTests();
        Ladder_Init();
        state.ResumeTiming();
    }
    // Once sorted, the last element is the slowest frame and, of 10,000, the one at index 5000 is
    // taken as the median.
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["slowestFrameUs"] = frames.empty() ? 0 : frames.back();
    state.counters["medianFrameUs"] = frames.empty() ? 0 : frames[frames.size() / 2];
    // Runs while the server and the home folder still exist, as both are destroyed when the
    // function returns.
    Ladder_ResetForTests();
    Cvar_Shutdown();
    Com_SetPrintHook(nullptr);
}
// One iteration already gives 10,000 samples.
BENCHMARK(BM_FrameWhileInFlight)->Iterations(1)->Unit(benchmark::kMillisecond);

// A start-up with 4,095 names in the spool folder, 64 of them valid documents.
void BM_InitWithCrowdedSpool(benchmark::State &state) {
    Com_SetPrintHook(Quiet);
    velkarn_test::TempDir home;
    std::string outbox = home.Path() + "/telemetry/outbox";
    std::filesystem::create_directories(outbox);
    auto record = FullRecord();
    // Lowers the count after filling, so the spooled documents list eight players.
    record->playerCount = 8;
    char *text = nullptr;
    int length = 0;
    Ladder_SerializeMatch(record.get(), &text, &length);
    std::string document(text, static_cast<size_t>(length));
    Z_Free(text);
    // Indices 0 to 4030 get the dotted names and 4031 to 4094 the documents; the first of those is
    // match-00000fbf-31-bench.json.
    for (int i = 0; i < 4095; i++) {
        char name[64];
        // Names beginning with '.' sort first and are skipped; the 64 documents come after them.
        if (i < 4095 - 64) snprintf(name, sizeof(name), ".skipped-%04d.json", i);
        else snprintf(name, sizeof(name), "match-%08x-%02d-bench.json", i, i % 100);
        velkarn_test::WriteFile(outbox + "/" + name, i < 4095 - 64 ? "{}" : document);
    }
    SetUpLadder(home.Path(), "http://127.0.0.1:1/m");
    Cvar_SetString("sv_ladderEnabled", "0");  // nothing is sent, so every run finds the same folder
    int queued = 0;
    for (auto _ : state) {
        Ladder_Init();
        // Keeps the last run's count for the report, which shows whether the scan got past the
        // skipped names to the documents.
        queued = Ladder_GetState()->queuedCount;
    }
    state.counters["queued"] = queued;
    Ladder_ResetForTests();
    Cvar_Shutdown();
    Com_SetPrintHook(nullptr);
}
BENCHMARK(BM_InitWithCrowdedSpool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
