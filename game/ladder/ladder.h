// The ladder uploader: match reports from the game module to the game's ladder web service.
// The engine calls these four entry points from its server (initialisation, game system call 46,
// every server frame, shutdown); everything runs on the engine's main thread.
#pragma once

#include "game/ladder/ladder_match.h"

extern "C" {

#define G_SUBMIT_LADDER_MATCH 46

void Ladder_Init(void);
// The record is the game module's, already checked to lie wholly inside its data area (or null).
void Ladder_SubmitMatch(const ladderMatch_t *match);
void Ladder_Frame(void);
void Ladder_Shutdown(void);

}  // extern "C"
