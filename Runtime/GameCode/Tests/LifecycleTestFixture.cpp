#include "Runtime/GameCode/Tests/LifecycleTestFixture.h"

#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Tests/TestGameObjects.h"

namespace lifecycletest
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

bool g_CameraDestroysItselfOnReset = false;
bool g_CameraDestroysItselfOnRuntimeAwake = false;

std::string Label(const Object& object)
{
    return std::string(object.GetName()) + "/" + object.GetTypeRecord()->GetName();
}

Traced::~Traced()
{
    Trace().push_back("destroyed " + Label(*this));
}

void Traced::Reset()
{
    Davor::Component::Reset();
    if (g_CameraDestroysItselfOnReset && Is<TestCamera>())
    {
        g_CameraDestroysItselfOnReset = false;
        DestroyObjectUnchecked(this);
    }
}

void Traced::AwakeAfterLoad(AwakeMode mode)
{
    Trace().push_back("awake " + Label(*this) + " " + std::to_string(mode));
    if (g_CameraDestroysItselfOnRuntimeAwake && mode == kAwakeCreatedAtRuntime && Is<TestCamera>())
    {
        g_CameraDestroysItselfOnRuntimeAwake = false;
        DestroyObjectUnchecked(this);
    }
}

void Traced::Deactivate(int32_t deactivateMode)
{
    Trace().push_back("deactivate " + Label(*this) + " " + std::to_string(deactivateMode));
    if (m_OnDeactivate)
        m_OnDeactivate();
}

void Traced::WillRemove()
{
    Trace().push_back("willremove " + Label(*this));
    if (m_OnWillRemove)
        m_OnWillRemove();
}

template <class TransferFunction>
void Traced::Transfer(TransferFunction& transfer)
{
    Davor::Component::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target");
}
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(Traced)

TracedBehaviour::TracedBehaviour(MemLabelId label, CreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

TracedBehaviour::~TracedBehaviour()
{
    Trace().push_back("destroyed " + Label(*this));
}

void TracedBehaviour::Update()
{
    Trace().push_back("update " + Label(*this));
    if (m_OnUpdate)
        m_OnUpdate();
}

void TracedBehaviour::FixedUpdate()
{
    Trace().push_back("fixed " + Label(*this));
    if (m_OnFixedUpdate)
        m_OnFixedUpdate();
}

void TracedBehaviour::LateUpdate()
{
    Trace().push_back("late " + Label(*this));
}

void TracedBehaviour::AddToManager()
{
    GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0);
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, 0);
}

void TracedBehaviour::RemoveFromManager()
{
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
}

void TracedBehaviour::Deactivate(int32_t deactivateMode)
{
    Trace().push_back("deactivate " + Label(*this) + " " + std::to_string(deactivateMode));
    Behaviour::Deactivate(deactivateMode);
}

void LifecycleFixture::RegisterTestClasses()
{
    ASSERT_TRUE(RegisterGameObjectClasses());
    ASSERT_TRUE(RegisterTransformClasses());
    ASSERT_TRUE(RegisterObjectClass<Traced>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestCamera>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestFlareLayer>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestCollider>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestBoxCollider>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestRigidbody2D>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestCompositeCollider2D>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TestHingeJoint2D>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TracedBehaviour>("Test"));
}

void LifecycleFixture::SetUp()
{
    Trace().clear();
    g_CameraDestroysItselfOnReset = false;
    g_CameraDestroysItselfOnRuntimeAwake = false;
    ObjectModelFixture::SetUp();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(Object::GetTypeStatic());
    Transform::RegisterMessageHandlers(handler);
    handler.ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();
    m_Time = static_cast<TimeManager*>(Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
    m_Time->Reset();
    SetGlobalManager(kTimeManagerIndex, m_Time);
    m_Calls = static_cast<DelayedCallManager*>(Object::CreateByType(DelayedCallManager::GetTypeStatic(), DelayedCallManager::GetTypeStatic()));
    SetGlobalManager(kDelayedCallManagerIndex, m_Calls);
}

void LifecycleFixture::TearDown()
{
    DeleteObjectImmediately(m_Calls);
    SetGlobalManager(kTimeManagerIndex, nullptr);
    DeleteObjectImmediately(m_Time);
    // Root game objects take their whole subtree with them.
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    std::vector<InstanceID> roots;
    for (Object* object : objects)
    {
        GameObject& go = *static_cast<GameObject*>(object);
        Davor::Component* transform = go.GetTransformComponent();
        if (transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr)
            roots.push_back(go.GetInstanceID());
    }
    for (InstanceID id : roots)
        DestroyObjectUnchecked(Object::FindRegisteredObject(id));
    TypeRegistry::RunShutDownCallbacks();
    GetMessageHandler().Cleanup();
    ObjectModelFixture::TearDown();
}

GameObject& LifecycleFixture::Make(const char* name, GameObject* parent)
{
    return MakeActiveTestGameObject(name, parent);
}

std::vector<std::string> LifecycleFixture::ComponentNames(const GameObject& go)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < go.GetComponentCount(); ++i)
        names.push_back(go.GetComponentAtIndex(i)->GetTypeRecord()->GetName());
    return names;
}
} // namespace lifecycletest

using namespace lifecycletest;
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(Traced, "Traced", "", 95000, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestCamera, "Camera", "", 95001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestFlareLayer, "FlareLayer", "", 95002, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestCollider, "Collider", "", 95003, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestBoxCollider, "BoxCollider", "", 95004, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestRigidbody2D, "Rigidbody2D", "", 95005, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestCompositeCollider2D, "CompositeCollider2D", "", 95006, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestHingeJoint2D, "HingeJoint2D", "", 95007, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TracedBehaviour, "TracedBehaviour", "", 95008, kTypeNoFlags)
