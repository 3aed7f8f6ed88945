// The JSON match document: its exact form, the value rules, and the text builder.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "tests/game/ladder/ladder_fixture.h"

namespace ladder_test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Runs the serializer on a record and hands the result back as text, for checks of exact form, or
// parsed, for checks of values.
class DocumentTest : public LadderTest {
protected:
    // The document of a record, "" on failure.
    std::string Serialize(const ladderMatch_t &record) {
        char *text = nullptr;
        int length = 0;
        if (!Ladder_SerializeMatch(&record, &text, &length)) {
            // On failure the caller must get no pointer, as there is nothing for it to free.
            EXPECT_EQ(text, nullptr);
            return "";
        }
        // Equal lengths show that the text is terminated and has no NUL inside it.
        EXPECT_EQ(strlen(text), static_cast<size_t>(length));
        std::string document(text, static_cast<size_t>(length));
        // The block belongs to the caller, so it is released here once the copy is made.
        Z_Free(text);
        return document;
    }
    // A failed serialization yields "", which json::parse rejects with an exception, so the test
    // fails instead of going on with an empty document.
    json Parse(const ladderMatch_t &record) { return json::parse(Serialize(record)); }
};

// Compares the whole text, so a renamed, moved or differently formatted member fails here.
// Neighbouring fields mostly hold different numbers, so that two swapped ones show.
TEST_F(DocumentTest, ExactFormOfOneMatch) {
    auto record = MakeRecord("m-1", 1);
    strcpy(record->mode, "race");
    // Written twice: as gametype at the top level and as g_gametype within settings.
    record->gametype = 3;
    strcpy(record->map, "vkn_dock");
    strcpy(record->startTime, "s");
    strcpy(record->endTime, "e");
    strcpy(record->duration, "d");
    record->startEpoch = 1;
    record->endEpoch = 2;
    record->durationSeconds = -3;
    strcpy(record->serverName, "srv");
    strcpy(record->serverHost, "h:1");
    strcpy(record->serverBuild, "b");
    record->levelStartTime = 4;
    record->levelEndTime = 5;
    record->raceStartTime = 6;
    record->raceEndTime = 7;
    record->finishRaceTime = 8;
    record->winnerClientNum = 9;
    record->numberOfLaps = 2;
    record->trackReversed = 1;
    record->eliminationStartDelay = 10;
    record->eliminationInterval = 11;
    record->eliminationWarning = 12;
    for (int i = 0; i < 6; i++) {
        record->teamScores[i] = i;
        record->teamTimes[i] = -i;
    }
    ladderPlayer_t &p = record->players[0];
    p.clientNum = 7;
    strcpy(p.playerId, "pid");
    strcpy(p.guid, "g");
    strcpy(p.name, "N");
    // Also the source of displayName, which has no field of its own in the record; rawScore
    // repeats score in the same way.
    strcpy(p.cleanName, "C");
    strcpy(p.model, "mo");
    strcpy(p.vehicle, "ve");
    p.team = 2;
    p.isBot = 0;
    p.score = 42;
    p.ping = 13;
    p.time = 14;
    p.scoreFlags = 15;
    p.powerUps = 16;
    p.accuracy = 17;
    p.impressiveCount = 18;
    p.impressiveTelefragCount = 19;
    p.excellentCount = 20;
    p.gauntletCount = 21;
    p.defendCount = 22;
    p.assistCount = 23;
    p.perfect = 1;
    p.captures = 24;
    p.damageDealt = 25;
    p.damageTaken = 26;
    p.position = 1;
    p.bestLapMs = 27;
    p.totalRaceMs = 28;
    p.lapCount = 2;
    p.lapTimes[0] = 30;
    p.lapTimes[1] = 31;
    p.lapTimes[2] = 99;  // beyond lapCount: not written
    p.kills = 32;
    p.deaths = 33;
    p.zoneHoldMs = 34;
    p.zoneActiveSigil = 35;
    p.survivalMs = 36;
    p.eliminationRound = 37;
    p.eliminationPlayersRemaining = 38;
    // 0.25 and the 2.0 below are exact in binary, so their three decimals involve no rounding.
    p.eliminationMetric = 0.25f;
    p.finishRaceTime = 39;
    p.kdRatio = 2.0f;

    const std::string expected =
        R"({"matchId":"m-1","mode":"race","gametype":3,"map":"vkn_dock","startTime":"s","endTime":"e",)"
        R"("duration":"d","startEpoch":1,"endEpoch":2,"durationSeconds":-3,)"
        R"("server":{"name":"srv","host":"h:1","build":"b"},)"
        R"("settings":{"g_gametype":3,"levelStartTime":4,"levelEndTime":5,"raceStartTime":6,"raceEndTime":7,)"
        R"("finishRaceTime":8,"winnerClientNum":9,"numberOfLaps":2,"trackReversed":true,)"
        R"("eliminationStartDelay":10,"eliminationInterval":11,"eliminationWarning":12},)"
        R"("teamScores":[0,1,2,3,4,5],"teamTimes":[0,-1,-2,-3,-4,-5],"playerCount":1,)"
        R"("players":[{"clientNum":7,"playerId":"pid","guid":"g","name":"N","cleanName":"C","displayName":"C",)"
        R"("model":"mo","vehicle":"ve","team":2,"teamName":"blue","isBot":false,"score":42,"rawScore":42,)"
        R"("ping":13,"time":14,"scoreFlags":15,"powerUps":16,"accuracy":17,"impressiveCount":18,)"
        R"("impressiveTelefragCount":19,"excellentCount":20,"gauntletCount":21,"defendCount":22,)"
        R"("assistCount":23,"perfect":true,"captures":24,"damageDealt":25,"damageTaken":26,"position":1,)"
        R"("bestLapMs":27,"totalRaceMs":28,"lapCount":2,"lapTimes":[30,31],"kills":32,"deaths":33,)"
        R"("zoneHoldMs":34,"zoneActiveSigil":35,"survivalMs":36,"eliminationRound":37,)"
        R"("eliminationPlayersRemaining":38,"eliminationMetric":0.250,"finishRaceTime":39,"kdRatio":2.000}]})";
    EXPECT_EQ(Serialize(*record), expected);
}

