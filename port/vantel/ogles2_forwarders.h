// The 142 forwarders that the loader hands to gl4es, one per OpenGL ES 2 function: same
// arguments and result as the function, with ogles2.library's interface put in front.
#pragma once

#include "platform/ogles2/ogles2_functions.h"
#include "platform/ogles2/ogles2_types.h"

extern "C" {
#define OGLES2_FORWARDER_DECLARATION(ret, name, stem, params, args) ret ogles2_##name params;
OGLES2_FUNCTIONS(OGLES2_FORWARDER_DECLARATION)
#undef OGLES2_FORWARDER_DECLARATION
}
