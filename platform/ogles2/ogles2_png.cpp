// The frame on screen as a PNG file, so that a person can look at what the host presented.

#include "platform/amiga/png_file.h"
#include "platform/ogles2/ogles2_stub.h"

extern "C" int OGLES2Stub_WriteFramePNG(const char *path) {
    int width = 0, height = 0;
    const uint8_t *pixels = OGLES2Stub_LastFrame(&width, &height);
    return StubPng_Write(path, pixels, width, height, static_cast<size_t>(width) * 4);
}