TEST_F(DocumentTest, EmptyRecordHasEveryMemberInOrder) {
    auto record = MakeRecord("", 1);
    // Cleared here so that the check for an empty name does not depend on what the fixture puts
    // there.
    memset(record->players[0].name, 0, sizeof(record->players[0].name));
    // ordered_json keeps the members in the order of the text; plain json would sort them by key
    // and hide a change of order.
    ordered_json doc = ordered_json::parse(Serialize(*record));
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"matchId", "mode", "gametype", "map", "startTime", "endTime",
                                              "duration", "startEpoch", "endEpoch", "durationSeconds", "server",
                                              "settings", "teamScores", "teamTimes", "playerCount", "players"}));
    EXPECT_EQ(doc["matchId"], "");
    EXPECT_EQ(doc["server"]["host"], "");
    EXPECT_EQ(doc["settings"].size(), 12u);
    ASSERT_EQ(doc["players"].size(), 1u);
    // The counts, 12 for settings and 43 for a player, catch a member that is dropped when its
    // value is empty or zero, as well as one added without a change here.
    EXPECT_EQ(doc["players"][0].size(), 43u);
    EXPECT_EQ(doc["players"][0]["name"], "");
    EXPECT_EQ(doc["players"][0]["lapTimes"], ordered_json::array());
    EXPECT_EQ(doc["players"][0]["teamName"], "free");
}

