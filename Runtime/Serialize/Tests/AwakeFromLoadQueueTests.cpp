#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Transform/Transform.h"

namespace
{
struct AwakeRecord
{
    InstanceID id;
    std::string className;
    AwakeMode mode;
    uint32_t restrictions;
};
std::vector<AwakeRecord> s_Awoken;
InstanceID s_DestroyOnAwake = kInstanceIDNone;

void Record(Object& object, AwakeMode mode)
{
    s_Awoken.push_back(AwakeRecord{object.GetInstanceID(), object.GetClassName(), mode, GetCallRestrictionFlags()});
    if (s_DestroyOnAwake != kInstanceIDNone)
    {
        InstanceID victim = s_DestroyOnAwake;
        s_DestroyOnAwake = kInstanceIDNone;
        Object::DeleteObjectWithInstanceID(victim);
    }
}

#define AWAKE_TEST_CLASS(Name, Base)                                          \
    class Name : public Base                                                  \
    {                                                                         \
        DAVOR_DECLARE_OBJECT_CLASS(Name, Base)                                \
    public:                                                                   \
        Name(MemLabelId label, CreationMode mode) : Base(label, mode) {}      \
        void AwakeAfterLoad(AwakeMode mode) override { Record(*this, mode); } \
    };

AWAKE_TEST_CLASS(Texture, NamedObject)
AWAKE_TEST_CLASS(Texture2D, Texture)
AWAKE_TEST_CLASS(Shader, NamedObject)
AWAKE_TEST_CLASS(Material, NamedObject)
AWAKE_TEST_CLASS(Mesh, NamedObject)
AWAKE_TEST_CLASS(Rigidbody, Davor::Component)
AWAKE_TEST_CLASS(Collider, Davor::Component)
AWAKE_TEST_CLASS(BoxCollider, Collider)
AWAKE_TEST_CLASS(MeshRenderer, Davor::Component)
AWAKE_TEST_CLASS(Animator, Davor::Component)
AWAKE_TEST_CLASS(RecordingGameObject, GameObject)

class TestScriptHost : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(TestScriptHost, Davor::Component)
public:
    TestScriptHost(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
    void AwakeAfterLoad(AwakeMode mode) override { Record(*this, mode); }
    int32_t m_Order = 0;
    bool m_HasScript = true;
};

DAVOR_IMPLEMENT_OBJECT_CLASS(Texture, 93000, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Texture2D, 93001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Shader, 93002, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Material, 93003, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Mesh, 93004, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Rigidbody, 93005, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Collider, 93006, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(BoxCollider, 93007, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(MeshRenderer, 93008, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Animator, 93009, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(RecordingGameObject, 93010, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(TestScriptHost, 93011, kTypeNoFlags)

// A host class with no reference behind it: the test answers the execution order itself.
const ManagedObjectHostAccessor kScriptHostValue = [](Object&) -> IManagedObjectHost* { return nullptr; };
const TypeAttribute kScriptHostAttributes[] = {{&ManagedObjectHostAttribute, &kScriptHostValue}};

bool ScriptOrder(Object* object, int32_t* order)
{
    auto* host = static_cast<TestScriptHost*>(object);
    *order = host->m_Order;
    return host->m_HasScript;
}

class AwakeAfterLoadQueueTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterGameObjectClasses());
        ASSERT_TRUE(RegisterTransformClasses());
        ASSERT_TRUE(RegisterObjectClass<Texture>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Texture2D>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Shader>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Material>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Mesh>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Rigidbody>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Collider>("Test"));
        ASSERT_TRUE(RegisterObjectClass<BoxCollider>("Test"));
        ASSERT_TRUE(RegisterObjectClass<MeshRenderer>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Animator>("Test"));
        ASSERT_TRUE(RegisterObjectClass<RecordingGameObject>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestScriptHost>("Test", nullptr, nullptr, nullptr, kScriptHostAttributes, 1));
    }
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        TypeRegistry::RunStartUpCallbacks();
        AwakeAfterLoadQueue::RegisterOrder();
        AwakeAfterLoadQueue::SetScriptExecutionOrderFunction(&ScriptOrder);
        s_Awoken.clear();
        s_DestroyOnAwake = kInstanceIDNone;
    }
    void TearDown() override
    {
        AwakeAfterLoadQueue::SetScriptExecutionOrderFunction(nullptr);
        AwakeAfterLoadQueue::ResetOrderTable();
        TypeRegistry::RunShutDownCallbacks();
        ObjectModelFixture::TearDown();
    }

    template <class T>
    T* Make()
    {
        return static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
    }

    std::vector<std::string> AwokenClasses()
    {
        std::vector<std::string> names;
        for (const AwakeRecord& record : s_Awoken)
            names.push_back(record.className);
        return names;
    }
};

TEST_F(AwakeAfterLoadQueueTest, ClassesLandInTheirLists)
{
    const struct
    {
        const TypeRecord* type;
        int list;
    } kCases[] = {
        {TagManager::GetTypeStatic(), 0},
        {GameObject::GetTypeStatic(), 1},
        // Registered indices belong to the exact class.
        {RecordingGameObject::GetTypeStatic(), 7},
        {Transform::GetTypeStatic(), 2},
        {Texture2D::GetTypeStatic(), 3},
        {Shader::GetTypeStatic(), 4},
        {Material::GetTypeStatic(), 5},
        {Mesh::GetTypeStatic(), 7},
        {Rigidbody::GetTypeStatic(), 11},
        {BoxCollider::GetTypeStatic(), 13},
        {MeshRenderer::GetTypeStatic(), 16},
        {Animator::GetTypeStatic(), 17},
        {TestScriptHost::GetTypeStatic(), 20},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(AwakeAfterLoadQueue::GetQueueIndex(c.type), c.list) << c.type->GetName();
}

TEST_F(AwakeAfterLoadQueueTest, ModulesRegisterTheirOwnClasses)
{
    AwakeAfterLoadQueue::SetClassOrder(MeshRenderer::GetTypeStatic(), 20, -100);
    EXPECT_EQ(AwakeAfterLoadQueue::GetQueueIndex(MeshRenderer::GetTypeStatic()), 20);
    EXPECT_EQ(AwakeAfterLoadQueue::GetClassExecutionOrder(MeshRenderer::GetTypeStatic()), -100);
}

TEST_F(AwakeAfterLoadQueueTest, ListsAreAwokenInClassOrder)
{
    AwakeAfterLoadQueue queue(kMemTest);
    // Added in the reverse of the expected awake order.
    queue.Add(*Make<Animator>());
    queue.Add(*Make<MeshRenderer>());
    queue.Add(*Make<BoxCollider>());
    queue.Add(*Make<Rigidbody>());
    queue.Add(*Make<Material>());
    queue.Add(*Make<Shader>());
    queue.Add(*Make<Texture2D>());
    queue.AwakeAll();
    EXPECT_EQ(AwokenClasses(), (std::vector<std::string>{"Texture2D", "Shader", "Material", "Rigidbody", "BoxCollider", "MeshRenderer", "Animator"}));
    for (const AwakeRecord& record : s_Awoken)
        EXPECT_EQ(record.mode, kAwakeLoadedFromFile);
}

TEST_F(AwakeAfterLoadQueueTest, ScriptsAwakeByExecutionOrderThenLargerIDFirst)
{
    TestScriptHost* late = Make<TestScriptHost>();
    TestScriptHost* equalA = Make<TestScriptHost>();
    TestScriptHost* equalB = Make<TestScriptHost>();
    TestScriptHost* early = Make<TestScriptHost>();
    TestScriptHost* noScript = Make<TestScriptHost>();
    late->m_Order = 10;
    early->m_Order = -100;
    noScript->m_HasScript = false;
    noScript->m_Order = -1000; // not used: a host without a script takes its class's order (0)
    AwakeAfterLoadQueue queue(kMemTest);
    for (TestScriptHost* host : {late, equalA, equalB, early, noScript})
        queue.Add(*host);
    queue.AwakeList(AwakeAfterLoadQueue::kScriptList, kAwakeLoadedFromFile);

    // IDs count downwards: equalA > equalB > noScript.
    std::vector<InstanceID> expected = {early->GetInstanceID(), equalA->GetInstanceID(), equalB->GetInstanceID(),
                                        noScript->GetInstanceID(), late->GetInstanceID()};
    std::vector<InstanceID> awoken;
    for (const AwakeRecord& record : s_Awoken)
        awoken.push_back(record.id);
    EXPECT_EQ(awoken, expected);
}

TEST_F(AwakeAfterLoadQueueTest, OtherListsAwakeSmallerIDFirstAndGameObjectsWithoutSendMessage)
{
    AwakeAfterLoadQueue::SetClassOrder(RecordingGameObject::GetTypeStatic(), AwakeAfterLoadQueue::kGameObjectList, 0);
    AwakeAfterLoadQueue queue(kMemTest);
    RecordingGameObject* first = Make<RecordingGameObject>();
    RecordingGameObject* second = Make<RecordingGameObject>();
    queue.Add(*first);
    queue.Add(*second);
    SetCallRestrictionFlags(kDisallowImmediateDestruction);
    queue.AwakeList(AwakeAfterLoadQueue::kGameObjectList, kAwakeLoadedFromFile);
    EXPECT_EQ(GetCallRestrictionFlags(), static_cast<uint32_t>(kDisallowImmediateDestruction));
    SetCallRestrictionFlags(0);

    ASSERT_EQ(s_Awoken.size(), 2u);
    EXPECT_EQ(s_Awoken[0].id, second->GetInstanceID());
    EXPECT_EQ(s_Awoken[1].id, first->GetInstanceID());
    EXPECT_EQ(s_Awoken[0].restrictions, static_cast<uint32_t>(kDisallowSendMessage));
}

TEST_F(AwakeAfterLoadQueueTest, DestroyedItemsAreSkipped)
{
    AwakeAfterLoadQueue queue(kMemTest);
    Material* goneBefore = Make<Material>();
    Shader* shader = Make<Shader>();
    Material* goneDuring = Make<Material>();
    Material* kept = Make<Material>();
    queue.Add(*goneBefore);
    queue.Add(*shader);
    queue.Add(*goneDuring);
    queue.Add(*kept);
    InstanceID keptID = kept->GetInstanceID();
    DeleteObjectImmediately(goneBefore);
    s_DestroyOnAwake = goneDuring->GetInstanceID();
    queue.AwakeAll();
    ASSERT_EQ(s_Awoken.size(), 2u);
    EXPECT_EQ(s_Awoken[0].className, "Shader");
    EXPECT_EQ(s_Awoken[1].id, keptID);
}

TEST_F(AwakeAfterLoadQueueTest, AwakeAllInOrderKeepsAddOrderOutsideTheScriptList)
{
    AwakeAfterLoadQueue queue(kMemTest);
    Material* older = Make<Material>();
    Material* newer = Make<Material>();
    TestScriptHost* lateScript = Make<TestScriptHost>();
    TestScriptHost* earlyScript = Make<TestScriptHost>();
    lateScript->m_Order = 5;
    queue.Add(*older);
    queue.Add(*newer);
    queue.Add(*lateScript);
    queue.Add(*earlyScript);
    queue.AwakeAllInOrder(kAwakeActivation);
    std::vector<InstanceID> awoken;
    for (const AwakeRecord& record : s_Awoken)
    {
        awoken.push_back(record.id);
        EXPECT_EQ(record.mode, kAwakeActivation);
    }
    EXPECT_EQ(awoken, (std::vector<InstanceID>{older->GetInstanceID(), newer->GetInstanceID(), earlyScript->GetInstanceID(),
                                                lateScript->GetInstanceID()}));
}

TEST_F(AwakeAfterLoadQueueTest, RegisterAllPutsLoadedObjectsInTheRegistry)
{
    const InstanceID kLoadedID = 2468;
    Object* loaded = Object::CreateByType(Material::GetTypeStatic(), Material::GetTypeStatic(), kLoadedID, kMemBaseObject,
                                          CreationMode::FromLoadingThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Object::FindRegisteredObject(kLoadedID), nullptr);
    AwakeAfterLoadQueue queue(kMemTest);
    queue.Add(*loaded);
    queue.RegisterAll();
    EXPECT_EQ(Object::FindRegisteredObject(kLoadedID), loaded);
    EXPECT_TRUE(loaded->Is<Material>());
}
} // namespace
