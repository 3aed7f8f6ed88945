// The ladder uploader: match reports from the game module to the game's ladder web service.
// The engine calls these entry points from its server (initialisation, game system call 46,
// every server frame, shutdown); everything runs on the engine's main thread.
#pragma once

#include <cstdint>

#include "game/ladder/ladder_match.h"
#include "platform/engine/vm.h"

extern "C" {

#define G_SUBMIT_LADDER_MATCH 46

// The ladder's settings with their flags; the server's initialisation registers them just before
// Ladder_Init.
void Ladder_RegisterSettings(void);
void Ladder_Init(void);
// Game system call 46 as the engine's dispatcher hands it over: the module's address of its match
// record. A record that does not lie wholly inside the module's data area counts as none; one that
// does is copied out before anything of it is read. Returns the call's result for the module, 0.
intptr_t Ladder_SubmitMatchTrap(vm_t *vm, intptr_t moduleAddress);
// The record is the server's own aligned copy (or null).
void Ladder_SubmitMatch(const ladderMatch_t *match);
void Ladder_Frame(void);
void Ladder_Shutdown(void);

}  // extern "C"