TEST_F(DocumentTest, PlayerAndLapCounts) {
    // The first two numbers go into the record, the next two are the array sizes expected in the
    // document.
    struct Case {
        int playerCount, lapCount;
        int players, lapTimes;
        bool clampMessage;
    } cases[] = {
        {-3, 0, 0, 0, false}, {0, 0, 0, 0, false}, {64, 32, 64, 32, false},
        {70, 40, 64, 32, true}, {2, -1, 2, 0, false}, {1, 5, 1, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "playerCount " << c.playerCount << " lapCount " << c.lapCount);
        console_.Clear();
        auto record = MakeRecord("x", 0);
        record->playerCount = c.playerCount;
        // Fills every slot of the array, whatever playerCount says. With a count of 70 there are
        // still only 64 slots, so a serializer that trusted the count would read past the end.
        for (auto &player : record->players) {
            player.lapCount = c.lapCount;
            for (int i = 0; i < LADDER_MAX_LAPS; i++) player.lapTimes[i] = 1000 + i;
        }
        json doc = Parse(*record);
        EXPECT_EQ(doc["playerCount"], c.players);
        ASSERT_EQ(doc["players"].size(), static_cast<size_t>(c.players));
        for (const json &player : doc["players"]) {
            // lapCount is written as it stands and only the array is limited: 40 gives
            // "lapCount":40 with 32 times, and -1 gives "lapCount":-1 with an empty array.
            EXPECT_EQ(player["lapCount"], c.lapCount);
            EXPECT_EQ(player["lapTimes"].size(), static_cast<size_t>(c.lapTimes));
            if (c.lapTimes) {
                // The last time written shows which laps were kept: with 32 of them it is 1000 +
                // 31 = 1031.
                EXPECT_EQ(player["lapTimes"].back(), 1000 + c.lapTimes - 1);
            }
        }
        // Only a count above the limit is reported; -3 becomes 0 without this message.
        EXPECT_EQ(console_.Contains("Ladder: clamping playerCount from 70 to 64\n"), c.clampMessage);
    }
}

TEST_F(DocumentTest, TeamNamesBooleansAndFloats) {
    // Only 1, 2 and 5 have names of their own; any other number here, negative ones included,
    // falls back to "free".
    struct TeamCase {
        int team;
        const char *name;
    } teams[] = {{0, "free"}, {1, "red"}, {2, "blue"}, {3, "free"}, {4, "free"}, {5, "spectator"}, {6, "free"}, {-1, "free"}};
    // JSON has no form for NaN or the infinities, so they become 0.000. The largest float needs 39
    // digits before the point, 43 characters in all, which a short number buffer could not hold.
    struct FloatCase {
        float value;
        const char *text;
    } floats[] = {{std::numeric_limits<float>::quiet_NaN(), "0.000"}, {INFINITY, "0.000"}, {-INFINITY, "0.000"},
                  {1.23456f, "1.235"}, {-0.5f, "-0.500"}, {0.0f, "0.000"}, {3.40282347e38f, "340282346638528859811704183484516925440.000"}};
    auto record = MakeRecord("t", 8);
    for (int i = 0; i < 8; i++) record->players[i].team = teams[i].team;
    // Flags are ints in the record, and any nonzero value, be it 2 or -1, has to come out as true.
    record->players[0].isBot = 2;
    record->players[1].perfect = -1;
    record->trackReversed = 0;
    for (int i = 0; i < 7; i++) record->players[i].eliminationMetric = floats[i].value;
    record->players[0].kdRatio = floats[3].value;
    std::string text = Serialize(*record);
    json doc = json::parse(text);
    for (int i = 0; i < 8; i++) EXPECT_EQ(doc["players"][i]["teamName"], teams[i].name) << "team " << teams[i].team;
    EXPECT_EQ(doc["players"][0]["isBot"], true);
    EXPECT_EQ(doc["players"][1]["perfect"], true);
    EXPECT_EQ(doc["players"][1]["isBot"], false);
    EXPECT_EQ(doc["settings"]["trackReversed"], false);
    // Floats are checked in the text: the form with three decimals is what the service reads.
    size_t pos = 0;
    for (const FloatCase &f : floats) {
        // The closing comma pins the end of the number, so 1.235 does not match a longer 1.2351.
        std::string member = std::string("\"eliminationMetric\":") + f.text + ",";
        pos = text.find(member, pos);
        EXPECT_NE(pos, std::string::npos) << member;
    }
    // The brace instead of a comma holds because kdRatio is the last member of a player.
    EXPECT_NE(text.find("\"kdRatio\":1.235}"), std::string::npos);
}

