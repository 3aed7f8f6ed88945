// The matrix operations against glm as an independent oracle. glm keeps its matrices column by
// column, so our array read as a glm matrix is the transpose of ours: our a x b is glm's b * a, and
// our T x M (a transform applied to M) is glm's M * T.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "port/vantel/include/vantel.h"

namespace {

// Not affine, no zero cell, well conditioned: every cell of every product matters.
const float kSample[16] = {0.8f, -0.3f, 0.5f, 0.1f,  0.2f, 1.1f, -0.4f, -0.2f,
                           -0.6f, 0.3f, 0.9f, 0.3f,  1.5f, -2.0f, 3.0f, 1.2f};
const float kOther[16] = {1.3f, 0.4f, -0.7f, 0.0f,  -0.2f, 0.9f, 0.6f, 0.5f,
                          0.3f, -1.1f, 0.8f, -0.4f, 2.5f, 0.7f, -1.5f, 1.0f};

glm::mat4 AsGlm(const float *m) { return glm::make_mat4(m); }

void ExpectNear(const float *ours, const glm::mat4 &reference, const char *what) {
    const float *expected = glm::value_ptr(reference);
    for (int k = 0; k < 16; ++k) {
        const float tolerance = 2e-5f * std::max(1.0f, std::fabs(expected[k]));
        EXPECT_NEAR(ours[k], expected[k], tolerance) << what << ", element " << k;
    }
}

void Copy(float *to, const float *from) { std::memcpy(to, from, 16 * sizeof(float)); }

TEST(EsMatrixAgainstGlm, EveryOperationOnANonTrivialMatrix) {
    float m[16];
    const glm::mat4 sample = AsGlm(kSample);

    esMatrixMultiply(m, kSample, kOther);
    ExpectNear(m, AsGlm(kOther) * sample, "multiply");

    Copy(m, kSample);
    esMatrixScale(m, 2.0f, -0.5f, 3.0f);
    ExpectNear(m, glm::scale(sample, glm::vec3(2.0f, -0.5f, 3.0f)), "scale");

    Copy(m, kSample);
    esMatrixTranslate(m, 1.5f, -2.0f, 0.25f);
    ExpectNear(m, glm::translate(sample, glm::vec3(1.5f, -2.0f, 0.25f)), "translate");

    // The rotation turns the other way from glm's: the same matrix comes from the negated angle.
    Copy(m, kSample);
    esMatrixRotate(m, 37.0f, 1.0f, -2.0f, 0.5f);
    ExpectNear(m, glm::rotate(sample, glm::radians(-37.0f), glm::vec3(1.0f, -2.0f, 0.5f)), "rotate");

    Copy(m, kSample);
    esMatrixFrustum(m, -1.5f, 0.5f, -0.75f, 1.25f, 0.5f, 40.0f);
    ExpectNear(m, sample * glm::frustum(-1.5f, 0.5f, -0.75f, 1.25f, 0.5f, 40.0f), "frustum");

    Copy(m, kSample);
    esMatrixPerspective(m, 60.0f, 4.0f / 3.0f, 0.1f, 100.0f);
    ExpectNear(m, sample * glm::perspective(glm::radians(60.0f), 4.0f / 3.0f, 0.1f, 100.0f),
               "perspective");

    Copy(m, kSample);
    esMatrixOrtho(m, -3.0f, 5.0f, -2.0f, 1.0f, 0.5f, 9.0f);
    ExpectNear(m, sample * glm::ortho(-3.0f, 5.0f, -2.0f, 1.0f, 0.5f, 9.0f), "ortho");

    Copy(m, kSample);  // overwritten, not multiplied
    esMatrixLookAt(m, 3.0f, 2.0f, 5.0f, -1.0f, 0.5f, 0.0f, 0.2f, 1.0f, 0.1f);
    ExpectNear(m, glm::lookAt(glm::vec3(3.0f, 2.0f, 5.0f), glm::vec3(-1.0f, 0.5f, 0.0f),
                              glm::vec3(0.2f, 1.0f, 0.1f)),
               "look-at");

    esMatrixInverse3(m, kSample);
    ExpectNear(m, glm::mat4(glm::inverse(glm::mat3(sample))), "inverse3");

    esMatrixTranspose(m, kSample);
    ExpectNear(m, glm::transpose(sample), "transpose");

    float identity[16];
    esMatrixIdentity(identity);
    ExpectNear(identity, glm::mat4(1.0f), "identity");
}

TEST(EsMatrixAgainstGlm, ResultMayBeASource) {
    float separate[16], m[16];
    esMatrixMultiply(separate, kSample, kOther);
    Copy(m, kSample);
    esMatrixMultiply(m, m, kOther);
    EXPECT_EQ(0, std::memcmp(m, separate, sizeof m)) << "result is a";
    Copy(m, kOther);
    esMatrixMultiply(m, kSample, m);
    EXPECT_EQ(0, std::memcmp(m, separate, sizeof m)) << "result is b";

    esMatrixInverse3(separate, kSample);
    Copy(m, kSample);
    esMatrixInverse3(m, m);
    EXPECT_EQ(0, std::memcmp(m, separate, sizeof m)) << "inverse3 in place";

    esMatrixTranspose(separate, kSample);
    Copy(m, kSample);
    esMatrixTranspose(m, m);
    EXPECT_EQ(0, std::memcmp(m, separate, sizeof m)) << "transpose in place";
}

TEST(EsMatrixInverse3, SmallButRegularBlocksAreInverted) {
    // Determinants of 1e-6 and 1e-9: regular, though below the old cut-off for the adjugate.
    for (float scale : {0.01f, 0.001f}) {
        float m[16], inverse[16];
        esMatrixIdentity(m);
        esMatrixScale(m, scale, scale, scale);
        esMatrixInverse3(inverse, m);
        for (int k : {0, 5, 10}) {
            EXPECT_NEAR(inverse[k], 1.0f / scale, 1e-3f / scale) << "scale " << scale;
        }
        EXPECT_EQ(inverse[15], 1.0f);
    }
}

TEST(EsMatrixInverse3, DiagonalAndSingularBlocks) {
    float m[16], result[16];
    esMatrixIdentity(m);
    m[0] = 2.0f;
    m[5] = 4.0f;
    m[10] = 8.0f;
    esMatrixInverse3(result, m);
    const float diagonal[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(result, diagonal, sizeof result));

    // Second row twice the first: determinant 0, the adjugate stays.
    const float singular[16] = {1, 2, 3, 9, 2, 4, 6, 9, 0, 1, 5, 9, 9, 9, 9, 9};
    esMatrixInverse3(result, singular);
    const float adjugate[16] = {14, -7, 0, 0, -10, 5, 0, 0, 2, -1, 0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(result[k], adjugate[k]) << k;
    }
}

// The adjugate of the upper-left 3 x 3 in double, from the block's float entries.
void Adjugate(const float *m, double out[9]) {
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], k = m[10];
    const double cells[9] = {e * k - f * h, c * h - b * k, b * f - c * e, f * g - d * k, a * k - c * g,
                             c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    std::memcpy(out, cells, sizeof cells);
}

void ExpectAdjugate(const float *block, const char *what) {
    float result[16];
    esMatrixInverse3(result, block);
    double adjugate[9], largest = 0;
    Adjugate(block, adjugate);
    for (double cell : adjugate) largest = std::max(largest, std::fabs(cell));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(result[4 * i + j], adjugate[3 * i + j], 1e-5 * std::max(largest, 1e-30))
                << what << ", row " << i << " column " << j;
        }
    }
    EXPECT_EQ(1.0f, result[15]) << what;
}

