#include <set>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class SerialThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(SerialThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    SerialThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Followed, "m_Followed", kFollowReferenceMask);
        transfer.Transfer(m_NotFollowed, "m_NotFollowed");
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Followed;
    PPtr<Object> m_NotFollowed;
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(SerialThing, 94100, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(SerialThing)

namespace
{
void RegisterClasses()
{
    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(RegisterObjectClass<SerialThing>("SerializeTests"));
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
}

SerialThing* NewThing()
{
    return static_cast<SerialThing*>(Object::CreateByType(Object::GetTypeStatic(), SerialThing::GetTypeStatic()));
}
} // namespace

TEST(ObjectTransfers, TypeTreeOpensBaseWithTheClassNameAndRecordsOffsets)
{
    RegisterClasses();
    SerialThing* thing = NewThing();
    ASSERT_NE(nullptr, thing);
    TypeTree tree;
    BuildObjectTypeTree(*thing, tree, 0);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("SerialThing", tree.Root().TypeName());
    EXPECT_EQ(4 + 12 + 12, tree.Root().GetNode().m_ByteSize);
    TypeTreeIterator value = tree.Root().FindChildByPath("m_Value");
    EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<uint8_t*>(&thing->m_Value) - reinterpret_cast<uint8_t*>(thing)), value.ByteOffset());
    EXPECT_STREQ("PPtr<Object>", tree.Root().FindChildByPath("m_Followed").TypeName());
}

TEST(ObjectTransfers, WriteThenConvertingReadThroughTheObjectOperations)
{
    RegisterClasses();
    SerialThing* source = NewThing();
    source->m_Value = 99;
    source->m_NotFollowed = PPtr<Object>::FromInstanceID(-8);
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        source->TransferWrite(writer);
        writer.GetCachedWriter().Finish();
    }
    EXPECT_EQ(28u, bytes.size());
    SerialThing* copy = NewThing();
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer reader;
    reader.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    copy->TransferConvertingRead(reader);
    reader.GetCachedReader().Finish();
    EXPECT_EQ(99, copy->m_Value);
    EXPECT_EQ(-8, copy->m_NotFollowed.GetInstanceID());
}

TEST(ObjectTransfers, CollectorVisitsFollowedReferencesOnce)
{
    RegisterClasses();
    SerialThing* a = NewThing();
    SerialThing* b = NewThing();
    SerialThing* c = NewThing();
    a->m_Followed = PPtr<Object>(a);  // itself
    a->m_NotFollowed = PPtr<Object>(c); // exists, but not followed
    b->m_Followed = PPtr<Object>(a);
    std::set<InstanceID> collected;
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(b->GetInstanceID(), kFollowReferenceMask);
    EXPECT_EQ((std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID()}), collected);
}
