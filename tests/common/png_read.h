// Reads a PNG picture for tests that check what a program drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkarn_test {

// The picture's pixels, RGBA, top row first; empty when it cannot be read.
std::vector<uint8_t> ReadPng(const std::string &path, int *width, int *height);

}  // namespace velkarn_test
