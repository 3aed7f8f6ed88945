// The OpenGL ES 2 functions of ogles2.library, in the order in which its interface holds them.
// One entry per function: X(return type, name, PFNGL<NAME>PROC stem, (parameters), (arguments)).
// Everything that must follow this order (the interface slots, the loader's name table, the
// forwarders, the host backends) is generated from this one list.
#pragma once

// Supplies one row per function to whatever macro the user passes as X, so declarations, tables
// and forwarders can be produced without retyping a signature. A user defines a five-argument
// macro, expands the list with it and undefines it again. Parameters and arguments sit in
// parentheses so that their commas stay inside one macro argument: "ret name params" forms a
// declaration and "fn args" a call. The stem completes a type name by pasting, so CLEAR gives
// PFNGLCLEARPROC. Position is meaning: glActiveTexture is row 0, glAttachShader row 1 and
// glViewport row 141, so inserting or moving a row shifts every later slot.
#define OGLES2_FUNCTIONS(X) \
    X(void, glActiveTexture, ACTIVETEXTURE, (GLenum texture), (texture)) \
    X(void, glAttachShader, ATTACHSHADER, (GLuint program, GLuint shader), (program, shader)) \
    X(void, glBindAttribLocation, BINDATTRIBLOCATION, (GLuint program, GLuint index, const GLchar *name), (program, index, name)) \
    X(void, glBindBuffer, BINDBUFFER, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, glBindFramebuffer, BINDFRAMEBUFFER, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, glBindRenderbuffer, BINDRENDERBUFFER, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, glBindTexture, BINDTEXTURE, (GLenum target, GLuint texture), (target, texture)) \
    X(void, glBlendColor, BLENDCOLOR, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, glBlendEquation, BLENDEQUATION, (GLenum mode), (mode)) \
    X(void, glBlendEquationSeparate, BLENDEQUATIONSEPARATE, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    X(void, glBlendFunc, BLENDFUNC, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, glBlendFuncSeparate, BLENDFUNCSEPARATE, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
    X(void, glBufferData, BUFFERDATA, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage)) \
    X(void, glBufferSubData, BUFFERSUBDATA, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data)) \
    X(GLenum, glCheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS, (GLenum target), (target)) \
    X(void, glClear, CLEAR, (GLbitfield mask), (mask)) \
    X(void, glClearColor, CLEARCOLOR, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, glClearDepthf, CLEARDEPTHF, (GLfloat d), (d)) \
    X(void, glClearStencil, CLEARSTENCIL, (GLint s), (s)) \
    X(void, glColorMask, COLORMASK, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(void, glCompileShader, COMPILESHADER, (GLuint shader), (shader)) \
    X(void, glCompressedTexImage2D, COMPRESSEDTEXIMAGE2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data)) \
    X(void, glCompressedTexSubImage2D, COMPRESSEDTEXSUBIMAGE2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    X(void, glCopyTexImage2D, COPYTEXIMAGE2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    X(void, glCopyTexSubImage2D, COPYTEXSUBIMAGE2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    X(GLuint, glCreateProgram, CREATEPROGRAM, (), ()) \
    X(GLuint, glCreateShader, CREATESHADER, (GLenum type), (type)) \
    X(void, glCullFace, CULLFACE, (GLenum mode), (mode)) \
    X(void, glDeleteBuffers, DELETEBUFFERS, (GLsizei n, const GLuint *buffers), (n, buffers)) \
    X(void, glDeleteFramebuffers, DELETEFRAMEBUFFERS, (GLsizei n, const GLuint *framebuffers), (n, framebuffers)) \
    X(void, glDeleteProgram, DELETEPROGRAM, (GLuint program), (program)) \
    X(void, glDeleteRenderbuffers, DELETERENDERBUFFERS, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers)) \
    X(void, glDeleteShader, DELETESHADER, (GLuint shader), (shader)) \
    X(void, glDeleteTextures, DELETETEXTURES, (GLsizei n, const GLuint *textures), (n, textures)) \
    X(void, glDepthFunc, DEPTHFUNC, (GLenum func), (func)) \
    X(void, glDepthMask, DEPTHMASK, (GLboolean flag), (flag)) \
    X(void, glDepthRangef, DEPTHRANGEF, (GLfloat n, GLfloat f), (n, f)) \
    X(void, glDetachShader, DETACHSHADER, (GLuint program, GLuint shader), (program, shader)) \
    X(void, glDisable, DISABLE, (GLenum cap), (cap)) \
    X(void, glDisableVertexAttribArray, DISABLEVERTEXATTRIBARRAY, (GLuint index), (index)) \
    X(void, glDrawArrays, DRAWARRAYS, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, glDrawElements, DRAWELEMENTS, (GLenum mode, GLsizei count, GLenum type, const void *indices), (mode, count, type, indices)) \
    X(void, glEnable, ENABLE, (GLenum cap), (cap)) \
    X(void, glEnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY, (GLuint index), (index)) \
    X(void, glFinish, FINISH, (), ()) \
    X(void, glFlush, FLUSH, (), ()) \
    X(void, glFramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, glFramebufferTexture2D, FRAMEBUFFERTEXTURE2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    X(void, glFrontFace, FRONTFACE, (GLenum mode), (mode)) \
    X(void, glGenBuffers, GENBUFFERS, (GLsizei n, GLuint *buffers), (n, buffers)) \
    X(void, glGenerateMipmap, GENERATEMIPMAP, (GLenum target), (target)) \
    X(void, glGenFramebuffers, GENFRAMEBUFFERS, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
    X(void, glGenRenderbuffers, GENRENDERBUFFERS, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
    X(void, glGenTextures, GENTEXTURES, (GLsizei n, GLuint *textures), (n, textures)) \
    X(void, glGetActiveAttrib, GETACTIVEATTRIB, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
    X(void, glGetActiveUniform, GETACTIVEUNIFORM, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
    X(void, glGetAttachedShaders, GETATTACHEDSHADERS, (GLuint program, GLsizei maxCount, GLsizei *count, GLuint *shaders), (program, maxCount, count, shaders)) \
    X(GLint, glGetAttribLocation, GETATTRIBLOCATION, (GLuint program, const GLchar *name), (program, name)) \
    X(void, glGetBooleanv, GETBOOLEANV, (GLenum pname, GLboolean *data), (pname, data)) \
    X(void, glGetBufferParameteriv, GETBUFFERPARAMETERIV, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(GLenum, glGetError, GETERROR, (), ()) \
    X(void, glGetFloatv, GETFLOATV, (GLenum pname, GLfloat *data), (pname, data)) \
    X(void, glGetFramebufferAttachmentParameteriv, GETFRAMEBUFFERATTACHMENTPARAMETERIV, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params)) \
    X(void, glGetIntegerv, GETINTEGERV, (GLenum pname, GLint *data), (pname, data)) \
    X(void, glGetProgramiv, GETPROGRAMIV, (GLuint program, GLenum pname, GLint *params), (program, pname, params)) \
    X(void, glGetProgramInfoLog, GETPROGRAMINFOLOG, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (program, bufSize, length, infoLog)) \
    X(void, glGetRenderbufferParameteriv, GETRENDERBUFFERPARAMETERIV, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, glGetShaderiv, GETSHADERIV, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params)) \
    X(void, glGetShaderInfoLog, GETSHADERINFOLOG, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog)) \
    X(void, glGetShaderPrecisionFormat, GETSHADERPRECISIONFORMAT, (GLenum shadertype, GLenum precisiontype, GLint *range, GLint *precision), (shadertype, precisiontype, range, precision)) \
    X(void, glGetShaderSource, GETSHADERSOURCE, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *source), (shader, bufSize, length, source)) \
    X(const GLubyte *, glGetString, GETSTRING, (GLenum name), (name)) \
    X(void, glGetTexParameterfv, GETTEXPARAMETERFV, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    X(void, glGetTexParameteriv, GETTEXPARAMETERIV, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, glGetUniformfv, GETUNIFORMFV, (GLuint program, GLint location, GLfloat *params), (program, location, params)) \
    X(void, glGetUniformiv, GETUNIFORMIV, (GLuint program, GLint location, GLint *params), (program, location, params)) \
    X(GLint, glGetUniformLocation, GETUNIFORMLOCATION, (GLuint program, const GLchar *name), (program, name)) \
    X(void, glGetVertexAttribfv, GETVERTEXATTRIBFV, (GLuint index, GLenum pname, GLfloat *params), (index, pname, params)) \
    X(void, glGetVertexAttribiv, GETVERTEXATTRIBIV, (GLuint index, GLenum pname, GLint *params), (index, pname, params)) \
    X(void, glGetVertexAttribPointerv, GETVERTEXATTRIBPOINTERV, (GLuint index, GLenum pname, void **pointer), (index, pname, pointer)) \
    X(void, glHint, HINT, (GLenum target, GLenum mode), (target, mode)) \
    X(GLboolean, glIsBuffer, ISBUFFER, (GLuint buffer), (buffer)) \
    X(GLboolean, glIsEnabled, ISENABLED, (GLenum cap), (cap)) \
    X(GLboolean, glIsFramebuffer, ISFRAMEBUFFER, (GLuint framebuffer), (framebuffer)) \
    X(GLboolean, glIsProgram, ISPROGRAM, (GLuint program), (program)) \
    X(GLboolean, glIsRenderbuffer, ISRENDERBUFFER, (GLuint renderbuffer), (renderbuffer)) \
    X(GLboolean, glIsShader, ISSHADER, (GLuint shader), (shader)) \
    X(GLboolean, glIsTexture, ISTEXTURE, (GLuint texture), (texture)) \
    X(void, glLineWidth, LINEWIDTH, (GLfloat width), (width)) \
    X(void, glLinkProgram, LINKPROGRAM, (GLuint program), (program)) \
    X(void, glPixelStorei, PIXELSTOREI, (GLenum pname, GLint param), (pname, param)) \
    X(void, glPolygonOffset, POLYGONOFFSET, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, glReadPixels, READPIXELS, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels)) \
    X(void, glReleaseShaderCompiler, RELEASESHADERCOMPILER, (), ()) \
    X(void, glRenderbufferStorage, RENDERBUFFERSTORAGE, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    X(void, glSampleCoverage, SAMPLECOVERAGE, (GLfloat value, GLboolean invert), (value, invert)) \
    X(void, glScissor, SCISSOR, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, glShaderBinary, SHADERBINARY, (GLsizei count, const GLuint *shaders, GLenum binaryFormat, const void *binary, GLsizei length), (count, shaders, binaryFormat, binary, length)) \
    X(void, glShaderSource, SHADERSOURCE, (GLuint shader, GLsizei count, const GLchar *const *string, const GLint *length), (shader, count, string, length)) \
    X(void, glStencilFunc, STENCILFUNC, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, glStencilFuncSeparate, STENCILFUNCSEPARATE, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    X(void, glStencilMask, STENCILMASK, (GLuint mask), (mask)) \
    X(void, glStencilMaskSeparate, STENCILMASKSEPARATE, (GLenum face, GLuint mask), (face, mask)) \
    X(void, glStencilOp, STENCILOP, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, glStencilOpSeparate, STENCILOPSEPARATE, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass)) \
    X(void, glTexImage2D, TEXIMAGE2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(void, glTexParameterf, TEXPARAMETERF, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, glTexParameterfv, TEXPARAMETERFV, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    X(void, glTexParameteri, TEXPARAMETERI, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, glTexParameteriv, TEXPARAMETERIV, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    X(void, glTexSubImage2D, TEXSUBIMAGE2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(void, glUniform1f, UNIFORM1F, (GLint location, GLfloat v0), (location, v0)) \
    X(void, glUniform1fv, UNIFORM1FV, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, glUniform1i, UNIFORM1I, (GLint location, GLint v0), (location, v0)) \
    X(void, glUniform1iv, UNIFORM1IV, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, glUniform2f, UNIFORM2F, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1)) \
    X(void, glUniform2fv, UNIFORM2FV, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, glUniform2i, UNIFORM2I, (GLint location, GLint v0, GLint v1), (location, v0, v1)) \
    X(void, glUniform2iv, UNIFORM2IV, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, glUniform3f, UNIFORM3F, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2)) \
    X(void, glUniform3fv, UNIFORM3FV, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, glUniform3i, UNIFORM3I, (GLint location, GLint v0, GLint v1, GLint v2), (location, v0, v1, v2)) \
    X(void, glUniform3iv, UNIFORM3IV, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, glUniform4f, UNIFORM4F, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3)) \
    X(void, glUniform4fv, UNIFORM4FV, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, glUniform4i, UNIFORM4I, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3), (location, v0, v1, v2, v3)) \
    X(void, glUniform4iv, UNIFORM4IV, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, glUniformMatrix2fv, UNIFORMMATRIX2FV, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
    X(void, glUniformMatrix3fv, UNIFORMMATRIX3FV, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
    X(void, glUniformMatrix4fv, UNIFORMMATRIX4FV, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
    X(void, glUseProgram, USEPROGRAM, (GLuint program), (program)) \
    X(void, glValidateProgram, VALIDATEPROGRAM, (GLuint program), (program)) \
    X(void, glVertexAttrib1f, VERTEXATTRIB1F, (GLuint index, GLfloat x), (index, x)) \
    X(void, glVertexAttrib1fv, VERTEXATTRIB1FV, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, glVertexAttrib2f, VERTEXATTRIB2F, (GLuint index, GLfloat x, GLfloat y), (index, x, y)) \
    X(void, glVertexAttrib2fv, VERTEXATTRIB2FV, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, glVertexAttrib3f, VERTEXATTRIB3F, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z)) \
    X(void, glVertexAttrib3fv, VERTEXATTRIB3FV, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, glVertexAttrib4f, VERTEXATTRIB4F, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w)) \
    X(void, glVertexAttrib4fv, VERTEXATTRIB4FV, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, glVertexAttribPointer, VERTEXATTRIBPOINTER, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), (index, size, type, normalized, stride, pointer)) \
    X(void, glViewport, VIEWPORT, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))


// The number of rows above, written as a literal because the preprocessor does not count them, so
// it must change together with the list. Valid row indices run from 0 to 141. If an array of this
// size is filled from the list, surplus rows stop the compile, but too few rows pass silently and
// leave empty slots at the end. Plain numbers are also what an #if or an array bound needs, which
// is why this is a macro that works without expanding the list.
#define OGLES2_FUNCTION_COUNT 142
