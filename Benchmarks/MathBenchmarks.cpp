// Scalar math hot paths against outside references in the same run: the table-driven half-float
// conversion against the processor's F16C conversion (round-to-even, the same job in hardware),
// and the engine's 4x4 inverses against a plain double-precision cofactor inverse.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <vector>

#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr int kCount = 16384;

std::vector<float> MakeFloats()
{
    std::vector<float> values(kCount);
    for (int i = 0; i < kCount; ++i)
        values[i] = (static_cast<float>(i) - kCount / 2) * 0.37f;
    return values;
}

void FloatToHalfTable(benchmark::State& state)
{
    const std::vector<float> in = MakeFloats();
    std::vector<uint16_t> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = FloatToHalf(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(FloatToHalfTable);

#if defined(__F16C__)
void FloatToHalfF16C(benchmark::State& state)
{
    const std::vector<float> in = MakeFloats();
    std::vector<uint16_t> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = _cvtss_sh(in[i], _MM_FROUND_TO_NEAREST_INT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(FloatToHalfF16C);
#endif

void HalfToFloatBits(benchmark::State& state)
{
    std::vector<uint16_t> in(kCount);
    for (int i = 0; i < kCount; ++i)
        in[i] = static_cast<uint16_t>(i * 3);
    std::vector<float> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = HalfToFloat(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(HalfToFloatBits);

#if defined(__F16C__)
void HalfToFloatF16C(benchmark::State& state)
{
    std::vector<uint16_t> in(kCount);
    for (int i = 0; i < kCount; ++i)
        in[i] = static_cast<uint16_t>(i * 3);
    std::vector<float> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = _cvtsh_ss(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(HalfToFloatF16C);
#endif

Matrix4x4f MakeTransform()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f)), Vector3f(2, 3, 4));
    return m;
}

void InvertFull(benchmark::State& state)
{
    const Matrix4x4f m = MakeTransform();
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Matrix4x4f::Invert_Full(m, out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(InvertFull);

void InvertGeneral3D(benchmark::State& state)
{
    const Matrix4x4f m = MakeTransform();
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Matrix4x4f::Invert_General3D(m, out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(InvertGeneral3D);

// Reference: the textbook adjugate inverse in double precision.
bool InvertCofactorDouble(const float* m, float* out)
{
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(inv[i] / det);
    return true;
}

void InvertCofactorReference(benchmark::State& state)
{
    const Matrix4x4f m = MakeTransform();
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InvertCofactorDouble(m.m_Data, out.m_Data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(InvertCofactorReference);
} // namespace

BENCHMARK_MAIN();
