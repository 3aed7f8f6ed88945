// The OpenGL ES 2 scalar types, exactly as the OpenGL ES 2 header has them, so that code which
// must not see that header (it declares gl* functions) can still name the library's signatures.
// Identical typedefs may be repeated in C++, so this header may meet the real one.
#pragma once

#include <KHR/khrplatform.h>

typedef khronos_int8_t GLbyte;
typedef khronos_float_t GLclampf;
typedef khronos_int32_t GLfixed;
typedef khronos_int16_t GLshort;
typedef khronos_uint16_t GLushort;
typedef void GLvoid;
typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef char GLchar;
typedef khronos_float_t GLfloat;
typedef khronos_ssize_t GLsizeiptr;
typedef khronos_intptr_t GLintptr;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef unsigned char GLboolean;
typedef int GLsizei;
typedef khronos_uint8_t GLubyte;

// Parameter lists with the interface in front: OGLES2_SELF_PARAMS (GLenum mode) gives
// (struct OGLES2IFace *, GLenum mode) for slot declarations, OGLES2_SELF_DEFINE the same with
// the interface named Self for the functions that fill the slots.
#define OGLES2_SELF_PARAMS(...) (struct OGLES2IFace * __VA_OPT__(, ) __VA_ARGS__)
#define OGLES2_SELF_DEFINE(...) ([[maybe_unused]] struct OGLES2IFace * Self __VA_OPT__(, ) __VA_ARGS__)
#define OGLES2_SELF_ARGS(...) (IOGLES2 __VA_OPT__(, ) __VA_ARGS__)
#define OGLES2_UNPAREN(...) __VA_ARGS__
