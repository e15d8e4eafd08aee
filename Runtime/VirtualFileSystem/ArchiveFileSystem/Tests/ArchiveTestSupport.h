// Helpers shared by the archive tests: a scratch folder, captured console output, a big-endian
// byte builder for hand-made archives, and an LZMA encoder for content the writer cannot make.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lzma/LzmaEnc.h>
}

#include "Runtime/File/File.h"
#include "Runtime/Logging/Console.h"

namespace archivetest
{
inline std::vector<std::string>& Printed()
{
    static std::vector<std::string> printed;
    return printed;
}

inline bool CapturePrint(int, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    Printed().push_back(buffer);
    return false;
}

inline bool PrintedContains(const std::string& text)
{
    for (const std::string& line : Printed())
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class ScratchFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/archivetestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
        Printed().clear();
        SetConsolePrintHook(CapturePrint);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        DeleteFileOrDirectory(m_Root.c_str());
    }
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::string path = Path(name);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
        return path;
    }

    std::string m_Root;
};

// Builds byte sequences with big-endian integers and NUL-ended texts.
struct Bytes
{
    std::vector<uint8_t> data;

    Bytes& U8(uint8_t v) { data.push_back(v); return *this; }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    Bytes& U64(uint64_t v) { return U32(uint32_t(v >> 32)).U32(uint32_t(v)); }
    Bytes& Text(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); data.push_back(0); return *this; }
    Bytes& Raw(const std::vector<uint8_t>& v) { data.insert(data.end(), v.begin(), v.end()); return *this; }
    Bytes& Raw(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); return *this; }
    Bytes& Zeros(size_t n) { data.insert(data.end(), n, 0); return *this; }
    size_t size() const { return data.size(); }
};

// Deterministic content: text-like bytes that compress, or noise that does not.
inline std::vector<uint8_t> Compressible(size_t size, uint32_t seed = 1)
{
    std::vector<uint8_t> out(size);
    const char* words[] = {"archive ", "block ", "node ", "stream ", "davor ", "data\n"};
    size_t i = 0;
    uint32_t state = seed;
    while (i < size)
    {
        state = state * 1664525u + 1013904223u;
        const char* w = words[(state >> 16) % 6];
        for (const char* c = w; *c != 0 && i < size; ++c)
            out[i++] = uint8_t(*c);
    }
    return out;
}

inline std::vector<uint8_t> Noise(size_t size, uint32_t seed = 7)
{
    std::vector<uint8_t> out(size);
    uint32_t state = seed;
    for (uint8_t& b : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state);
    }
    return out;
}

inline void* SdkAlloc(void*, size_t size) { return malloc(size); }
inline void SdkFree(void*, void* address) { free(address); }

// 5 property bytes followed by the raw LZMA stream, optionally with an end marker.
inline std::vector<uint8_t> LzmaEncode(const std::vector<uint8_t>& input, bool endMark = false)
{
    ISzAlloc alloc = {SdkAlloc, SdkFree};
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 16;
    std::vector<uint8_t> out(input.size() + input.size() / 2 + 1024);
    SizeT outSize = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    SRes result = ::LzmaEncode(out.data() + LZMA_PROPS_SIZE, &outSize, input.data(), input.size(), &props, out.data(),
        &propsSize, endMark ? 1 : 0, nullptr, &alloc, &alloc);
    EXPECT_EQ(SZ_OK, result);
    out.resize(outSize + LZMA_PROPS_SIZE);
    return out;
}

struct HandBlock
{
    std::vector<uint8_t> stored;
    uint32_t uncompressedSize;
    uint16_t flags;
};

struct HandNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

// The blocks info (16 kept bytes, blocks, and the directory) as stored.
inline Bytes BlocksInfo(const std::vector<HandBlock>& blocks, const std::vector<HandNode>& nodes)
{
    Bytes info;
    info.Zeros(16).U32(uint32_t(blocks.size()));
    for (const HandBlock& b : blocks)
        info.U32(b.uncompressedSize).U32(uint32_t(b.stored.size())).U16(b.flags);
    info.U32(uint32_t(nodes.size()));
    for (const HandNode& n : nodes)
        info.U64(n.offset).U64(n.size).U32(n.flags).Text(n.path);
    return info;
}

// A current-format archive with an uncompressed blocks info right after the header: written
// independently of the engine's writer, so the two cannot share a mistake.
inline std::vector<uint8_t> HandArchive(const std::vector<HandBlock>& blocks, const std::vector<HandNode>& nodes)
{
    Bytes info = BlocksInfo(blocks, nodes);
    size_t dataSize = 0;
    for (const HandBlock& b : blocks)
        dataSize += b.stored.size();
    const std::string version = "5.x.x", revision = "1.0";
    size_t headerSize = 8 + 4 + version.size() + 1 + revision.size() + 1 + 8 + 4 + 4 + 4;
    Bytes out;
    out.Text("DavorFS").U32(6).Text(version).Text(revision).U64(headerSize + info.size() + dataSize);
    out.U32(uint32_t(info.size())).U32(uint32_t(info.size())).U32(0x40);
    out.Raw(info.data);
    for (const HandBlock& b : blocks)
        out.Raw(b.stored);
    return out.data;
}

inline HandBlock StoredBlock(const std::vector<uint8_t>& bytes, bool streamed = false)
{
    return HandBlock{bytes, uint32_t(bytes.size()), uint16_t(streamed ? 0x40 : 0)};
}
} // namespace archivetest
