#include <algorithm>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/StoredTypeConverters.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

#define TEST_SERIALIZE_TRAITS(Type)                                                   \
    template <>                                                                       \
    struct SerializeTraits<Type> : SerializeTraitsBase<Type>                          \
    {                                                                                 \
        static const char* GetTypeString() { return #Type; }                          \
        template <class TransferFunction>                                             \
        static void Transfer(Type& data, TransferFunction& transfer) { data.Transfer(transfer); } \
    };

namespace
{
struct Item
{
    core::string label;
    int32_t weight = 0;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(label, "label");
        t.Transfer(weight, "weight");
    }
};

// The stored layout: written by an older version of the class.
struct StoredV1
{
    int32_t count = 0;
    float ratio = 0;
    core::string name;
    int32_t oldScore = 0;
    int32_t narrow = 0;
    float asInt = 0;
    dynamic_array<Item> items;
    dynamic_array<int16_t> shorts;
    core::string dropped;
    PPtr<Object> target;
    double precise = 0;
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(count, "count");
        t.Transfer(ratio, "ratio");
        t.Transfer(name, "name");
        t.Transfer(oldScore, "oldScore");
        t.Transfer(narrow, "narrow");
        t.Transfer(asInt, "asInt");
        t.Transfer(items, "items");
        t.Transfer(shorts, "shorts");
        t.Transfer(dropped, "dropped");
        t.Transfer(target, "target");
        t.Transfer(precise, "precise");
    }
};

// The current layout: reordered, one member renamed, two retyped, one dropped, one added.
struct CurrentV2
{
    double precise = -1;
    dynamic_array<Item> items;
    core::string name;
    int32_t score = -1;     // stored as "oldScore"
    uint16_t narrow = 0;    // stored as "int": converted
    int32_t asInt = 77;     // stored as "float": no converter, keeps its value
    int32_t added = 55;     // not stored: keeps its value
    dynamic_array<int16_t> shorts;
    int32_t count = -1;
    float ratio = -1;
    PPtr<Object> target;
    int storedVersion = 0;
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(3);
        if (t.IsVersionSmallerOrEqual(2))
            storedVersion = 2;
        t.Transfer(precise, "precise");
        t.Transfer(items, "items");
        t.Transfer(name, "name");
        t.Transfer(score, "score");
        t.Transfer(narrow, "narrow");
        t.Transfer(asInt, "asInt");
        t.Transfer(added, "added");
        t.Transfer(shorts, "shorts");
        t.Transfer(count, "count");
        t.Transfer(ratio, "ratio");
        t.Transfer(target, "target");
    }
};

struct Small
{
    int32_t a = 0;
    uint16_t b = 0;
    uint8_t c = 0;
    core::string s;
    dynamic_array<float> f;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Align();
        t.Transfer(s, "s");
        t.Transfer(f, "f");
    }
};
struct Both
{
    int32_t oldScore = 2, score = 1, other = 3;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(oldScore, "oldScore");
        t.Transfer(score, "score");
        t.Transfer(other, "other");
    }
};
struct CurrentScore
{
    bool otherFirst = false;
    int32_t score = 0, other = 0;
    template <class TF>
    void Transfer(TF& t)
    {
        if (otherFirst)
            t.Transfer(other, "other");
        t.Transfer(score, "score");
        if (!otherFirst)
            t.Transfer(other, "other");
    }
};

struct StoredEmpty
{
    dynamic_array<int32_t> empty;
    template <class TF>
    void Transfer(TF& t) { t.Transfer(empty, "empty"); }
};
struct CurrentEmpty
{
    dynamic_array<int32_t> empty, missing;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(empty, "empty");
        t.Transfer(missing, "missing");
    }
};
} // namespace

TEST_SERIALIZE_TRAITS(Item)
TEST_SERIALIZE_TRAITS(StoredV1)
TEST_SERIALIZE_TRAITS(CurrentV2)
TEST_SERIALIZE_TRAITS(Small)

