#include "Runtime/Serialize/SerializedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
class RenamedThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(RenamedThing, Object)
public:
    RenamedThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};

class PlainThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(PlainThing, Object)
public:
    PlainThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};

class ScriptHostThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(ScriptHostThing, Object)
public:
    ScriptHostThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};

const int32_t kFormerID = 94399;
const int32_t kFormerIDs[] = {94398, 94397};
const FormerClassIDList kFormerList = {2, kFormerIDs};
const TypeAttribute kRenamedAttributes[] = {{&FormerClassIDAttribute, &kFormerID}, {&FormerClassIDListAttribute, &kFormerList}};
const TypeAttribute kHostAttributes[] = {{&ManagedObjectHostAttribute, nullptr}};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(RenamedThing, 94302, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(ScriptHostThing, 94301, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(PlainThing, 30300, kTypeNoFlags)

namespace
{
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(RegisterObjectClass<RenamedThing>("SerializeTests", nullptr, nullptr, nullptr, kRenamedAttributes, 2));
        ASSERT_TRUE(RegisterObjectClass<PlainThing>("SerializeTests"));
        ASSERT_TRUE(RegisterObjectClass<ScriptHostThing>("SerializeTests", nullptr, nullptr, nullptr, kHostAttributes, 1));
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
        ClassIDRenameTable::Initialize();
    }
    void TearDown() override { ClassIDRenameTable::Cleanup(); }
};

const char kUnknownError[] = "Unknown error occurred while loading 'MemoryStream'.";

std::vector<uint8_t> Payload(uint8_t seed, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// A writer file with two classes, three objects given out of order, a script and an external.
void FillWriter(SerializedFileWriter& writer, int version, const TypeTree& tree)
{
    SerializedFileWriter::Type first;
    first.classID = 1;
    first.typeHash[0] = 0x11223344;
    first.typeHash[3] = 7;
    first.tree = &tree;
    SerializedFileWriter::Type second;
    second.classID = 30300; // old files keep 16-bit class IDs
    second.typeHash[1] = 99;
    second.tree = &tree;
    writer.AddType(first);
    writer.AddType(second);
    std::vector<uint8_t> a = Payload(1, 13), b = Payload(2, 40), c = Payload(3, 1);
    writer.AddObject(900, 1, b.data(), b.size());
    writer.AddObject(-5, 0, a.data(), a.size());
    writer.AddObject(version >= 14 ? (int64_t(1) << 40) : 70000, 0, c.data(), c.size());
    if (version >= 11)
        writer.AddScriptType(1, 11500);
    SerializedFileWriter::External external;
    external.path = "library/other asset";
    external.type = 3;
    external.guid[0] = 0xAABBCCDD;
    external.guid[2] = 5;
    writer.AddExternal(external);
}
} // namespace

struct RoundTripCase
{
    int version;
    bool bigEndian;
};

class SerializedFileRoundTrip : public SerializedFileTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(SerializedFileRoundTrip, WriterOutputReadsBackTheSameModel)
{
    const RoundTripCase param = GetParam();
    TypeTree tree;
    BuildSmallTree(tree);
    SerializedFileWriter writer(param.version, param.bigEndian);
    FillWriter(writer, param.version, tree);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);

    ErrorRecorder errors;
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
    EXPECT_TRUE(errors.errors.empty());
    SerializedFile& file = *opened.file;
    EXPECT_EQ(param.bigEndian, file.IsSwapped());
    EXPECT_EQ(param.version, file.GetVersion());
    EXPECT_EQ(kSerializedFileAlwaysSet, file.GetOptions() & kSerializedFileAlwaysSet);

    ASSERT_EQ(2u, file.GetTypes().size());
    EXPECT_EQ(1, file.GetTypes()[0].GetClassID());
    EXPECT_EQ(30300, file.GetTypes()[1].GetClassID());
    EXPECT_EQ(PlainThing::GetTypeStatic(), file.GetTypes()[1].m_Type);
    EXPECT_EQ(TypeRegistry::FindTypeOrPlaceholder(1), file.GetTypes()[0].m_Type);
    // Version 3 trees store no meta flags.
    TypeTree expectedTree(tree);
    if (param.version == 3)
    {
        for (size_t i = 0; i < expectedTree.GetNodes().size(); ++i)
            expectedTree.GetNode(TypeTreeIterator(&expectedTree, i)).m_MetaFlag = 0;
    }
    for (const FileTypeEntry& entry : file.GetTypes())
    {
        ASSERT_NE(nullptr, entry.m_TypeTree);
        EXPECT_TRUE(entry.m_TypeTree->Root().Equals(expectedTree.Root()));
        EXPECT_STREQ("m_Script", entry.m_TypeTree->Root().FindChildByPath("m_Script").Name());
    }
    if (param.version >= 13)
    {
        EXPECT_EQ(0x11223344u, file.GetTypes()[0].m_TypeHash[0]);
        EXPECT_EQ(7u, file.GetTypes()[0].m_TypeHash[3]);
        EXPECT_EQ(99u, file.GetTypes()[1].m_TypeHash[1]);
    }

    const int64_t bigPathID = param.version >= 14 ? (int64_t(1) << 40) : 70000;
    ASSERT_EQ(3u, file.GetObjects().size());
    const int64_t expectedIDs[] = {-5, 900, bigPathID};
    const uint32_t expectedTypes[] = {0, 1, 0};
    const std::vector<uint8_t> expectedBytes[] = {Payload(1, 13), Payload(2, 40), Payload(3, 1)};
    for (size_t i = 0; i < 3; ++i)
    {
        const ObjectTableEntry& row = file.GetObjects()[i];
        EXPECT_EQ(expectedIDs[i], row.pathID);
        EXPECT_EQ(expectedTypes[i], row.typeIndex);
        EXPECT_EQ(&row, file.FindObject(expectedIDs[i]));
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(file.ReadObjectBytes(row, data));
        EXPECT_EQ(expectedBytes[i], ToVector(data));
    }
    EXPECT_EQ(nullptr, file.FindObject(0));

    if (param.version >= 11)
    {
        ASSERT_EQ(1u, file.GetScriptTypes().size());
        EXPECT_EQ(1, file.GetScriptTypes()[0].localSerializedFileIndex);
        EXPECT_EQ(11500, file.GetScriptTypes()[0].localIdentifierInFile);
    }
    ASSERT_EQ(1u, file.GetExternalCount());
    EXPECT_STREQ("library/other asset", file.GetExternal(0).pathName.c_str());
    if (param.version >= 5)
    {
        EXPECT_EQ(3, file.GetExternal(0).type);
        EXPECT_EQ(0xAABBCCDDu, file.GetExternal(0).guid[0]);
        EXPECT_EQ(5u, file.GetExternal(0).guid[2]);
    }
}

