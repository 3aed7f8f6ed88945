// The game's base archives: recognised by the engine's file-name rule, and never downloaded or
// reported missing when a server references them.

#include <gtest/gtest.h>

#include <string>

#include "game/engine_ext/engine_ext.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/files.h"
#include "tests/common/console_capture.h"

namespace {

// The cases pin down the rule: letter case does not matter, and '/', '\\' and ':' count as the
// same separator, but the whole name has to match. A longer name (qvm2), a shorter one (qv), a
// doubled separator or an added extension all fail.
TEST(GameBasePaks, RecognisesTheGamesOwnArchivesByTheEngineFileNameRule) {
    const struct {
        const char *name;
        bool base;
    } cases[] = {
        {"basevkn/assets0", true},   {"BASEVKN/ASSETS0", true},   {"basevkn\\qvm", true},
        {"basevkn:textures", true},  {"BaseVkn/Textures", true},  {"basevkn/assets1", false},
        {"basevkn/qvm2", false},     {"other/qvm", false},        {"basevkn/assets0.pk3", false},
        {"basevkn/pak0", false},     {"basevkn//qvm", false},     {"basevkn/", false},
        {"", false},                 {"basevkn/qv", false},       {"basevkn.qvm", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FS_IsGameBasePak(c.name), c.base ? qtrue : qfalse) << c.name;
    }
    // The null name marks the end of the list, so this index has to move when a base archive is
    // added or removed.
    EXPECT_EQ(gameBasePaks[3].name, nullptr);
}

TEST(GameBasePaks, ReferencedArchivesSkipTheEngineAndGameBasesBeforeTheOtherTests) {
    FS_ClearPaks();
    FS_AddLoadedPak("basevkn/have", 1111);
    FS_AddLoadedPak("basevkn/stale", 2222);
    // Checksums and names pair up by position. "have" is referenced as 1111, the checksum it was
    // loaded with, so it is not needed; "stale" was loaded as 2222 but is referenced as 3333, so
    // it is.
    FS_PureServerSetReferencedPaks("10 20 30 40 1111 3333 50 60",
                                   "basevkn/pak0 basevkn/pak8 basevkn/textures BASEVKN/QVM basevkn/have basevkn/stale "
                                   "basevkn/mymap ../evil");
    velkarn_test::ConsoleCapture console;
    char needed[1024];
    // With qtrue each needed archive is written twice, as the remote and the local name, each
    // behind an '@'; with qfalse it is a plain list for reading.
    EXPECT_EQ(FS_CompareReferencedPaks(needed, sizeof(needed), qtrue), qtrue);
    EXPECT_STREQ(needed, "@basevkn/stale.pk3@basevkn/stale.pk3@basevkn/mymap.pk3@basevkn/mymap.pk3");
    EXPECT_EQ(FS_CompareReferencedPaks(needed, sizeof(needed), qfalse), qtrue);
    EXPECT_STREQ(needed, "basevkn/stale.pk3 basevkn/mymap.pk3 ");
    EXPECT_TRUE(console.Contains("WARNING: Invalid download name ../evil\n"));

    // A server that references only base archives needs nothing from this client.
    FS_PureServerSetReferencedPaks("1 2 3", "basevkn/textures basevkn/assets0 basevkn/pak3");
    // The buffer still holds the list from above, so the empty string expected next shows that the
    // call clears it even when nothing is needed.
    EXPECT_EQ(FS_CompareReferencedPaks(needed, sizeof(needed), qtrue), qfalse);
    EXPECT_STREQ(needed, "");
    EXPECT_EQ(FS_CompareReferencedPaks(needed, sizeof(needed), qfalse), qfalse);
    EXPECT_STREQ(needed, "");
    FS_ClearPaks();
}

}  // namespace