namespace
{
// Writes basic values byte-swapped: the same layout as stored by a machine of the other order.
class SwappedWriter : public TransferBase
{
public:
    explicit SwappedWriter(dynamic_array<uint8_t>& out) : m_Cache(out) { m_Writer.Start(m_Cache); }
    void Finish() { m_Writer.Finish(); }
    bool IsWriting() const { return true; }
    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            T swapped = data;
            ConvertingReadTransfer::SwapBytes(swapped);
            m_Writer.Write(swapped);
        }
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class C>
    void TransferSTLStyleArray(C& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = static_cast<int32_t>(data.size());
        Transfer(count, "size");
        for (auto& e : data)
            Transfer(e, "data");
        m_Writer.Align();
    }
    void Align() { m_Writer.Align(); }

private:
    MemoryCacheWriter m_Cache;
    CachedStreamWriter m_Writer;
};

template <class T>
void BuildTree(TypeTree& tree, T& value)
{
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(value, "Base");
}

template <class T>
void ReadConverting(const dynamic_array<uint8_t>& bytes, const TypeTree& stored, T& value, uint32_t options = 0, bool* outOfRange = nullptr)
{
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(options);
    transfer.SetupConvertingRead(stored.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    transfer.Transfer(value, "Base");
    if (outOfRange != nullptr)
        *outOfRange = transfer.GetCachedReader().IsOutOfRange();
    transfer.GetCachedReader().Finish();
}

StoredV1 MakeStored()
{
    StoredV1 v;
    v.count = 12;
    v.ratio = 0.5f;
    v.name = "stored name";
    v.oldScore = 900;
    v.narrow = -1;
    v.asInt = 2.5f;
    for (int i = 0; i < 7; ++i)
    {
        Item item;
        item.label = core::string(static_cast<size_t>(i * 3), static_cast<char>('a' + i));
        item.weight = i * 10;
        v.items.push_back(item);
    }
    v.shorts = {int16_t(-3), int16_t(4), int16_t(0x1234)};
    v.dropped = "no longer a member";
    v.target = PPtr<Object>::FromInstanceID(-24);
    v.precise = 1e100;
    return v;
}

void ExpectConverted(const CurrentV2& v)
{
    EXPECT_EQ(1e100, v.precise);
    ASSERT_EQ(7u, v.items.size());
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(static_cast<size_t>(i * 3), v.items[i].label.size()) << i;
        EXPECT_EQ(i * 10, v.items[i].weight) << i;
    }
    EXPECT_STREQ("stored name", v.name.c_str());
    EXPECT_EQ(900, v.score);
    EXPECT_EQ(65535, v.narrow);
    EXPECT_EQ(77, v.asInt);
    EXPECT_EQ(55, v.added);
    ASSERT_EQ(3u, v.shorts.size());
    EXPECT_EQ(0x1234, v.shorts[2]);
    EXPECT_EQ(-3, v.shorts[0]);
    EXPECT_EQ(12, v.count);
    EXPECT_EQ(0.5f, v.ratio);
    EXPECT_EQ(-24, v.target.GetInstanceID());
    EXPECT_EQ(2, v.storedVersion);
}
} // namespace

