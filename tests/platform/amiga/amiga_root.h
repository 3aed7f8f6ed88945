// Test fixture: a fresh AmigaOS root (VELKARN_AMIGA_ROOT) in a temporary folder, with the AmigaOS
// stand-ins' counters, commands and call log cleared, and helpers to look at its volumes.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/amiga/dos_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/volumes_stub.h"
#include "tests/common/temp_dir.h"

namespace velkarn_test {

class AmigaRoot {
public:
    AmigaRoot() {
        const char *old = __real_getenv("VELKARN_AMIGA_ROOT");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        // Just a path: the folder itself is not made here.
        root_ = dir_ / "amiga";
        setenv("VELKARN_AMIGA_ROOT", root_.c_str(), 1);
        AmigaStub_ResetDos();
        AmigaStub_ResetExec();
        AmigaStub_ClearCallLog();
        AmigaStub_WriteProtect(0);
        liveBlocksAtStart_ = AmigaStub_ExecCounters()->liveBlocks;
        liveLocksAtStart_ = AmigaStub_DosCounters()->liveLocks;
    }
    ~AmigaRoot() {
        // Faults a test switched on must not reach the next test, even when this one left early
        // through a failed ASSERT.
        AmigaStub_WriteProtect(0);
        AmigaStub_FailCreateDir(0);
        AmigaStub_FailAllocation(0);
        if (hadOld_) {
            setenv("VELKARN_AMIGA_ROOT", old_.c_str(), 1);
        } else {
            unsetenv("VELKARN_AMIGA_ROOT");
        }
    }
    AmigaRoot(const AmigaRoot &) = delete;
    AmigaRoot &operator=(const AmigaRoot &) = delete;

    const std::string &Root() const { return root_; }
    // Host path of a volume's file: Host("SYS", "Prefs/Env-Archive").
    std::string Host(const std::string &volume, const std::string &rest = "") const {
        return rest.empty() ? root_ + "/" + volume : root_ + "/" + volume + "/" + rest;
    }
    std::string VantelFolder() const { return Host("SYS", "Prefs/Env-Archive/Vantel"); }
    std::string ConfigFile() const { return VantelFolder() + "/vantel.cfg"; }

    // Names in a host folder, sorted; empty when it does not exist.
    static std::vector<std::string> List(const std::string &folder) {
        std::vector<std::string> names;
        DIR *dir = opendir(folder.c_str());
        if (!dir) return names;
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        // readdir promises no order, so the sort is what lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::vector<std::string> Commands() {
        std::vector<std::string> commands;
        for (int i = 0; i < AmigaStub_CommandCount(); i++) commands.push_back(AmigaStub_Command(i));
        return commands;
    }

    static std::vector<std::string> CallLog() {
        std::vector<std::string> log;
        for (int i = 0; i < AmigaStub_CallLogCount(); i++) log.push_back(AmigaStub_CallLogLine(i));
        return log;
    }

    int LiveBlocksAtStart() const { return liveBlocksAtStart_; }
    int LiveLocksAtStart() const { return liveLocksAtStart_; }

private:
    TempDir dir_;
    std::string root_;
    std::string old_;
    // Keeps a variable that was set but empty apart from one that was not set.
    bool hadOld_ = false;
    int liveBlocksAtStart_ = 0;
    int liveLocksAtStart_ = 0;
};

}  // namespace velkarn_test
