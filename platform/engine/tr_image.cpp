// Engine stand-in: the renderer's images. Images are decoded from the game's data (JPEG) and
// kept by name; nothing is uploaded, the stand-in renderer draws only its test picture.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "game/engine_ext/engine_ext.h"
#include "platform/engine/files.h"
#include "platform/engine/tr_local.h"

namespace {

// Keeps a list of image records by name and decodes a JPEG file when its name is first asked for.
// The pixels are thrown away; a record holds the name, size, type and flags. R_FindImageFile
// searches the list in tr before it reads a file, and new records enter that list through
// R_CreateImage. libjpeg reports fatal errors through a callback, so this struct joins its error
// manager to the jump target that leads back into DecodeJpeg. R_ShutdownImages frees the records,
// after which no image pointer may be used.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not allow this callback to return, and its default one ends the program; the jump
// makes DecodeJpeg return false instead.
void JpegErrorExit(j_common_ptr info) {
    // The cast works only while manager is the first member of JpegError.
    JpegError *error = reinterpret_cast<JpegError *>(info->err);
    std::longjmp(error->jump, 1);
}

// Drops warnings and trace messages; data that libjpeg can still decode despite a warning counts
// as an image.
void JpegSilence(j_common_ptr, int) {}

// Decodes a whole JPEG image; false for data that is not one.
bool DecodeJpeg(const unsigned char *data, int length, int *width, int *height) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilence;
    // Volatile because it is assigned after setjmp and read after the jump, where an ordinary
    // local could have lost its value. Null lets delete[] run before the row exists.
    unsigned char *volatile row = nullptr;
    if (setjmp(error.jump)) {
        delete[] row;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header chooses a default output format, so this must follow it and come before
    // jpeg_start_decompress.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // One row is enough because no pixels are kept: 640 pixels of 3 components take 1920 bytes.
    row = new unsigned char[static_cast<size_t>(info.output_width) * info.output_components];
    // Every row has to be read, since jpeg_finish_decompress treats leftover rows as an error.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
    }
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] row;
    return true;
}

bool HasExtension(const char *name, const char *extension) {
    size_t length = strlen(name);
    size_t extensionLength = strlen(extension);
    // The name must be longer than the extension, so ".jpg" alone does not match.
    return length > extensionLength && !Q_stricmp(name + length - extensionLength, extension);
}

}  // namespace

extern "C" {

image_t *R_CreateImage(const char *name, int width, int height, imgType_t type, int flags) {
    image_t *image = static_cast<image_t *>(Z_Malloc(sizeof(image_t)));
    Q_strncpyz(image->imgName, name, sizeof(image->imgName));
    image->width = width;
    image->height = height;
    image->type = type;
    image->flags = flags;
    // New records go to the front, so a search meets the newest one first.
    image->next = tr.images;
    tr.images = image;
    tr.numImages++;
    return image;
}

image_t *R_FindImageFile(const char *name, imgType_t type, int flags) {
    if (!name || !name[0]) {
        return nullptr;
    }
    for (image_t *image = tr.images; image; image = image->next) {
        // Type and flags are not compared: a later request gets the image as it was first created.
        if (!strcmp(image->imgName, name)) {
            return image;
        }
    }
    // Names such as "*white" can be found only in the list; they never lead to a file read.
    if (!HasExtension(name, ".jpg") && !HasExtension(name, ".jpeg")) {
        return nullptr;
    }
    void *data = nullptr;
    int length = FS_ReadFile(name, &data);
    // Failures are not remembered, so the next request for the name tries the file again.
    if (length < 0) {
        return nullptr;
    }
    int width = 0, height = 0;
    bool decoded = DecodeJpeg(static_cast<const unsigned char *>(data), length, &width, &height);
    FS_FreeFile(data);
    if (!decoded) {
        ri.Printf(PRINT_WARNING, "WARNING: %s is not a readable JPEG image\n", name);
        return nullptr;
    }
    return R_CreateImage(name, width, height, type, flags);
}

void R_MakeBuiltinImages(void) {
    tr.defaultImage = R_CreateImage("*default", 16, 16, IMGTYPE_COLORALPHA, IMGFLAG_MIPMAP);
    tr.whiteImage = R_CreateImage("*white", 8, 8, IMGTYPE_COLORALPHA, IMGFLAG_NONE);
    tr.identityLightImage = R_CreateImage("*identityLight", 8, 8, IMGTYPE_COLORALPHA, IMGFLAG_NONE);
    // The scratch images share one name, so a search by name finds only the last; the others are
    // reached through the array.
    for (image_t *&scratch : tr.scratchImage) {
        scratch = R_CreateImage("*scratch", 32, 32, IMGTYPE_COLORALPHA, IMGFLAG_PICMIP | IMGFLAG_CLAMPTOEDGE);
    }
    tr.dlightImage = R_CreateImage("*dlight", 16, 16, IMGTYPE_COLORALPHA, IMGFLAG_CLAMPTOEDGE);
    tr.fogImage = R_CreateImage("*fog", 32, 32, IMGTYPE_COLORALPHA, IMGFLAG_CLAMPTOEDGE);
    R_LoadGameBuiltinImages();
}

void R_SetupImages(void) { R_MakeBuiltinImages(); }

void R_ShutdownImages(void) {
    while (tr.images) {
        image_t *next = tr.images->next;
        Z_Free(tr.images);
        tr.images = next;
    }
    // Also clears pointers such as tr.defaultImage, which would otherwise point to freed records,
    // and sets the image count back to 0.
    trGlobals_t cleared = {};
    tr = cleared;
}

}  // extern "C"
