#include <set>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"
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
class HostRef : public ObjectStoredSerializableManagedRef
{
public:
    core::string GetClassError() const override { return core::string(); }
};

// An engine object that hosts a script instance and describes its fields after its own.
class ScriptHostThing : public Object, public IManagedObjectHost
{
    DAVOR_DECLARE_OBJECT_CLASS(ScriptHostThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    ScriptHostThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    SerializableManagedRef* GetManagedReference() override { return &m_Ref; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        ScriptingObjectPtr instance = m_Ref.GetInstance(*this);
        TransferManagedFields(transfer, instance, instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr);
    }

    int32_t m_Value = 0;
    HostRef m_Ref;
};

const ManagedObjectHostAccessor kHostAccessor = [](Object& object) -> IManagedObjectHost* {
    return static_cast<ScriptHostThing*>(&object);
};
const TypeAttribute kHostAttributes[] = {{&ManagedObjectHostAttribute, &kHostAccessor}};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(ScriptHostThing, 94101, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(ScriptHostThing)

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

namespace
{
SerialThing* s_Stored = nullptr;
Object* LoadStored(InstanceID id)
{
    return id == 4242 ? s_Stored : nullptr;
}
} // namespace

TEST(ObjectTransfers, CollectorLoadsFollowedStoredObjects)
{
    RegisterClasses();
    // Stands in for an object that is only in a serialized file until something resolves it.
    SerialThing* stored = NewThing();
    SerialThing* beyond = NewThing();
    stored->m_Followed = PPtr<Object>(beyond);
    s_Stored = stored;
    Object::SetPersistentObjectLoader(&LoadStored);
    SerialThing* start = NewThing();
    start->m_Followed = PPtr<Object>::FromInstanceID(4242);
    std::set<InstanceID> collected;
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(start->GetInstanceID(), kFollowReferenceMask);
    Object::SetPersistentObjectLoader(nullptr);
    EXPECT_EQ((std::set<InstanceID>{start->GetInstanceID(), 4242, beyond->GetInstanceID()}), collected);
}

namespace
{
class ScriptHostTypeTree : public ManagedFieldTests::ManagedFieldFixture
{
protected:
    void RegisterTestClasses() override
    {
        ManagedFieldTests::ManagedFieldFixture::RegisterTestClasses();
        ASSERT_TRUE(RegisterObjectClass<ScriptHostThing>("SerializeTests", nullptr, nullptr, nullptr, kHostAttributes, 1));
    }
    ScriptHostThing* NewHost()
    {
        return static_cast<ScriptHostThing*>(Object::CreateByType(Object::GetTypeStatic(), ScriptHostThing::GetTypeStatic()));
    }
};
} // namespace

TEST_F(ScriptHostTypeTree, ScriptFieldsRecordOffsetsInTheHostsScriptInstance)
{
    using namespace ManagedFieldTests;
    ScriptHostThing* host = NewHost();
    Everything* instance = New<Everything>();
    BindWrapper(host, instance);
    ASSERT_EQ(host->m_Ref.GetInstance(*host), Handle(instance));

    TypeTree tree;
    BuildObjectTypeTree(*host, tree, 0);
    EXPECT_STREQ("ScriptHostThing", tree.Root().TypeName());
    const TypeTreeIterator value = tree.Root().FindChildByPath("m_Value");
    EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<uint8_t*>(&host->m_Value) - reinterpret_cast<uint8_t*>(host)), value.ByteOffset());
    const TypeTreeIterator i = tree.Root().FindChildByPath("i");
    ASSERT_FALSE(i.IsNull());
    EXPECT_EQ(static_cast<int32_t>(ScriptRuntime::FindField(ClassOf<Everything>(), "i")->offset | 0x80000000u), i.ByteOffset());
    const TypeTreeIterator deep = tree.Root().FindChildByPath("pair.inner.deep");
    ASSERT_FALSE(deep.IsNull());
    EXPECT_EQ(static_cast<int32_t>((ScriptRuntime::FindField(ClassOf<Everything>(), "pair")->offset +
                                    ScriptRuntime::FindField(ClassOf<Pair>(), "inner")->offset) |
                                   0x80000000u),
              deep.ByteOffset());
}

TEST_F(ScriptHostTypeTree, AHostWithoutAnInstanceRecordsOnlyItsOwnMembers)
{
    ScriptHostThing* host = NewHost();
    TypeTree tree;
    BuildObjectTypeTree(*host, tree, 0);
    ASSERT_EQ(2u, tree.GetNodes().size());
    EXPECT_EQ(4, tree.Root().GetNode().m_ByteSize);
    EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<uint8_t*>(&host->m_Value) - reinterpret_cast<uint8_t*>(host)),
              tree.Root().FindChildByPath("m_Value").ByteOffset());
}
