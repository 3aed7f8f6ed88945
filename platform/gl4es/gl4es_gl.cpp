// gl4es's OpenGL entry points in the stand-in: each one fetches its OpenGL ES 2 function from the
// loader by name the first time it is called, keeps the answer, and passes the call on. Until the
// library is open an entry does nothing.

#include "platform/gl4es/gl4es_gl.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/gl4es/gl4es_stub.h"
#include "platform/gl4es/glstate.h"
#include "port/vantel/agl_gl4es.h"
#include "port/vantel/ogles2_loader.h"

namespace {

// One index per name in GL4ES_FUNCTIONS, in list order: kEntry_glClear is 0, kEntry_glClearColor
// is 1, and kEntryCount, coming last, equals the length of the list. An entry point defined below
// needs its name in that list, or its kEntry_ constant does not exist.
enum {
#define GL4ES_INDEX(ret, name, params, args) kEntry_##name,
    GL4ES_FUNCTIONS(GL4ES_INDEX)
#undef GL4ES_INDEX
    kEntryCount
};

// Fetched driver functions by kEntry_ index. Null means not fetched so far, or that the loader had
// no answer.
void *entries[kEntryCount];
// No value means the driver is asked. An empty text still counts as a value and is answered as it
// is.
std::optional<std::string> ownExtensions;
// Errors waiting to be reported, oldest at the front.
std::deque<GLenum> ownErrors;

// Returns the stored pointer, or asks the loader while the slot is null. A null answer is
// therefore not remembered: an entry called too early asks again on its next call and starts
// working once the loader can answer. Index and name must belong to the same function, because the
// callers cast the result to that function's type unchecked.
void *Resolve(int index, const char *name) {
    if (!entries[index]) {
        entries[index] = ogles2_getproc_gl4es(name);
    }
    return entries[index];
}

// The result of an entry that has no driver function: a zero value, so glCreateShader gives 0. The
// compile-time test lets the same template serve the entries that return void.
template <typename T>
T Nothing() {
    if constexpr (!std::is_void_v<T>) {
        return T{};
    }
}

// What tests look at: clears, the viewport and the finish before a swap.
void Observe(const char *name, const void *a = nullptr) {
    // The accessor hands out a read-only view; the cast lets this code write to the same record
    // the tests read.
    Gl4esStubCounters *c = const_cast<Gl4esStubCounters *>(Gl4esStub_Counters());
    // The name decides what a points to: one GLbitfield for glClear, four ints for glViewport,
    // nothing for glFinish. The first two read it without a null test.
    if (strcmp(name, "glClear") == 0) {
        c->clears++;
        c->lastClearMask = *static_cast<const GLbitfield *>(a);
        Gl4esStub_Note("glClear");
    } else if (strcmp(name, "glViewport") == 0) {
        c->viewports++;
        // The size comes from the destination, so the caller's array must hold at least as many
        // ints as lastViewport, which is four.
        memcpy(c->lastViewport, a, sizeof c->lastViewport);
        Gl4esStub_Note("glViewport");
    } else if (strcmp(name, "glFinish") == 0) {
        c->finishes++;
        Gl4esStub_Note("glFinish");
    }
}

// A name and the address handed out for it.
struct Named {
    const char *name;
    void *entry;
};

// Built from the same list as the indices, so both stay in step. The key is the plain OpenGL name,
// while the address is this file's own function and not the driver's.
const Named glNames[] = {
#define GL4ES_NAMED(ret, name, params, args) {#name, reinterpret_cast<void *>(&name)},
    GL4ES_FUNCTIONS(GL4ES_NAMED)
#undef GL4ES_NAMED
};

// The agl bridge's functions, listed under their names without the _gl4es suffix.
const Named aglNames[] = {
    {"aglCreateContext", reinterpret_cast<void *>(&aglCreateContext_gl4es)},
    {"aglCreateContext2", reinterpret_cast<void *>(&aglCreateContext2_gl4es)},
    {"aglDestroyContext", reinterpret_cast<void *>(&aglDestroyContext_gl4es)},
    {"aglMakeCurrent", reinterpret_cast<void *>(&aglMakeCurrent_gl4es)},
    {"aglSwapBuffers", reinterpret_cast<void *>(&aglSwapBuffers_gl4es)},
    {"aglSetParams2", reinterpret_cast<void *>(&aglSetParams2_gl4es)},
    {"aglSetBitmap", reinterpret_cast<void *>(&aglSetBitmap_gl4es)},
};

}  // namespace

