#include "Runtime/BaseClasses/TagManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"

namespace
{
using Strings = std::vector<std::string>;
using Writer = transfertest::Writer;
using Reader = transfertest::Reader;

// Builds stored data by hand.
struct Stored
{
    Writer w;
    void Count(int32_t n) { w.Put(&n, 4); }
    void Text(const std::string& s)
    {
        Count(static_cast<int32_t>(s.size()));
        w.Put(s.data(), s.size());
        w.Align();
    }
    void Texts(const Strings& list)
    {
        Count(static_cast<int32_t>(list.size()));
        for (const std::string& s : list)
            Text(s);
    }
    void Sorting(const std::vector<std::pair<std::string, uint32_t>>& entries)
    {
        Count(static_cast<int32_t>(entries.size()));
        for (auto& e : entries)
        {
            Text(e.first);
            w.Put(&e.second, 4);
        }
    }
};

class TagManagerTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(RegisterGameObjectClasses()); }

    TagManager& Make()
    {
        auto* manager = static_cast<TagManager*>(Object::CreateByType(TagManager::GetTypeStatic(), TagManager::GetTypeStatic()));
        SetGlobalManager(kTagManagerIndex, manager);
        return *manager;
    }
    static Strings Layers(const TagManager& m)
    {
        Strings out;
        for (uint32_t i = 0; i < 32; ++i)
            out.push_back(m.LayerToString(i).c_str());
        return out;
    }
};

TEST_F(TagManagerTest, DefaultsAfterConstruction)
{
    TagManager& m = Make();
    EXPECT_EQ(&GetTagManager(), &m);
    EXPECT_EQ(TagManager::GetTypeStatic()->GetClassID(), 78);
    EXPECT_TRUE(TagManager::GetTypeStatic()->HasAttribute(NoReferencesToScanAttribute));

    const std::pair<uint32_t, const char*> tags[] = {{0, "Untagged"}, {1, "Respawn"},   {2, "Finish"},        {3, "EditorOnly"},
                                                     {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (auto& t : tags)
    {
        EXPECT_EQ(m.StringToTag(core::string(t.second)), static_cast<int32_t>(t.first));
        EXPECT_EQ(m.TagToString(t.first), t.second);
    }
    EXPECT_EQ(m.TagToString(4), "");

    Strings expectedLayers(32);
    expectedLayers[0] = "Default";
    expectedLayers[1] = "TransparentFX";
    expectedLayers[2] = "Ignore Raycast";
    expectedLayers[4] = "Water";
    expectedLayers[5] = "UI";
    EXPECT_EQ(Layers(m), expectedLayers);
    EXPECT_EQ(m.StringToLayer(core::string("Water")), 4);
    EXPECT_EQ(m.StringToLayer(core::string("Nope")), -1);

    ASSERT_EQ(m.GetSortingLayers().size(), 1u);
    EXPECT_EQ(m.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(m.GetSortingLayerValueFromUniqueID(0), 0);

    // Removing the manager clears its table entry.
    DeleteObjectImmediately(&m);
    EXPECT_EQ(GetTagManagerPtr(), nullptr);
}

TEST_F(TagManagerTest, LayerIndexOutOfBoundsGivesAnEmptyName)
{
    TagManager& m = Make();
    LogRecorder log;
    EXPECT_EQ(m.LayerToString(32), "");
    EXPECT_EQ(log.messages, Strings{"Layer index out of bounds"});
}

TEST_F(TagManagerTest, RepeatedRegistrationsKeepTheFirstAndAreLogged)
{
    TagManager& m = Make();
    LogRecorder log;
    m.RegisterTag(20000, core::string("Player"));
    m.RegisterTag(5, core::string("Other"));
    m.RegisterLayer(4, core::string("Lake"));
    m.RegisterLayer(9, core::string("UI"));
    EXPECT_EQ(log.messages, (Strings{"Default GameObject Tag: Player already registered",
                                     "Default GameObject Tag for name: Other already registered",
                                     "Default GameObject BitMask for name: Lake already registered",
                                     "Default GameObject BitMask: UI already registered"}));
    EXPECT_EQ(m.StringToTag(core::string("Player")), 6);
    EXPECT_EQ(m.TagToString(5), "MainCamera");
    EXPECT_EQ(m.TagToString(20000), "Player");
    EXPECT_EQ(m.LayerToString(4), "Water");
    EXPECT_EQ(m.StringToLayer(core::string("UI")), 5);
    EXPECT_EQ(m.LayerToString(9), "UI");
}

TEST_F(TagManagerTest, SortingLayerValuesAreRelativeToTheDefault)
{
    TagManager& m = Make();
    Stored s;
    s.Texts({});
    s.Texts(Strings(32));
    s.Sorting({{"A", 5}, {"Default", 0}, {"B", 9}});
    Reader r(s.w.bytes);
    m.Transfer(r);
    ASSERT_FALSE(r.failed);

    EXPECT_EQ(m.GetDefaultSortingLayerPosition(), 1);
    struct Case
    {
        uint32_t id;
        int32_t value;
    };
    for (const Case& c : {Case{5, -1}, Case{9, 1}, Case{0, 0}, Case{77, 0}})
        EXPECT_EQ(m.GetSortingLayerValueFromUniqueID(c.id), c.value) << c.id;
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromValue(-1), 5u);
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromValue(1), 9u);
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromValue(2), 0u);
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromValue(-2), 0u);
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromName(core::string("B")), 9u);
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromName(core::string("")), 0u);
    EXPECT_EQ(m.GetSortingLayerUniqueIDFromName(core::string("C")), 0u);
    EXPECT_TRUE(m.IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(m.IsSortingLayerUniqueIDValid(5));
    EXPECT_FALSE(m.IsSortingLayerUniqueIDValid(6));
}

