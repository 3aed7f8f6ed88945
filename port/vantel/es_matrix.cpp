// 4 x 4 matrices for programs that build their transforms on the processor. Element 4*i + j is
// row i, column j; a transform T applies to M as M <- T x M. The builders multiply only the
// non-zero cells of their transform: the result is the full product's, at a fraction of its cost.

#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "port/vantel/include/vantel.h"

namespace {

// Four floats in one register where the processor has them (plain floats where it has not).
typedef float Row __attribute__((vector_size(16)));

inline Row loadRow(const float *p) {
    Row r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

inline void storeRow(float *p, Row r) { std::memcpy(p, &r, sizeof r); }

// Row i of a x b is the sum over k of a[4*i + k] times row k of b. All four rows are formed before
// any is stored, so the result may be a or b.
// Each cell of a's row spread over a whole register, from the row loaded once.
inline Row rowTimes(const float *a, Row b0, Row b1, Row b2, Row b3) {
    const Row r = loadRow(a);
    return __builtin_shufflevector(r, r, 0, 0, 0, 0) * b0 + __builtin_shufflevector(r, r, 1, 1, 1, 1) * b1 +
           __builtin_shufflevector(r, r, 2, 2, 2, 2) * b2 + __builtin_shufflevector(r, r, 3, 3, 3, 3) * b3;
}

inline void multiplyInto(float *out, const float *a, const float *b) {
    const Row b0 = loadRow(b), b1 = loadRow(b + 4), b2 = loadRow(b + 8), b3 = loadRow(b + 12);
    const Row r0 = rowTimes(a, b0, b1, b2, b3);
    const Row r1 = rowTimes(a + 4, b0, b1, b2, b3);
    const Row r2 = rowTimes(a + 8, b0, b1, b2, b3);
    const Row r3 = rowTimes(a + 12, b0, b1, b2, b3);
    storeRow(out, r0);
    storeRow(out + 4, r1);
    storeRow(out + 8, r2);
    storeRow(out + 12, r3);
}

// m <- P x m for a projection P whose rows 0 and 1 hold one cell each on the diagonal, row 2 is
// (p8, p9, p10, p11) and row 3 is (0, 0, p14, 0): the shape of every frustum.
inline void applyFrustum(float *m, float p0, float p5, float p8, float p9, float p10, float p11,
                         float p14) {
    float r[16];
    for (int j = 0; j < 4; ++j) {
        r[j] = p0 * m[j];
        r[4 + j] = p5 * m[4 + j];
        r[8 + j] = p8 * m[j] + p9 * m[4 + j] + p10 * m[8 + j] + p11 * m[12 + j];
        r[12 + j] = p14 * m[8 + j];
    }
    std::memcpy(m, r, sizeof r);
}

// Square roots of four floats at once where the processor has the instruction.
inline Row sqrtRow(Row r) {
#if defined(__SSE__)
    return (Row)_mm_sqrt_ps((__m128)r);
#else
    return Row{std::sqrt(r[0]), std::sqrt(r[1]), std::sqrt(r[2]), std::sqrt(r[3])};
#endif
}

// The look-at matrix one vector after the other: f, then s from the normalised f, then u from both;
// each divided by its length unless that is 0.
void lookAtInSteps(float *m, float eyeX, float eyeY, float eyeZ, float fx, float fy, float fz,
                   float upX, float upY, float upZ) {
    auto normalise = [](float &x, float &y, float &z) {
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length != 0.0f) {
            x /= length;
            y /= length;
            z /= length;
        }
    };
    normalise(fx, fy, fz);
    float sx = fy * upZ - fz * upY, sy = fz * upX - fx * upZ, sz = fx * upY - fy * upX;
    normalise(sx, sy, sz);
    float ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
    normalise(ux, uy, uz);
    storeRow(m, Row{sx, ux, -fx, 0.0f});
    storeRow(m + 4, Row{sy, uy, -fy, 0.0f});
    storeRow(m + 8, Row{sz, uz, -fz, 0.0f});
    storeRow(m + 12, Row{-(sx * eyeX + sy * eyeY + sz * eyeZ), -(ux * eyeX + uy * eyeY + uz * eyeZ),
                         fx * eyeX + fy * eyeY + fz * eyeZ, 1.0f});
}

}  // namespace

