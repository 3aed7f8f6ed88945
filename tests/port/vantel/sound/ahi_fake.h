// A recording ahi.device for the sound engines' unit tests: every call becomes one line of a log,
// each step can be made to fail, and the test drives the player hook by hand. It defines the
// device interface's methods itself, so a binary that links it must not link the real stand-in.
#pragma once

#include <string>
#include <vector>

#include "platform/amiga/ahi.h"

namespace ahi_fake {

struct Faults {
    bool getInterface = false;
    bool allocAudio = false;
    bool mixQuery = false;
    bool playStart = false;
    bool playStop = false;
    int loadSound = -1;  // the sound number whose load fails
    bool allocRequest = false;
    int requestError = -1;  // >= 0: AHI_AudioRequest fails leaving this in IoErr
};

struct State {
    std::vector<std::string> log;
    Faults faults;
    // What the device reports.
    uint32 mixFreq = 44100;
    uint32 maxPlaySamples = 1024;
    uint32 requesterMode = 0x00230001;
    uint32 requesterRate = 22050;
    // What it saw.
    uint16 openedVersion = 0;
    struct AHIAudioCtrl *ctrl = nullptr;  // the latest live audio control, null when none is
    struct Hook *playerHook = nullptr;
    APTR effect = nullptr;  // the installed channel-information record
    int interfacesOut = 0;
    int devicesOpen = 0;
    int liveSounds = 0;
    int liveCtrls = 0;
};

State &Fake();
// Registers the device and clears the log, the faults and what it saw.
void Reset();
// One call of the player hook, as the mixer makes it.
uint32 Tick();
// The log lines that start with prefix.
std::vector<std::string> Calls(const std::string &prefix);

}  // namespace ahi_fake
