/*
 * Gathers what the engine prints, through a print hook, into one string shared by the whole
 * process. Constructing a capture empties the string and installs the hook, and destroying it
 * removes the hook, so captures must not overlap.
 */
#include "tests/common/console_capture.h"

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"

namespace velkarn_test {
namespace {

std::string captured;

void Hook(const char *text) { captured += text; }

}  // namespace

ConsoleCapture::ConsoleCapture() {
    captured.clear();
    Com_SetPrintHook(Hook);
}

ConsoleCapture::~ConsoleCapture() { Com_SetPrintHook(nullptr); }

std::string ConsoleCapture::Text() const { return captured; }

std::vector<std::string> ConsoleCapture::Lines() const {
    std::vector<std::string> lines;
    std::string current;
    for (char c : captured) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Text after the last line feed counts as a line: "a\nb" gives two lines, "a\n" only one.
    if (!current.empty()) lines.push_back(current);
    return lines;
}

bool ConsoleCapture::Contains(const std::string &needle) const { return captured.find(needle) != std::string::npos; }

void ConsoleCapture::Clear() { captured.clear(); }

}  // namespace velkarn_test