std::vector<RoundTripCase> AllVersions()
{
    std::vector<RoundTripCase> cases;
    for (int version = 2; version <= 17; ++version)
        for (bool big : {false, true})
            cases.push_back({version, big});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryVersionAndByteOrder, SerializedFileRoundTrip, ::testing::ValuesIn(AllVersions()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return "V" + std::to_string(info.param.version) + (info.param.bigEndian ? "Big" : "Little");
                         });

// Hand-written version-17 file: no type trees, one type of class 1, one object, no scripts, one
// external. Byte-exact, so the reader cannot agree with a writer mistake.
std::vector<uint8_t> HandWrittenV17(bool big)
{
    ByteBuilder meta;
    meta.big = big;
    meta.Text("2018.4.15v1").Put<int32_t>(9).Put<uint8_t>(0);
    meta.Put<int32_t>(1);                                                   // types
    meta.Put<int32_t>(1).Put<uint8_t>(0).Put<int16_t>(-1);                  // class 1, not stripped, no script
    meta.Put<uint32_t>(0xA1).Put<uint32_t>(0xA2).Put<uint32_t>(0xA3).Put<uint32_t>(0xA4); // type hash
    meta.Put<int32_t>(1);                                                   // objects
    meta.AlignFrom(0).Put<int64_t>(0x0102030405060708ll).Put<uint32_t>(0).Put<uint32_t>(4).Put<uint32_t>(0);
    meta.Put<int32_t>(0);                                                   // scripts
    meta.Put<int32_t>(1).Text("").Put<uint32_t>(1).Put<uint32_t>(2).Put<uint32_t>(3).Put<uint32_t>(4).Put<int32_t>(2).Text("archive:/x");
    meta.Text("user");
    std::vector<uint8_t> file(20, 0);
    file.insert(file.end(), meta.bytes.begin(), meta.bytes.end());
    while (file.size() % 16 != 0)
        file.push_back(0);
    uint32_t dataOffset = static_cast<uint32_t>(file.size());
    file.insert(file.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    PutBE32(file, 0, static_cast<uint32_t>(meta.bytes.size()));
    PutBE32(file, 4, static_cast<uint32_t>(file.size()));
    PutBE32(file, 8, 17);
    PutBE32(file, 12, dataOffset);
    file[16] = big ? 1 : 0;
    return file;
}

TEST_F(SerializedFileTest, HandWrittenFileReadsInBothByteOrders)
{
    for (bool big : {false, true})
    {
        OpenedFile opened;
        ASSERT_EQ(kSerializedFileOK, opened.Open(HandWrittenV17(big))) << big;
        SerializedFile& file = *opened.file;
        ASSERT_EQ(1u, file.GetTypes().size());
        EXPECT_EQ(1, file.GetTypes()[0].GetClassID());
        EXPECT_EQ(0xA1u, file.GetTypes()[0].m_TypeHash[0]);
        EXPECT_EQ(0xA4u, file.GetTypes()[0].m_TypeHash[3]);
        EXPECT_EQ(nullptr, file.GetTypes()[0].m_TypeTree);
        EXPECT_FALSE(file.HasTypeTrees());
        ASSERT_EQ(1u, file.GetObjects().size());
        EXPECT_EQ(0x0102030405060708ll, file.GetObjects()[0].pathID);
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(file.ReadObjectBytes(file.GetObjects()[0], data));
        EXPECT_EQ((std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}), ToVector(data));
        ASSERT_EQ(1u, file.GetExternalCount());
        EXPECT_STREQ("archive:/x", file.GetExternal(0).pathName.c_str());
        EXPECT_EQ(2, file.GetExternal(0).type);
        EXPECT_EQ(4u, file.GetExternal(0).guid[3]);
    }
}

TEST_F(SerializedFileTest, WriterProducesTheHandWrittenBytes)
{
    for (bool big : {false, true})
    {
        SerializedFileWriter writer(17, big);
        writer.SetTypeTreesEnabled(false);
        writer.SetUserInformation("user");
        SerializedFileWriter::Type type;
        type.classID = 1;
        type.typeHash[0] = 0xA1;
        type.typeHash[1] = 0xA2;
        type.typeHash[2] = 0xA3;
        type.typeHash[3] = 0xA4;
        writer.AddType(type);
        const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
        writer.AddObject(0x0102030405060708ll, 0, data, 4);
        SerializedFileWriter::External external;
        external.path = "archive:/x";
        external.type = 2;
        external.guid[0] = 1;
        external.guid[1] = 2;
        external.guid[2] = 3;
        external.guid[3] = 4;
        writer.AddExternal(external);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        EXPECT_EQ(HandWrittenV17(big), ToVector(bytes)) << big;
    }
}