TEST_F(DocumentTest, StringEscapesAndFieldWidths) {
    auto record = MakeRecord("esc", 2);
    ladderPlayer_t &p = record->players[0];
    // The literal is split after \x01 because a hex escape swallows every hex digit that follows,
    // and the d would become part of it. Bytes 10 and 11 are \x80 and \xff, the two replaced
    // further down before parsing.
    const char name[] = "a\tb\"c\x01" "d\\e\x7f\x80\xff\n\r\b\f\x1f";
    memset(p.name, 0, sizeof(p.name));
    // The literal's own NUL is left out; the memset above supplies the terminator.
    memcpy(p.name, name, sizeof(name) - 1);
    // A field filled to its last byte without a NUL ends there; nothing of the next field leaks in.
    memset(record->players[1].name, 'N', sizeof(record->players[1].name));
    memset(record->players[1].cleanName, 'C', sizeof(record->players[1].cleanName));
    memset(record->matchId, 'M', sizeof(record->matchId));
    std::string text = Serialize(*record);
    EXPECT_NE(text.find("\"name\":\"a\\tb\\\"c\\u0001d\\\\e\x7f\x80\xff\\n\\r\\b\\f\\u001f\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"name\":\"" + std::string(32, 'N') + "\",\"cleanName\":\"" + std::string(32, 'C') + "\""),
              std::string::npos);
    // rfind with position 0 can match only at the very start, so this checks how the text begins.
    EXPECT_EQ(text.rfind("{\"matchId\":\"" + std::string(64, 'M') + "\",\"mode\"", 0), 0u);
    // Bytes 0x80-0xFF go through unchanged, as the service's contract says; a JSON reader that
    // insists on UTF-8 would refuse them, so the rest is checked without them.
    p.name[10] = 'x';
    p.name[11] = 'y';
    json doc = Parse(*record);
    EXPECT_EQ(doc["players"][0]["name"], "a\tb\"c\x01" "d\\e\x7fxy\n\r\b\f\x1f");
    EXPECT_EQ(doc["players"][0]["displayName"], doc["players"][0]["cleanName"]);
}

TEST_F(DocumentTest, FullRecordGrowsTheBuilderAndStaysComplete) {
    auto record = MakeRecord("full", LADDER_MAX_PLAYERS);
    for (int i = 0; i < LADDER_MAX_PLAYERS; i++) {
        ladderPlayer_t &p = record->players[i];
        memset(p.playerId, 'p', sizeof(p.playerId));
        // A quote takes two bytes once escaped, so 32 of them fill 64 bytes of text.
        memset(p.name, '"', sizeof(p.name));  // every byte escaped: the text doubles
        p.lapCount = LADDER_MAX_LAPS;
        // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
        // its negation would not be an int constant.
        p.score = -2147483647 - 1;
        for (int l = 0; l < LADDER_MAX_LAPS; l++) p.lapTimes[l] = i * 100 + l;
    }
    json doc = Parse(*record);
    ASSERT_EQ(doc["players"].size(), 64u);
    // Player 63, lap 31: 63 * 100 + 31 = 6331, the very last time of the record, so nothing was
    // lost while the block grew.
    EXPECT_EQ(doc["players"][63]["lapTimes"][31], 6331);
    EXPECT_EQ(doc["players"][5]["name"], std::string(32, '"'));
    EXPECT_EQ(doc["players"][5]["score"], -2147483648LL);
    EXPECT_EQ(doc["players"][5]["rawScore"], -2147483648LL);
}

