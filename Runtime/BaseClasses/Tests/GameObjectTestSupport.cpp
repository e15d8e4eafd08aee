#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"

namespace gotest
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

MessageIdentifier kTestPing("OnTestPing", MessageIdentifier::kNoOptions);
MessageIdentifier kTestScriptOnly("OnTestScriptOnly", MessageIdentifier::kSendToScripts);
MessageIdentifier kTestCached("OnTestCached", MessageIdentifier::kSendToScripts | MessageIdentifier::kUseNotificationCache);

namespace
{
std::string Label(const Davor::Component& c)
{
    return std::string(c.GetGameObjectPtr() != nullptr ? c.GetGameObjectPtr()->GetName() : "-") + "/" +
           c.GetClassName();
}

GameObject* ParentOf(Davor::Component& transform)
{
    TestTransform* parent = static_cast<TestTransform&>(transform).m_Parent;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}
uint32_t ChildCount(Davor::Component& transform)
{
    return static_cast<uint32_t>(static_cast<TestTransform&>(transform).m_Children.size());
}
GameObject* ChildAt(Davor::Component& transform, uint32_t index)
{
    return static_cast<TestTransform&>(transform).m_Children[index]->GetGameObjectPtr();
}
GameObjectHierarchyAccess s_Access = {nullptr, &ParentOf, &ChildCount, &ChildAt};

void HandlePing(Object* receiver, int32_t, MessageData& data)
{
    auto* c = static_cast<TracingComponent*>(receiver);
    Trace().push_back("ping " + Label(*c));
    if (c->m_OnPing)
        c->m_OnPing(data);
}
} // namespace

TestTransform::~TestTransform()
{
    SetParent(nullptr);
    for (TestTransform* child : m_Children)
        child->m_Parent = nullptr;
}

void TestTransform::SetParent(TestTransform* parent)
{
    if (m_Parent != nullptr)
    {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = parent;
    if (parent != nullptr)
        parent->m_Children.push_back(this);
    if (GetGameObjectPtr() != nullptr)
        GetGameObject().RefreshActivationAfterParentChange();
}

void TracingComponent::AwakeAfterLoad(AwakeMode mode)
{
    Trace().push_back("awake " + Label(*this) + " " + std::to_string(mode));
    if (m_OnAwake)
        m_OnAwake();
}

void TracingComponent::Deactivate(int32_t deactivateMode)
{
    Trace().push_back("deactivate " + Label(*this) + " " + std::to_string(deactivateMode));
    if (m_OnDeactivate)
        m_OnDeactivate();
}

TracingBehaviour::TracingBehaviour(MemLabelId label, CreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

void TracingBehaviour::Update()
{
    Trace().push_back("update " + Label(*this));
    if (m_OnUpdate)
        m_OnUpdate();
}

void TracingBehaviour::FixedUpdate()
{
    Trace().push_back("fixed " + Label(*this));
}

void TracingBehaviour::LateUpdate()
{
    Trace().push_back("late " + Label(*this));
}

void TracingBehaviour::AddToManager()
{
    ++m_AddCalls;
    GetBehaviourManager().AddBehaviour(m_UpdateNode, m_ExecutionOrder);
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, m_ExecutionOrder);
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, m_ExecutionOrder);
}

void TracingBehaviour::RemoveFromManager()
{
    ++m_RemoveCalls;
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
}

void GameObjectFixture::RegisterTestClasses()
{
    ASSERT_TRUE(RegisterGameObjectClasses());
    ASSERT_TRUE(RegisterObjectClass<TestTransform>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TracingComponent>("Test"));
    ASSERT_TRUE(RegisterObjectClass<TracingBehaviour>("Test"));
}

void GameObjectFixture::SetUp()
{
    Trace().clear();
    ObjectModelFixture::SetUp();
    GetMessageHandler().Initialize(Object::GetTypeStatic());
    GetMessageHandler().RegisterHandler(TracingComponent::GetTypeStatic(), kTestPing, &HandlePing, nullptr);
    RegisterTestHandlers();
    GetMessageHandler().ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();
    s_Access.transformType = TestTransform::GetTypeStatic();
    SetGameObjectHierarchyAccess(&s_Access);
}

void GameObjectFixture::TearDown()
{
    SetGameObjectHierarchyAccess(nullptr);
    TypeRegistry::RunShutDownCallbacks();
    GetMessageHandler().Cleanup();
    ObjectModelFixture::TearDown();
}

GameObject& GameObjectFixture::MakeGameObject(const char* name, GameObject* parent, bool active)
{
    GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    go->SetName(name);
    TestTransform& transform = AddComponent<TestTransform>(*go);
    if (parent != nullptr)
        transform.SetParent(&TransformOf(*parent));
    if (active)
        go->Activate();
    return *go;
}
} // namespace gotest

DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(gotest::TestTransform, "TestTransform", "", 93000, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(gotest::TracingComponent, "TracingComponent", "", 93001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(gotest::TracingBehaviour, "TracingBehaviour", "", 93002, kTypeNoFlags)