// Hand-written version-8 file: data first, metadata at the end behind its byte-order byte.
std::vector<uint8_t> HandWrittenV8(bool big, uint32_t objectSize = 4)
{
    std::vector<uint8_t> file(20, 0);
    file.insert(file.end(), {1, 2, 3, 4});
    ByteBuilder meta;
    meta.big = big;
    meta.Raw({uint8_t(big ? 1 : 0)});
    meta.Text("2.6.0").Put<int32_t>(9);
    meta.Put<int32_t>(1).Put<int32_t>(1);
    // Nested tree: "GameObject" "Base" size index flags version meta children
    meta.Text("GameObject").Text("Base").Put<int32_t>(4).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(1).Put<uint32_t>(0).Put<int32_t>(0);
    meta.Put<int32_t>(0);                                                           // wide path IDs
    meta.Put<int32_t>(1).Put<int32_t>(-3).Put<uint32_t>(20).Put<uint32_t>(objectSize).Put<uint32_t>(1).Put<int16_t>(1).Put<uint16_t>(0);
    meta.Put<int32_t>(1).Text("").Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0).Put<int32_t>(0).Text("ext");
    meta.Text("");
    file.insert(file.end(), meta.bytes.begin(), meta.bytes.end());
    PutBE32(file, 0, static_cast<uint32_t>(meta.bytes.size()));
    PutBE32(file, 4, static_cast<uint32_t>(file.size()));
    PutBE32(file, 8, 8);
    return file;
}

TEST_F(SerializedFileTest, OldLayoutKeepsMetadataAtTheEnd)
{
    for (bool big : {false, true})
    {
        OpenedFile opened;
        ASSERT_EQ(kSerializedFileOK, opened.Open(HandWrittenV8(big))) << big;
        SerializedFile& file = *opened.file;
        EXPECT_EQ(big, file.IsSwapped());
        ASSERT_EQ(1u, file.GetObjects().size());
        EXPECT_EQ(-3, file.GetObjects()[0].pathID);
        EXPECT_EQ(0u, file.GetObjects()[0].typeIndex);
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(file.ReadObjectBytes(file.GetObjects()[0], data));
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), ToVector(data));
        ASSERT_NE(nullptr, file.GetTypes()[0].m_TypeTree);
        EXPECT_STREQ("GameObject", file.GetTypes()[0].m_TypeTree->Root().TypeName());
        EXPECT_STREQ("ext", file.GetExternal(0).pathName.c_str());
    }
    // Object data reaching into the metadata is refused.
    ErrorRecorder errors;
    OpenedFile opened;
    EXPECT_EQ(kSerializedFileInvalid, opened.Open(HandWrittenV8(false, 5)));
    EXPECT_EQ(1u, CountErrors(errors, kUnknownError));
}

TEST_F(SerializedFileTest, FileInsideALargerHostAtAnOffset)
{
    TypeTree tree;
    BuildSmallTree(tree);
    for (int version : {8, 17})
    {
        SerializedFileWriter writer(version);
        FillWriter(writer, version, tree);
        dynamic_array<uint8_t> inner;
        writer.Write(inner);
        std::vector<uint8_t> host(37 + inner.size() + 11, 0xEE);
        for (size_t i = 0; i < inner.size(); ++i)
            host[37 + i] = inner[i];
        OpenedFile opened;
        ASSERT_EQ(kSerializedFileOK, opened.Open(host, 0, 37, static_cast<int64_t>(inner.size()))) << version;
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(opened.file->ReadObjectBytes(opened.file->GetObjects()[1], data));
        EXPECT_EQ(Payload(2, 40), ToVector(data));

        // The same file announced with one byte less than it needs.
        ErrorRecorder errors;
        OpenedFile shorter;
        EXPECT_EQ(kSerializedFileInvalid, shorter.Open(host, 0, 37, static_cast<int64_t>(inner.size()) - 1)) << version;
    }
}

TEST_F(SerializedFileTest, OpensFromAPathThroughTheBlockCache)
{
    std::string path = ::testing::TempDir() + "serializedfile_path_test.assets";
    std::vector<uint8_t> bytes = HandWrittenV17(false);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ASSERT_EQ(kSerializedFileOK, file->InitializeRead(path.c_str(), nullptr, 7168, false, 0));
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(file->ReadObjectBytes(file->GetObjects()[0], data));
    EXPECT_EQ((std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}), ToVector(data));
    file->Release();

    ErrorRecorder errors;
    std::string missing = ::testing::TempDir() + "no_such_serialized_file";
    SerializedFile* absent = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    EXPECT_EQ(kSerializedFileInvalid, absent->InitializeRead(missing.c_str(), nullptr, 7168, false, 0));
    EXPECT_EQ(1u, CountErrors(errors, "Unknown error occurred while loading '" + missing + "'."));
    absent->Release();
    remove(path.c_str());
}

// A cache reader that claims a size without holding the bytes.
class HugeReader : public CacheReaderBase
{
public:
    bool ReadUncached(void*, size_t, size_t) override { return false; }
    bool AcquireBlock(size_t, uint8_t*&, uint8_t*&) override { return false; }
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return 256; }
    core::string GetName() const override { return core::string("huge.assets"); }
    size_t GetLength() const override { return 4294967295u; }
};