extern "C" {

void esMatrixMultiply(float *result, const float *a, const float *b) {
    multiplyInto(result, a, b);
}

void esMatrixIdentity(float *m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void esMatrixScale(float *m, float sx, float sy, float sz) {
    for (int j = 0; j < 4; ++j) {
        m[j] *= sx;
        m[4 + j] *= sy;
        m[8 + j] *= sz;
    }
}

void esMatrixTranslate(float *m, float tx, float ty, float tz) {
    for (int j = 0; j < 4; ++j) {
        m[12 + j] += m[j] * tx + m[4 + j] * ty + m[8 + j] * tz;
    }
}

void esMatrixRotate(float *m, float angle, float x, float y, float z) {
    const float mag = std::sqrt(x * x + y * y + z * z);
    const float radians = angle * 0.017453294f;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    if (!(mag > 0.0f)) {
        return;
    }
    const float inverse = 1.0f / mag;
    x *= inverse;
    y *= inverse;
    z *= inverse;
    const float d = 1.0f - c;
    // Rows 0-2 of the rotation; its row 3 is (0, 0, 0, 1), so row 3 of m stays.
    const float r0 = d * x * x + c, r1 = d * x * y - z * s, r2 = d * z * x + y * s;
    const float r4 = d * x * y + z * s, r5 = d * y * y + c, r6 = d * y * z - x * s;
    const float r8 = d * z * x - y * s, r9 = d * y * z + x * s, r10 = d * z * z + c;
    const Row m0 = loadRow(m), m1 = loadRow(m + 4), m2 = loadRow(m + 8);
    storeRow(m, r0 * m0 + r1 * m1 + r2 * m2);
    storeRow(m + 4, r4 * m0 + r5 * m1 + r6 * m2);
    storeRow(m + 8, r8 * m0 + r9 * m1 + r10 * m2);
}

void esMatrixFrustum(float *m, float left, float right, float bottom, float top, float nearZ,
                     float farZ) {
    const float width = right - left;
    const float height = top - bottom;
    const float depth = farZ - nearZ;
    if (nearZ <= 0.0f || farZ <= 0.0f || width <= 0.0f || height <= 0.0f || depth <= 0.0f) {
        return;
    }
    applyFrustum(m, 2.0f * nearZ / width, 2.0f * nearZ / height, (right + left) / width,
                 (top + bottom) / height, -(farZ + nearZ) / depth, -1.0f,
                 -2.0f * farZ * nearZ / depth);
}

void esMatrixPerspective(float *m, float fovy, float aspect, float nearZ, float farZ) {
    const float t = std::tan(fovy * 0.0087266471f);
    if (nearZ <= 0.0f || farZ <= 0.0f) {
        return;
    }
    const float h = t * nearZ;
    const float w2 = 2.0f * aspect * h;
    const float h2 = 2.0f * h;
    const float depth = farZ - nearZ;
    if (w2 <= 0.0f || h2 <= 0.0f || depth <= 0.0f) {
        return;
    }
    applyFrustum(m, 2.0f * nearZ / w2, 2.0f * nearZ / h2, 0.0f, 0.0f, -(nearZ + farZ) / depth,
                 -1.0f, (farZ * -2.0f * nearZ) / depth);
}

void esMatrixOrtho(float *m, float left, float right, float bottom, float top, float nearZ,
                   float farZ) {
    const float width = right - left;
    const float height = top - bottom;
    const float depth = farZ - nearZ;
    if (width == 0.0f || height == 0.0f || depth == 0.0f) {
        return;
    }
    const float o0 = 2.0f / width, o5 = 2.0f / height, o10 = -2.0f / depth;
    const float o12 = -(right + left) / width;
    const float o13 = -(top + bottom) / height;
    const float o14 = -(nearZ + farZ) / depth;
    for (int j = 0; j < 4; ++j) {
        const float m0 = m[j], m1 = m[4 + j], m2 = m[8 + j];
        m[j] = o0 * m0;
        m[4 + j] = o5 * m1;
        m[8 + j] = o10 * m2;
        m[12 + j] += o12 * m0 + o13 * m1 + o14 * m2;
    }
}

void esMatrixLookAt(float *m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                    float centreZ, float upX, float upY, float upZ) {
    const float fx = centreX - eyeX, fy = centreY - eyeY, fz = centreZ - eyeZ;
    // Scaling f or s does not turn s = f x up or u = s x f, so both may be formed before anything
    // is normalised; the three lengths are then taken side by side, not one after the other. u
    // grows as the square of f, so only lengths well inside the float range take this road; zero
    // and extreme ones go step by step.
    const float sx = fy * upZ - fz * upY, sy = fz * upX - fx * upZ, sz = fx * upY - fy * upX;
    const float ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
    // Lanes: s, u, f and a spare 1 that keeps the last lane's division defined.
    Row x = {sx, ux, fx, 0.0f}, y = {sy, uy, fy, 0.0f}, z = {sz, uz, fz, 0.0f};
    const Row squares = x * x + y * y + z * z + Row{0.0f, 0.0f, 0.0f, 1.0f};
    constexpr float kSmallest = 1e-30f, kLargest = 1e30f;
    if (!(squares[0] >= kSmallest && squares[0] <= kLargest && squares[1] >= kSmallest &&
          squares[1] <= kLargest && squares[2] >= kSmallest && squares[2] <= kLargest)) {
        lookAtInSteps(m, eyeX, eyeY, eyeZ, fx, fy, fz, upX, upY, upZ);
        return;
    }
    const Row lengths = sqrtRow(squares);
    x /= lengths;
    y /= lengths;
    z /= lengths;
    const Row flipF = {1.0f, 1.0f, -1.0f, 1.0f};
    storeRow(m, x * flipF);
    storeRow(m + 4, y * flipF);
    storeRow(m + 8, z * flipF);
    const Row dots = x * eyeX + y * eyeY + z * eyeZ;
    storeRow(m + 12, dots * Row{-1.0f, -1.0f, 1.0f, 0.0f} + Row{0.0f, 0.0f, 0.0f, 1.0f});
}

void esMatrixInverse3(float *result, const float *source) {
    const float a = source[0], b = source[1], c = source[2];
    const float d = source[4], e = source[5], f = source[6];
    const float g = source[8], h = source[9], k = source[10];
    float adjugate[9] = {
        e * k - f * h, c * h - b * k, b * f - c * e,
        f * g - d * k, a * k - c * g, c * d - a * f,
        d * h - e * g, b * g - a * h, a * e - b * d,
    };
    const float determinant = a * adjugate[0] + b * adjugate[3] + c * adjugate[6];
    // "Nearly singular" is measured against the block's own scale: the determinant is at most
    // the product of the rows' lengths, so a ratio under a millionth is rounding left over from a
    // singular block (dividing by it gives values of 1e7 and more), while a small block that is
    // regular, such as 0.01 x I, keeps a ratio of 1 and is inverted. Worked in double, so that
    // the lengths of large rows do not overflow.
    const auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
    const double scale = length(a, b, c) * length(d, e, f) * length(g, h, k);
    if (std::isfinite(determinant) && std::fabs(static_cast<double>(determinant)) > 0.000001 * scale) {
        for (float &cell : adjugate) {
            cell /= determinant;
        }
    }
    // Built aside first, so the result may be the source.
    for (int i = 0; i < 3; ++i) {
        result[4 * i] = adjugate[3 * i];
        result[4 * i + 1] = adjugate[3 * i + 1];
        result[4 * i + 2] = adjugate[3 * i + 2];
        result[4 * i + 3] = 0.0f;
    }
    result[12] = result[13] = result[14] = 0.0f;
    result[15] = 1.0f;
}

void esMatrixTranspose(float *result, const float *source) {
    float t[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            t[4 * i + j] = source[4 * j + i];
        }
    }
    std::memcpy(result, t, sizeof t);
}

}  // extern "C"
