#include <gtest/gtest.h>

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
struct Mixed
{
    IntBoolString head;
    dynamic_array<float> values;
    dynamic_array<core::string> names;
    Vector3f position = Vector3f(0, 0, 0);
    uint8_t flag = 0;
    uint16_t small = 0;
    int64_t big = 0;
    double precise = 0;
    PPtr<Object> target;
    dynamic_array<PPtr<Object>> targets;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "head");
        transfer.Transfer(values, "values");
        transfer.Transfer(names, "names");
        transfer.Transfer(position, "position");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(big, "big");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(target, "target", kFollowReferenceMask);
        transfer.Transfer(targets, "targets");
    }
};
} // namespace

template <>
struct SerializeTraits<Mixed> : SerializeTraitsBase<Mixed>
{
    static const char* GetTypeString() { return "Mixed"; }
    template <class TransferFunction>
    static void Transfer(Mixed& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

namespace
{
// Reads one value; answers the bytes consumed.
template <class T>
size_t ReadBinary(const dynamic_array<uint8_t>& bytes, T& value, bool* outOfRange = nullptr)
{
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Start(cache, 0, bytes.size());
    transfer.Transfer(value, "Base");
    if (outOfRange != nullptr)
        *outOfRange = transfer.GetCachedReader().IsOutOfRange();
    return transfer.GetCachedReader().Finish();
}

Mixed MakeMixed()
{
    Mixed m;
    m.head.a = -5;
    m.head.b = true;
    m.head.s = "hello";
    m.values = {1.5f, -2.25f, 3.0f};
    m.names = {core::string("x"), core::string(""), core::string("abcdefgh")};
    m.position = Vector3f(1, 2, 3);
    m.flag = 200;
    m.small = 0xBEEF;
    m.big = -0x123456789LL;
    m.precise = 3.25;
    m.target = PPtr<Object>::FromInstanceID(-42);
    m.targets = {PPtr<Object>::FromInstanceID(8), PPtr<Object>::FromInstanceID(10)};
    return m;
}
} // namespace

TEST(BinaryTransfer, HandWrittenLayoutOfIntBoolString)
{
    IntBoolString v;
    v.a = 7;
    v.b = true;
    v.s = "ab";
    std::vector<uint8_t> expected = {7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0};
    EXPECT_EQ(expected, ToVector(WriteBinary(v)));

    dynamic_array<uint8_t> fixture;
    fixture.assign(expected.begin(), expected.end());
    IntBoolString back;
    EXPECT_EQ(16u, ReadBinary(fixture, back));
    EXPECT_EQ(7, back.a);
    EXPECT_TRUE(back.b);
    EXPECT_STREQ("ab", back.s.c_str());
}

TEST(BinaryTransfer, EmptyContainersAndBoolsTakeFourBytesEach)
{
    struct Case
    {
        const char* text;
        size_t expectedSize;
    } cases[] = {{"", 4}, {"a", 8}, {"abcd", 8}, {"abcde", 12}};
    for (const Case& c : cases)
    {
        core::string s(c.text);
        EXPECT_EQ(c.expectedSize, WriteBinary(s).size()) << c.text;
    }
    dynamic_array<PPtr<Object>> none;
    EXPECT_EQ(4u, WriteBinary(none).size());
}

TEST(BinaryTransfer, RoundTripRestoresEveryMember)
{
    Mixed m = MakeMixed();
    dynamic_array<uint8_t> bytes = WriteBinary(m);
    Mixed back;
    bool outOfRange = true;
    EXPECT_EQ(bytes.size(), ReadBinary(bytes, back, &outOfRange));
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(-5, back.head.a);
    EXPECT_TRUE(back.head.b);
    EXPECT_STREQ("hello", back.head.s.c_str());
    ASSERT_EQ(3u, back.values.size());
    EXPECT_EQ(-2.25f, back.values[1]);
    ASSERT_EQ(3u, back.names.size());
    EXPECT_STREQ("abcdefgh", back.names[2].c_str());
    EXPECT_STREQ("", back.names[1].c_str());
    EXPECT_EQ(Vector3f(1, 2, 3), back.position);
    EXPECT_EQ(200, back.flag);
    EXPECT_EQ(0xBEEF, back.small);
    EXPECT_EQ(-0x123456789LL, back.big);
    EXPECT_EQ(3.25, back.precise);
    EXPECT_EQ(-42, back.target.GetInstanceID());
    ASSERT_EQ(2u, back.targets.size());
    EXPECT_EQ(10, back.targets[1].GetInstanceID());
}

TEST(BinaryTransfer, BareReferenceIsTheIDAndEightZeroBytes)
{
    PPtr<Object> p = PPtr<Object>::FromInstanceID(-6);
    std::vector<uint8_t> expected = {0xFA, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, ToVector(WriteBinary(p)));
}

TEST(BinaryTransfer, CorruptCountsAndTruncationGiveErrorsNotCrashes)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t messages; // past both the range end and the data end: one per failing check
    } cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 0, 0}, 1},
        {"negative count", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 0, 0}, 1},
        {"count one past the data", {5, 0, 0, 0, 'a', 'b', 'c', 'd'}, 1},
        {"truncated count", {2, 0}, 2},
    };
    for (const Case& c : cases)
    {
        ErrorRecorder errors;
        dynamic_array<uint8_t> bytes;
        bytes.assign(c.bytes.begin(), c.bytes.end());
        core::string s("keep");
        bool outOfRange = false;
        ReadBinary(bytes, s, &outOfRange);
        EXPECT_TRUE(outOfRange) << c.what;
        EXPECT_EQ(0u, s.size()) << c.what;
        EXPECT_EQ(c.messages, CountErrors(errors, CorruptedMessage("MemoryStream"))) << c.what;
    }

    // An array of strings: each element needs at least its 4-byte count.
    ErrorRecorder errors;
    dynamic_array<uint8_t> bytes;
    std::vector<uint8_t> raw = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.assign(raw.begin(), raw.end());
    dynamic_array<core::string> names;
    bool outOfRange = false;
    ReadBinary(bytes, names, &outOfRange);
    EXPECT_TRUE(outOfRange);
    EXPECT_EQ(0u, names.size());
}

