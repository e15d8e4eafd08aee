#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCompression.h"

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"

using namespace archivetest;

namespace
{
class ArchiveCompressionTest : public ScratchFolderTest
{
};

struct FactoryCase
{
    int type;
    bool compressor;
    int expectedType; // -1: none
    const char* message;
};
} // namespace

TEST_F(ArchiveCompressionTest, FactoriesMapTypesAndReportUnsupportedOnes)
{
    const FactoryCase cases[] = {
        {0, true, -1, nullptr},
        {1, true, -1, "Compressing this format (1) is not supported on this platform."},
        {2, true, 2, nullptr},
        {3, true, -1, "Compressing this format (3) is not supported on this platform."},
        {0, false, -1, nullptr},
        {1, false, 1, nullptr},
        {2, false, 2, nullptr},
        {3, false, 2, nullptr},
        {4, false, -1, "Decompressing this format (4) is not supported on this platform."},
        {63, false, -1, "Decompressing this format (63) is not supported on this platform."},
    };
    for (const FactoryCase& c : cases)
    {
        Printed().clear();
        int type = -1;
        if (c.compressor)
        {
            ICompressor* compressor = CreateCompressor(c.type, kMemFile);
            if (compressor != nullptr)
            {
                type = compressor->GetCompressionType();
                DAVOR_DELETE(compressor, kMemFile);
            }
        }
        else
        {
            IDecompressor* decompressor = CreateDecompressor(c.type, kMemFile);
            if (decompressor != nullptr)
            {
                type = decompressor->GetCompressionType();
                DAVOR_DELETE(decompressor, kMemFile);
            }
        }
        EXPECT_EQ(c.expectedType, type) << "type " << c.type << (c.compressor ? " compressor" : " decompressor");
        if (c.message != nullptr)
            EXPECT_TRUE(PrintedContains(c.message)) << c.message;
        else
            EXPECT_TRUE(Printed().empty()) << "type " << c.type;
    }
}

TEST_F(ArchiveCompressionTest, Lz4RoundTripAndTooSmallOutputFails)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    std::vector<uint8_t> input = Compressible(100000);
    std::vector<uint8_t> packed(compressor.GetMaxCompressedSize(input.size()));
    EXPECT_EQ(input.size() + input.size() / 255 + 16, packed.size());
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor.Compress(input.data(), input.size(), packed.data(), &packedSize, 1));
    EXPECT_LT(packedSize, input.size());

    std::vector<uint8_t> output(input.size());
    size_t consumed = packedSize, produced = output.size();
    ASSERT_TRUE(decompressor.Decompress(packed.data(), &consumed, output.data(), &produced));
    EXPECT_EQ(input.size(), produced);
    EXPECT_EQ(input, output);

    size_t tiny = 16;
    EXPECT_FALSE(compressor.Compress(input.data(), input.size(), packed.data(), &tiny, 1));
    EXPECT_EQ(0u, compressor.GetMaxCompressedSize(0x7E000001));

    // Garbage and an output too small to hold the block both fail.
    std::vector<uint8_t> garbage = Noise(64);
    consumed = garbage.size();
    produced = output.size();
    EXPECT_FALSE(decompressor.Decompress(garbage.data(), &consumed, output.data(), &produced));
    consumed = packedSize;
    produced = 100;
    EXPECT_FALSE(decompressor.Decompress(packed.data(), &consumed, output.data(), &produced));
}

TEST_F(ArchiveCompressionTest, LzmaWholeDecompressionAcceptsAnUnconsumedEndMarker)
{
    LzmaDecompressor decompressor;
    std::vector<uint8_t> input = Compressible(50000, 3);
    for (bool endMark : {false, true})
    {
        std::vector<uint8_t> packed = LzmaEncode(input, endMark);
        std::vector<uint8_t> output(input.size());
        size_t consumed = packed.size(), produced = output.size();
        ASSERT_TRUE(decompressor.Decompress(packed.data(), &consumed, output.data(), &produced)) << endMark;
        EXPECT_EQ(input.size(), produced);
        EXPECT_LE(consumed, packed.size());
        EXPECT_EQ(input, output);
    }
    uint8_t four[4] = {0x5d, 0, 0, 1};
    std::vector<uint8_t> output(16);
    size_t consumed = 4, produced = output.size();
    EXPECT_FALSE(decompressor.Decompress(four, &consumed, output.data(), &produced));
}

TEST_F(ArchiveCompressionTest, LzmaStreamContinuesAcrossCalls)
{
    LzmaDecompressor decompressor;
    std::vector<uint8_t> input = Compressible(40000, 5);
    std::vector<uint8_t> packed = LzmaEncode(input);

    void* state = nullptr;
    ASSERT_TRUE(decompressor.CreateStreamState(&state));
    size_t consumed = 3, produced = 100;
    std::vector<uint8_t> output(input.size());
    EXPECT_FALSE(decompressor.DecompressStream(state, packed.data(), &consumed, output.data(), &produced, false));

    // Feed the stream in uneven pieces and ask for the output in small windows.
    void* same = state;
    ASSERT_TRUE(decompressor.CreateStreamState(&state));
    EXPECT_EQ(same, state);
    size_t in = 0, out = 0;
    while (out < input.size())
    {
        size_t piece = std::min<size_t>(packed.size() - in, 777);
        size_t c = piece;
        size_t p = std::min<size_t>(input.size() - out, 5000);
        bool end = in + piece == packed.size() && out + p == input.size();
        ASSERT_TRUE(decompressor.DecompressStream(state, packed.data() + in, &c, output.data() + out, &p, end));
        ASSERT_TRUE(c > 0 || p > 0);
        in += c;
        out += p;
    }
    EXPECT_EQ(input, output);
    decompressor.DestroyStreamState(state);

    // LZ4 has no stream form.
    Lz4Decompressor lz4;
    void* none = nullptr;
    EXPECT_FALSE(lz4.CreateStreamState(&none));
}
