// PNG writing for the stand-ins that show pictures (windows, the ogles2 frame).

#include "platform/amiga/png_file.h"

#include <png.h>

#include <cstdio>

int StubPng_Write(const char *path, const uint8_t *rgba, int width, int height, size_t stride) {
    if (!rgba || width <= 0 || height <= 0) {
        return -1;
    }
    FILE *file = fopen(path, "wb");
    if (!file) {
        return -2;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return -2;
    }
    // libpng reports its failures by long jump; every row below is already in memory.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        remove(path);
        return -2;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        png_write_row(png, rgba + static_cast<size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(file) != 0) {
        remove(path);
        return -2;
    }
    return 0;
}