TEST_F(SerializedFileTest, HostFilesOfFourGigabytesAreRefused)
{
    ErrorRecorder errors;
    SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    EXPECT_EQ(kSerializedFileTooLarge, file->InitializeRead(DAVOR_NEW(HugeReader, kMemSerialization)(), nullptr, 0));
    ASSERT_EQ(1u, errors.errors.size());
    EXPECT_EQ("Serialized file size of 4.00 GB (4294967295 bytes) exceeds maximum. File name: 'huge.assets'.  Serialized files over 4.00 GB (4294967295 bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
              errors.errors[0]);
    file->Release();
}

// Every damaged file is answered with its result and message, never a crash.
struct CorruptCase
{
    const char* name;
    std::vector<uint8_t> (*make)();
    int result;
    const char* message; // besides the result's own message; null for none
};

std::vector<uint8_t> Writer17()
{
    TypeTree tree;
    BuildSmallTree(tree);
    SerializedFileWriter writer(17);
    FillWriter(writer, 17, tree);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    return ToVector(bytes);
}

std::vector<uint8_t> WithHeaderWord(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    PutBE32(bytes, at, value);
    return bytes;
}

// Offset of a little-endian int32 field of the hand-written version-17 metadata.
constexpr size_t kTypeCountAt = 20 + 12 + 4 + 1;
constexpr size_t kObjectCountAt = kTypeCountAt + 4 + 4 + 1 + 2 + 16;
constexpr size_t kObjectRowAt = kObjectCountAt + 4; // already aligned: 20 + 64

std::vector<uint8_t> WithLE32(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
    return bytes;
}

std::vector<uint8_t> Tiny()
{
    std::vector<uint8_t> bytes(20, 0);
    PutBE32(bytes, 0, 0xFFFFFFFFu);
    PutBE32(bytes, 8, 17);
    return bytes;
}

const CorruptCase kCorruptCases[] = {
    {"MetadataSizeAllOnes", Tiny, -1, nullptr},
    {"ShorterThanHeader", [] { return std::vector<uint8_t>(19, 0); }, -1, nullptr},
    {"VersionOne", [] { return WithHeaderWord(HandWrittenV17(false), 8, 1); }, -1, nullptr},
    {"VersionEighteen", [] { return WithHeaderWord(HandWrittenV17(false), 8, 18); }, 1, nullptr},
    {"DataOffsetPastFileSize", [] { auto b = HandWrittenV17(false); return WithHeaderWord(b, 12, GetBE32(b, 4) + 1); }, -1, nullptr},
    {"FileSizePastAvailable", [] { auto b = HandWrittenV17(false); return WithHeaderWord(b, 4, GetBE32(b, 4) + 1); }, -1, nullptr},
    {"FileSizeZero", [] { return WithHeaderWord(HandWrittenV17(false), 4, 0); }, -1, nullptr},
    {"FileSizeAllOnes", [] { return WithHeaderWord(HandWrittenV17(false), 4, 0xFFFFFFFFu); }, -1, nullptr},
    {"MetadataPastFileSize", [] { return WithHeaderWord(HandWrittenV17(false), 0, 0x7FFFFFF0u); }, -1, nullptr},
    {"MetadataOneByteShort", [] { auto b = HandWrittenV17(false); return WithHeaderWord(b, 0, GetBE32(b, 0) - 1); }, -1, nullptr},
    {"SpareByteAfterUserInformation", [] { auto b = HandWrittenV17(false); return WithHeaderWord(b, 0, GetBE32(b, 0) + 1); }, -1, nullptr},
    {"ByteOrderTwo", [] { auto b = HandWrittenV17(false); b[16] = 2; return b; }, -1, nullptr},
    {"OtherBuildTarget", [] { return WithLE32(HandWrittenV17(false), 20 + 12, 5); }, -1,
     "The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: 5\n"},
    {"NegativeTypeCount", [] { return WithLE32(HandWrittenV17(false), kTypeCountAt, 0xFFFFFFFFu); }, -1, nullptr},
    {"HugeTypeCount", [] { return WithLE32(HandWrittenV17(false), kTypeCountAt, 0x40000000u); }, -1, nullptr},
    {"NegativeObjectCount", [] { return WithLE32(HandWrittenV17(false), kObjectCountAt, 0x80000000u); }, -1, nullptr},
    {"HugeObjectCount", [] { return WithLE32(HandWrittenV17(false), kObjectCountAt, 0x7FFFFFFFu); }, -1, nullptr},
    {"ObjectPastFileSize", [] { return WithLE32(HandWrittenV17(false), kObjectRowAt + 12, 5); }, -1, nullptr},
    {"ObjectStartWrapsThirtyTwoBits", [] { return WithLE32(HandWrittenV17(false), kObjectRowAt + 8, 0xFFFFFFF0u); }, -1, nullptr},
    {"ObjectSizeWrapsThirtyTwoBits", [] { return WithLE32(HandWrittenV17(false), kObjectRowAt + 12, 0xFFFFFFF0u); }, -1, nullptr},
    {"ObjectTypeIndexOutsideTypes", [] { return WithLE32(HandWrittenV17(false), kObjectRowAt + 16, 1); }, -1, nullptr},
    {"NegativeExternalCount", [] { return WithLE32(HandWrittenV17(false), kObjectRowAt + 20 + 4, 0xFFFFFFFEu); }, -1, nullptr},
    {"NegativeScriptCount", [] { return WithLE32(HandWrittenV17(false), kObjectRowAt + 20, 0xFFFFFFFFu); }, -1, nullptr},
    {"VersionTextRunsToTheEnd", [] { return WithHeaderWord(HandWrittenV17(false), 0, 11); }, -1, nullptr},
    {"OldLayoutMetadataSizeZero", [] { return WithHeaderWord(HandWrittenV8(false), 0, 0); }, -1, nullptr},
    {"OldLayoutMetadataPastFileSize", [] { auto b = HandWrittenV8(false); return WithHeaderWord(b, 0, GetBE32(b, 4) + 1); }, -1, nullptr},
    {"OldLayoutFileSizePastAvailable", [] { auto b = HandWrittenV8(false); return WithHeaderWord(b, 4, GetBE32(b, 4) + 1); }, -1, nullptr},
    {"OldLayoutFileSizeAllOnes", [] { return WithHeaderWord(HandWrittenV8(false), 4, 0xFFFFFFFFu); }, -1, nullptr},
    {"OldLayoutByteOrderTwo", [] { auto b = HandWrittenV8(false); b[b.size() - GetBE32(b, 0)] = 2; return b; }, -1, nullptr},
    {"TruncatedWriterFile", [] { auto b = Writer17(); b.resize(b.size() - 1); return b; }, -1, nullptr},
    {"DamagedTypeTree", [] { auto b = Writer17(); return WithLE32(b, 20 + 12 + 4 + 1 + 4 + 4 + 1 + 2 + 16, 0x7FFFFFFFu); }, -1, nullptr},
};