TEST(ConvertingRead, ChangedLayoutReadsByNameInBothByteOrders)
{
    RegisterStoredTypeConverters();
    RegisterRenamedSerializedField("CurrentV2", "oldScore", "score");
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTree(tree, stored);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes;
        if (swap)
        {
            SwappedWriter writer(bytes);
            writer.Transfer(stored, "Base");
            writer.Finish();
        }
        else
            bytes = WriteBinary(stored);
        ErrorRecorder errors;
        CurrentV2 current;
        bool outOfRange = true;
        ReadConverting(bytes, tree, current, swap ? uint32_t(kSwapEndianess) : 0u, &outOfRange);
        SCOPED_TRACE(swap ? "swapped" : "native");
        ExpectConverted(current);
        EXPECT_FALSE(outOfRange);
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST(ConvertingRead, SameLayoutMatchesTheBinaryRead)
{
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTree(tree, stored);
    dynamic_array<uint8_t> bytes = WriteBinary(stored);
    StoredV1 viaConverting;
    ReadConverting(bytes, tree, viaConverting);
    EXPECT_EQ(WriteBinary(stored).size(), WriteBinary(viaConverting).size());
    EXPECT_EQ(ToVector(bytes), ToVector(WriteBinary(viaConverting)));
}

TEST(ConvertingRead, HandWrittenBigEndianFixture)
{
    Small layout;
    TypeTree tree;
    BuildTree(tree, layout);
    std::vector<uint8_t> raw = {
        0x00, 0x00, 0x01, 0x02, // a = 258
        0xAB, 0xCD,             // b = 0xABCD
        0x7F, 0x00,             // c = 127, align
        0x00, 0x00, 0x00, 0x03, 'x', 'y', 'z', 0, // s = "xyz"
        0x00, 0x00, 0x00, 0x02, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, // f = {1, -2}
    };
    dynamic_array<uint8_t> bytes;
    bytes.assign(raw.begin(), raw.end());
    Small back;
    ReadConverting(bytes, tree, back, kSwapEndianess);
    EXPECT_EQ(258, back.a);
    EXPECT_EQ(0xABCD, back.b);
    EXPECT_EQ(127, back.c);
    EXPECT_STREQ("xyz", back.s.c_str());
    ASSERT_EQ(2u, back.f.size());
    EXPECT_EQ(1.0f, back.f[0]);
    EXPECT_EQ(-2.0f, back.f[1]);
}

TEST(ConvertingRead, RenamedMemberWhenTheDataHoldsBothNames)
{
    // Stored: oldScore = 2, score = 1, other = 3.
    TypeTree tree;
    Both both;
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginField("Base", "Current", nullptr, kNoTransferFlags);
        both.Transfer(build);
        build.EndField();
    }
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer w;
        w.GetCachedWriter().Start(cache);
        both.Transfer(w);
        w.GetCachedWriter().Finish();
    }
    RegisterRenamedSerializedField("Current", "oldScore", "score");
    for (bool otherFirst : {false, true})
    {
        MemoryCacheReader cache(bytes);
        ConvertingReadTransfer transfer;
        transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
        CurrentScore current;
        current.otherFirst = otherFirst;
        ASSERT_NE(0, transfer.BeginField("Base", "Current", nullptr, true));
        current.Transfer(transfer);
        transfer.EndField();
        // In stored order the search passes "oldScore" and reaches "score"; once past both,
        // the search from the start takes the first child that carries either name.
        EXPECT_EQ(otherFirst ? 2 : 1, current.score) << otherFirst;
        EXPECT_EQ(3, current.other);
    }
}

TEST(ConvertingRead, VariableSizeElementsAreReachedForwardAndBackward)
{
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTree(tree, stored);
    dynamic_array<uint8_t> bytes = WriteBinary(stored);
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer;
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    ASSERT_NE(0, transfer.BeginField("Base", "StoredV1", nullptr, true));
    ASSERT_NE(0, transfer.BeginField("items", "vector", nullptr, true));
    int32_t count = 0;
    ASSERT_TRUE(transfer.BeginArrayField("Array", "Array", count));
    EXPECT_EQ(7, count);
    for (int32_t k : {4, 5, 2, 6, 0})
    {
        // Reopening the array resets its element index; the cache of the last element reached
        // is per array entry, so each walk skips from the start.
        Item item;
        transfer.EndArrayField();
        ASSERT_TRUE(transfer.BeginArrayField("Array", "Array", count));
        for (int32_t i = 0; i <= k; ++i)
            transfer.Transfer(item, "data");
        EXPECT_EQ(k * 10, item.weight) << k;
        EXPECT_EQ(static_cast<size_t>(k * 3), item.label.size()) << k;
    }
    transfer.EndArrayField();
    transfer.EndField();
    transfer.EndField();
}

TEST(ConvertingRead, AbsentAndEmptyContainersAndTypelessData)
{
    StoredEmpty stored;
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginField("Base", "Current", nullptr, kNoTransferFlags);
        stored.Transfer(build);
        build.EndField();
    }
    std::vector<uint8_t> raw = {0, 0, 0, 0};
    dynamic_array<uint8_t> bytes;
    bytes.assign(raw.begin(), raw.end());
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer;
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    CurrentEmpty current;
    current.empty = {1, 2};
    current.missing = {3};
    ASSERT_NE(0, transfer.BeginField("Base", "Current", nullptr, true));
    current.Transfer(transfer);
    int32_t count = 9;
    transfer.TransferTypelessDataHeader(count, "m_Image");
    EXPECT_EQ(0, count);
    EXPECT_FALSE(transfer.DidReadLastField());
    transfer.EndField();
    EXPECT_EQ(0u, current.empty.size());
    EXPECT_EQ(1u, current.missing.size());
}

