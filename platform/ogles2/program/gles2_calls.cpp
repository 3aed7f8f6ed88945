// A program's OpenGL ES 2 calls by their <GLES2/gl2.h> names, each a jump through IOGLES2 as the
// interface's inline macros are on AmigaOS. Linked only into programs built against the library,
// never beside a system OpenGL ES library.

#include <GLES2/gl2.h>

#include "platform/ogles2/ogles2_iface.h"

extern "C" struct OGLES2IFace *IOGLES2;

extern "C" {
#define OGLES2_PROGRAM_CALL(ret, name, stem, params, args) \
    GL_APICALL ret GL_APIENTRY name params { return IOGLES2->name OGLES2_SELF_ARGS args; }
OGLES2_FUNCTIONS(OGLES2_PROGRAM_CALL)
#undef OGLES2_PROGRAM_CALL
}
