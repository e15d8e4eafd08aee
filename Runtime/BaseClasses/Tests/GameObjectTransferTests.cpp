#include "Runtime/BaseClasses/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"

using namespace gotest;
using transfertest::Reader;
using transfertest::Writer;

namespace
{
// Stored data built by hand.
struct Bytes
{
    Writer w;
    Bytes& I32(int32_t v)
    {
        w.Put(&v, 4);
        return *this;
    }
    Bytes& U16(uint16_t v)
    {
        w.Put(&v, 2);
        return *this;
    }
    Bytes& U8(uint8_t v)
    {
        w.Put(&v, 1);
        return *this;
    }
    Bytes& Ref(const Object* o)
    {
        const int64_t pathID = 0;
        I32(o != nullptr ? o->GetInstanceID() : 0);
        w.Put(&pathID, 8);
        return *this;
    }
    Bytes& Text(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        w.Put(s.data(), s.size());
        w.Align();
        return *this;
    }
    Bytes& Align()
    {
        w.Align();
        return *this;
    }
};

class GameObjectTransferTest : public GameObjectFixture
{
protected:
    GameObject& NewGameObject()
    {
        return *static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    }
    template <typename T>
    T& New()
    {
        return *static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
    }
};

TEST_F(GameObjectTransferTest, WritesTheStoredLayoutAndReadsItBack)
{
    GameObject& go = MakeGameObject("Hero");
    TracingComponent& c = AddComponent<TracingComponent>(go);
    go.SetLayer(9);
    go.SetTag(7);
    Writer w;
    go.Transfer(w);
    EXPECT_EQ(w.version, 6);
    Bytes expected;
    expected.I32(2).Ref(&TransformOf(go)).Ref(&c).Align().I32(9).Text("Hero").U16(7).U8(1);
    EXPECT_EQ(w.bytes, expected.w.bytes);
    ASSERT_FALSE(w.fields.empty());
    EXPECT_EQ(w.fields[0], "m_Component");
    EXPECT_EQ(w.metaFlags[0], 0x41u);

    GameObject& copy = NewGameObject();
    Reader r(w.bytes);
    copy.Transfer(r);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(copy.GetComponentCount(), 2u);
    EXPECT_EQ(copy.GetComponentAtIndex(1), &c);
    EXPECT_EQ(copy.GetComponentTypeIndexAtIndex(1), TracingComponent::GetTypeStatic()->GetRuntimeTypeIndex());
    EXPECT_EQ(copy.GetLayer(), 9u);
    EXPECT_STREQ(copy.GetName(), "Hero");
    EXPECT_EQ(copy.GetTag(), 7);
    EXPECT_TRUE(copy.IsSelfActive());
}

TEST_F(GameObjectTransferTest, ReferencesToOtherClassesReadAsNull)
{
    GameObject& go = MakeGameObject("go");
    GameObject& notAComponent = MakeGameObject("other");
    TracingComponent& c = New<TracingComponent>();

    Bytes componentList;
    componentList.I32(2).Ref(&notAComponent).Ref(&TransformOf(go)).Align().I32(0).Text("").U16(0).U8(0);
    GameObject& read = NewGameObject();
    Reader r(componentList.w.bytes);
    read.Transfer(r);
    ASSERT_EQ(read.GetComponentCount(), 2u);
    EXPECT_EQ(read.GetComponentAtIndex(0), nullptr);
    EXPECT_EQ(read.GetComponentTypeIndexAtIndex(0), 0u);
    EXPECT_EQ(read.GetComponentAtIndex(1), &TransformOf(go));

    struct Case
    {
        const Object* stored;
        GameObject* expected;
    };
    for (const Case& k : {Case{&go, &go}, Case{&TransformOf(go), nullptr}, Case{nullptr, nullptr}})
    {
        Bytes owner;
        owner.Ref(k.stored);
        c.SetGameObjectInternal(&notAComponent);
        Reader cr(owner.w.bytes);
        c.Transfer(cr);
        EXPECT_EQ(c.GetGameObjectPtr(), k.expected);
    }
}

TEST_F(GameObjectTransferTest, OptionBitLeavesOutTheComponentReferences)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& b = AddComponent<TracingBehaviour>(go);
    b.SetEnabled(true);
    Writer w;
    w.SetOptions(kSerializeForInMemoryCopy);
    go.Transfer(w);
    b.Transfer(w);
    EXPECT_EQ(std::count(w.fields.begin(), w.fields.end(), "m_Component"), 0);
    EXPECT_EQ(std::count(w.fields.begin(), w.fields.end(), "m_GameObject"), 0);
    Bytes expected;
    expected.I32(0).Text("go").U16(0).U8(1); // game object
    expected.U8(1).Align();                  // behaviour: m_Enabled only
    EXPECT_EQ(w.bytes, expected.w.bytes);
}