// Blocks that are singular in their float entries, though rounding leaves a determinant that is
// not 0: what comes back is the adjugate, not values of 1e7 and more.
TEST(EsMatrixInverse3, NearlySingularBlocksKeepTheAdjugate) {
    const struct {
        const char *name;
        float rows[3][3];
    } cases[] = {
        {"second row twice the first", {{0.1f, 0.7f, 0.3f}, {0.2f, 1.4f, 0.6f}, {0.5f, 0.9f, 0.11f}}},
        {"third row the sum of the others", {{0.15f, 0.35f, 0.55f}, {0.7f, 0.2f, 0.9f}, {0.85f, 0.55f, 1.45f}}},
        {"large entries", {{130.7f, 220.1f, 75.3f}, {261.4f, 440.2f, 150.6f}, {10.0f, 20.0f, 30.5f}}},
        {"tiny entries", {{1.3e-4f, -2.7e-4f, 0.9e-4f}, {2.6e-4f, -5.4e-4f, 1.8e-4f}, {3.1e-4f, 0.2e-4f, -7.7e-4f}}},
        {"a zero row", {{0.0f, 0.0f, 0.0f}, {0.3f, 0.6f, 0.9f}, {0.2f, 0.1f, 0.4f}}},
    };
    for (const auto &c : cases) {
        float m[16];
        esMatrixIdentity(m);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[4 * i + j] = c.rows[i][j];
        }
        ExpectAdjugate(m, c.name);
    }
    float first[16];
    esMatrixIdentity(first);
    const float issueRows[9] = {0.1f, 0.7f, 0.3f, 0.2f, 1.4f, 0.6f, 0.5f, 0.9f, 0.11f};
    for (int i = 0; i < 9; ++i) first[4 * (i / 3) + i % 3] = issueRows[i];
    float result[16];
    esMatrixInverse3(result, first);
    EXPECT_NEAR(-0.386f, result[0], 1e-4f);

    // Doubling is exact in floats: every such block is singular, whatever rounding says.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;
    };
    for (int n = 0; n < 500; ++n) {
        float m[16];
        esMatrixIdentity(m);
        for (int j = 0; j < 3; ++j) {
            m[j] = next();
            m[4 + j] = 2.0f * m[j];
            m[8 + j] = next();
        }
        ExpectAdjugate(m, "random block, second row twice the first");
        if (HasFailure()) break;
    }
}

