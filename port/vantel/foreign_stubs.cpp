// Other platforms' calls that mean nothing on AmigaOS, offered so that programs written for them
// link and run. This file stays an object of its own: only a program that names one of these calls
// links it, so the OpenGL 1 names never meet gl4es's own in the game, which reaches gl4es through
// its name lookup.

#include "port/vantel/services.h"

namespace {

// Each warning is one fixed text, printed as it stands.
void Warn(const char *text) {
    if (vantel_debug) {
        LogWarning("%s", text);
    }
}

// Android's status for a call it refuses (BAD_VALUE, -EINVAL).
constexpr int32_t kAndroidBadValue = -22;
constexpr VantelDispmanxHandle kNoHandle = 0;

}  // namespace

#define WARN_SELF(name) Warn("W/" #name " not implemented on Vantel library !\n")

extern "C" {

void glEnableClientState(GLenum) { WARN_SELF(glEnableClientState); }

void glVertexPointer(GLint, GLenum, GLsizei, const void *) { WARN_SELF(glVertexPointer); }

void glDisableClientState(GLenum) { WARN_SELF(glDisableClientState); }

void glNormalPointer(GLenum, GLsizei, const void *) { WARN_SELF(glNormalPointer); }

void bcm_host_init(void) { WARN_SELF(bcm_host_init); }

void bcm_host_deinit(void) { WARN_SELF(bcm_host_deinit); }

VantelDispmanxHandle vc_dispmanx_display_open(uint32_t) {
    WARN_SELF(vc_dispmanx_display_open);
    return kNoHandle;
}

VantelDispmanxHandle vc_dispmanx_display_open_mode(uint32_t, uint32_t) {
    WARN_SELF(vc_dispmanx_display_open_mode);
    return kNoHandle;
}

VantelDispmanxHandle vc_dispmanx_update_start(int32_t) {
    WARN_SELF(vc_dispmanx_update_start);
    return kNoHandle;
}

VantelDispmanxHandle vc_dispmanx_element_add(VantelDispmanxHandle, VantelDispmanxHandle, int32_t,
                                             const struct VantelDispmanxRect *, VantelDispmanxHandle,
                                             const struct VantelDispmanxRect *, uint32_t, struct VantelDispmanxAlpha *,
                                             struct VantelDispmanxClamp *, uint32_t) {
    WARN_SELF(vc_dispmanx_element_add);
    return kNoHandle;
}

int vc_dispmanx_update_submit_sync(VantelDispmanxHandle) {
    WARN_SELF(vc_dispmanx_update_submit_sync);
    return -1;
}

int32_t graphics_get_display_size(const uint16_t, uint32_t *, uint32_t *) {
    WARN_SELF(graphics_get_display_size);
    return -1;
}

void ANativeWindow_acquire(struct VantelNativeWindow *) { WARN_SELF(ANativeWindow_acquire); }

void ANativeWindow_release(struct VantelNativeWindow *) { WARN_SELF(ANativeWindow_release); }

int32_t ANativeWindow_getWidth(struct VantelNativeWindow *) {
    WARN_SELF(ANativeWindow_getWidth);
    return kAndroidBadValue;
}

int32_t ANativeWindow_getHeight(struct VantelNativeWindow *) {
    WARN_SELF(ANativeWindow_getHeight);
    return kAndroidBadValue;
}

int32_t ANativeWindow_getFormat(struct VantelNativeWindow *) {
    WARN_SELF(ANativeWindow_getFormat);
    return kAndroidBadValue;
}

int32_t ANativeWindow_setBuffersGeometry(struct VantelNativeWindow *, int32_t, int32_t, int32_t) {
    WARN_SELF(ANativeWindow_setBuffersGeometry);
    return kAndroidBadValue;
}

int32_t ANativeWindow_unlockAndPost(struct VantelNativeWindow *) {
    WARN_SELF(ANativeWindow_unlockAndPost);
    return kAndroidBadValue;
}

int32_t ANativeWindow_setBuffersTransform(struct VantelNativeWindow *, int32_t) {
    WARN_SELF(ANativeWindow_setBuffersTransform);
    return kAndroidBadValue;
}

int32_t ANativeWindow_setBuffersDataSpace(struct VantelNativeWindow *, int32_t) {
    WARN_SELF(ANativeWindow_setBuffersDataSpace);
    return kAndroidBadValue;
}

int32_t ANativeWindow_getBuffersDataSpace(struct VantelNativeWindow *) {
    WARN_SELF(ANativeWindow_getBuffersDataSpace);
    return kAndroidBadValue;
}

int32_t ANativeWindow_setFrameRate(struct VantelNativeWindow *, float, int8_t) {
    WARN_SELF(ANativeWindow_setFrameRate);
    return kAndroidBadValue;
}

void ANativeWindow_tryAllocateBuffers(struct VantelNativeWindow *) { WARN_SELF(ANativeWindow_tryAllocateBuffers); }

int32_t ANativeWindow_setFrameRateWithChangeStrategy(struct VantelNativeWindow *, float, int8_t, int8_t) {
    WARN_SELF(ANativeWindow_setFrameRateWithChangeStrategy);
    return kAndroidBadValue;
}

}  // extern "C"
