// velkarn-host: the system's one executable on the host's stand-ins. The C library has run the
// static constructors before this point; main is the engine's.

#include "platform/engine/engine.h"

int main(int argc, char **argv) { return Com_Main(argc, argv); }