// Regularity does not depend on the block's size: a well-conditioned block a thousandth or a
// thousand times as large is inverted all the same.
TEST(EsMatrixInverse3, ScaledRegularBlocksAreInverted) {
    for (float scale : {0.001f, 1000.0f}) {
        float m[16], inverse[16];
        for (int k = 0; k < 16; ++k) m[k] = kSample[k] * scale;
        esMatrixInverse3(inverse, m);
        ExpectNear(inverse, glm::mat4(glm::inverse(glm::mat3(AsGlm(m)))), "scaled inverse3");
    }
}

// Each row: the builder applied to the identity, and the cells that must come out; every cell
// not listed must be 0. tolerance 0 means exact.
struct EdgeCase {
    const char *name;
    void (*build)(float *m);
    struct Cell {
        int index = -1;  // -1: no cell
        float value = 0;
        float tolerance = 0;
    } cells[7];
};

const EdgeCase kEdges[] = {
    {"frustum symmetric", [](float *m) { esMatrixFrustum(m, -1, 1, -1, 1, 1, 3); },
     {{0, 1, 0}, {5, 1, 0}, {10, -2, 0}, {11, -1, 0}, {14, -3, 0}, {-1, 0, 0}}},
    {"frustum off centre", [](float *m) { esMatrixFrustum(m, 0, 2, 0, 1, 1, 3); },
     {{0, 1, 0}, {5, 2, 0}, {8, 1, 0}, {9, 1, 0}, {10, -2, 0}, {11, -1, 0}, {14, -3, 0}}},
    {"perspective 90", [](float *m) { esMatrixPerspective(m, 90, 1, 1, 3); },
     {{0, 1, 1e-6f}, {5, 1, 1e-6f}, {10, -2, 0}, {11, -1, 0}, {14, -3, 0}, {-1, 0, 0}}},
    {"ortho reversed x", [](float *m) { esMatrixOrtho(m, 1, -1, -1, 1, 0, 2); },
     {{0, -1, 0}, {5, 1, 0}, {10, -1, 0}, {14, -1, 0}, {15, 1, 0}, {-1, 0, 0}}},
    {"rotate 90 about z", [](float *m) { esMatrixRotate(m, 90, 0, 0, 2); },
     {{0, 0, 1e-6f}, {1, -1, 1e-6f}, {4, 1, 1e-6f}, {5, 0, 1e-6f}, {10, 1, 1e-6f}, {15, 1, 0}}},
    {"translate", [](float *m) { esMatrixTranslate(m, 1, 2, 3); },
     {{0, 1, 0}, {5, 1, 0}, {10, 1, 0}, {12, 1, 0}, {13, 2, 0}, {14, 3, 0}, {15, 1, 0}}},
    {"look-at down z", [](float *m) { esMatrixLookAt(m, 0, 0, 5, 0, 0, 0, 0, 1, 0); },
     {{0, 1, 0}, {5, 1, 0}, {10, 1, 0}, {14, -5, 0}, {15, 1, 0}, {-1, 0, 0}}},
};

