// The AmigaOS stand-in: volumes on host folders, the C library's calls on AmigaOS paths, locks,
// SystemTags' two commands, Exec's pointer-wide tag data and the call log.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/amiga/dos_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/utility.h"
#include "platform/amiga/volumes_stub.h"
#include "tests/platform/amiga/amiga_root.h"

using velkarn_test::AmigaRoot;
using velkarn_test::FileExists;
using velkarn_test::ReadFile;
using velkarn_test::WriteFile;

namespace {

bool IsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns the answer of SystemTags, which is 0 when the command worked. The casts matter: the
// variadic call takes tag data as wide as a pointer, and a plain int could be narrower.
int32 RunCommand(const char *command) {
    return IDOS->SystemTags(command, SYS_Input, static_cast<uintptr_t>(0), SYS_Output, static_cast<uintptr_t>(0),
                            NP_Priority, static_cast<uintptr_t>(0), SYS_Asynch, static_cast<uintptr_t>(FALSE),
                            TAG_END);
}

TEST(AmigaVolumes, PathsMapUnderTheRootAndHostPathsPassUnchanged) {
    AmigaRoot root;
    struct Case {
        const char *path;
        int kind;
        std::string expected;
    };
    // The kind is 1 for a known volume, 0 for a host path handed back unchanged and -1 for an
    // unknown volume. A colon marks a volume only when a name without a slash stands before it, so
    // /tmp/a:b, dir/SYS:x and :x stay host paths. The case of the name does not matter, as sys:
    // shows.
    const Case cases[] = {
        {"SYS:Prefs/Env-Archive/Vantel/vantel.cfg", 1, root.Host("SYS", "Prefs/Env-Archive/Vantel/vantel.cfg")},
        {"sys:Prefs", 1, root.Host("SYS", "Prefs")},
        {"ENV:LIBGL_ES", 1, root.Host("ENV", "LIBGL_ES")},
        {"PROGDIR:.gl4es.psa", 1, root.Host("PROGDIR", ".gl4es.psa")},
        {"PROGDIR:", 1, root.Host("PROGDIR")},
        {"/tmp/a:b", 0, "/tmp/a:b"},
        {"dir/SYS:x", 0, "dir/SYS:x"},
        {"relative.txt", 0, "relative.txt"},
        {":x", 0, ":x"},
        {"RAM:T/x", -1, ""},
    };
    for (const Case &c : cases) {
        char out[4096];
        EXPECT_EQ(AmigaStub_MapPath(c.path, out, sizeof out, 0), c.kind) << c.path;
        if (c.kind >= 0) {
            EXPECT_EQ(std::string(out), c.expected) << c.path;
        }
    }
}

TEST(AmigaVolumes, RootIsReadAtEveryMappingAndVolumesAppearOnFirstUse) {
    AmigaRoot first;
    EXPECT_FALSE(IsFolder(first.Root()));
    FILE *f = fopen("PROGDIR:file", "w");
    ASSERT_NE(f, nullptr);
    fputs("one", f);
    fclose(f);
    // Opening a file in PROGDIR: for writing also brought the other volumes into being, with the
    // folders inside SYS:.
    EXPECT_TRUE(IsFolder(first.Host("SYS", "Prefs/Env-Archive")));
    EXPECT_TRUE(IsFolder(first.Host("ENV")));
    std::string content;
    ASSERT_TRUE(ReadFile(first.Host("PROGDIR", "file"), &content));
    EXPECT_EQ(content, "one");
    {
        // The inner root takes over while the outer one still lives. The same path now misses, so
        // the mapping from before was not remembered.
        AmigaRoot second;
        FILE *g = fopen("PROGDIR:file", "r");
        EXPECT_EQ(g, nullptr);
        EXPECT_EQ(errno, ENOENT);
    }
}

TEST(AmigaVolumes, CLibraryCallsWorkOnAmigaPaths) {
    AmigaRoot root;
    ASSERT_EQ(mkdir("PROGDIR:sub", 0777), 0);
    EXPECT_TRUE(IsFolder(root.Host("PROGDIR", "sub")));
    ASSERT_TRUE(WriteFile(root.Host("PROGDIR", "sub/x"), "x"));
    EXPECT_EQ(remove("PROGDIR:sub/x"), 0);
    EXPECT_FALSE(FileExists(root.Host("PROGDIR", "sub/x")));
    EXPECT_NE(remove("PROGDIR:sub/x"), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fopen("RAM:x", "w"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // Host paths are the host's.
    std::string host = root.Root() + "-host.txt";
    FILE *f = fopen(host.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(remove(host.c_str()), 0);
}

TEST(AmigaVolumes, WriteProtectionRefusesEveryWrite) {
    AmigaRoot root;
    // The comma expression makes the PROGDIR: folder first, since Host builds a path but creates
    // nothing. Both steps have to come before the protection is switched on.
    ASSERT_TRUE(WriteFile((mkdir("PROGDIR:", 0777), root.Host("PROGDIR", "keep")), "k"));
    AmigaStub_WriteProtect(1);
    EXPECT_EQ(fopen("PROGDIR:new", "w"), nullptr);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(remove("PROGDIR:keep"), -1);
    EXPECT_EQ(mkdir("PROGDIR:d", 0777), -1);
    EXPECT_EQ(IDOS->CreateDir("PROGDIR:d"), 0);
    EXPECT_NE(RunCommand("setenv A 1"), 0);
    FILE *f = fopen("PROGDIR:keep", "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST(AmigaGetenv, ProcessEnvironmentFirstThenEnvVolume) {
    AmigaRoot root;
    mkdir("ENV:", 0777);
    ASSERT_TRUE(WriteFile(root.Host("ENV", "VELKARN_TEST_GLOBAL"), "21\n"));
    const char *global = getenv("VELKARN_TEST_GLOBAL");
    ASSERT_NE(global, nullptr);
    // The file holds 21 and a line feed; the line feed is not part of the value.
    EXPECT_STREQ(global, "21");
    setenv("VELKARN_TEST_GLOBAL", "local", 1);
    EXPECT_STREQ(getenv("VELKARN_TEST_GLOBAL"), "local");
    unsetenv("VELKARN_TEST_GLOBAL");
    EXPECT_EQ(getenv("VELKARN_TEST_MISSING"), nullptr);
    EXPECT_EQ(getenv("../VELKARN_TEST_GLOBAL"), nullptr);
}

TEST(AmigaGetenv, ReadingCreatesNoVolume) {
    AmigaRoot root;
    EXPECT_EQ(getenv("VELKARN_TEST_MISSING"), nullptr);
    // The variable is in neither place, and looking for it in ENV: leaves the root uncreated,
    // unlike an open for writing.
    EXPECT_FALSE(IsFolder(root.Root()));
}

TEST(AmigaSystemTags, SetenvAndUnsetenvWriteAndRemoveGlobalVariables) {
    AmigaRoot root;
    EXPECT_EQ(RunCommand("setenv LIBGL_ES 2"), 0);
    std::string value;
    ASSERT_TRUE(ReadFile(root.Host("ENV", "LIBGL_ES"), &value));
    EXPECT_EQ(value, "2");
    EXPECT_STREQ(getenv("LIBGL_ES"), "2");
    EXPECT_EQ(RunCommand("unsetenv LIBGL_ES"), 0);
    EXPECT_FALSE(FileExists(root.Host("ENV", "LIBGL_ES")));
    EXPECT_EQ(getenv("LIBGL_ES"), nullptr);
    EXPECT_EQ(RunCommand("unsetenv LIBGL_ES"), 0);  // already gone: nothing to do

    int count = 0;
    const TagItem *tags = AmigaStub_LastCommandTags(&count);
    ASSERT_EQ(count, 4);
    // Written as numbers, not names, so a wrong constant in the header would show. The order is
    // that of RunCommand, and the closing TAG_END is not in the count of 4.
    EXPECT_EQ(tags[0].ti_Tag, 0x80000021u);
    EXPECT_EQ(tags[1].ti_Tag, 0x80000022u);
    EXPECT_EQ(tags[2].ti_Tag, 0x800003F5u);
    EXPECT_EQ(tags[3].ti_Tag, 0x80000023u);
    EXPECT_EQ(root.Commands(), (std::vector<std::string>{"setenv LIBGL_ES 2", "unsetenv LIBGL_ES", "unsetenv LIBGL_ES"}));
    EXPECT_EQ(AmigaStub_DosCounters()->commands, 3);
    EXPECT_EQ(AmigaStub_DosCounters()->failedCommands, 0);
}

TEST(AmigaSystemTags, NoOtherCommandRunsAndBadTagsFail) {
    AmigaRoot root;
    // Near misses of the two commands: a missing name or value, one argument too many, a name that
    // steps out of ENV:, and commands of another name.
    const char *refused[] = {"delete ENV:#?", "setenv", "setenv ../x 1", "unsetenv A B", "echo hi", "setenv A"};
    for (const char *command : refused) {
        EXPECT_EQ(RunCommand(command), -1) << command;
    }
    EXPECT_EQ(root.List(root.Host("ENV")), std::vector<std::string>{});
    EXPECT_EQ(IDOS->SystemTags("setenv A 1", TAG_USER + 999u, static_cast<uintptr_t>(0), TAG_END), -1);
    EXPECT_EQ(IDOS->SystemTags("setenv A 1", SYS_Asynch, static_cast<uintptr_t>(TRUE), TAG_END), -1);
    EXPECT_EQ(IDOS->SystemTags(nullptr, TAG_END), -1);
    EXPECT_FALSE(FileExists(root.Host("ENV", "A")));
    EXPECT_EQ(AmigaStub_DosCounters()->failedCommands, AmigaStub_DosCounters()->commands);
}

TEST(AmigaDos, LocksBalanceAndCreateDirMakesOneLevel) {
    AmigaRoot root;
    BPTR sys = IDOS->Lock("SYS:Prefs/Env-Archive", SHARED_LOCK);
    EXPECT_NE(sys, 0);
    EXPECT_EQ(IDOS->Lock("SYS:Prefs/Env-Archive/Vantel", SHARED_LOCK), 0);
    EXPECT_EQ(IDOS->CreateDir("SYS:Prefs/Env-Archive/Vantel/deeper/still"), 0);
    // A successful CreateDir hands back a lock on the new folder, which the caller has to unlock.
    BPTR made = IDOS->CreateDir("SYS:Prefs/Env-Archive/Vantel");
    EXPECT_NE(made, 0);
    EXPECT_TRUE(IsFolder(root.VantelFolder()));
    EXPECT_EQ(IDOS->CreateDir("SYS:Prefs/Env-Archive/Vantel"), 0);
    EXPECT_EQ(IDOS->IoErr(), ERROR_OBJECT_EXISTS);
    AmigaStub_FailCreateDir(1);
    EXPECT_EQ(IDOS->CreateDir("PROGDIR:x"), 0);
    AmigaStub_FailCreateDir(0);
    EXPECT_EQ(AmigaStub_DosCounters()->liveLocks, root.LiveLocksAtStart() + 2);
    IDOS->UnLock(made);
    IDOS->UnLock(sys);
    // Unlocked a second time on purpose: it counts as a bad unlock and must not take the live
    // count below the start.
    IDOS->UnLock(sys);
    EXPECT_EQ(AmigaStub_DosCounters()->liveLocks, root.LiveLocksAtStart());
    EXPECT_EQ(AmigaStub_DosCounters()->badUnlocks, 1);
    EXPECT_EQ(AmigaStub_DosCounters()->dirsCreated, 1);
    // The three are the missing parent, the folder that exists already and the injected failure.
    EXPECT_EQ(AmigaStub_DosCounters()->createDirFailures, 3);
}

TEST(AmigaExec, TagDataIsPointerWideAndTheCallLogKeepsOrder) {
    AmigaRoot root;
    APTR block = IExec->AllocVecTags(64, AVT_Type, static_cast<uintptr_t>(MEMF_SHARED), AVT_ClearWithValue,
                                     static_cast<uintptr_t>(0), TAG_END);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(AmigaStub_BlockAttributes(block), MEMF_SHARED | MEMF_CLEAR);
    EXPECT_EQ(static_cast<unsigned char *>(block)[63], 0);
    BPTR lock = IDOS->Lock("PROGDIR:", SHARED_LOCK);
    IDOS->UnLock(lock);
    IExec->FreeVec(block);
    EXPECT_EQ(root.CallLog(), (std::vector<std::string>{"AllocVec 64", "Lock PROGDIR:", "UnLock", "FreeVec"}));
    EXPECT_EQ(AmigaStub_ExecCounters()->liveBlocks, root.LiveBlocksAtStart());
}

TEST(AmigaUtility, SNPrintfStaysInsideTheBuffer) {
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    // The answer is the full length, 10 for "setenv A 1", though size 6 leaves room for 5
    // characters and the terminating zero. Index 6 lies outside that size and keeps its x.
    EXPECT_EQ(IUtility->SNPrintf(buffer, 6, "setenv %s %d", "A", 1), 10);
    EXPECT_STREQ(buffer, "seten");
    EXPECT_EQ(buffer[6], 'x');
}

}  // namespace