TEST_F(GameObjectTransferTest, BehaviourStoresItsEnabledFlagAfterTheOwner)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& b = AddComponent<TracingBehaviour>(go);
    b.SetEnabled(true);
    Writer w;
    b.Transfer(w);
    Bytes expected;
    expected.Ref(&go).U8(1).Align();
    EXPECT_EQ(w.bytes, expected.w.bytes);
    EXPECT_EQ(w.fields, (std::vector<std::string>{"m_GameObject", "m_FileID", "m_PathID", "m_Enabled"}));
    EXPECT_EQ(w.metaFlags[0], 0x41u);
    EXPECT_EQ(w.metaFlags[3], 0x101u);

    TracingBehaviour& read = New<TracingBehaviour>();
    Reader r(w.bytes);
    read.Transfer(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(read.GetEnabled());
    EXPECT_EQ(read.GetGameObjectPtr(), &go);
}

TEST_F(GameObjectTransferTest, OldListFormDropsMissingComponents)
{
    GameObject& go = MakeGameObject("go");
    TracingComponent& c = New<TracingComponent>();
    Bytes old;
    old.I32(3).I32(4).Ref(&TransformOf(go)).I32(114).Ref(nullptr).I32(114).Ref(&c).Align();
    old.I32(2).Text("old").U16(3).U8(1);
    GameObject& read = NewGameObject();
    Reader r(old.w.bytes, 4);
    read.Transfer(r);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(read.GetComponentCount(), 2u);
    EXPECT_EQ(read.GetComponentAtIndex(0), &TransformOf(go));
    EXPECT_EQ(read.GetComponentAtIndex(1), &c);
    EXPECT_STREQ(read.GetName(), "old");
    EXPECT_EQ(read.GetLayer(), 2u);
}
} // namespace

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// Maps one instance ID to another.
class SwapFunctor : public GenerateIDFunctor
{
public:
    SwapFunctor(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags flags) override
    {
        seenFlags.push_back(flags);
        return id == m_From ? m_To : id;
    }
    std::vector<uint32_t> seenFlags;

private:
    InstanceID m_From, m_To;
};

TEST_F(GameObjectTransferTest, EngineVisitorsWriteReadAndRemapTheStoredForm)
{
    GameObject& go = MakeGameObject("Hero");
    TracingComponent& c = AddComponent<TracingComponent>(go);
    TracingBehaviour& b = AddComponent<TracingBehaviour>(go);
    b.SetEnabled(true);

    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        go.Transfer(writer);
        b.Transfer(writer);
        ASSERT_TRUE(writer.GetCachedWriter().Finish());
    }
    Bytes expected;
    expected.I32(3).Ref(&TransformOf(go)).Ref(&c).Ref(&b).Align().I32(0).Text("Hero").U16(0).U8(1); // nothing follows m_IsActive
    expected.Ref(&go).U8(1).Align();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.w.bytes);

    GameObject& copy = NewGameObject();
    TracingBehaviour& readBehaviour = New<TracingBehaviour>();
    {
        MemoryCacheReader cache(bytes);
        BinaryReadTransfer reader(0, kMemTempAlloc);
        reader.GetCachedReader().Start(cache, 0, bytes.size());
        copy.Transfer(reader);
        readBehaviour.Transfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfRange());
    }
    ASSERT_EQ(copy.GetComponentCount(), 3u);
    EXPECT_EQ(copy.GetComponentAtIndex(2), &b);
    EXPECT_STREQ(copy.GetName(), "Hero");
    EXPECT_EQ(readBehaviour.GetGameObjectPtr(), &go);
    EXPECT_TRUE(readBehaviour.GetEnabled());

    // Remapping with write-back re-resolves the entry and refreshes its type index.
    TestTransform& replacement = New<TestTransform>();
    SwapFunctor functor(c.GetInstanceID(), replacement.GetInstanceID());
    InstanceIDRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    copy.Transfer(remap);
    EXPECT_EQ(copy.GetComponentAtIndex(1), &replacement);
    EXPECT_EQ(copy.GetComponentTypeIndexAtIndex(1), TestTransform::GetTypeStatic()->GetRuntimeTypeIndex());
    ASSERT_EQ(functor.seenFlags.size(), 3u);
    EXPECT_EQ(functor.seenFlags[0] & 0x41u, 0x41u);
}
} // namespace

