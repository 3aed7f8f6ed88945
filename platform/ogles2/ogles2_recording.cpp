// The recording backend: every call is logged with its interface and its arguments, contexts are
// modelled (created, current, destroyed), and context creation fails on request. Results are
// made up per function so that a caller can tell that the result came back unchanged.

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/ogles2/ogles2_internal.h"
#include "platform/ogles2/ogles2_stub.h"

namespace {

// Expands one function table three times: into indices, into recorder functions, and into
// assignments that put those recorders into an interface's slots. Each recorder turns its
// arguments into text, appends an entry to the shared log and returns a made-up result, without
// drawing. The context calls are written out by hand because they also keep the list of contexts,
// the current one and a one-shot failure request. The OGLES2Stub_ functions read or change that
// same state, which lasts until OGLES2Recording_Reset.
enum {
#define OGLES2_INDEX(ret, name, stem, params, args) kIndex_##name,
    OGLES2_FUNCTIONS(OGLES2_INDEX)
#undef OGLES2_INDEX
};

struct RecordedContext {
    bool live;
};

std::vector<OGLES2StubCall> &Calls() {
    static std::vector<OGLES2StubCall> calls;
    return calls;
}
// Destroyed contexts stay listed until a reset, so that a second destroy is seen; the list lives
// to the very end, since a program may exit with contexts still in it.
std::vector<RecordedContext *> &Contexts() {
    static std::vector<RecordedContext *> *contexts = new std::vector<RecordedContext *>;
    return *contexts;
}
RecordedContext *current;
bool failNext;
uint32 failCode;
int badDestroys;
const char recordedString[] = "recorded";
char extensionTarget;

template <typename T>
void AppendArg(std::string &out, T value) {
    // Empty text means this is the first argument, so the arguments 1 and 2 become "1, 2" with no
    // leading separator.
    if (!out.empty()) {
        out += ", ";
    }
    char text[64];
    if constexpr (std::is_pointer_v<T>) {
        if (value) {
            snprintf(text, sizeof text, "%p", (const void *)value);
        } else {
            snprintf(text, sizeof text, "0");
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        // %g keeps six significant digits, so 0.1234567 is logged as 0.123457.
        snprintf(text, sizeof text, "%g", (double)value);
    } else if constexpr (std::is_signed_v<T>) {
        snprintf(text, sizeof text, "%lld", (long long)value);
    } else {
        snprintf(text, sizeof text, "%llu", (unsigned long long)value);
    }
    out += text;
}

// The returned reference points into the vector, so it holds only until the next call is logged or
// the log is cleared. CopyTags therefore uses it at once.
OGLES2StubCall &Log(const void *self, const char *name, const std::string &args) {
    OGLES2StubCall call{};
    snprintf(call.name, sizeof call.name, "%s", name);
    call.self = self;
    // Longer argument text is cut to 159 characters plus the terminator.
    snprintf(call.args, sizeof call.args, "%s", args.c_str());
    Calls().push_back(call);
    return Calls().back();
}

template <typename... Args>
void Record(const void *self, const char *name, const std::tuple<Args...> &args) {
    std::string text;
    // The comma fold runs from left to right, which keeps the arguments in call order.
    std::apply([&text](auto... value) { (AppendArg(text, value), ...); }, args);
    Log(self, name, text);
}

void CopyTags(OGLES2StubCall &call, const TagItem *tags) {
    // A null list leaves tagCount at 0. Copying stops at the end tag or after 16 items, and later
    // items are dropped.
    for (; tags && tags->ti_Tag != TAG_END && call.tagCount < OGLES2STUB_MAX_TAGS; tags++) {
        call.tags[call.tagCount++] = *tags;
    }
}

// A result that tells the functions apart: the function's place in the table, plus one.
template <typename T>
T RecordedResult(int index) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_pointer_v<T>) {
        (void)index;
        // Pointer results all share this one address; only the numeric results differ by function.
        return reinterpret_cast<T>(recordedString);
    } else {
        // Adding one keeps the first function, index 0, from returning 0.
        return static_cast<T>(index + 1);
    }
}

