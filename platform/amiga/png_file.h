// RGBA pixels written as a PNG file, so that a person can look at what a stand-in showed.
#pragma once

#include <cstddef>
#include <cstdint>

// stride: bytes from one row to the next. 0 on success, -1 without pixels, -2 on a file error.
int StubPng_Write(const char *path, const uint8_t *rgba, int width, int height, size_t stride);
