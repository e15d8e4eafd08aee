#include "Runtime/Filters/Mesh/SkinningSimd.h"
#include "Runtime/Filters/Mesh/TransformVerticesSimd.h"
#include "Runtime/Math/Simd/Matrix4x4Simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Bytes placed so that they end exactly where an inaccessible page begins: reading past the
// end faults.
class GuardedBytes
{
public:
    explicit GuardedBytes(size_t size) : m_Size(size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_Pages = (size + page - 1) / page + 1;
        m_Mapping = static_cast<uint8_t*>(mmap(nullptr, m_Pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Mapping + (m_Pages - 1) * page, page, PROT_NONE);
        m_Data = m_Mapping + (m_Pages - 1) * page - size;
    }
    ~GuardedBytes() { munmap(m_Mapping, m_Pages * size_t(sysconf(_SC_PAGESIZE))); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() { return m_Data; }
    uint8_t* end() { return m_Data + m_Size; }

private:
    uint8_t* m_Mapping;
    uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pages;
};

// An output buffer with sentinel bytes after the expected end.
struct CheckedOutput
{
    static constexpr size_t kSlack = 64;
    std::vector<uint8_t> bytes;
    size_t size;
    explicit CheckedOutput(size_t n) : bytes(n + kSlack, 0xCD), size(n) {}
    uint8_t* data() { return bytes.data(); }
    bool SlackUntouched() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != 0xCD)
                return false;
        return true;
    }
};

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
void WriteFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

Matrix4x4f RandomAffine(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = value(random);
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// Double-precision M·(v, w) over the rows 0..2.
void Apply(const double (&m)[16], const float* v, double w, double (&out)[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[r + 4] * v[1] + m[r + 8] * v[2] + m[r + 12] * w;
}

constexpr size_t kChannelBytes[4] = {0, 12, 24, 40};

// Checks one transformed vertex (position, normal, tangent prefix) against M in double.
void ExpectTransformed(const double (&m)[16], const uint8_t* source, const uint8_t* result, int channels, double tolerance)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        float v[3];
        std::memcpy(v, source + channel * 12, 12);
        double expected[3];
        Apply(m, v, channel == 0 ? 1.0 : 0.0, expected);
        for (int r = 0; r < 3; ++r)
        {
            ASSERT_NEAR(ReadFloat(result + channel * 12 + r * 4), expected[r], tolerance) << "channel " << channel << " row " << r;
        }
    }
    if (channels == 3)
    {
        ASSERT_EQ(ReadFloat(result + 36), ReadFloat(source + 36)) << "tangent w";
    }
}

struct SkinCase
{
    int bones;
    int channels;
};
} // namespace

TEST(SkinningSimd, EveryCombinationMatchesTheBlendedMatrix)
{
    const SkinCase cases[] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {4, 1}, {4, 2}, {4, 3}};
    std::mt19937 random(5);
    std::vector<Matrix4x4f> bones;
    for (int i = 0; i < 12; ++i)
        bones.push_back(RandomAffine(random));
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> index(0, 11);

    for (const SkinCase& c : cases)
    {
        for (size_t count : {size_t(1), size_t(2), size_t(37)})
        {
            SCOPED_TRACE(testing::Message() << c.bones << " bones, " << c.channels << " channels, " << count << " vertices");
            const size_t stride = kChannelBytes[c.channels];
            const size_t influenceSize = c.bones == 1 ? 4 : size_t(c.bones) * 8;
            GuardedBytes input(stride * count);
            GuardedBytes influences(influenceSize * count);
            for (size_t i = 0; i < stride * count / 4; ++i)
                WriteFloat(input.data() + 4 * i, coordinate(random));
            for (size_t v = 0; v < count; ++v)
            {
                uint8_t* record = influences.data() + v * influenceSize;
                if (c.bones == 1)
                {
                    const int32_t bone = index(random);
                    std::memcpy(record, &bone, 4);
                    continue;
                }
                for (int b = 0; b < c.bones; ++b)
                {
                    WriteFloat(record + 4 * b, weight(random)); // deliberately not normalised
                    const int32_t bone = index(random);
                    std::memcpy(record + 4 * c.bones + 4 * b, &bone, 4);
                }
            }
            CheckedOutput output(stride * count);

            const SkinVerticesFunction skin = SelectSkinVerticesFunction(c.bones, c.channels >= 2, c.channels == 3);
            ASSERT_NE(skin, nullptr);
            skin(bones.data(), input.data(), input.end(), influences.data(), output.data());

            EXPECT_TRUE(output.SlackUntouched());
            for (size_t v = 0; v < count; ++v)
            {
                const uint8_t* record = influences.data() + v * influenceSize;
                double blended[16] = {};
                for (int b = 0; b < c.bones; ++b)
                {
                    int32_t bone;
                    std::memcpy(&bone, record + (c.bones == 1 ? 0 : 4 * c.bones + 4 * b), 4);
                    const double w = c.bones == 1 ? 1.0 : ReadFloat(record + 4 * b);
                    for (int e = 0; e < 16; ++e)
                        blended[e] += w * bones[size_t(bone)].m_Data[e];
                }
                ExpectTransformed(blended, input.data() + v * stride, output.data() + v * stride, c.channels, 1e-4);
            }
        }
    }
}