class SerializedFileCorrupt : public SerializedFileTest, public ::testing::WithParamInterface<CorruptCase>
{
};

TEST_P(SerializedFileCorrupt, AnsweredWithItsError)
{
    const CorruptCase& param = GetParam();
    ErrorRecorder errors;
    OpenedFile opened;
    EXPECT_EQ(param.result, opened.Open(param.make()));
    if (param.result == -1)
    {
        EXPECT_EQ(1u, CountErrors(errors, kUnknownError));
    }
    else
        EXPECT_EQ(1u, CountErrors(errors, "Failed to load 'MemoryStream' because it was serialized with a newer version of Davor. (Has a higher SerializedFile version)"));
    if (param.message != nullptr)
    {
        EXPECT_EQ(1u, CountErrors(errors, param.message));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SerializedFileCorrupt, ::testing::ValuesIn(kCorruptCases),
                         [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

// A reader whose reads fail from a given position on, as when the file shrinks or the disk errs.
class FailingReader : public MemoryCacheReader
{
public:
    FailingReader(const dynamic_array<uint8_t>& bytes, size_t failFrom) : MemoryCacheReader(bytes), m_FailFrom(failFrom) {}
    bool ReadUncached(void* destination, size_t position, size_t size) override
    {
        if (position + size > m_FailFrom)
            return false;
        return MemoryCacheReader::ReadUncached(destination, position, size);
    }

private:
    size_t m_FailFrom;
};

TEST_F(SerializedFileTest, FailedReadsAreCorruptInput)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        size_t failFrom;
    } cases[] = {
        {HandWrittenV17(false), 10},                          // the header
        {HandWrittenV17(false), 40},                          // the metadata block
        {HandWrittenV8(false), 20},                           // the old layout's byte-order byte
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(c.bytes.begin(), c.bytes.end());
        ErrorRecorder errors;
        SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        EXPECT_EQ(kSerializedFileInvalid, file->InitializeRead(DAVOR_NEW(FailingReader, kMemSerialization)(bytes, c.failFrom), nullptr, 0))
            << c.failFrom;
        EXPECT_EQ(1u, CountErrors(errors, kUnknownError)) << c.failFrom;
        file->Release();
    }
}

// Randomly damaged writer files of every layout are refused or give a model whose rows and
// indexes stay inside the file and its lists.
TEST_F(SerializedFileTest, DamagedFilesAreRefusedOrStayInBounds)
{
    TypeTree tree;
    BuildSmallTree(tree);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int version : {8, 10, 13, 14, 15, 16, 17})
    {
        for (bool big : {false, true})
        {
            SerializedFileWriter writer(version, big);
            FillWriter(writer, version, tree);
            dynamic_array<uint8_t> written;
            writer.Write(written);
            for (int round = 0; round < 150; ++round)
            {
                std::vector<uint8_t> bytes = ToVector(written);
                int damage = 1 + static_cast<int>(next() % 4);
                for (int i = 0; i < damage; ++i)
                    bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
                if (next() % 8 == 0)
                    bytes.resize(next() % bytes.size());
                ErrorRecorder errors;
                OpenedFile opened;
                if (opened.Open(bytes) != kSerializedFileOK)
                    continue;
                SerializedFile& file = *opened.file;
                for (const ObjectTableEntry& row : file.GetObjects())
                {
                    ASSERT_LT(row.typeIndex, file.GetTypes().size()) << version << " " << round;
                    ASSERT_LE(uint64_t(row.byteStart) + row.byteSize, bytes.size()) << version << " " << round;
                    dynamic_array<uint8_t> data;
                    EXPECT_TRUE(file.ReadObjectBytes(row, data)) << version << " " << round;
                }
                for (const FileTypeEntry& entry : file.GetTypes())
                    ASSERT_LT(entry.m_ScriptTypeIndex, static_cast<int>(file.GetScriptTypes().size())) << version << " " << round;
                for (const ScriptTypeReference& script : file.GetScriptTypes())
                    ASSERT_LE(size_t(script.localSerializedFileIndex), file.GetExternalCount()) << version << " " << round;
                for (uint32_t i = 0; i < file.GetTypes().size(); ++i)
                    file.CompareTypeTrees(i, &tree);
            }
        }
    }
}

