// The library's matrix builders beside glm's equivalents on the same inputs: ours must take at most
// glm's time. Each pair works on matrices and arguments in memory, as a program's per-frame
// transforms do, so that neither side folds constant arguments at compile time.

#include <benchmark/benchmark.h>

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "port/vantel/include/vantel.h"

namespace {

// Times four matrix operations (multiply, rotate, perspective, look-at), first through the library
// and then through glm, with equal inputs on both sides. Inputs start as local copies outside the
// timed loop, and DoNotOptimize makes the compiler treat them as read and changed on every pass.
// The results go through it too, so the work can't be dropped as unused. The pairs share no state
// but this constant sample, so they can run in any order or alone.
const float kSample[16] = {0.8f, -0.3f, 0.5f, 0.1f,  0.2f, 1.1f, -0.4f, -0.2f,
                           -0.6f, 0.3f, 0.9f, 0.3f,  1.5f, -2.0f, 3.0f, 1.2f};

void BM_Ours_Multiply(benchmark::State &state) {
    float a[16], b[16], r[16];
    std::memcpy(a, kSample, sizeof a);
    std::memcpy(b, kSample, sizeof b);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        esMatrixMultiply(r, a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Ours_Multiply);

void BM_Glm_Multiply(benchmark::State &state) {
    glm::mat4 a = glm::make_mat4(kSample), b = a, r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        // Both operands hold the same sample, so the order of the product doesn't affect the
        // numbers.
        r = b * a;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Glm_Multiply);

void BM_Ours_Rotate(benchmark::State &state) {
    float m[16];
    std::memcpy(m, kSample, sizeof m);
    float in[4] = {37.0f, 1.0f, -2.0f, 0.5f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        // m is not reset between passes: each rotation starts from the matrix the last one left,
        // as on the glm side.
        esMatrixRotate(m, in[0], in[1], in[2], in[3]);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Ours_Rotate);

void BM_Glm_Rotate(benchmark::State &state) {
    glm::mat4 m = glm::make_mat4(kSample);
    // glm takes radians, so the angle is converted here, outside the timing.
    float in[4] = {glm::radians(-37.0f), 1.0f, -2.0f, 0.5f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        m = glm::rotate(m, in[0], glm::vec3(in[1], in[2], in[3]));
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Glm_Rotate);

void BM_Ours_Perspective(benchmark::State &state) {
    float m[16];
    float in[4] = {60.0f, 4.0f / 3.0f, 0.1f, 100.0f};
    for (auto _ : state) {
        // The reset is timed, and the glm side pays for the same copy. Without it the projections
        // would pile up in m from pass to pass.
        std::memcpy(m, kSample, sizeof m);
        benchmark::DoNotOptimize(in);
        esMatrixPerspective(m, in[0], in[1], in[2], in[3]);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Ours_Perspective);

void BM_Glm_Perspective(benchmark::State &state) {
    const glm::mat4 sample = glm::make_mat4(kSample);
    glm::mat4 m;
    float in[4] = {glm::radians(60.0f), 4.0f / 3.0f, 0.1f, 100.0f};
    for (auto _ : state) {
        m = sample;
        benchmark::DoNotOptimize(in);
        // glm::perspective returns a fresh matrix, so the product with the current one is written
        // out.
        m = m * glm::perspective(in[0], in[1], in[2], in[3]);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Glm_Perspective);

void BM_Ours_LookAt(benchmark::State &state) {
    float m[16];
    // Eye, centre and up, three floats each. The up vector is not perpendicular to the view
    // direction (-4, -1.5, -5): their dot product is -2.8.
    float in[9] = {3.0f, 2.0f, 5.0f, -1.0f, 0.5f, 0.0f, 0.2f, 1.0f, 0.1f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        esMatrixLookAt(m, in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Ours_LookAt);

void BM_Glm_LookAt(benchmark::State &state) {
    glm::mat4 m;
    float in[9] = {3.0f, 2.0f, 5.0f, -1.0f, 0.5f, 0.0f, 0.2f, 1.0f, 0.1f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        m = glm::lookAt(glm::vec3(in[0], in[1], in[2]), glm::vec3(in[3], in[4], in[5]),
                        glm::vec3(in[6], in[7], in[8]));
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Glm_LookAt);

}  // namespace

BENCHMARK_MAIN();