TEST(SkinningSimd, HalfAndHalfTranslationsAverageAndLeaveNormals)
{
    Matrix4x4f bones[2];
    bones[0].m_Data[12] = 1.0f;
    bones[1].m_Data[12] = 3.0f;
    const float vertices[2][6] = {{1, 2, 3, 0, 1, 0}, {-4, 0.5f, 8, 0.6f, 0, 0.8f}};
    const BoneWeights2 weights[2] = {{{0.5f, 0.5f}, {0, 1}}, {{0.5f, 0.5f}, {1, 0}}};
    float out[2][6];
    SkinVertices2BonesNormals(bones, vertices, vertices + 2, weights, out);
    for (int v = 0; v < 2; ++v)
    {
        EXPECT_EQ(out[v][0], vertices[v][0] + 2.0f);
        EXPECT_EQ(out[v][1], vertices[v][1]);
        EXPECT_EQ(out[v][2], vertices[v][2]);
        for (int n = 3; n < 6; ++n)
            EXPECT_EQ(out[v][n], vertices[v][n]);
    }
}

TEST(SkinningSimd, ScalingBoneScalesNormalsAndTangentsWithoutRenormalising)
{
    Matrix4x4f bones[4];
    for (int i : {0, 5, 10})
        bones[3].m_Data[i] = 2.0f;
    const float vertices[2][10] = {{1, 1, 1, 0, 0, 1, 1, 0, 0, -1}, {0, 0, 0, 0.6f, 0.8f, 0, 0, 0, 1, 1}};
    const int32_t indices[2] = {3, 3};
    float out[2][10];
    SkinVertices1BoneNormalsTangents(bones, vertices, vertices + 2, indices, out);
    for (int v = 0; v < 2; ++v)
    {
        for (int e = 0; e < 9; ++e)
            EXPECT_EQ(out[v][e], 2.0f * vertices[v][e]) << v << " " << e;
        EXPECT_EQ(out[v][9], vertices[v][9]);
    }
}

TEST(SkinningSimd, InPlaceSkinningGivesTheSameResult)
{
    std::mt19937 random(17);
    Matrix4x4f bones[3] = {RandomAffine(random), RandomAffine(random), RandomAffine(random)};
    std::vector<float> vertices(10 * 9);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    for (float& f : vertices)
        f = coordinate(random);
    std::vector<BoneWeights4> weights(9, BoneWeights4{{0.1f, 0.2f, 0.3f, 0.4f}, {0, 1, 2, 1}});
    std::vector<float> separate(vertices.size());
    SkinVertices4BonesNormalsTangents(bones, vertices.data(), vertices.data() + vertices.size(), weights.data(), separate.data());
    SkinVertices4BonesNormalsTangents(bones, vertices.data(), vertices.data() + vertices.size(), weights.data(), vertices.data());
    EXPECT_EQ(vertices, separate);
}

