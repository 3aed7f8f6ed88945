// The configuration file: the default file and the first run's push, the reader's rules and its
// edge cases, the older layout, and files and roots that are not as they should be.

#include <unistd.h>

#include <cstring>

#include "platform/amiga/dos_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/volumes_stub.h"
#include "tests/port/gl4es_options/golden_default_cfg.h"
#include "tests/port/gl4es_options/options_fixture.h"

namespace velkarn_test {
namespace {

// The first run's commands for the default file. LIBGL_FB goes out as 1, not 2: a later run
// pushes the same stored LIBGL_FB 0 as "setenv LIBGL_FB 1" (framebuffer output only), and with 2
// the first run alone would hand gl4es framebuffer objects as well, another setting than every
// later run gives for the same configuration.
const std::vector<std::string> kFirstRunCommands = {
    "setenv LIBGL_ALPHAHACK 0", "setenv LIBGL_BLITFB0 0",     "setenv LIBGL_ES 2",
    "setenv LIBGL_FB 1",        "setenv LIBGL_BLITFULLSCREEN 1", "setenv LIBGL_FORCENPOT 1",
    "setenv LIBGL_FPS 0",       "setenv LIBGL_GL 20",          "setenv LIBGL_LOGSHADERERROR 0",
    "setenv LIBGL_MIPMAP 3",    "setenv LIBGL_NODOWNSAMPLING 1", "setenv LIBGL_NOLUMALPHA 1",
    "setenv LIBGL_NOVAOCACHE 1", "setenv LIBGL_RECYCLEFBO 0",   "setenv LIBGL_SILENTSTUB 1",
    "setenv LIBGL_STACKTRACE 1", "setenv LIBGL_TEXCOPY 0",      "setenv LIBGL_FBOFORCETEX 1",
    "setenv LIBGL_VABGRA 1",    "setenv LIBGL_VSYNC 0",        "setenv LIBGL_BLENDCOLOR 1",
    "setenv LIBGL_BLENDHACK 0", "setenv LIBGL_NOBANNER 1",     "setenv LIBGL_NOHIGHP 0",
    "setenv LIBGL_NOPSA 1",     "setenv LIBGL_USEVBO 1",       "setenv LIBGL_NOARBPROGRAM 0",
};

// Builds a record of zeros, fills in the defaults that are not zero and compares every byte. A
// field that is missing here is therefore expected to be 0, and a new option with another default
// has to be added to this list.
void ExpectDefaults(const vantel_options_t &o) {
    vantel_options_t expected{};
    expected.bpp = 1;
    expected.inputrate = 1;
    expected.pngminifying = expected.jpegminifying = expected.bmpminifying = expected.tgaminifying = 5;
    expected.pngmagnification = expected.jpegmagnification = expected.bmpmagnification = 1;
    expected.tgamagnification = 1;
    expected.pngbuffer = expected.jpegbuffer = expected.bmpbuffer = expected.tgabuffer = 1;
    expected.LIBGL_ES = expected.LIBGL_BLITFULLSCREEN = expected.LIBGL_FORCENPOT = expected.LIBGL_MIPMAP = 1;
    expected.LIBGL_NODOWNSAMPLING = expected.LIBGL_NOLUMALPHA = expected.LIBGL_NOVAOCACHE = 1;
    expected.LIBGL_SILENTSTUB = expected.LIBGL_STACKTRACE = expected.LIBGL_FBOFORCETEX = 1;
    expected.LIBGL_VABGRA = expected.LIBGL_BLENDCOLOR = expected.LIBGL_NOBANNER = expected.LIBGL_NOPSA = 1;
    expected.j1buttonx = expected.j2buttonx = 2;
    expected.j1buttonb = expected.j2buttonb = 1;
    expected.j1buttony = expected.j2buttony = 3;
    expected.j1buttonl = expected.j2buttonl = 5;
    expected.j1buttonr = expected.j2buttonr = 6;
    expected.j1buttonstart = expected.j2buttonstart = 4;
    // Copied from the record under test so that it can never cause a difference; the tests that
    // care about this field check it on its own.
    expected.legacy_alphahack = o.legacy_alphahack;
    EXPECT_EQ(memcmp(&o, &expected, sizeof o), 0) << "the record differs from the defaults";
}

using ConfigFile = OptionsTest;

// With no file present, one load creates the folder and the file, fills the record, writes the
// value files and sets the variables. The call log then confirms the order of those steps.
TEST_F(ConfigFile, FirstRunWritesTheDefaultFileAndPushesItsGl4esOptions) {
    options.legacy_alphahack = 0;
    load_cfg_egl();

    EXPECT_EQ(Config(), kGoldenDefaultFile);
    ExpectDefaults(options);
    EXPECT_EQ(options.legacy_alphahack, 0);
    EXPECT_EQ(Commands(), kFirstRunCommands);
    // The value files keep the file's numbers: LIBGL_FB holds one more than its variable, which
    // is 1 here as in every later run with this file (see kFirstRunCommands).
    EXPECT_EQ(ValueFile("LIBGL_FB"), "2\n");
    EXPECT_EQ(Variable("LIBGL_FB"), "1");
    EXPECT_EQ(ValueFile("LIBGL_GL"), "20\n");
    EXPECT_EQ(ValueFile("LIBGL_USEVBO"), "1\n");
    EXPECT_EQ(LibglVariables().size(), 27u);
    EXPECT_EQ(AmigaRoot::List(root.VantelFolder()).size(), 28u);  // the file and 27 value files

    // One command buffer for all 27 commands, taken after the file is written and given back last.
    std::vector<std::string> log = AmigaRoot::CallLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Lock SYS:Prefs/Env-Archive/Vantel");
    EXPECT_EQ(log[1], "CreateDir SYS:Prefs/Env-Archive/Vantel");
    EXPECT_EQ(log[2], "UnLock");
    EXPECT_EQ(log[3], "AllocVec 2048");
    EXPECT_EQ(log.back(), "FreeVec");
    // A single allocation serves all 27 commands, unlike the pushing call of initialyzeENV_gl4es,
    // which takes one for each option.
    EXPECT_EQ(AmigaStub_ExecCounters()->allocations, 1);
}

// Even an empty file counts as existing: the defaults apply, the file stays empty and no command
// is issued.
TEST_F(ConfigFile, AnExistingFileIsReadAndNothingIsCreatedOrPushed) {
    WriteConfig("");
    load_cfg_egl();
    ExpectDefaults(options);
    EXPECT_EQ(Config(), "");
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(AmigaRoot::List(root.VantelFolder()), std::vector<std::string>{"vantel.cfg"});

    // The second load of a first run reads back what the first wrote.
    VantelOptions_ResetForTests();
    ASSERT_EQ(remove(root.ConfigFile().c_str()), 0);
    load_cfg_egl();
    ClearCalls();
    // A value that no default has, so the check below shows that a load sets the record anew and
    // does not keep what was there.
    options.bpp = 99;
    load_cfg_egl();
    ExpectDefaults(options);
    EXPECT_TRUE(Commands().empty());
}

// One row of the reader table. The pointer to member lets each row name the field it checks, so a
// single loop serves them all.
struct ParseCase {
    const char *what;
    std::string file;
    int32_t vantel_options_t::*field;
    int32_t expected;
};

// Most rows check bpp, whose default is 1, so an expected 1 means that the line was not taken.
// Where "fps 7" comes first, a reader that carried the previous number over to the next key would
// give 7. The first row has two keys that fill one field: inputrate stores 22050, then sound
// overwrites it with 1.
TEST_F(ConfigFile, ReaderRulesTable) {
    const std::string longWord(200, 'b');
    const ParseCase cases[] = {
        {"the later of two keys of one field wins", "inputrate 22050\nsound 1\n", &vantel_options_t::inputrate, 1},
        {"a key given twice: the last wins", "fps 3\nfps 4\n", &vantel_options_t::fps, 4},
        {"blanks before the key, letters after the digits", "   \tbpp 16bits and more\n", &vantel_options_t::bpp, 16},
        {"negative numbers are kept", "LIBGL_GL -7\n", &vantel_options_t::LIBGL_GL, -7},
        {"other letter case is no key", "BPP 16\n", &vantel_options_t::bpp, 1},
        {"a key joined to its value", "bpp=16\n", &vantel_options_t::bpp, 1},
        {"a key right after the comment sign", "#bpp 16\n", &vantel_options_t::bpp, 1},
        {"a comment line with a number", "# 5\n", &vantel_options_t::bpp, 1},
        {"a blank line does not repeat the previous line", "fps 3\n\n\nsoundbuffer 9\n\n", &vantel_options_t::fps, 3},
        {"a key without a number changes nothing", "fps 7\nbpp\n", &vantel_options_t::bpp, 1},
        {"a key with a word for a number changes nothing", "fps 7\nbpp sixteen\n", &vantel_options_t::bpp, 1},
        {"a first word of 200 characters matches no key", "fps 7\n" + longWord + " 5\n", &vantel_options_t::bpp, 1},
        {"a known key at the start of a long word", "bpp" + longWord + " 5\n", &vantel_options_t::bpp, 1},
        {"a number beyond 32 bits is held at the limit", "bpp 99999999999\n", &vantel_options_t::bpp, INT32_MAX},
        {"and below", "bpp -99999999999\n", &vantel_options_t::bpp, INT32_MIN},
        {"the older layout's keys are no live keys", "LIBGL_COPY 0\nLIBGL_FBOMAKECURRENT 0\n",
         &vantel_options_t::LIBGL_FB, 0},
        {"the second nostereo key", "nostereo 1\n", &vantel_options_t::nostereo, 1},
        {"the last key of the file", "LIBGL_NOARBPROGRAM 1\n", &vantel_options_t::LIBGL_NOARBPROGRAM, 1},
    };
    for (const ParseCase &c : cases) {
        // Each row starts from a reset state, so a value read for one row cannot satisfy the next.
        VantelOptions_ResetForTests();
        WriteConfig(c.file);
        load_cfg_egl();
        EXPECT_EQ(options.*c.field, c.expected) << c.what;
    }
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(options.legacy_alphahack, 0);
}

TEST_F(ConfigFile, LongLinesAreReadInPiecesOf254Characters) {
    // A value beyond the first piece is lost; a piece that starts with a key line counts.
    std::string spacedOut = "bpp" + std::string(290, ' ') + "7\n";
    // The comment line's first 254 characters are the sign, a blank and 252 letters, so the next
    // piece starts exactly at "fps 3" and is read as a key line. In the line before it the 7
    // stands after 293 characters, in the second piece, where no key precedes it.
    std::string comment = "# " + std::string(252, 'x') + "fps 3\n";
    WriteConfig(spacedOut + comment);
    load_cfg_egl();
    EXPECT_EQ(options.bpp, 1);
    EXPECT_EQ(options.fps, 3);
}

// The inputs are binary data, ten thousand lines for one key, a key repeated without a number, and
// overlong lines of which the last has no line end. None of them may set LIBGL_USEVBO or cause a
// command.
TEST_F(ConfigFile, BadFilesChangeNothingTheyDoNotSayAndBuildNoCommand) {
    std::string binary;
    // As 37 is odd, the low byte passes through all 256 values in every 256 steps, so NUL and line
    // ends occur in the data too.
    for (int i = 0; i < 4096; i++) binary += static_cast<char>((i * 37 + 11) & 0xff);
    std::string many;
    for (int i = 0; i < 10000; i++) many += "bpp " + std::to_string(i) + "\n";
    std::string keysOnly;
    for (int i = 0; i < 300; i++) keysOnly += "LIBGL_USEVBO\n";
    const std::string files[] = {binary, many, keysOnly, std::string(300, 'z') + "\n" + std::string(300, '9')};
    for (const std::string &content : files) {
        VantelOptions_ResetForTests();
        WriteConfig(content);
        load_cfg_egl();
        EXPECT_EQ(options.LIBGL_USEVBO, 0);
    }
    // This looks at the last file of the loop, whose long words and digits hold no key, so bpp is
    // back at its default.
    EXPECT_EQ(options.bpp, 1);
    VantelOptions_ResetForTests();
    WriteConfig(many);
    load_cfg_egl();
    // All ten thousand lines are read and the last one wins, 9999.
    EXPECT_EQ(options.bpp, 9999);
    EXPECT_TRUE(Commands().empty());
}

// Only a file that does not exist starts a first run. Any other failure to open it must not
// overwrite what is there, so no file is written and no buffer is taken.
TEST_F(ConfigFile, AFileThatExistsButCannotBeOpenedIsLeftAloneAndTheDefaultsApply) {
    WriteConfig("bpp 16\n");
    ASSERT_EQ(remove(root.ConfigFile().c_str()), 0);
    // A link to itself: opening it fails, and not because it does not exist.
    ASSERT_EQ(symlink("vantel.cfg", root.ConfigFile().c_str()), 0);
    // A value other than the default, to show that the defaults are applied although nothing could
    // be read.
    options.bpp = 16;
    load_cfg_egl();
    ExpectDefaults(options);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(AmigaStub_ExecCounters()->allocations, 0);
    EXPECT_EQ(AmigaRoot::List(root.VantelFolder()), std::vector<std::string>{"vantel.cfg"});
    char target[64] = {};
    // The link's target is still the 10 characters of "vantel.cfg", so the link was not replaced
    // by a regular file.
    EXPECT_EQ(readlink(root.ConfigFile().c_str(), target, sizeof target - 1), 10);
}

// In the first half only the folder is missing, so the variables are still set. In the second half
// the whole root refuses writes, so the variables cannot be set either. In both the record gets
// its defaults and all 27 commands are tried.
TEST_F(ConfigFile, AFolderThatCannotBeCreatedOrAWriteProtectedRootDoesNotStopTheFirstRun) {
    AmigaStub_FailCreateDir(1);
    load_cfg_egl();
    ExpectDefaults(options);
    EXPECT_EQ(Config(), "");
    EXPECT_EQ(Commands(), kFirstRunCommands);  // the commands are still attempted
    EXPECT_EQ(LibglVariables().size(), 27u);
    AmigaStub_FailCreateDir(0);

    // The variables of the first half are removed so that the empty list at the end can only mean
    // that the second half set none.
    for (const std::string &name : LibglVariables()) remove(root.Host("ENV", name).c_str());
    ClearCalls();
    VantelOptions_ResetForTests();
    AmigaStub_WriteProtect(1);
    load_cfg_egl();
    ExpectDefaults(options);
    EXPECT_EQ(Commands(), kFirstRunCommands);
    // Each command fails, yet the push goes on to the last one.
    EXPECT_EQ(AmigaStub_DosCounters()->failedCommands, 27);
    EXPECT_TRUE(LibglVariables().empty());
    EXPECT_FALSE(FileExists(root.VantelFolder()));
}

// The only allocation of a first run is made to fail. Commands need the buffer, but the value
// files do not, and they are written through to LIBGL_NOARBPROGRAM, the last option of the push.
TEST_F(ConfigFile, WithoutACommandBufferTheValueFilesAreStillWritten) {
    AmigaStub_FailAllocation(1);
    load_cfg_egl();
    EXPECT_EQ(Config(), kGoldenDefaultFile);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ValueFile("LIBGL_MIPMAP"), "3\n");
    EXPECT_EQ(ValueFile("LIBGL_NOARBPROGRAM"), "0\n");
}

TEST_F(ConfigFile, OlderLayoutWritesItsOwnFileAndBothCopiesReadEachOther) {
    // The older copy's first run: its own header, 77 pairs, no push.
    load_cfg_glue();
    std::string older = Config();
    EXPECT_EQ(older.rfind("# ", 0), 0u);
    EXPECT_NE(older.substr(0, older.find('\n')).find("2023"), std::string::npos);
    EXPECT_EQ(older.substr(older.size() - 2), "\n\n");
    EXPECT_NE(older.find("# LIBGL_COPY\nLIBGL_COPY 1\n# LIBGL_ES\nLIBGL_ES 1\n# LIBGL_FB\nLIBGL_FB 1\n"
                         "# LIBGL_FBOMAKECURRENT\nLIBGL_FBOMAKECURRENT 1\n# LIBGL_FORCENPOT\n"),
              std::string::npos);
    // These three options exist only in the live layout, so the older writer must not mention
    // them.
    EXPECT_EQ(older.find("LIBGL_BLITFB0"), std::string::npos);
    EXPECT_EQ(older.find("LIBGL_BLITFULLSCREEN"), std::string::npos);
    EXPECT_EQ(older.find("LIBGL_NOARBPROGRAM"), std::string::npos);
    size_t keyLines = 0;
    for (size_t at = older.find('\n'); at != std::string::npos; at = older.find('\n', at + 1)) keyLines++;
    // Each of the 77 options takes two lines, a comment with its name and the key with its value,
    // which makes 154. Three more line ends lie outside the pairs, 157 in all.
    EXPECT_EQ(keyLines, 2u + 77u * 2u + 1u);
    EXPECT_TRUE(Commands().empty());
    // In the older layout position 35 is LIBGL_ALPHAHACK, 36 LIBGL_COPY (default 1).
    EXPECT_EQ(options.legacy_alphahack, 0);
    EXPECT_EQ(options.LIBGL_ALPHAHACK, 1);

    // The live copy reads the older file: LIBGL_ALPHAHACK goes to position 36, the older keys are
    // ignored and the three live-only options keep their defaults.
    std::string edited = older;
    // Searching for the name with a blank and its value skips the comment line above, where the
    // name is followed by a line end. The counts 17 and 10 are the lengths of the replaced texts.
    edited.replace(edited.find("LIBGL_ALPHAHACK 0"), 17, "LIBGL_ALPHAHACK 1");
    edited.replace(edited.find("LIBGL_FB 1"), 10, "LIBGL_FB 0");
    WriteConfig(edited);
    VantelOptions_ResetForTests();
    load_cfg_egl();
    EXPECT_EQ(options.LIBGL_ALPHAHACK, 1);
    EXPECT_EQ(options.legacy_alphahack, 0);
    // LIBGL_FB is 1 in the older file, so the edit to 0 shows that the value comes from the file.
    EXPECT_EQ(options.LIBGL_FB, 0);
    EXPECT_EQ(options.LIBGL_BLITFULLSCREEN, 1);
    EXPECT_EQ(options.LIBGL_NOARBPROGRAM, 0);
    EXPECT_EQ(options.LIBGL_BLITFB0, 0);

    // The older copy reads the live file and ignores the live-only keys.
    WriteConfig(std::string(kGoldenDefaultFile) + "LIBGL_BLITFB0 1\nLIBGL_USEVBO 2\nLIBGL_ALPHAHACK 1\n");
    VantelOptions_ResetForTests();
    load_cfg_glue();
    vantel_options_glue_t view;
    // The older copy fills the same storage by its own layout, so the bytes are copied into its
    // record type before they are read by name. Reading them through the live type would give the
    // values of other fields.
    memcpy(&view, &options, sizeof view);
    EXPECT_EQ(view.LIBGL_ALPHAHACK, 1);
    EXPECT_EQ(view.LIBGL_COPY, 1);
    EXPECT_EQ(view.LIBGL_FBOMAKECURRENT, 1);
    EXPECT_EQ(view.LIBGL_FB, 0);
    EXPECT_EQ(view.LIBGL_USEVBO, 2);
    EXPECT_EQ(view.j2buttonstart, 4);
    EXPECT_EQ(options.j2buttonstart, 0);  // live positions 75 and 76 are not the older record's
    EXPECT_TRUE(Commands().empty());
}

// Three loads run: a first run, then two of a file that names both keys. The field keeps the 1 it
// was given throughout, so neither the defaults, the file nor a repeated load writes to it.
TEST_F(ConfigFile, LiveReadsNeverTouchTheLegacyAlphaHack) {
    options.legacy_alphahack = 1;
    load_cfg_egl();
    WriteConfig("legacy_alphahack 0\nLIBGL_ALPHAHACK 0\n");
    load_cfg_egl();
    load_cfg_egl();
    EXPECT_EQ(options.legacy_alphahack, 1);
}

}  // namespace
}  // namespace velkarn_test
