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
        const int64_t id = o != nullptr ? o->GetInstanceID() : 0;
        I32(0);
        w.Put(&id, 8);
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
    w.options = kTransferOmitComponentReferences;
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
    EXPECT_EQ(w.fields, (std::vector<std::string>{"m_GameObject", "m_Enabled"}));
    EXPECT_EQ(w.metaFlags[1], 0x101u);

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