TEST(SkinningSimd, DispatcherDeclinesWhatItDoesNotHandle)
{
    struct Case
    {
        int bones;
        bool normals, tangents;
        SkinVerticesFunction expected;
    };
    const Case cases[] = {
        {1, false, false, &SkinVertices1Bone},
        {1, true, false, &SkinVertices1BoneNormals},
        {1, true, true, &SkinVertices1BoneNormalsTangents},
        {2, false, false, &SkinVertices2Bones},
        {2, true, false, &SkinVertices2BonesNormals},
        {2, true, true, &SkinVertices2BonesNormalsTangents},
        {4, false, false, &SkinVertices4Bones},
        {4, true, false, &SkinVertices4BonesNormals},
        {4, true, true, &SkinVertices4BonesNormalsTangents},
        {1, false, true, nullptr},
        {4, false, true, nullptr},
        {0, false, false, nullptr},
        {3, true, true, nullptr},
        {8, true, false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectSkinVerticesFunction(c.bones, c.normals, c.tangents), c.expected)
            << c.bones << " " << c.normals << " " << c.tangents;
}

TEST(TransformVerticesSimd, EveryGroupAndCopySizeTransformsAndCopies)
{
    std::mt19937 random(23);
    const Matrix4x4f matrix = RandomAffine(random);
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = matrix.m_Data[i];
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    const TransformVerticesFunction* tables[3] = {kTransformVerticesTable, kTransformVerticesNormalsTable,
                                                  kTransformVerticesNormalsTangentsTable};
    for (int channels = 1; channels <= 3; ++channels)
    {
        for (int k = 0; k <= 20; k += 4)
        {
            // The tightest stride the source allows, and a wider one with the copied bytes inside.
            for (size_t stride : {kChannelBytes[channels], size_t(64)})
            {
                SCOPED_TRACE(testing::Message() << "channels " << channels << " copy " << k << " stride " << stride);
                const size_t count = 13;
                GuardedBytes source(stride * count);
                for (size_t i = 0; i < stride * count / 4; ++i)
                    WriteFloat(source.data() + 4 * i, coordinate(random));
                // The copied bytes come from their own stream with the same stride, ending at the guard.
                GuardedBytes copy(stride * (count - 1) + size_t(k));
                for (size_t i = 0; i < stride * (count - 1) + size_t(k); ++i)
                    copy.data()[i] = uint8_t(i * 7 + 1);
                const size_t dstStride = kChannelBytes[channels] + size_t(k);
                CheckedOutput output(dstStride * count);

                tables[channels - 1][k / 4](source.data(), source.data() + stride * count, copy.data(), matrix, output.data(),
                                            int(stride));

                EXPECT_TRUE(output.SlackUntouched());
                for (size_t v = 0; v < count; ++v)
                {
                    const uint8_t* result = output.data() + v * dstStride;
                    ExpectTransformed(m, source.data() + v * stride, result, channels, 1e-4);
                    ASSERT_EQ(std::memcmp(result + kChannelBytes[channels], copy.data() + v * stride, size_t(k)), 0) << v;
                }
            }
        }
    }
}

TEST(TransformVerticesSimd, TemplatesAndTablesAreTheSameRoutines)
{
    EXPECT_EQ(kTransformVerticesTable[2], &TransformVertices<8>);
    EXPECT_EQ(kTransformVerticesNormalsTable[5], &TransformVerticesNormals<20>);
    EXPECT_EQ(kTransformVerticesNormalsTangentsTable[0], &TransformVerticesNormalsTangents<0>);
}

TEST(TransformVerticesSimd, SpriteVerticesGetConstantColourNormalAndTangent)
{
    Matrix4x4f matrix;
    const float columns[16] = {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1};
    std::memcpy(matrix.m_Data, columns, sizeof(columns));
    const size_t count = 5;
    GuardedBytes source(20 * count);
    for (size_t v = 0; v < count; ++v)
    {
        const float vertex[5] = {float(v), 1.0f, -2.0f, 0.25f * float(v), 0.5f};
        std::memcpy(source.data() + 20 * v, vertex, 20);
    }
    const uint32_t color = 0x11223344u;
    using SpriteFunction = void (*)(const void*, const void*, const Matrix4x4f&, void*, uint32_t);
    const SpriteFunction functions[3] = {&TransformSpriteVertices, &TransformSpriteVerticesNormals,
                                         &TransformSpriteVerticesNormalsTangents};
    for (int channels = 1; channels <= 3; ++channels)
    {
        SCOPED_TRACE(channels);
        const size_t dstStride = kChannelBytes[channels] + 12;
        CheckedOutput output(dstStride * count);
        functions[channels - 1](source.data(), source.end(), matrix, output.data(), color);
        EXPECT_TRUE(output.SlackUntouched());
        for (size_t v = 0; v < count; ++v)
        {
            const uint8_t* d = output.data() + v * dstStride;
            // (x, y, z) → (10 − y, 20 + 2x, 30 + 3z)
            EXPECT_EQ(ReadFloat(d), 10.0f - 1.0f);
            EXPECT_EQ(ReadFloat(d + 4), 20.0f + 2.0f * float(v));
            EXPECT_EQ(ReadFloat(d + 8), 30.0f - 6.0f);
            if (channels >= 2)
            {
                EXPECT_EQ(ReadFloat(d + 12), -0.0f);
                EXPECT_EQ(ReadFloat(d + 16), -0.0f);
                EXPECT_EQ(ReadFloat(d + 20), -3.0f);
            }
            if (channels == 3)
            {
                EXPECT_EQ(ReadFloat(d + 24), 0.0f);
                EXPECT_EQ(ReadFloat(d + 28), 2.0f);
                EXPECT_EQ(ReadFloat(d + 32), 0.0f);
                EXPECT_EQ(ReadFloat(d + 36), -1.0f);
            }
            uint32_t written;
            std::memcpy(&written, d + kChannelBytes[channels], 4);
            EXPECT_EQ(written, color);
            EXPECT_EQ(std::memcmp(d + kChannelBytes[channels] + 4, source.data() + 20 * v + 12, 8), 0);
        }
    }
}

TEST(Matrix4x4Simd, ProductsMatchTheColumnMajorDefinition)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    Matrix4x4f a, b;
    for (int i = 0; i < 16; ++i)
    {
        a.m_Data[i] = value(random);
        b.m_Data[i] = value(random);
    }
    double expected[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            expected[r + 4 * c] = 0;
            for (int k = 0; k < 4; ++k)
                expected[r + 4 * c] += double(a.m_Data[r + 4 * k]) * b.m_Data[k + 4 * c];
        }

    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out.m_Data[i], expected[i], 1e-5) << i;

    // The output may be either input.
    Matrix4x4f intoA = a, intoB = b;
    MultiplyMatrices4x4(&intoA, &b, &intoA);
    MultiplyMatrices4x4(&a, &intoB, &intoB);
    EXPECT_EQ(std::memcmp(intoA.m_Data, out.m_Data, 64), 0);
    EXPECT_EQ(std::memcmp(intoB.m_Data, out.m_Data, 64), 0);

    Matrix4x4f transposed = a;
    TransposeMatrix4x4(&transposed, &transposed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.m_Data[r + 4 * c], a.m_Data[c + 4 * r]);
}