#define OGLES2_RECORDER(ret, name, stem, params, args)                  \
    ret Record_##name OGLES2_SELF_DEFINE params {                       \
        Record(Self, #name, std::make_tuple args);                      \
        return RecordedResult<ret>(kIndex_##name);                      \
    }
OGLES2_FUNCTIONS(OGLES2_RECORDER)
#undef OGLES2_RECORDER

RecordedContext *Live(void *context) {
    // Compares addresses before reading anything, so a pointer that was never created here is not
    // dereferenced.
    for (RecordedContext *c : Contexts()) {
        if (c == context) {
            return c->live ? c : nullptr;
        }
    }
    return nullptr;
}

void *CreateContext(OGLES2IFace *self, uint32 *errcode, TagItem *tags) {
    std::string text;
    AppendArg(text, errcode);
    AppendArg(text, tags);
    // Logged before the failure check, so a refused creation shows in the log too.
    CopyTags(Log(self, "aglCreateContext2", text), tags);
    if (failNext) {
        // Cleared on use: one request fails one creation, and the next one succeeds.
        failNext = false;
        if (errcode) {
            *errcode = failCode;
        }
        return nullptr;
    }
    RecordedContext *context = new RecordedContext{true};
    Contexts().push_back(context);
    return context;
}

void SetParams(OGLES2IFace *self, TagItem *tags) {
    std::string text;
    AppendArg(text, tags);
    CopyTags(Log(self, "aglSetParams2", text), tags);
}

void *Lookup(OGLES2IFace *self, const char *name) {
    Log(self, "aglGetProcAddress", name ? name : "(null)");
    if (name && (strcmp(name, "glGetProgramBinaryOES") == 0 || strcmp(name, "glProgramBinaryOES") == 0)) {
        return &extensionTarget;
    }
    return nullptr;
}

void DestroyContext(OGLES2IFace *self, void *context) {
    std::string text;
    AppendArg(text, context);
    Log(self, "aglDestroyContext", text);
    if (!context) {
        return;
    }
    RecordedContext *live = Live(context);
    if (!live) {
        badDestroys++;
        return;
    }
    // The record is only marked dead, not freed. Its address thus cannot be given to a later
    // context, and a second destroy is still recognised.
    live->live = false;
    if (current == live) {
        current = nullptr;
    }
}

void MakeCurrent(OGLES2IFace *self, void *context) {
    std::string text;
    AppendArg(text, context);
    Log(self, "aglMakeCurrent", text);
    // A destroyed or unknown context leaves nothing current, so later swaps are not counted.
    current = context ? Live(context) : nullptr;
}

void SwapBuffers(OGLES2IFace *self) {
    Log(self, "aglSwapBuffers", "");
    if (current) {
        ogles2StubSwaps++;
    }
}

void SetBitmap(OGLES2IFace *self, BitMap *bitmap) {
    std::string text;
    AppendArg(text, bitmap);
    Log(self, "aglSetBitmap", text);
}

}  // namespace

void OGLES2Recording_Fill(OGLES2IFace *iface) {
    OGLES2_FILL_CONTEXT_CALLS(iface);
#define OGLES2_FILL(ret, name, stem, params, args) iface->name = Record_##name;
    OGLES2_FUNCTIONS(OGLES2_FILL)
#undef OGLES2_FILL
}

void OGLES2Recording_Reset(void) {
    Calls().clear();
    // Frees live and dead records alike; context pointers handed out earlier must not be used
    // after this.
    for (RecordedContext *c : Contexts()) {
        delete c;
    }
    Contexts().clear();
    current = nullptr;
    failNext = false;
    failCode = 0;
    badDestroys = 0;
}

extern "C" {

int OGLES2Stub_CallCount(void) { return static_cast<int>(Calls().size()); }

const OGLES2StubCall *OGLES2Stub_Call(int index) {
    if (index < 0 || index >= static_cast<int>(Calls().size())) {
        return nullptr;
    }
    return &Calls()[index];
}

const OGLES2StubCall *OGLES2Stub_LastCall(void) { return Calls().empty() ? nullptr : &Calls().back(); }

void OGLES2Stub_ClearCalls(void) { Calls().clear(); }

void OGLES2Stub_FailNextContext(uint32 errorCode) {
    failNext = true;
    failCode = errorCode;
}

void *OGLES2Stub_CurrentContext(void) { return current; }

int OGLES2Stub_LiveContexts(void) {
    int live = 0;
    for (RecordedContext *c : Contexts()) {
        live += c->live ? 1 : 0;
    }
    return live;
}

int OGLES2Stub_BadDestroys(void) { return badDestroys; }

void *OGLES2Stub_ExtensionAddress(void) { return &extensionTarget; }

}  // extern "C"