TEST_F(SerializedFileTest, OlderObjectsTakeTheLastTypeOfTheirClassID)
{
    SerializedFileWriter writer(15);
    writer.SetTypeTreesEnabled(false);
    SerializedFileWriter::Type plain;
    plain.classID = 30300;
    writer.AddType(plain);
    plain.typeHash[0] = 2;
    writer.AddType(plain);
    writer.AddObject(1, 0, "abcd", 4);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
    ASSERT_EQ(2u, opened.file->GetTypes().size());
    EXPECT_EQ(1u, opened.file->GetObjects()[0].typeIndex);
}

TEST_F(SerializedFileTest, TypeCountRulesByVersion)
{
    for (int version : {13, 15})
    {
        ErrorRecorder errors;
        SerializedFileWriter writer(version);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        OpenedFile opened;
        EXPECT_EQ(kSerializedFileInvalid, opened.Open(bytes)) << version;
        EXPECT_EQ(1u, CountErrors(errors, "Unable to load type information from this file."));
    }
    for (int version : {16, 17})
    {
        SerializedFileWriter writer(version);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        OpenedFile opened;
        EXPECT_EQ(kSerializedFileOK, opened.Open(bytes)) << version;
    }
}

struct VersionTextCase
{
    const char* text;
    uint32_t options;
    bool withObject;
    bool opens;
};

TEST_F(SerializedFileTest, EngineVersionCheckedOnlyWithoutTypeTrees)
{
    const VersionTextCase cases[] = {
        {"2018.4.15v1", 0, true, true},
        {"anything\n2", 0, true, true},
        {"2018.4.15v2", 0, true, false},
        {"2018.4.15v1\n3", 0, true, false},
        {"x\n2\n", 0, true, false},
        {"2017.1.0f1", kSerializedFileSkipVersionCheck, true, true},
        {"2017.1.0f1", 0, false, true},
    };
    for (const VersionTextCase& c : cases)
    {
        SerializedFileWriter writer(17);
        writer.SetTypeTreesEnabled(false);
        writer.SetEngineVersion(c.text);
        SerializedFileWriter::Type type;
        type.classID = 1;
        writer.AddType(type);
        if (c.withObject)
            writer.AddObject(1, 0, "abcd", 4);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        ErrorRecorder errors;
        OpenedFile opened;
        EXPECT_EQ(c.opens ? 0 : -1, opened.Open(bytes, c.options)) << c.text;
        if (!c.opens)
        {
            EXPECT_EQ(1u, CountErrors(errors, std::string("Invalid serialized file version. File: \"MemoryStream\". Expected version: 2018.4.15v1. Actual version: ") + c.text + "."));
        }
    }
    // With type trees the text is not compared.
    SerializedFileWriter writer(17);
    TypeTree tree;
    BuildSmallTree(tree);
    writer.SetEngineVersion("5.0.0");
    SerializedFileWriter::Type type;
    type.classID = 1;
    type.tree = &tree;
    writer.AddType(type);
    writer.AddObject(1, 0, "abcd", 4);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    OpenedFile opened;
    EXPECT_EQ(kSerializedFileOK, opened.Open(bytes));
}

TEST_F(SerializedFileTest, StrippedFlagMustMatchItsType)
{
    ErrorRecorder errors;
    SerializedFileWriter writer(15);
    SerializedFileWriter::Type type;
    type.classID = 1;
    TypeTree tree;
    BuildSmallTree(tree);
    type.tree = &tree;
    writer.AddType(type);
    writer.AddObject(1, 0, "abcd", 4);
    writer.AddObject(2, 0, "abcd", 4).stripped = 1;
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    OpenedFile opened;
    EXPECT_EQ(kSerializedFileInvalid, opened.Open(bytes));
    EXPECT_EQ(1u, CountErrors(errors, "Invalid serialized file. File: \"MemoryStream\""));
}

TEST_F(SerializedFileTest, OlderObjectsWithAnotherScriptGetTheirOwnType)
{
    for (bool withHash : {true, false})
    {
        SerializedFileWriter writer(15);
        SerializedFileWriter::Type type;
        type.classID = 114;
        type.typeHash[2] = withHash ? 77 : 0;
        TypeTree tree;
        BuildSmallTree(tree, "MonoBehaviour");
        type.tree = &tree;
        writer.AddType(type);
        writer.AddObject(1, 0, "abcd", 4).scriptTypeIndex = 1;
        writer.AddObject(2, 0, "abcd", 4).scriptTypeIndex = 2;
        writer.AddObject(3, 0, "abcd", 4).scriptTypeIndex = 1;
        for (int i = 0; i < 3; ++i)
            writer.AddScriptType(0, 100 + i);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        OpenedFile opened;
        ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
        const SerializedFile& file = *opened.file;
        ASSERT_EQ(2u, file.GetTypes().size());
        EXPECT_EQ(1, file.GetTypes()[0].m_ScriptTypeIndex);
        const FileTypeEntry& added = file.GetTypes()[1];
        EXPECT_EQ(114, added.GetClassID());
        EXPECT_EQ(2, added.m_ScriptTypeIndex);
        EXPECT_EQ(1, added.m_Comparable);
        EXPECT_EQ(0u, file.GetObjects()[0].typeIndex);
        EXPECT_EQ(1u, file.GetObjects()[1].typeIndex);
        EXPECT_EQ(0u, file.GetObjects()[2].typeIndex);
        if (withHash)
        {
            EXPECT_EQ(77u, added.m_TypeHash[2]);
            ASSERT_NE(nullptr, added.m_TypeTree);
            EXPECT_NE(file.GetTypes()[0].m_TypeTree, added.m_TypeTree);
            EXPECT_TRUE(added.m_TypeTree->Root().Equals(tree.Root()));
        }
        else
        {
            EXPECT_EQ(0u, added.m_TypeHash[2]);
            EXPECT_EQ(nullptr, added.m_TypeTree);
        }
    }
}