TEST(ConvertingRead, CorruptCountsAndTruncationAreErrorsNotCrashes)
{
    StoredV1 stored = MakeStored();
    TypeTree tree;
    BuildTree(tree, stored);
    dynamic_array<uint8_t> good = WriteBinary(stored);
    // The items count follows the fixed members and the name.
    size_t itemsCount = 4 + 4 + (4 + 12) + 4 + 4 + 4;
    int32_t check;
    memcpy(&check, good.data() + itemsCount, 4);
    ASSERT_EQ(7, check);
    // The dropped string is only ever skipped over.
    const uint8_t dropped[] = {18, 0, 0, 0, 'n', 'o'};
    size_t droppedCount = static_cast<size_t>(std::search(good.begin(), good.end(), dropped, dropped + 6) - good.begin());
    ASSERT_LT(droppedCount, good.size());
    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
        size_t cut;
    } cases[] = {
        {"huge skipped string length", droppedCount, 0x7FFFFFF0, 0},
        {"negative skipped string length", droppedCount, -1, 0},
        {"huge item count", itemsCount, 0x7FFFFFFF, 0},
        {"negative item count", itemsCount, -5, 0},
        {"huge label length", itemsCount + 4, 0x40000000, 0},
        {"truncated", 0, 0, good.size() / 2},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = good;
        if (c.cut != 0)
            bytes.resize_initialized(c.cut, 0);
        else
            memcpy(bytes.data() + c.offset, &c.value, 4);
        ErrorRecorder errors;
        CurrentV2 current;
        bool outOfRange = false;
        ReadConverting(bytes, tree, current, 0, &outOfRange);
        EXPECT_TRUE(outOfRange) << c.what;
        EXPECT_GE(CountErrors(errors, CorruptedMessage("MemoryStream")), 1u) << c.what;
        EXPECT_LE(current.items.size(), 7u) << c.what;
    }
}

TEST(ConvertingRead, RootNameMismatchIsReportedAndReadGoesOn)
{
    Small layout;
    layout.a = 5;
    TypeTree tree;
    BuildTree(tree, layout);
    dynamic_array<uint8_t> bytes = WriteBinary(layout);
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer;
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    ErrorRecorder errors;
    Small back;
    transfer.Transfer(back, "Other");
    EXPECT_EQ(1u, CountErrors(errors, "name != m_OldBaseType.Name()"));
    EXPECT_EQ(5, back.a);
}

namespace
{
struct OldReference
{
    int32_t fileID = 0;
    int32_t pathID = 0;
};
struct WithImage
{
    StreamingInfo info;
    dynamic_array<uint8_t> blob;
};
} // namespace

TEST(ConvertingRead, OldFourBytePathIDIsWidenedAndFileIDsTranslated)
{
    RegisterStoredTypeConverters();
    // A reference stored by an old writer: "m_FileID" int, "m_PathID" int.
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, 0);
        OldReference old;
        build.BeginField("Base", "Holder", nullptr, kNoTransferFlags);
        build.BeginField("ref", "PPtr<Object>", nullptr, kNoTransferFlags);
        build.Transfer(old.fileID, "m_FileID");
        build.Transfer(old.pathID, "m_PathID");
        build.EndField();
        build.EndField();
    }
    std::vector<uint8_t> raw = {2, 0, 0, 0, 0x39, 0x30, 0, 0};
    dynamic_array<uint8_t> bytes;
    bytes.assign(raw.begin(), raw.end());
    static int32_t s_File;
    static int64_t s_Path;
    PersistentReferenceTranslation translation;
    translation.localKeyToInstanceID = [](int32_t fileID, int64_t pathID) -> InstanceID {
        s_File = fileID;
        s_Path = pathID;
        return 1000;
    };
    SetPersistentReferenceTranslation(translation);
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(kReadWriteFromSerializedFile);
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    PPtr<Object> ref;
    ASSERT_NE(0, transfer.BeginField("Base", "Holder", nullptr, true));
    transfer.Transfer(ref, "ref");
    transfer.EndField();
    SetPersistentReferenceTranslation(PersistentReferenceTranslation());
    EXPECT_EQ(1000, ref.GetInstanceID());
    EXPECT_EQ(2, s_File);
    EXPECT_EQ(12345, s_Path);
}