TEST(EsMatrixEdges, BuildersOnTheIdentity) {
    for (const EdgeCase &edge : kEdges) {
        float m[16];
        esMatrixIdentity(m);
        edge.build(m);
        bool listed[16] = {};
        for (const auto &cell : edge.cells) {
            if (cell.index < 0) continue;
            listed[cell.index] = true;
            if (cell.tolerance == 0) {
                EXPECT_EQ(m[cell.index], cell.value) << edge.name << ", element " << cell.index;
            } else {
                EXPECT_NEAR(m[cell.index], cell.value, cell.tolerance)
                    << edge.name << ", element " << cell.index;
            }
        }
        for (int k = 0; k < 16; ++k) {
            if (!listed[k]) {
                EXPECT_EQ(m[k], 0.0f) << edge.name << ", element " << k;
            }
        }
    }
    // The 90-degree perspective lands just below 1: the angle factor is rounded up.
    float m[16];
    esMatrixIdentity(m);
    esMatrixPerspective(m, 90, 1, 1, 3);
    EXPECT_LT(m[0], 1.0f);
}

TEST(EsMatrixEdges, DegenerateArgumentsLeaveTheMatrixAlone) {
    void (*const refusals[])(float *) = {
        [](float *m) { esMatrixFrustum(m, 1, 1, -1, 1, 1, 3); },    // right equals left
        [](float *m) { esMatrixFrustum(m, -1, 1, -1, 1, 0, 3); },   // near 0
        [](float *m) { esMatrixFrustum(m, 1, -1, -1, 1, 1, 3); },   // reversed x
        [](float *m) { esMatrixFrustum(m, -1, 1, -1, 1, 3, 1); },   // far before near
        [](float *m) { esMatrixPerspective(m, 90, 0, 1, 3); },      // aspect 0
        [](float *m) { esMatrixPerspective(m, 0, 1, 1, 3); },       // field of view 0
        [](float *m) { esMatrixPerspective(m, 90, 1, 0, 3); },      // near 0
        [](float *m) { esMatrixOrtho(m, -1, 1, -1, 1, 2, 2); },     // near equals far
        [](float *m) { esMatrixRotate(m, 45, 0, 0, 0); },           // no axis
    };
    for (size_t i = 0; i < std::size(refusals); ++i) {
        float m[16];
        std::memcpy(m, kSample, sizeof m);
        refusals[i](m);
        EXPECT_EQ(0, std::memcmp(m, kSample, sizeof m)) << "refusal " << i;
    }
}

TEST(EsMatrixAgainstGlm, LookAtFarAndNear) {
    // Distances whose squares leave the comfortable float range still give the right view.
    const struct {
        glm::vec3 eye;
        float distance;
    } cases[] = {{{0.5f, 1.0f, -2.0f}, 3e9f}, {{0.5f, 1.0f, -2.0f}, 1e12f}, {{0, 0, 0}, 1e-8f}};
    for (const auto &c : cases) {
        const glm::vec3 centre = c.eye + c.distance * glm::vec3(0.6f, -0.48f, 0.64f);
        float m[16];
        esMatrixLookAt(m, c.eye.x, c.eye.y, c.eye.z, centre.x, centre.y, centre.z, 0.0f, 1.0f, 0.0f);
        ExpectNear(m, glm::lookAt(c.eye, centre, glm::vec3(0.0f, 1.0f, 0.0f)), "look-at far or near");
    }
}

TEST(EsMatrixEdges, LookAtWithZeroLengthsStaysFinite) {
    float m[16];
    esMatrixLookAt(m, 1, 2, 3, 1, 2, 3, 0, 1, 0);  // eye on the centre
    for (float cell : m) {
        EXPECT_TRUE(std::isfinite(cell));
    }
    esMatrixLookAt(m, 0, 0, 5, 0, 0, 0, 0, 0, 1);  // up along the view
    for (float cell : m) {
        EXPECT_TRUE(std::isfinite(cell));
    }
}

}  // namespace