TEST_F(SerializedFileTest, OlderObjectsCorrectTheClassOfTheirType)
{
    // Before version 16 the object's own 16-bit class wins over its type's class.
    std::vector<uint8_t> bytes = HandWrittenV8(false);
    // class ID field of the object row: 16 bits right after the type field.
    size_t rowClassAt = bytes.size() - (4 + 1 + 16 + 4 + 4 + 1) - 4;
    ASSERT_EQ(1, bytes[rowClassAt]);
    bytes[rowClassAt] = 4;
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
    ASSERT_EQ(2u, opened.file->GetTypes().size());
    EXPECT_EQ(4, opened.file->GetTypes()[1].GetClassID());
    EXPECT_EQ(0, opened.file->GetTypes()[1].m_Comparable);
    EXPECT_EQ(1u, opened.file->GetObjects()[0].typeIndex);
}

TEST_F(SerializedFileTest, OldScriptObjectsTakeTheirScriptFromTheirData)
{
    for (bool big : {false, true})
    {
        SerializedFileWriter writer(10, big);
        SerializedFileWriter::Type type;
        type.classID = 114;
        TypeTree tree;
        BuildSmallTree(tree, "MonoBehaviour");
        type.tree = &tree;
        writer.AddType(type);
        ByteBuilder data;
        data.big = big;
        data.Put<int32_t>(5).Put<uint8_t>(1).Raw({0, 0, 0}).Put<int32_t>(1).Put<int32_t>(-12000);
        writer.AddObject(1, 0, data.bytes.data(), data.bytes.size());
        writer.AddObject(2, 0, data.bytes.data(), data.bytes.size());
        writer.AddExternal(SerializedFileWriter::External());
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        OpenedFile opened;
        ASSERT_EQ(kSerializedFileOK, opened.Open(bytes)) << big;
        ASSERT_EQ(1u, opened.file->GetScriptTypes().size());
        EXPECT_EQ(1, opened.file->GetScriptTypes()[0].localSerializedFileIndex);
        EXPECT_EQ(-12000, opened.file->GetScriptTypes()[0].localIdentifierInFile);
        EXPECT_EQ(0, opened.file->GetTypes()[0].m_ScriptTypeIndex);
    }
    // Without a stored tree, or without the field, the script cannot be found.
    TypeTree noScript;
    BuildSmallTree(noScript, "MonoBehaviour");
    noScript.SetMemberName(TypeTreeIterator(&noScript, 3), "m_Other");
    for (const TypeTree* tree : {static_cast<const TypeTree*>(nullptr), static_cast<const TypeTree*>(&noScript)})
    {
        SerializedFileWriter writer(10);
        SerializedFileWriter::Type type;
        type.classID = 114;
        type.tree = tree;
        writer.AddType(type);
        writer.AddObject(1, 0, "0123456789abcdef", 16);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        ErrorRecorder errors;
        OpenedFile opened;
        // A type with no tree in an old file is unreadable in itself; with one it lacks the field.
        EXPECT_EQ(kSerializedFileInvalid, opened.Open(bytes));
        if (tree != nullptr)
        {
            EXPECT_EQ(1u, CountErrors(errors, "Script extraction failure"));
        }
    }
}

TEST_F(SerializedFileTest, DefaultTerrainScriptLoadsAsTerrain)
{
    struct Case
    {
        int32_t classID;
        const char* path;
        uint32_t guid2;
        int64_t scriptPathID;
        bool terrain;
    };
    const Case cases[] = {
        {-1, "library/davor default resources", 0, 12000, true},
        {-1, "other", 14, 12000, true},
        {94301, "library/davor default resources", 0, 12000, true},
        {-1, "Library/Davor Default Resources", 0, 12000, false},
        {-1, "library/davor default resources", 0, 12001, false},
        {1, "library/davor default resources", 0, 12000, false},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer(17);
        SerializedFileWriter::Type type;
        type.classID = c.classID;
        type.scriptTypeIndex = 0;
        writer.SetTypeTreesEnabled(false);
        writer.AddType(type);
        writer.AddObject(1, 0, "abcd", 4);
        writer.AddScriptType(1, c.scriptPathID);
        SerializedFileWriter::External external;
        external.path = c.path;
        external.guid[2] = c.guid2;
        writer.AddExternal(external);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        OpenedFile opened;
        ASSERT_EQ(kSerializedFileOK, opened.Open(bytes)) << c.path;
        const FileTypeEntry& entry = opened.file->GetTypes()[opened.file->GetObjects()[0].typeIndex];
        EXPECT_EQ(c.terrain ? 218 : c.classID, entry.GetClassID()) << c.path << " " << c.classID;
        if (c.terrain)
        {
            EXPECT_EQ(-1, entry.m_ScriptTypeIndex);
        }
    }
}

