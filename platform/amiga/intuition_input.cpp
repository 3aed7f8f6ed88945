// Scripted input for the Intuition stand-in: a file of events, each due in a pass of the program's
// main loop, posted into the window as the user's input would be (see intuition_stub.h).

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/amiga/intuition_internal.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/lowlevel_stub.h"
#include "platform/amiga/system_libraries.h"

namespace {

// Turns a text script into a list of events ordered by pass and feeds them to the current window
// as the pass count advances. IntuitionStub_LoadInput parses, sorts and installs the list; Deliver
// hands out what is due, and runs after a load, when a window opens and at each end of pass. They
// share one InputState, whose index next separates delivered events from waiting ones. A delivered
// key press inserts its own release into the list for the following pass.
enum Kind { kKey, kKeyUp, kMouse, kButton, kClose, kSize, kJoy };

struct Event {
    int pass;
    Kind kind;
    // Meaning depends on kind: raw key or button code in a; X and Y; inner width and height; or
    // port number and state word. Unused ones stay 0.
    long a, b;
};

struct InputState {
    std::vector<Event> events;  // by pass, in file order within a pass
    size_t next = 0;
    int pass = 1;
};

InputState &State() {
    static InputState state;
    return state;
}

// Names of the keys whose character cannot stand in a line of its own.
struct KeyName {
    const char *name;
    int character;
};
const KeyName kKeyNames[] = {{"esc", 27}, {"space", ' '}, {"return", 13}};

// The raw key that console.device's default keymap converts, without a qualifier, to exactly
// this character: the same conversion a main loop makes of the message.
int RawKeyOf(int c) {
    for (uint16 code = 0; code < IECODE_UP_PREFIX; code++) {
        InputEvent event{};
        event.ie_Class = IECLASS_RAWKEY;
        event.ie_Code = code;
        char text[5] = {};
        if (consoleStubInterface.RawKeyConvert(&event, text, sizeof text, nullptr) == 1 &&
            static_cast<unsigned char>(text[0]) == c) {
            return code;
        }
    }
    return -1;
}

// Base 0 accepts decimal, 0x hex and octal, so "010" is 8. On failure *out keeps its old value.
bool Number(const char *word, long low, long high, long *out) {
    if (!word) {
        return false;
    }
    char *end = nullptr;
    // strtoll sets errno only on an error, so an older value would otherwise reject a good number.
    errno = 0;
    long long v = strtoll(word, &end, 0);
    if (errno || end == word || *end || v < low || v > high) {
        return false;
    }
    *out = static_cast<long>(v);
    return true;
}

// One line's words into an event; false when it cannot be read.
bool ParseLine(std::vector<std::string> &words, Event *e) {
    long pass = 0;
    if (words.size() < 2 || !Number(words[0].c_str(), 1, 1000000000, &pass)) {
        return false;
    }
    e->pass = static_cast<int>(pass);
    e->a = e->b = 0;
    const std::string &what = words[1];
    size_t args = words.size() - 2;
    const char *a0 = args > 0 ? words[2].c_str() : nullptr;
    const char *a1 = args > 1 ? words[3].c_str() : nullptr;
    if (what == "key" && args == 1) {
        // Stays -1 for an unknown word such as "tab"; RawKeyOf then returns -1 and the line is
        // rejected.
        int character = -1;
        if (strlen(a0) == 1) {
            character = static_cast<unsigned char>(a0[0]);
        }
        for (const KeyName &k : kKeyNames) {
            if (strcmp(a0, k.name) == 0) {
                character = k.character;
            }
        }
        e->kind = kKey;
        e->a = RawKeyOf(character);
        return e->a >= 0;
    }
    if (what == "mouse" && args == 2) {
        e->kind = kMouse;
        return Number(a0, -32768, 32767, &e->a) && Number(a1, -32768, 32767, &e->b);
    }
    if (what == "button" && args == 2) {
        e->kind = kButton;
        int code = strcmp(a0, "left") == 0 ? SELECTDOWN
                   : strcmp(a0, "right") == 0 ? MENUDOWN
                   : strcmp(a0, "middle") == 0 ? MIDDLEDOWN : -1;
        if (code < 0 || (strcmp(a1, "down") != 0 && strcmp(a1, "up") != 0)) {
            return false;
        }
        // "left down" gives 0x68, "left up" gives 0x68 | 0x80 = 0xE8.
        e->a = strcmp(a1, "up") == 0 ? (code | IECODE_UP_PREFIX) : code;
        return true;
    }
    if (what == "close" && args == 0) {
        e->kind = kClose;
        return true;
    }
    if (what == "size" && args == 2) {
        e->kind = kSize;
        return Number(a0, 1, 16000, &e->a) && Number(a1, 1, 16000, &e->b);
    }
    if (what == "joy" && args == 2) {
        e->kind = kJoy;
        return Number(a0, 0, 3, &e->a) && Number(a1, 0, 0xFFFFFFFFL, &e->b);
    }
    return false;
}

// window may be null only for kJoy. Results are ignored: an event whose message the window does
// not accept is still used up.
void Apply(const Event &e, Window *window) {
    switch (e.kind) {
    case kKey:
    case kKeyUp:
        IntuitionStub_Post(window, IDCMP_RAWKEY,
                           static_cast<uint16>(e.kind == kKeyUp ? (e.a | IECODE_UP_PREFIX) : e.a), 0);
        break;
    case kMouse: IntuitionStub_MovePointer(window, static_cast<int>(e.a), static_cast<int>(e.b)); break;
    case kButton: IntuitionStub_Post(window, IDCMP_MOUSEBUTTONS, static_cast<uint16>(e.a), 0); break;
    case kClose: IntuitionStub_Post(window, IDCMP_CLOSEWINDOW, 0, 0); break;
    case kSize: IntuitionStub_Resize(window, static_cast<int>(e.a), static_cast<int>(e.b)); break;
    case kJoy: LowLevelStub_SetPort(static_cast<uint32>(e.a), static_cast<uint32>(e.b)); break;
    }
}

// Posts every event that is due by now. A game port needs no window; the rest wait for one.
void Deliver() {
    InputState &s = State();
    Window *window = IntuitionStub_CurrentWindow();
    while (s.next < s.events.size() && s.events[s.next].pass <= s.pass) {
        // A copy, because the insert below can move the vector's storage.
        Event e = s.events[s.next];
        // Returns without advancing next, so this event stays first in line. A joy event queued
        // behind it waits too, which keeps the script's order.
        if (!window && e.kind != kJoy) {
            return;
        }
        s.next++;
        Apply(e, window);
        if (e.kind == kKey) {
            // The key comes up in the next pass, before that pass's own events.
            Event up{s.pass + 1, kKeyUp, e.a, 0};
            // Skips what is still due now, then releases already queued for the next pass. With
            // keys a and b both pressed in pass 3, pass 4 starts with a's release, then b's, then
            // its scripted events.
            size_t at = s.next;
            while (at < s.events.size() && s.events[at].pass <= s.pass) {
                at++;
            }
            while (at < s.events.size() && s.events[at].kind == kKeyUp && s.events[at].pass == s.pass + 1) {
                at++;
            }
            s.events.insert(s.events.begin() + static_cast<long>(at), up);
        }
    }
}

}  // namespace

