// GLU's matrix builders on the library's 4 x 4 matrices.

#include <cmath>

#include "port/vantel/include/vantel.h"

extern "C" {

void gluLookAt(float *m, float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy,
               float uz) {
    // Eye on the centre or up along the view: that vector stays unscaled instead of becoming NaN.
    auto normalise = [](float &x, float &y, float &z) {
        const float length = std::sqrt(z * z + y * y + x * x);
        if (length != 0.0f) {
            x /= length;
            y /= length;
            z /= length;
        }
    };
    float fx = cx - ex, fy = cy - ey, fz = cz - ez;
    normalise(fx, fy, fz);
    float sx = fy * uz - fz * uy, sy = fz * ux - fx * uz, sz = fx * uy - fy * ux;
    normalise(sx, sy, sz);
    const float vx = sy * fz - sz * fy, vy = sz * fx - sx * fz, vz = sx * fy - sy * fx;
    const float rows[16] = {sx, vx, -fx, 0.0f, sy, vy, -fy, 0.0f, sz, vz, -fz, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 16; ++k) {
        m[k] = rows[k];
    }
    esMatrixTranslate(m, -ex, -ey, -ez);
}

void gluPerspective(float *m, float fovy, float aspect, float zNear, float zFar) {
    esMatrixPerspective(m, fovy, aspect, zNear, zFar);
}

}  // extern "C"