extern "C" {

void glClear(GLbitfield mask) {
    // Recorded before the driver function is looked up, so the call counts even when there is
    // nothing to pass it on to.
    Observe("glClear", &mask);
    auto fn = reinterpret_cast<void (*)(GLbitfield)>(Resolve(kEntry_glClear, "glClear"));
    if (fn) {
        fn(mask);
    }
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    // This order fixes the layout of lastViewport: index 2 is the width and index 3 the height.
    const int box[4] = {x, y, width, height};
    Observe("glViewport", box);
    auto fn = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(Resolve(kEntry_glViewport, "glViewport"));
    if (fn) {
        fn(x, y, width, height);
    }
}

void glFinish(void) {
    Observe("glFinish");
    auto fn = reinterpret_cast<void (*)(void)>(Resolve(kEntry_glFinish, "glFinish"));
    if (fn) {
        fn();
    }
}

// The rest pass straight through.
#define GL4ES_PASS(ret, name, params, args)                                           \
    ret name params {                                                                 \
        auto fn = reinterpret_cast<ret(*) params>(Resolve(kEntry_##name, #name));     \
        if (!fn) {                                                                    \
            return Nothing<ret>();                                                    \
        }                                                                             \
        return fn args;                                                               \
    }
// The parameter list serves both as the function's signature and as the type of the pointer cast,
// so the two cannot differ. Both lists stand in parentheses to keep their commas inside one macro
// argument.
GL4ES_PASS(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
GL4ES_PASS(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
GL4ES_PASS(void, glFlush, (), ())
GL4ES_PASS(void, glEnable, (GLenum cap), (cap))
GL4ES_PASS(void, glDisable, (GLenum cap), (cap))
GL4ES_PASS(void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data))
GL4ES_PASS(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
GL4ES_PASS(void, glReadPixels,
           (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels),
           (x, y, width, height, format, type, pixels))
GL4ES_PASS(GLuint, glCreateShader, (GLenum type), (type))
GL4ES_PASS(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const *string, const GLint *length),
           (shader, count, string, length))
GL4ES_PASS(void, glCompileShader, (GLuint shader), (shader))
GL4ES_PASS(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params))
GL4ES_PASS(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog),
           (shader, bufSize, length, infoLog))
GL4ES_PASS(void, glDeleteShader, (GLuint shader), (shader))
GL4ES_PASS(GLuint, glCreateProgram, (), ())
GL4ES_PASS(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
GL4ES_PASS(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar *name), (program, index, name))
GL4ES_PASS(void, glLinkProgram, (GLuint program), (program))
GL4ES_PASS(void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params))
GL4ES_PASS(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog),
           (program, bufSize, length, infoLog))
GL4ES_PASS(void, glUseProgram, (GLuint program), (program))
GL4ES_PASS(void, glDeleteProgram, (GLuint program), (program))
GL4ES_PASS(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name))
GL4ES_PASS(void, glUniform1f, (GLint location, GLfloat v0), (location, v0))
GL4ES_PASS(void, glVertexAttribPointer,
           (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer),
           (index, size, type, normalized, stride, pointer))
GL4ES_PASS(void, glEnableVertexAttribArray, (GLuint index), (index))
GL4ES_PASS(void, glDisableVertexAttribArray, (GLuint index), (index))
GL4ES_PASS(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
#undef GL4ES_PASS

// gl4es lists the extensions it offers and keeps errors of its own; the stand-in answers what a
// test set, and otherwise passes the driver's answer through.
GLenum glGetError(void) {
    // Raised errors go first, one per call, and need no open library. With 0x0500 and then 0x0502
    // raised, two calls return them in that order and the third asks the driver.
    if (!ownErrors.empty()) {
        GLenum error = ownErrors.front();
        ownErrors.pop_front();
        return error;
    }
    auto fn = reinterpret_cast<GLenum (*)(void)>(Resolve(kEntry_glGetError, "glGetError"));
    return fn ? fn() : GL_NO_ERROR;
}

const GLubyte *glGetString(GLenum name) {
    // Only the extension query is replaced; other names go to the driver even when a text is set.
    // The pointer returned refers to the stored string, so it holds only until that text is
    // changed or reset.
    if (name == GL_EXTENSIONS && ownExtensions) {
        return reinterpret_cast<const GLubyte *>(ownExtensions->c_str());
    }
    auto fn = reinterpret_cast<const GLubyte *(*)(GLenum)>(Resolve(kEntry_glGetString, "glGetString"));
    return fn ? fn(name) : nullptr;
}

// Needs an exact match, case included. It does not go through Resolve, so a listed name gives a
// usable address even before the library is open.
void *gl4es_GetProcAddress(const char *name) {
    if (!name) {
        return nullptr;
    }
    for (const Named &n : glNames) {
        if (strcmp(n.name, name) == 0) {
            return n.entry;
        }
    }
    return nullptr;
}

void *aglGetProcAddress(const char *name) {
    if (!name) {
        return nullptr;
    }
    for (const Named &n : aglNames) {
        if (strcmp(n.name, name) == 0) {
            return n.entry;
        }
    }
    // Names outside the bridge's table fall through to the OpenGL table, and null comes back only
    // when both lack the name. glXSwapIntervalMESA is in neither, so it cannot be found this way.
    return gl4es_GetProcAddress(name);
}

int glXSwapIntervalMESA(unsigned int) { return 0; }

void Gl4esStub_ResetEntries(void) {
    // Resolve never replaces a pointer that is set, so without this the entries would keep calling
    // into the library opened before. The loop variable is a reference so that the array itself is
    // cleared.
    for (void *&entry : entries) {
        entry = nullptr;
    }
    ownExtensions.reset();
    ownErrors.clear();
}

void Gl4esStub_SetExtensions(const char *extensions) {
    // Null has to be handled apart, since a std::string cannot be made from it. Other text is
    // copied, so the caller's buffer need not outlive the call.
    if (extensions) {
        ownExtensions = extensions;
    } else {
        ownExtensions.reset();
    }
}

// Repeats are kept: the same error raised twice is reported twice.
void Gl4esStub_RaiseError(unsigned int error) { ownErrors.push_back(error); }

}  // extern "C"
