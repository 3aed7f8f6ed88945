// Scripted input for the Intuition stand-in: a file of events, each due in a pass of the program's
// main loop, posted into the window as the user's input would be (see intuition_stub.h).

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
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
    std::deque<Event> keyUps;   // releases of keys already pressed, each due in the pass after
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

// A word as a message quotes it: long words are cut, so that the message keeps its end.
std::string Quoted(const std::string &word) {
    const size_t kLongest = 40;
    return "'" + (word.size() > kLongest ? word.substr(0, kLongest) + "..." : word) + "'";
}

// Numbers are decimal: an optional sign and digits, nothing else (a leading 0 is no octal mark).
// With hex, "0x" and hexadecimal digits are taken too.
bool Number(const std::string &word, long long low, long long high, long long *out, bool hex = false) {
    size_t at = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
    const bool negative = at == 1 && word[0] == '-';
    int base = 10;
    if (hex && word.size() > at + 2 && word[at] == '0' && (word[at + 1] == 'x' || word[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == word.size()) {
        return false;
    }
    long long value = 0;
    for (; at < word.size(); at++) {
        const char c = word[at];
        int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && isxdigit(static_cast<unsigned char>(c)) ? tolower(c) - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        value = value * base + digit;
        if (value > (1LL << 40)) {
            return false;  // beyond every range here; stop before the value could overflow
        }
    }
    value = negative ? -value : value;
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

// An event's words after the pass, as a script's reader describes them in its messages.
struct EventForm {
    const char *word;
    Kind kind;
    const char *usage;
    int arguments;
    const char *argumentNames[2];
};
const EventForm kForms[] = {
    {"key", kKey, "key C", 1, {"C"}},
    {"mouse", kMouse, "mouse X Y", 2, {"X", "Y"}},
    {"button", kButton, "button left|right|middle down|up", 2, {"the button", "down or up"}},
    {"close", kClose, "close", 0, {}},
    {"size", kSize, "size W H", 2, {"W", "H"}},
    {"joy", kJoy, "joy PORT STATE", 2, {"PORT", "STATE"}},
};

// The raw key of every character (the first raw key that gives it), filled on first use.
struct KeyCodes {
    bool filled = false;
    int code[256];
    int Of(int character) {
        if (!filled) {
            for (int &c : code) c = -1;
            for (uint16 raw = 0; raw < IECODE_UP_PREFIX; raw++) {
                InputEvent event{};
                event.ie_Class = IECLASS_RAWKEY;
                event.ie_Code = raw;
                char text[5] = {};
                if (consoleStubInterface.RawKeyConvert(&event, text, sizeof text, nullptr) == 1 &&
                    code[static_cast<unsigned char>(text[0])] < 0) {
                    code[static_cast<unsigned char>(text[0])] = raw;
                }
            }
            filled = true;
        }
        return character >= 0 && character < 256 ? code[character] : -1;
    }
};

// The raw key that console.device's default keymap converts, without a qualifier, to exactly
// this character: the same conversion a main loop makes of the message.
int RawKeyOf(int character) { return KeyCodes().Of(character); }

std::string Range(const char *name, const std::string &word, long long low, long long high) {
    return std::string(name) + " " + Quoted(word) + " is not a decimal number from " + std::to_string(low) +
           " to " + std::to_string(high);
}

// One line's words into an event; what is wrong with the line, or "" when it reads.
std::string ParseLine(const std::vector<std::string> &words, KeyCodes &keys, Event *e) {
    long long pass = 0;
    if (!Number(words[0], 1, 1000000000, &pass)) {
        return Range("PASS", words[0], 1, 1000000000);
    }
    if (words.size() < 2) {
        return "an event must follow the pass";
    }
    const EventForm *form = nullptr;
    for (const EventForm &f : kForms) {
        if (words[1] == f.word) form = &f;
    }
    if (!form) {
        return Quoted(words[1]) + " is no event (key, mouse, button, close, size or joy)";
    }
    const int given = static_cast<int>(words.size()) - 2;
    const std::string usage = std::string(form->usage) + ": ";
    if (given < form->arguments) {
        return usage + form->argumentNames[given] + " is missing";
    }
    if (given > form->arguments) {
        return usage + Quoted(words[2 + form->arguments]) + " is one word too many";
    }
    e->pass = static_cast<int>(pass);
    e->kind = form->kind;
    e->a = e->b = 0;
    const std::string a0 = given > 0 ? words[2] : std::string(), a1 = given > 1 ? words[3] : std::string();
    long long x = 0, y = 0;
    switch (form->kind) {
    case kKey: {
        int character = a0.size() == 1 ? static_cast<unsigned char>(a0[0]) : -1;
        for (const KeyName &k : kKeyNames) {
            if (a0 == k.name) character = k.character;
        }
        e->a = keys.Of(character);
        return e->a >= 0 ? "" : usage + Quoted(a0) + " is no key (a-z, 0-9, esc, space or return)";
    }
    case kMouse:
        if (!Number(a0, -32768, 32767, &x)) return usage + Range("X", a0, -32768, 32767);
        if (!Number(a1, -32768, 32767, &y)) return usage + Range("Y", a1, -32768, 32767);
        break;
    case kButton:
        x = a0 == "left" ? SELECTDOWN : a0 == "right" ? MENUDOWN : a0 == "middle" ? MIDDLEDOWN : -1;
        if (x < 0) return usage + Quoted(a0) + " is not left, right or middle";
        if (a1 != "down" && a1 != "up") return usage + Quoted(a1) + " is not down or up";
        x = a1 == "up" ? (x | IECODE_UP_PREFIX) : x;
        break;
    case kSize:
        if (!Number(a0, 1, 16000, &x)) return usage + Range("W", a0, 1, 16000);
        if (!Number(a1, 1, 16000, &y)) return usage + Range("H", a1, 1, 16000);
        break;
    case kJoy:
        if (!Number(a0, 0, 3, &x)) return usage + Range("PORT", a0, 0, 3);
        if (!Number(a1, 0, 0xFFFFFFFFLL, &y, true)) {
            return usage + "STATE " + Quoted(a1) + " is not a number from 0 to 4294967295 (decimal, or hex after 0x)";
        }
        break;
    default: break;
    }
    e->a = static_cast<long>(x);
    e->b = static_cast<long>(y);
    return "";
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

// Posts every event that is due by now, the releases of the keys of the pass before first. A
// game port needs no window; the rest wait for one.
void Deliver() {
    InputState &s = State();
    Window *window = IntuitionStub_CurrentWindow();
    while (!s.keyUps.empty() && s.keyUps.front().pass <= s.pass) {
        if (!window) {
            return;
        }
        Apply(s.keyUps.front(), window);
        s.keyUps.pop_front();
    }
    while (s.next < s.events.size() && s.events[s.next].pass <= s.pass) {
        const Event e = s.events[s.next];
        if (!window && e.kind != kJoy) {
            return;
        }
        s.next++;
        Apply(e, window);
        if (e.kind == kKey) {
            s.keyUps.push_back(Event{s.pass + 1, kKeyUp, e.a, 0});
        }
    }
}

// Stable and linear in the count: two counting passes, over the low and the high 15 bits of the
// pass (at most 1,000,000,000, under 2^30). A script already in order is left as it is.
void SortByPass(std::vector<Event> &events) {
    auto byPass = [](const Event &a, const Event &b) { return a.pass < b.pass; };
    if (std::is_sorted(events.begin(), events.end(), byPass)) {
        return;
    }
    std::vector<Event> sorted(events.size());
    for (int shift : {0, 15}) {
        std::vector<size_t> start((1u << 15) + 1, 0);
        for (const Event &e : events) {
            start[((static_cast<uint32_t>(e.pass) >> shift) & 0x7FFF) + 1]++;
        }
        for (size_t digit = 1; digit < start.size(); digit++) {
            start[digit] += start[digit - 1];
        }
        for (const Event &e : events) {
            sorted[start[(static_cast<uint32_t>(e.pass) >> shift) & 0x7FFF]++] = e;
        }
        events.swap(sorted);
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
    KeyCodes keys;
    std::string problem;
    char *line = nullptr;
    size_t capacity = 0;
    int number = 0;
    // A line of any length is one line.
    while (problem.empty() && getline(&line, &capacity, file) >= 0) {
        number++;
        if (char *hash = strchr(line, '#')) {
            *hash = 0;
        }
        std::vector<std::string> words;
        char *rest = nullptr;
        for (char *w = strtok_r(line, " \t\r\n", &rest); w; w = strtok_r(nullptr, " \t\r\n", &rest)) {
            words.emplace_back(w);
        }
        if (words.empty()) {
            continue;
        }
        Event e{};
        problem = ParseLine(words, keys, &e);
        if (problem.empty()) {
            events.push_back(e);
        }
    }
    free(line);
    fclose(file);
    if (!problem.empty()) {
        snprintf(error, errorSize, "%s:%d: %s", path, number, problem.c_str());
        return -1;
    }
    SortByPass(events);
    InputState &s = State();
    s = InputState{};
    s.events = std::move(events);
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