TEST_F(TagManagerTest, ReadingRegistersUserTagsAndLayersOnly)
{
    TagManager& m = Make();
    Strings layers(32);
    layers[0] = "Renamed";
    layers[3] = "Three";
    layers[8] = "Ground";
    layers[31] = "Last";
    Stored s;
    s.Texts({"Enemy", "Ball", "Bat"});
    s.Texts(layers);
    s.Sorting({{"Back", 3}, {"Front", 4}});
    Reader r(s.w.bytes);
    m.Transfer(r);
    ASSERT_FALSE(r.failed);

    EXPECT_EQ(m.StringToTag(core::string("Enemy")), 20000);
    EXPECT_EQ(m.StringToTag(core::string("Bat")), 20002);
    EXPECT_EQ(m.LayerToString(0), "Default");
    EXPECT_EQ(m.LayerToString(3), "");
    EXPECT_EQ(m.LayerToString(8), "Ground");
    EXPECT_EQ(m.StringToLayer(core::string("Last")), 31);
    EXPECT_EQ(m.StringToLayer(core::string("Renamed")), -1);
    // No default sorting layer stored: one is put in front.
    ASSERT_EQ(m.GetSortingLayers().size(), 3u);
    EXPECT_EQ(m.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(m.GetSortingLayers()[1].name, "Back");
    EXPECT_EQ(m.GetSortingLayerValueFromUniqueID(4), 2);

    // Writing again gives the same stored data.
    Writer w;
    m.Transfer(w);
    EXPECT_EQ(w.version, 2);
    EXPECT_EQ(w.fields[0], "tags");
    Stored expected;
    expected.Texts({"Enemy", "Ball", "Bat"});
    Strings written(32);
    written[0] = "Default";
    written[1] = "TransparentFX";
    written[2] = "Ignore Raycast";
    written[4] = "Water";
    written[5] = "UI";
    written[8] = "Ground";
    written[31] = "Last";
    expected.Texts(written);
    expected.Sorting({{"Default", 0}, {"Back", 3}, {"Front", 4}});
    EXPECT_EQ(w.bytes, expected.w.bytes);
}

TEST_F(TagManagerTest, FileWritesLeaveOutEmptyTagNames)
{
    TagManager& m = Make();
    m.RegisterTag(20000, core::string("A"));
    m.RegisterTag(20001, core::string(""));
    m.RegisterTag(20002, core::string("C"));
    m.RegisterTag(30001, core::string("Outside"));
    struct Case
    {
        uint32_t options;
        Strings tags;
    };
    for (const Case& c : {Case{0, {"A", "", "C"}}, Case{kReadWriteFromSerializedFile, {"A", "C"}}})
    {
        Writer w;
        w.SetOptions(c.options);
        m.Transfer(w);
        Stored expected;
        expected.Texts(c.tags);
        ASSERT_GE(w.bytes.size(), expected.w.bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(w.bytes.begin(), w.bytes.begin() + expected.w.bytes.size()), expected.w.bytes)
            << c.options;
    }
}

TEST_F(TagManagerTest, VersionOneReadsTheLayersAsSeparateFields)
{
    TagManager& m = Make();
    Stored s;
    s.Texts({"Only"});
    for (int i = 0; i < 32; ++i)
        s.Text(i == 10 ? "Ten" : (i == 2 ? "Two" : ""));
    s.Sorting({});
    Reader r(s.w.bytes, 1);
    m.Transfer(r);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(m.LayerToString(10), "Ten");
    EXPECT_EQ(m.LayerToString(2), "Ignore Raycast");
    EXPECT_EQ(m.StringToTag(core::string("Only")), 20000);
    const Strings& f = r.fields;
    EXPECT_NE(std::find(f.begin(), f.end(), "Builtin Layer 7"), f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), "User Layer 8"), f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), "User Layer 31"), f.end());
}