TEST(ConvertingRead, ResourceImageAndTypelessDataByName)
{
    // Stored: m_Data (TypelessData of 3 bytes), then m_Stream (StreamingInfo).
    TypeTree tree;
    WithImage stored;
    stored.info.offset = 16;
    stored.info.size = 48;
    stored.info.path = "res";
    uint8_t payload[3] = {7, 8, 9};
    int32_t payloadSize = 3;
    dynamic_array<uint8_t> bytes;
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginField("Base", "WithImage", nullptr, kNoTransferFlags);
        build.TransferTypelessDataHeader(payloadSize, "m_Data");
        build.TransferResourceImage(0, "m_Stream", stored.info);
        build.EndField();
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer w;
        w.GetCachedWriter().Start(cache);
        w.TransferTypelessDataHeader(payloadSize, "m_Data");
        w.TransferTypelessData(payloadSize, payload);
        w.TransferResourceImage(0, "m_Stream", stored.info);
        w.GetCachedWriter().Finish();
    }
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer;
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    ASSERT_NE(0, transfer.BeginField("Base", "WithImage", nullptr, true));
    // Asked for in the other order: the image first, then the data.
    StreamingInfo info;
    transfer.TransferResourceImage(0, "m_Stream", info);
    int32_t count = 0;
    transfer.TransferTypelessDataHeader(count, "m_Data");
    EXPECT_TRUE(transfer.DidReadLastField());
    ASSERT_EQ(3, count);
    uint8_t back[3] = {};
    transfer.TransferTypelessData(count, back);
    transfer.EndField();
    EXPECT_EQ(16u, info.offset);
    EXPECT_EQ(48u, info.size);
    EXPECT_STREQ("res", info.path.c_str());
    EXPECT_EQ(9, back[2]);
}

