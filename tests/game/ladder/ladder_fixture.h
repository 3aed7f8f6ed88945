// Shared set-up of the uploader's tests: a fresh home folder, the ladder settings as the server
// registers them, a console capture, match records and a frame pump.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ladder/ladder_local.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace ladder_test {

std::unique_ptr<ladderMatch_t> MakeRecord(const std::string &matchId, int players = 1);

class LadderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers the settings as the server does and starts the uploader.
    void RegisterSettings();
    void Enable(const std::string &url);
    std::string Outbox() const { return home_.Path() + "/telemetry/outbox"; }
    // Names of the files in the spool folder, sorted.
    std::vector<std::string> SpoolFiles() const;
    // Runs frames until the condition holds (or the time is up); true when it held.
    bool PumpUntil(const std::function<bool()> &condition, int timeoutMs = 5000);
    // Runs frames until nothing is in flight.
    bool PumpUntilIdle(int timeoutMs = 5000);
    int Count(const std::string &needle) const;

    velkarn_test::TempDir home_;
    velkarn_test::ConsoleCapture console_;
    int liveBlocksBefore_ = 0;
};

}  // namespace ladder_test