TEST_F(TagManagerTest, TruncatedDataLeavesAConsistentManager)
{
    TagManager& m = Make();
    Stored s;
    s.Texts({"Enemy"});
    s.Count(1000000); // layers claim far more than is present
    Reader r(s.w.bytes);
    m.Transfer(r);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(m.StringToTag(core::string("Enemy")), 20000);
    EXPECT_EQ(m.LayerToString(4), "Water");
    ASSERT_EQ(m.GetSortingLayers().size(), 1u);
    EXPECT_EQ(m.GetDefaultSortingLayerPosition(), 0);
}
} // namespace

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
TEST_F(TagManagerTest, EngineBinaryVisitorsRoundTripTheStoredForm)
{
    TagManager& source = Make();
    {
        Stored s;
        Strings layers(32);
        layers[12] = "Fielders";
        s.Texts({"Runner", "Umpire"});
        s.Texts(layers);
        s.Sorting({{"Back", 3}, {"Default", 0}, {"Front", 4}});
        Reader r(s.w.bytes);
        source.Transfer(r);
        ASSERT_FALSE(r.failed);
    }
    Writer reference;
    source.Transfer(reference);

    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        source.Transfer(writer);
        ASSERT_TRUE(writer.GetCachedWriter().Finish());
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), reference.bytes);

    TagManager& copy = *static_cast<TagManager*>(Object::CreateByType(TagManager::GetTypeStatic(), TagManager::GetTypeStatic()));
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer reader(0, kMemTempAlloc);
    reader.GetCachedReader().Start(cache, 0, bytes.size());
    copy.Transfer(reader);
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfRange());
    EXPECT_EQ(copy.StringToTag(core::string("Umpire")), 20001);
    EXPECT_EQ(copy.StringToLayer(core::string("Fielders")), 12);
    EXPECT_EQ(copy.GetDefaultSortingLayerPosition(), 1);
    EXPECT_EQ(copy.GetSortingLayerValueFromUniqueID(3), -1);
}
} // namespace

#include <random>

namespace
{
TEST_F(TagManagerTest, ArbitraryBytesLeaveAConsistentManager)
{
    TagManager& m = Make();
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round)
    {
        dynamic_array<uint8_t> bytes(static_cast<size_t>(random() % 96));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 3); // mostly small counts
        MemoryCacheReader cache(bytes);
        BinaryReadTransfer reader(0, kMemTempAlloc);
        reader.GetCachedReader().Start(cache, 0, bytes.size());
        m.Transfer(reader);
        ASSERT_TRUE(m.IsSortingLayerUniqueIDValid(0));
        const int32_t position = m.GetDefaultSortingLayerPosition();
        ASSERT_GE(position, 0);
        ASSERT_LT(static_cast<size_t>(position), m.GetSortingLayers().size());
        EXPECT_EQ(m.GetSortingLayers()[position].uniqueID, 0u);
        EXPECT_EQ(m.LayerToString(4), "Water");
        EXPECT_EQ(m.StringToTag(core::string("Untagged")), 0);
    }
}
} // namespace