TEST(Matrix4x4Simd, ArrayProductsWithBaseMayWriteOverTheFirstArray)
{
    std::mt19937 random(37);
    const Matrix4x4f base = RandomAffine(random);
    std::vector<Matrix4x4f> a, b;
    for (int i = 0; i < 7; ++i)
    {
        a.push_back(RandomAffine(random));
        b.push_back(RandomAffine(random));
    }
    std::vector<Matrix4x4f> separate(a.size()), pairs(a.size());
    MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), separate.data(), a.size());
    MultiplyMatrixArray4x4(a.data(), b.data(), pairs.data(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        Matrix4x4f ab, mab;
        MultiplyMatrices4x4(&a[i], &b[i], &ab);
        EXPECT_EQ(std::memcmp(pairs[i].m_Data, ab.m_Data, 64), 0);
        MultiplyMatrices4x4(&base, &ab, &mab);
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(separate[i].m_Data[e], mab.m_Data[e], 1e-4) << i << " " << e;
    }
    std::vector<Matrix4x4f> inPlace = a;
    MultiplyMatrixArrayWithBase4x4(&base, inPlace.data(), b.data(), inPlace.data(), inPlace.size());
    EXPECT_EQ(std::memcmp(inPlace.data(), separate.data(), 64 * separate.size()), 0);
}
