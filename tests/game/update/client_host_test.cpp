// The client inside the executable: openURL and the update status from its command line.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/common/child_process.h"
#include "tests/common/http_server.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::LoopbackHttpServer;
using velkarn_test::TempDir;
using velkarn_test::Tls;

// Runs the whole executable against a loopback HTTPS server and reads the outcome from three
// places: the printed settings, the opener's log and the server's request list. The +wait stands
// between the opener and the three status queries, so that the check has time to finish before its
// settings are printed.
TEST(ClientInHost, OpenURLAndTheUpdateStatusWorkFromTheCommandLine) {
    LoopbackHttpServer server(Tls::On);
    server.SetDefault({200, "0.7\n2026-01-07\n"});
    TempDir home;
    TempDir bin;
    // Each argument is followed by a bar, so one intact address gives the address and a single
    // bar. An address cut at its semicolon would be logged as ending in "a=1|".
    velkarn_test::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$OPENER_LOG\"\n");
    // A PATH lookup passes over files without execute permission.
    chmod((bin / "xdg-open").c_str(), 0755);

    // Quoted: the console's tokenizer ends an unquoted word at "//".
    const std::string url = "\"" + server.Url("/version.txt") + "\"";
    auto result = velkarn_test::RunProgram(
        VELKARN_HOST_PATH,
        {"+set", "sv_fps", "200", "+set", "cl_updateUrl", url, "+set", "net_caFile", velkarn_test::TestCaFile(),
         "+set", "fs_homepath", home.Path(), "+openURL", "\"https://velkarn.net/ladder?a=1;b=2\"", "+wait", "400",
         "+cl_updateState", "+cl_updateRemote", "+cl_updateDate", "+quit"},
        {"HOME=" + home.Path(), "VELKARN_AMIGA_ROOT=" + home.Path(), "PATH=" + bin.Path() + ":/usr/bin:/bin",
         "OPENER_LOG=" + (home / "opener.log")},
        30000);
    EXPECT_NE(result.output.find("\"cl_updateState\" is:\"current\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"cl_updateRemote\" is:\"0.7\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"cl_updateDate\" is:\"2026-01-07\""), std::string::npos) << result.output;
    std::string opened;
    ASSERT_TRUE(velkarn_test::ReadFile(home / "opener.log", &opened)) << result.output;
    EXPECT_EQ(opened, "https://velkarn.net/ladder?a=1;b=2|");
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