TEST_F(DocumentTest, BuilderDoublesItsBlock) {
    jsonBuffer_t buffer;
    ASSERT_TRUE(Json_Init(&buffer));
    EXPECT_EQ(buffer.capacity, 16384u);
    std::string chunk(1000, 'x');
    for (int i = 0; i < 40; i++) ASSERT_TRUE(Json_AppendRaw(&buffer, chunk.data(), 1000));
    EXPECT_EQ(buffer.length, 40000u);
    // 40000 bytes do not fit into 16384 or 32768, so the block has doubled twice, to 65536.
    EXPECT_EQ(buffer.capacity, 65536u);
    EXPECT_EQ(strlen(buffer.text), 40000u);
    // One append may need more than one doubling: 240000 bytes and the NUL exceed 131072 too, so
    // the capacity goes straight from 65536 to 262144.
    ASSERT_TRUE(Json_AppendRaw(&buffer, std::string(200000, 'y').data(), 200000));
    EXPECT_EQ(buffer.capacity, 262144u);
    EXPECT_EQ(buffer.text[239999], 'y');
    // The terminator has to follow the last byte after each growth, since the tests and callers
    // read the text as a C string.
    EXPECT_EQ(buffer.text[240000], 0);
    Z_Free(buffer.text);

    // A buffer without a block must refuse each append with false and not write through the null
    // pointer.
    jsonBuffer_t empty = {nullptr, 0, 0};
    EXPECT_FALSE(Json_AppendChar(&empty, 'a'));
    EXPECT_FALSE(Json_AppendString(&empty, "a"));
    int first = 1;
    EXPECT_FALSE(Json_AppendKey(&empty, "k", &first));

    ASSERT_TRUE(Json_Init(&buffer));
    // Says that no key has been written in this object yet. Json_AppendKey clears it, which is why
    // the second key gets its comma without the test touching the flag.
    int top = 1;
    int values[6] = {1, -2, 3, 2147483647, -2147483647 - 1, 0};
    // A null string is written as "" so that the member keeps a value and the document stays
    // valid.
    ASSERT_TRUE(Json_AppendChar(&buffer, '{') && Json_AppendKey(&buffer, "a", &top) && Json_AppendString(&buffer, nullptr) &&
                Json_AppendKey(&buffer, "b", &top) && Json_AppendIntArray(&buffer, values) && Json_AppendChar(&buffer, '}'));
    EXPECT_STREQ(buffer.text, R"({"a":"","b":[1,-2,3,2147483647,-2147483648,0]})");
    Z_Free(buffer.text);
}

// What the spool's start-up check takes for a whole document: the builder's every document, and
// none of its cuts (a crash can stop a write after any byte).
TEST_F(DocumentTest, WholeDocumentIsToldFromEveryCutOne) {
    // Quotes, brackets and backslashes inside the strings would mislead a check that merely counts
    // brackets, so both the id and a name carry them.
    auto record = MakeRecord("w}\"{", 2);
    strcpy(record->players[0].name, "a]}\\\"[{");
    record->players[1].lapCount = 3;
    std::string document = Serialize(*record);
    ASSERT_FALSE(document.empty());
    EXPECT_TRUE(Ladder_IsWholeDocument(document.data(), static_cast<int>(document.size())));
    // Starts at 0, so the empty text is refused as well, and ends one byte short of the full
    // document.
    for (size_t cut = 0; cut < document.size(); cut++) {
        ASSERT_FALSE(Ladder_IsWholeDocument(document.data(), static_cast<int>(cut))) << cut;
    }
    // Not whole either: a document with a stray brace, a second object or a NUL after it, one
    // wrapped in an array, and an object with a raw newline inside a string, which JSON forbids.
    for (const std::string &more : {document + "}", document + "{}", document + std::string(1, '\0'),
                                    "[" + document + "]", std::string("{\"a\":\"\n\"}")}) {
        EXPECT_FALSE(Ladder_IsWholeDocument(more.data(), static_cast<int>(more.size()))) << more;
    }
}

TEST_F(DocumentTest, FailedAllocationEndsTheDocumentWithItsMessage) {
    auto record = MakeRecord("alloc", LADDER_MAX_PLAYERS);
    // Long ids help the text outgrow 32768 bytes, so that a third allocation takes place and can
    // fail.
    for (auto &p : record->players) memset(p.playerId, 'q', sizeof(p.playerId));
    // Failure 1 hits the first block of 16384 bytes, 2 the growth to 32768 and 3 the growth to
    // 65536.
    for (int nth : {1, 2, 3}) {
        SCOPED_TRACE(nth);
        console_.Clear();
        // Taken before the call, so the comparison below shows that a half-built document is
        // released when a growth fails.
        int live = Z_LiveBlocks();
        Z_InjectFailure(nth, qfalse);  // the first block, then the growths
        // Starts as a non-null junk value, so the null found afterwards must have been written by
        // the serializer.
        char *text = reinterpret_cast<char *>(1);
        int length = -1;
        EXPECT_FALSE(Ladder_SerializeMatch(record.get(), &text, &length));
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(console_.Text(), "Ladder: failed to serialize match payload\n");
        EXPECT_EQ(Z_LiveBlocks(), live);
        // Leaves no injected failure pending for the next round or for the fixture's tear-down.
        Z_InjectFailure(0, qfalse);
    }
}

}  // namespace
}  // namespace ladder_test