void IntuitionStub_EndOfPass(void) {
    // Counted up before delivering: the first call moves from pass 1 to 2 and posts the events of
    // pass 2.
    State().pass++;
    Deliver();
}

void IntuitionStub_WindowOpened(void) { Deliver(); }

void IntuitionStub_ResetInput(void) { State() = InputState{}; }

extern "C" {

int IntuitionStub_LoadInput(const char *path, char *error, size_t errorSize) {
    FILE *file = fopen(path, "r");
    if (!file) {
        snprintf(error, errorSize, "%s: cannot open: %s", path, strerror(errno));
        return -1;
    }
    std::vector<Event> events;
    char line[512];
    int number = 0;
    bool ok = true;
    while (ok && fgets(line, sizeof line, file)) {
        number++;
        // Cut before the split, so a line holding only a comment has no words and is skipped,
        // though it still counts in the line number of an error message.
        if (char *hash = strchr(line, '#')) {
            *hash = 0;
        }
        std::vector<std::string> words;
        for (char *w = strtok(line, " \t\r\n"); w; w = strtok(nullptr, " \t\r\n")) {
            words.emplace_back(w);
        }
        if (words.empty()) {
            continue;
        }
        Event e{};
        if (!ParseLine(words, &e)) {
            snprintf(error, errorSize, "%s:%d: cannot read this event", path, number);
            ok = false;
        } else {
            events.push_back(e);
        }
    }
    fclose(file);
    if (!ok) {
        return -1;
    }
    // Stable: within a pass the file's order stays.
    std::vector<Event> sorted;
    // Each event moves back only past strictly later passes: 2a, 1b, 2c becomes 1b, 2a, 2c.
    for (const Event &e : events) {
        size_t at = sorted.size();
        while (at > 0 && sorted[at - 1].pass > e.pass) {
            at--;
        }
        sorted.insert(sorted.begin() + static_cast<long>(at), e);
    }
    // Replaced only once the whole file has been read, so a failed load leaves the earlier script
    // and its pass count running. Deliver then serves a window that is already open.
    InputState &s = State();
    s.events = sorted;
    s.next = 0;
    s.pass = 1;
    Deliver();
    return 0;
}

int IntuitionStub_Pass(void) { return State().pass; }

int IntuitionStub_RawKeyOf(int character) { return RawKeyOf(character); }

int IntuitionStub_ConfigureFromEnvironment(char *error, size_t errorSize) {
    IntuitionStub_SetPictureFile(getenv("VELKARN_WINDOW_PNG"));
    const char *input = getenv("VELKARN_INPUT");
    // Unset or empty means no script, which counts as success. The loader's 0 and -1 become 1 and
    // 0 here.
    if (input && *input) {
        return IntuitionStub_LoadInput(input, error, errorSize) == 0 ? 1 : 0;
    }
    return 1;
}

}  // extern "C"
