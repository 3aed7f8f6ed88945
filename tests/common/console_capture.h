// Captures the engine's console output for the length of a test.
#pragma once

#include <string>
#include <vector>

namespace velkarn_test {

class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // Everything printed since the capture began (or since Clear), as one text.
    std::string Text() const;
    // The printed text cut into lines (without their line feeds).
    std::vector<std::string> Lines() const;
    bool Contains(const std::string &needle) const;
    void Clear();
};

}  // namespace velkarn_test