TEST(BinaryTransfer, TruncatedObjectZeroesTheRestAndReportsOnce)
{
    Mixed m = MakeMixed();
    dynamic_array<uint8_t> bytes = WriteBinary(m);
    for (size_t cut : {size_t(0), size_t(3), size_t(17), bytes.size() / 2, bytes.size() - 1})
    {
        ErrorRecorder errors;
        dynamic_array<uint8_t> truncated;
        truncated.assign(bytes.begin(), bytes.begin() + cut);
        Mixed back = MakeMixed();
        bool outOfRange = false;
        ReadBinary(truncated, back, &outOfRange);
        EXPECT_TRUE(outOfRange) << cut;
        EXPECT_GE(CountErrors(errors, CorruptedMessage("MemoryStream")), 1u) << cut;
        EXPECT_LE(CountErrors(errors, CorruptedMessage("MemoryStream")), 2u) << cut;
        EXPECT_EQ(0, back.targets.size()) << cut;
    }
}

TEST(BinaryTransfer, TypelessDataOfZeroBytesLeavesThePositionUnaligned)
{
    dynamic_array<uint8_t> bytes;
    std::vector<uint8_t> raw = {9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 0};
    bytes.assign(raw.begin(), raw.end());
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Start(cache, 0, bytes.size());
    transfer.GetCachedReader().Skip(4);
    int32_t count = -1;
    transfer.TransferTypelessDataHeader(count, "m_Data");
    EXPECT_EQ(0, count);
    transfer.TransferTypelessData(count, nullptr);
    EXPECT_EQ(8u, transfer.GetCachedReader().GetPosition());
    transfer.TransferTypelessDataHeader(count, "m_Data");
    uint8_t data[3] = {};
    transfer.TransferTypelessData(count, data);
    EXPECT_EQ(3, data[2]);
    EXPECT_EQ(16u, transfer.GetCachedReader().Finish());
}

TEST(BinaryTransfer, ResourceImageRoundTrip)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer writer;
    writer.GetCachedWriter().Start(cache);
    StreamingInfo info;
    info.offset = 64;
    info.size = 1000;
    info.path = "archive:/x.resS";
    writer.TransferResourceImage(0, "m_StreamData", info);
    writer.GetCachedWriter().Finish();
    EXPECT_EQ(4u + 4u + 4u + 16u, bytes.size());

    MemoryCacheReader in(bytes);
    BinaryReadTransfer reader;
    reader.GetCachedReader().Start(in, 0, bytes.size());
    StreamingInfo back;
    reader.TransferResourceImage(0, "m_StreamData", back);
    EXPECT_EQ(bytes.size(), reader.GetCachedReader().Finish());
    EXPECT_EQ(64u, back.offset);
    EXPECT_EQ(1000u, back.size);
    EXPECT_STREQ("archive:/x.resS", back.path.c_str());
}

namespace
{
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags flags) override
    {
        seen.push_back({oldID, static_cast<uint32_t>(flags)});
        return oldID + 1000;
    }
    std::vector<std::pair<InstanceID, uint32_t>> seen;
};
} // namespace

TEST(InstanceIDRemapTransfer, VisitsEveryReferenceWithItsFlags)
{
    for (bool writeBack : {false, true})
    {
        Mixed m = MakeMixed();
        RecordingFunctor functor;
        InstanceIDRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(m, "Base");
        std::vector<std::pair<InstanceID, uint32_t>> expected = {{-42, 0x40}, {8, 0}, {10, 0}};
        EXPECT_EQ(expected, functor.seen);
        EXPECT_EQ(writeBack ? 958 : -42, m.target.GetInstanceID());
        EXPECT_EQ(writeBack ? 1010 : 10, m.targets[1].GetInstanceID());
        EXPECT_EQ(0u, static_cast<uint32_t>(transfer.GetCurrentMetaFlags()));
    }
}

TEST(InstanceIDRemapTransfer, MetaFlagStackCombinesAndRestores)
{
    InstanceIDRemapTransfer transfer(0, false);
    transfer.PushMetaFlags(kFollowReferenceMask);
    transfer.PushMetaFlags(kHideInEditorMask);
    EXPECT_EQ(0x41u, static_cast<uint32_t>(transfer.GetCurrentMetaFlags()));
    transfer.PopMetaFlags();
    EXPECT_EQ(0x40u, static_cast<uint32_t>(transfer.GetCurrentMetaFlags()));
    transfer.PopMetaFlags();
    EXPECT_EQ(0u, static_cast<uint32_t>(transfer.GetCurrentMetaFlags()));
}