#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
// "name:type" of every node in pre-order, the root's version first.
std::vector<std::string> TypeTreeOf(Object& object, uint32_t options, int* rootVersion = nullptr)
{
    TypeTree tree;
    TypeTreeBuildTransfer builder(tree, options, &object, 0);
    object.TransferTypeTree(builder); // opens the root node "Base" itself
    std::vector<std::string> out;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        out.push_back(std::string(it.Name()) + ":" + it.TypeName());
    }
    if (rootVersion != nullptr)
        *rootVersion = tree.GetNodes()[0].m_Version;
    return out;
}

TEST_F(GameObjectTransferTest, TypeTreesThroughTheObjectSlots)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& b = AddComponent<TracingBehaviour>(go);
    int version = 0;
    const std::vector<std::string> reference = {"m_FileID:int", "m_PathID:SInt64"};
    std::vector<std::string> expected = {"Base:GameObject", "m_Component:vector", "Array:Array", "size:int",
                                         "data:ComponentPair", "component:PPtr<Component>"};
    expected.insert(expected.end(), reference.begin(), reference.end());
    const std::vector<std::string> rest = {"m_Layer:unsigned int", "m_Name:string", "Array:Array", "size:int",
                                           "data:char", "m_Tag:UInt16", "m_IsActive:bool"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(TypeTreeOf(go, 0, &version), expected);
    EXPECT_EQ(version, 6);

    std::vector<std::string> copy = {"Base:GameObject"};
    copy.insert(copy.end(), rest.begin(), rest.end());
    EXPECT_EQ(TypeTreeOf(go, kSerializeForInMemoryCopy), copy);

    std::vector<std::string> behaviour = {"Base:TracingBehaviour", "m_GameObject:PPtr<GameObject>"};
    behaviour.insert(behaviour.end(), reference.begin(), reference.end());
    behaviour.push_back("m_Enabled:UInt8");
    EXPECT_EQ(TypeTreeOf(b, 0), behaviour);
    EXPECT_EQ(TypeTreeOf(b, kSerializeForInMemoryCopy), (std::vector<std::string>{"Base:TracingBehaviour", "m_Enabled:UInt8"}));
}
} // namespace

#include <random>

namespace
{
TEST_F(GameObjectTransferTest, ArbitraryBytesThenRepairLeaveAUsableGameObject)
{
    GameObject& live = MakeGameObject("live");
    AddComponent<TracingComponent>(live);
    const InstanceID ids[] = {TransformOf(live).GetInstanceID(), live.GetComponentAtIndex(1)->GetInstanceID(),
                              live.GetInstanceID(), 0, 12345};
    std::mt19937 random(11);
    for (int round = 0; round < 100; ++round)
    {
        // A component list of plausible references, then random bytes for the rest.
        Bytes data;
        const int32_t count = static_cast<int32_t>(random() % 4);
        data.I32(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const int64_t pathID = 0;
            data.I32(ids[random() % 5]);
            data.w.Put(&pathID, 8);
        }
        for (uint32_t i = random() % 24; i > 0; --i)
            data.U8(static_cast<uint8_t>(random() % 3));
        dynamic_array<uint8_t> bytes;
        bytes.assign(data.w.bytes.begin(), data.w.bytes.end());

        GameObject& go = NewGameObject();
        MemoryCacheReader cache(bytes);
        BinaryReadTransfer reader(0, kMemTempAlloc);
        reader.GetCachedReader().Start(cache, 0, bytes.size());
        go.Transfer(reader);
        {
            LogRecorder quiet;
            go.CheckConsistency();
        }
        ASSERT_GE(go.GetComponentCount(), 1u);
        EXPECT_NE(go.GetTransformComponent(), nullptr);
        EXPECT_EQ(go.GetComponentAtIndex(0), go.GetTransformComponent());
        for (uint32_t i = 0; i < go.GetComponentCount(); ++i)
        {
            ASSERT_NE(go.GetComponentAtIndex(i), nullptr);
            EXPECT_EQ(go.GetComponentAtIndex(i)->GetGameObjectPtr(), &go);
        }
        // Components that belong to the live game object stay with it.
        EXPECT_EQ(live.GetComponentAtIndex(1)->GetGameObjectPtr(), &live);
    }
}
} // namespace
