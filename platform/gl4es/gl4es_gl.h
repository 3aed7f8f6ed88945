// gl4es's OpenGL entry points as the port and the engine's renderer call them. The functions keep
// their OpenGL names in the source, but their symbols carry gl4es's prefix (gl4es_glClear), so
// that they never meet Mesa's in one binary. Because of the same names, this header must not be
// included together with the OpenGL ES 2 header.
#pragma once

#ifdef __gles2_gl2_h_
#error "gl4es_gl.h and GLES2/gl2.h declare the same names; include only one of them"
#endif

// gl4es draws through OpenGL ES 2: its scalar types are the library's.
#include "platform/ogles2/ogles2_types.h"

#define GL_FALSE 0
#define GL_TRUE 1
#define GL_NO_ERROR 0
#define GL_TRIANGLES 0x0004
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_STENCIL_BUFFER_BIT 0x00000400
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_DEPTH_TEST 0x0B71
#define GL_SCISSOR_TEST 0x0C11
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_UNSIGNED_BYTE 0x1401
#define GL_FLOAT 0x1406
#define GL_RGBA 0x1908
#define GL_VENDOR 0x1F00
#define GL_RENDERER 0x1F01
#define GL_VERSION 0x1F02
#define GL_EXTENSIONS 0x1F03
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#define GL_INFO_LOG_LENGTH 0x8B84

// The entry points the stand-in offers: X(return type, name, (parameters), (arguments)).
#define GL4ES_FUNCTIONS(X)                                                                                 \
    X(void, glClear, (GLbitfield mask), (mask))                                                            \
    X(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))          \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))           \
    X(void, glFinish, (), ())                                                                              \
    X(void, glFlush, (), ())                                                                               \
    X(void, glEnable, (GLenum cap), (cap))                                                                 \
    X(void, glDisable, (GLenum cap), (cap))                                                                \
    X(GLenum, glGetError, (), ())                                                                          \
    X(const GLubyte *, glGetString, (GLenum name), (name))                                                 \
    X(void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data))                                     \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                    \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), \
      (x, y, width, height, format, type, pixels))                                                         \
    X(GLuint, glCreateShader, (GLenum type), (type))                                                       \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const *string, const GLint *length), \
      (shader, count, string, length))                                                                     \
    X(void, glCompileShader, (GLuint shader), (shader))                                                    \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params))          \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog),        \
      (shader, bufSize, length, infoLog))                                                                  \
    X(void, glDeleteShader, (GLuint shader), (shader))                                                     \
    X(GLuint, glCreateProgram, (), ())                                                                     \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                            \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar *name), (program, index, name)) \
    X(void, glLinkProgram, (GLuint program), (program))                                                    \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params))       \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog),      \
      (program, bufSize, length, infoLog))                                                                 \
    X(void, glUseProgram, (GLuint program), (program))                                                     \
    X(void, glDeleteProgram, (GLuint program), (program))                                                  \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name))                  \
    X(void, glUniform1f, (GLint location, GLfloat v0), (location, v0))                                     \
    X(void, glVertexAttribPointer,                                                                         \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer),  \
      (index, size, type, normalized, stride, pointer))                                                    \
    X(void, glEnableVertexAttribArray, (GLuint index), (index))                                            \
    X(void, glDisableVertexAttribArray, (GLuint index), (index))                                           \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))

extern "C" {

#define GL4ES_DECLARATION(ret, name, params, args) ret name params __asm__("gl4es_" #name);
GL4ES_FUNCTIONS(GL4ES_DECLARATION)
#undef GL4ES_DECLARATION

// gl4es's name lookup for the port: the agl bridge's seven names, then gl4es's OpenGL entries.
void *aglGetProcAddress(const char *name);
// gl4es's own table of OpenGL names; null for a name it does not have.
void *gl4es_GetProcAddress(const char *name);
// A swap-interval entry that does nothing in this program.
int glXSwapIntervalMESA(unsigned int interval) __asm__("gl4es_glXSwapIntervalMESA");

}  // extern "C"
