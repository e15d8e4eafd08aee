#include "Runtime/Serialize/SerializationUtility.h"

#include <gtest/gtest.h>

#include <set>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// m_Owner stands for a component's game object: stored, but not in memory copies.
class CopyThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(CopyThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    CopyThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    void CheckConsistency() override { m_Calls += "C"; }
    void AwakeAfterLoad(AwakeMode mode) override { m_Calls += mode == kAwakeDefault ? "A0" : "A?"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if ((transfer.GetFlags() & kSerializeForInMemoryCopy) == 0)
            transfer.Transfer(m_Owner, "m_Owner");
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Followed, "m_Followed", kFollowReferenceMask);
    }

    int32_t m_Owner = 0;
    int32_t m_Value = 0;
    PPtr<Object> m_Followed;
    std::string m_Calls;
};

class EmptyThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(EmptyThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    EmptyThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

// Stands for a script component: what it stores depends on its script (here m_Script).
class ScriptedThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(ScriptedThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    ScriptedThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    bool IsManagedObjectHost() const override { return true; }
    void AwakeAfterLoad(AwakeMode) override { ++m_Awoken; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Speed, "m_Speed");
        if (m_Script == 2)
            transfer.Transfer(m_Extra, "m_Extra");
    }

    int32_t m_Script = 1;
    int32_t m_Speed = 0;
    int32_t m_Extra = 0;
    int m_Awoken = 0;
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(ScriptedThing, 94202, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(ScriptedThing)
DAVOR_IMPLEMENT_OBJECT_CLASS(CopyThing, 94200, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(CopyThing)
DAVOR_IMPLEMENT_OBJECT_CLASS(EmptyThing, 94201, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(EmptyThing)

namespace
{
class SerializationUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(RegisterObjectClass<CopyThing>("SerializeTests"));
        ASSERT_TRUE(RegisterObjectClass<EmptyThing>("SerializeTests"));
        ASSERT_TRUE(RegisterObjectClass<ScriptedThing>("SerializeTests"));
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    }
    template <class T>
    T* New()
    {
        return static_cast<T*>(Object::CreateByType(Object::GetTypeStatic(), T::GetTypeStatic()));
    }
};
} // namespace

TEST_F(SerializationUtilityTest, BytesRoundTripInDeclarationOrderWithoutHeader)
{
    CopyThing* source = New<CopyThing>();
    source->m_Owner = 7;
    source->m_Value = 9;
    dynamic_array<uint8_t> bytes;
    bytes.push_back(0xEE); // replaced, not appended to
    ErrorRecorder errors;
    SerializeObjectToBytes(*source, bytes, 0);
    ASSERT_EQ(4u + 4u + 4u + 8u, bytes.size());
    EXPECT_EQ(7, bytes[0]);
    EXPECT_EQ(9, bytes[4]);

    CopyThing* target = New<CopyThing>();
    DeserializeObjectFromBytes(*target, bytes, 0);
    EXPECT_EQ(7, target->m_Owner);
    EXPECT_EQ(9, target->m_Value);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(SerializationUtilityTest, EmptyDescriptionGivesEmptyArrayAndNoMessage)
{
    EmptyThing* thing = New<EmptyThing>();
    dynamic_array<uint8_t> bytes;
    bytes.push_back(1);
    ErrorRecorder errors;
    SerializeObjectToBytes(*thing, bytes, 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(SerializationUtilityTest, ShortArrayReadsZerosAndReportsTheRead)
{
    CopyThing* target = New<CopyThing>();
    target->m_Value = 5;
    dynamic_array<uint8_t> bytes;
    for (uint8_t b : {3, 0, 0, 0})
        bytes.push_back(b);
    ErrorRecorder errors;
    DeserializeObjectFromBytes(*target, bytes, 0);
    EXPECT_EQ(3, target->m_Owner);
    EXPECT_EQ(0, target->m_Value);
    EXPECT_EQ(1u, CountErrors(errors, "Error while reading serialized data."));
}

TEST_F(SerializationUtilityTest, CopyKeepsWhatMemoryCopiesLeaveOutThenChecksAndAwakes)
{
    CopyThing* source = New<CopyThing>();
    CopyThing* destination = New<CopyThing>();
    source->m_Owner = 1;
    source->m_Value = 42;
    source->m_Followed = PPtr<Object>(source);
    destination->m_Owner = 2;
    CopyObjectSerializedState(*source, *destination);
    EXPECT_EQ(2, destination->m_Owner);
    EXPECT_EQ(42, destination->m_Value);
    EXPECT_EQ(source->GetInstanceID(), destination->m_Followed.GetInstanceID());
    EXPECT_EQ("CA0", destination->m_Calls);
}

TEST_F(SerializationUtilityTest, CopyBetweenClassesIsRefusedAndLeavesDestination)
{
    CopyThing* source = New<CopyThing>();
    EmptyThing* other = New<EmptyThing>();
    CopyThing* destination = New<CopyThing>();
    destination->m_Value = 3;
    source->m_Value = 4;
    ErrorRecorder errors;
    CopyObjectSerializedState(*other, *destination);
    CopyObjectSerializedState(*source, *other);
    EXPECT_EQ(2u, CountErrors(errors, "Source and Destination Types do not match"));
    EXPECT_EQ(3, destination->m_Value);
    EXPECT_EQ("", destination->m_Calls);
}

TEST_F(SerializationUtilityTest, CopyBetweenScriptObjectsNeedsTheSameScriptLayout)
{
    ScriptedThing* source = New<ScriptedThing>();
    ScriptedThing* other = New<ScriptedThing>();
    ScriptedThing* same = New<ScriptedThing>();
    source->m_Speed = 7;
    other->m_Script = 2;
    other->m_Speed = 3;
    ErrorRecorder errors;
    CopyObjectSerializedState(*source, *other);
    EXPECT_EQ(1u, CountErrors(errors, "Source and Destination Types do not match"));
    EXPECT_EQ(3, other->m_Speed);
    EXPECT_EQ(0, other->m_Awoken);

    CopyObjectSerializedState(*source, *same);
    EXPECT_EQ(1u, CountErrors(errors, "Source and Destination Types do not match"));
    EXPECT_EQ(7, same->m_Speed);
    EXPECT_EQ(1, same->m_Awoken);
}

TEST_F(SerializationUtilityTest, CollectFollowsReferencesFromTheObjectItself)
{
    CopyThing* alone = New<CopyThing>();
    std::set<InstanceID> collected;
    CollectReferencedObjects(*alone, collected);
    EXPECT_EQ((std::set<InstanceID>{alone->GetInstanceID()}), collected);

    CopyThing* a = New<CopyThing>();
    CopyThing* b = New<CopyThing>();
    CopyThing* c = New<CopyThing>();
    a->m_Followed = PPtr<Object>(b);
    b->m_Followed = PPtr<Object>(c);
    c->m_Followed = PPtr<Object>(a); // a cycle ends
    collected.clear();
    CollectReferencedObjects(*a, collected);
    EXPECT_EQ((std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}), collected);
}