TEST_F(SerializedFileTest, FormerClassIDsLoadAsTheCurrentClass)
{
    EXPECT_EQ(94302, ClassIDRenameTable::Lookup(94399));
    EXPECT_EQ(94302, ClassIDRenameTable::Lookup(94397));
    EXPECT_EQ(5, ClassIDRenameTable::Lookup(5));
    EXPECT_EQ(-1, ClassIDRenameTable::Lookup(-7));
    EXPECT_FALSE(ClassIDRenameTable::IsRenamed(nullptr));
    EXPECT_TRUE(ClassIDRenameTable::IsRenamed(TypeRegistry::FindTypeOrPlaceholder(94398)));
    EXPECT_FALSE(ClassIDRenameTable::IsRenamed(RenamedThing::GetTypeStatic()));

    SerializedFileWriter writer(17);
    writer.SetTypeTreesEnabled(false);
    SerializedFileWriter::Type type;
    type.classID = 94398;
    writer.AddType(type);
    writer.AddObject(1, 0, "abcd", 4);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
    const FileTypeEntry& entry = opened.file->GetTypes()[opened.file->GetObjects()[0].typeIndex];
    EXPECT_EQ(RenamedThing::GetTypeStatic(), entry.m_Type);
    // The stored entry keeps its placeholder record for the former ID.
    EXPECT_EQ(94398, opened.file->GetTypes()[0].GetClassID());
}

TEST_F(SerializedFileTest, RenameTableLooksUpFormerIDsUntilShutdown)
{
    EXPECT_EQ(94302, ClassIDRenameTable::Lookup(kFormerID));
    EXPECT_EQ(94302, ClassIDRenameTable::Lookup(94397));
    EXPECT_EQ(30300, ClassIDRenameTable::Lookup(30300));
    EXPECT_EQ(-1, ClassIDRenameTable::Lookup(-7));
    EXPECT_FALSE(ClassIDRenameTable::IsRenamed(nullptr));
    EXPECT_FALSE(ClassIDRenameTable::IsRenamed(RenamedThing::GetTypeStatic()));
    EXPECT_TRUE(ClassIDRenameTable::IsRenamed(TypeRegistry::FindTypeOrPlaceholder(kFormerID)));
    GlobalCallbacks::Get().engineShutdown.Invoke();
    EXPECT_EQ(kFormerID, ClassIDRenameTable::Lookup(kFormerID));
}

TEST_F(SerializedFileTest, IndexesMustStayInsideTheirLists)
{
    struct Case
    {
        const char* name;
        int16_t typeScriptIndex;
        int32_t scriptFileIndex;
    };
    const Case cases[] = {{"ScriptIndexPastScripts", 1, 0}, {"ScriptIndexNegative", -2, 0}, {"FileIndexPastExternals", 0, 2}, {"FileIndexNegative", 0, -1}};
    for (const Case& c : cases)
    {
        SerializedFileWriter writer(17);
        writer.SetTypeTreesEnabled(false);
        SerializedFileWriter::Type type;
        type.classID = 1;
        type.scriptTypeIndex = c.typeScriptIndex;
        writer.AddType(type);
        writer.AddObject(1, 0, "abcd", 4);
        writer.AddScriptType(c.scriptFileIndex, 5);
        writer.AddExternal(SerializedFileWriter::External());
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        OpenedFile opened;
        EXPECT_EQ(kSerializedFileInvalid, opened.Open(bytes)) << c.name;
    }
}

TEST_F(SerializedFileTest, UnknownClassesGetPlaceholdersAndScriptOnlyTypesAreNeverEqual)
{
    SerializedFileWriter writer(17);
    writer.SetTypeTreesEnabled(false);
    SerializedFileWriter::Type unknown;
    unknown.classID = 93999;
    writer.AddType(unknown);
    SerializedFileWriter::Type scriptOnly;
    scriptOnly.classID = 2089858483;
    writer.AddType(scriptOnly);
    // With a script the entry carries a script ID (even an all-zero one) and is compared as usual.
    SerializedFileWriter::Type scriptOnlyWithScript = scriptOnly;
    scriptOnlyWithScript.scriptTypeIndex = 0;
    writer.AddType(scriptOnlyWithScript);
    writer.AddScriptType(0, 5);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
    EXPECT_EQ(TypeRegistry::FindTypeOrPlaceholder(93999), opened.file->GetTypes()[0].m_Type);
    EXPECT_EQ(93999, opened.file->GetTypes()[0].GetClassID());
    EXPECT_EQ(-1, opened.file->GetTypes()[0].m_EqualState);
    EXPECT_EQ(1, opened.file->GetTypes()[1].m_EqualState);
    EXPECT_EQ(-1, opened.file->GetTypes()[2].m_EqualState);
}

TEST_F(SerializedFileTest, ComparingStoredTreesWithTheLiveLayout)
{
    TypeTree tree, other;
    BuildSmallTree(tree);
    BuildSmallTree(other, "Other");
    SerializedFileWriter writer(17);
    SerializedFileWriter::Type type;
    type.classID = 1;
    type.tree = &tree;
    writer.AddType(type);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(bytes));
    opened.file->CompareTypeTrees(0, &tree);
    EXPECT_EQ(0, opened.file->GetTypes()[0].m_EqualState);
    opened.file->CompareTypeTrees(0, &other);
    EXPECT_EQ(1, opened.file->GetTypes()[0].m_EqualState);
    opened.file->CompareTypeTrees(0, nullptr);
    EXPECT_EQ(1, opened.file->GetTypes()[0].m_EqualState);
}

TEST_F(SerializedFileTest, LastReleaseDestroys)
{
    OpenedFile opened;
    ASSERT_EQ(kSerializedFileOK, opened.Open(HandWrittenV17(false)));
    opened.file->Retain();
    EXPECT_EQ(2, opened.file->GetRefCount());
    opened.file->Release();
    EXPECT_EQ(1, opened.file->GetRefCount());
}
