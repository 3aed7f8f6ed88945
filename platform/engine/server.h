// Engine stand-in: the server's side of the game module (system-call dispatch) as the server's
// extensions and their tests see it.
#pragma once

#include <cstdint>

#include "platform/engine/vm.h"

extern "C" {

// The game module's system calls: args[0] is the call number, args[1..] its arguments.
intptr_t SV_GameTrapDispatch(intptr_t *args);

// Where the console command "submitmatch" places the record in the module's data area.
#define SV_SUBMITMATCH_ADDRESS 0x10000

}  // extern "C"