TEST(ConvertingRead, RandomlyDamagedDataAndTreesNeverCrash)
{
    RegisterStoredTypeConverters();
    StoredV1 stored = MakeStored();
    TypeTree built;
    BuildTree(built, stored);
    dynamic_array<uint8_t> good = WriteBinary(stored);
    // The blob form of the tree, written as a serialized file stores it.
    std::vector<uint8_t> blob;
    auto put = [&](const void* p, size_t n) { blob.insert(blob.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    uint32_t nodeCount = static_cast<uint32_t>(built.GetNodes().size());
    uint32_t stringSize = static_cast<uint32_t>(built.GetStringBuffer().size());
    put(&nodeCount, 4);
    put(&stringSize, 4);
    put(built.GetNodes().data(), nodeCount * sizeof(TypeTreeNode));
    put(built.GetStringBuffer().data(), stringSize);

    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    ErrorRecorder quiet;
    for (int round = 0; round < 3000; ++round)
    {
        dynamic_array<uint8_t> bytes = good;
        std::vector<uint8_t> treeBytes = blob;
        for (int k = 0; k < 3; ++k)
        {
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
            if (round % 2 == 0)
                treeBytes[8 + next() % (treeBytes.size() - 8)] = static_cast<uint8_t>(next());
        }
        TypeTree tree;
        const uint8_t* cursor = treeBytes.data();
        if (!TypeTree::ReadFromFile(tree, cursor, treeBytes.data() + treeBytes.size(), 17, false))
            continue;
        CurrentV2 current;
        ReadConverting(bytes, tree, current, round % 3 == 0 ? uint32_t(kSwapEndianess) : 0u);
        StoredV1 binary;
        MemoryCacheReader cache(bytes);
        BinaryReadTransfer reader;
        reader.GetCachedReader().Start(cache, 0, bytes.size());
        reader.Transfer(binary, "Base");
        reader.GetCachedReader().Finish();
    }
}

namespace
{
class RenameBaseThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(RenameBaseThing, Object)
public:
    RenameBaseThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};

class RenameDerivedThing : public RenameBaseThing
{
    DAVOR_DECLARE_OBJECT_CLASS(RenameDerivedThing, RenameBaseThing)
public:
    RenameDerivedThing(MemLabelId label, CreationMode mode) : RenameBaseThing(label, mode) {}
};

// Stored: Holder "Base" (version 1) { Inner "inner" (version 3) { int "oldName" = 7 }, int "v" = 9 }.
struct VersionedFixture
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes;
    VersionedFixture()
    {
        tree.SetTypeName(tree.Root(), "Holder");
        tree.SetMemberName(tree.Root(), "Base");
        TypeTreeIterator inner = tree.AddChild(tree.Root());
        tree.SetTypeName(inner, "Inner");
        tree.SetMemberName(inner, "inner");
        tree.GetNode(inner).m_ByteSize = 4;
        tree.GetNode(inner).m_Version = 3;
        TypeTreeIterator old = tree.AddChild(inner);
        tree.SetTypeName(old, "int");
        tree.SetMemberName(old, "oldName");
        tree.GetNode(old).m_ByteSize = 4;
        TypeTreeIterator v = tree.AddChild(tree.Root());
        tree.SetTypeName(v, "int");
        tree.SetMemberName(v, "v");
        tree.GetNode(v).m_ByteSize = 4;
        tree.GetNode(tree.Root()).m_ByteSize = 8;
        const uint8_t stored[] = {7, 0, 0, 0, 9, 0, 0, 0};
        bytes.assign(stored, stored + sizeof(stored));
    }
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(RenameBaseThing, 30326, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(RenameDerivedThing, 30327, kTypeNoFlags)

TEST(ConvertingRead, VersionsCompareWithTheStoredNode)
{
    VersionedFixture fixture;
    MemoryCacheReader cache(fixture.bytes);
    ConvertingReadTransfer transfer;
    transfer.SetupConvertingRead(fixture.tree.Root(), 0, fixture.bytes.size()).Start(cache, 0, fixture.bytes.size());
    ASSERT_NE(0, transfer.BeginField("Base", "Holder", nullptr, true));
    EXPECT_TRUE(transfer.IsStoredVersion(1));
    EXPECT_TRUE(transfer.IsCurrentVersion()); // both start at 1
    transfer.SetCurrentVersion(2);
    EXPECT_FALSE(transfer.IsCurrentVersion());
    ASSERT_NE(0, transfer.BeginField("inner", "Inner", nullptr, true));
    EXPECT_TRUE(transfer.IsStoredVersion(3));
    EXPECT_TRUE(transfer.IsStoredVersionAtMost(3));
    EXPECT_FALSE(transfer.IsStoredVersionAtMost(2));
    EXPECT_FALSE(transfer.IsCurrentVersion());
    transfer.SetCurrentVersion(3);
    EXPECT_TRUE(transfer.IsCurrentVersion());
    transfer.EndField();
    // The enclosing field keeps its own version.
    EXPECT_TRUE(transfer.IsStoredVersion(1));
    EXPECT_FALSE(transfer.IsCurrentVersion());
    transfer.EndField();
}

TEST(ConvertingRead, RenamesFollowTheCurrentTypeNameAndDerivedClasses)
{
    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(RegisterObjectClass<RenameBaseThing>("SerializeTests"));
    ASSERT_TRUE(RegisterObjectClass<RenameDerivedThing>("SerializeTests"));
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    RegisterRenamedSerializedFieldForDerived("RenameBaseThing", "oldName", "newName");
    EXPECT_TRUE(IsRenamedSerializedField("RenameBaseThing", "newName", "oldName"));
    EXPECT_TRUE(IsRenamedSerializedField("RenameDerivedThing", "newName", "oldName"));
    EXPECT_FALSE(IsRenamedSerializedField("Inner", "newName", "oldName"));

    VersionedFixture fixture;
    for (const char* typeName : {static_cast<const char*>(nullptr), "RenameDerivedThing"})
    {
        MemoryCacheReader cache(fixture.bytes);
        ConvertingReadTransfer transfer;
        transfer.SetupConvertingRead(fixture.tree.Root(), 0, fixture.bytes.size()).Start(cache, 0, fixture.bytes.size());
        ASSERT_NE(0, transfer.BeginField("Base", "Holder", nullptr, true));
        ASSERT_NE(0, transfer.BeginField("inner", "Inner", nullptr, true));
        // A script reader names the class whose renames apply right after opening.
        if (typeName != nullptr)
            transfer.SetCurrentTypeName(typeName);
        int32_t value = -1;
        transfer.Transfer(value, "newName");
        EXPECT_EQ(typeName != nullptr ? 7 : -1, value) << (typeName != nullptr);
        transfer.EndField();
        int32_t v = 0;
        transfer.Transfer(v, "v");
        EXPECT_EQ(9, v);
        transfer.EndField();
    }
}
