// Every forwarder must have exactly the type of the OpenGL ES 2 function it stands for, as the
// OpenGL ES 2 header gives it. This is the one translation unit that sees both.

#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>

#include <type_traits>

#include "port/vantel/ogles2_forwarders.h"

#define OGLES2_SIGNATURE_CHECK(ret, name, stem, params, args)                      \
    static_assert(std::is_same_v<decltype(&ogles2_##name), PFNGL##stem##PROC>, \
                  "ogles2_" #name " does not match PFNGL" #stem "PROC");
OGLES2_FUNCTIONS(OGLES2_SIGNATURE_CHECK)
#undef OGLES2_SIGNATURE_CHECK
