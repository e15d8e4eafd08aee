#include "Runtime/Transform/Tests/TransformTestFixture.h"

#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/RectTransform.h"

namespace transformtest
{
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

namespace
{
template <const MessageIdentifier& Message>
void Record(Object* receiver, int32_t, MessageData&)
{
    Received().push_back(std::string(static_cast<Davor::Component*>(receiver)->GetName()) + ":" + Message.GetName());
}

void ExpectSubtree(Transform& transform, TransformHierarchy* hierarchy, int32_t& at, uint32_t parentIndex)
{
    TransformAccess access = transform.GetTransformAccessNoWait();
    EXPECT_EQ(access.hierarchy, hierarchy) << transform.GetName();
    EXPECT_EQ(int32_t(access.index), at) << transform.GetName() << " out of node order";
    if (access.hierarchy != hierarchy || int32_t(access.index) != at)
        return;
    EXPECT_EQ(hierarchy->mainThreadOnlyTransformPointers[at], &transform);
    EXPECT_EQ(hierarchy->parentIndices[at], parentIndex) << transform.GetName();
    uint32_t node = uint32_t(at);
    at = hierarchy->nextIndices[at];
    uint32_t visited = 1;
    for (uint32_t i = 0; i < transform.GetChildCount(); ++i)
    {
        int32_t before = at;
        ExpectSubtree(transform.GetChild(i), hierarchy, at, node);
        for (int32_t k = before; k != at && k != -1; k = hierarchy->nextIndices[k])
            ++visited;
    }
    EXPECT_EQ(hierarchy->deepChildCount[node], visited) << transform.GetName();
}
} // namespace

void TransformFixture::RegisterTestClasses()
{
    ASSERT_TRUE(RegisterGameObjectClasses());
    ASSERT_TRUE(RegisterTransformClasses());
    ASSERT_TRUE(RegisterRectTransformClasses());
    ASSERT_TRUE(RegisterObjectClass<MessageRecorder>("Test"));
    ASSERT_TRUE(RegisterObjectClass<DeactivationHook>("Test"));
}

void TransformFixture::SetUp()
{
    Received().clear();
    ObjectModelFixture::SetUp();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(Object::GetTypeStatic());
    Transform::RegisterMessageHandlers(handler);
    UI::RectTransform::RegisterMessageHandlers(handler);
    handler.RegisterHandler(MessageRecorder::GetTypeStatic(), UI::RectTransform::kRectTransformDimensionsChange,
                            &Record<UI::RectTransform::kRectTransformDimensionsChange>, nullptr);
    handler.RegisterHandler(MessageRecorder::GetTypeStatic(), Transform::kBeforeTransformParentChanged,
                            &Record<Transform::kBeforeTransformParentChanged>, nullptr);
    handler.RegisterHandler(MessageRecorder::GetTypeStatic(), Transform::kTransformParentChanged, &Record<Transform::kTransformParentChanged>, nullptr);
    handler.RegisterHandler(MessageRecorder::GetTypeStatic(), Transform::kTransformChildrenChanged, &Record<Transform::kTransformChildrenChanged>,
                            nullptr);
    handler.ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();
}

void TransformFixture::TearDown()
{
    // Children before parents, components before their game object.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
    {
        GameObject* go = *it;
        while (go->GetComponentCount() > 0)
        {
            Davor::Component* component = go->GetComponentAtIndex(go->GetComponentCount() - 1);
            go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
            Object::DeleteRegisteredObject(component);
        }
        Object::DeleteRegisteredObject(go);
    }
    m_Made.clear();
    TypeRegistry::RunShutDownCallbacks();
    GetMessageHandler().Cleanup();
    ObjectModelFixture::TearDown();
}

Transform& TransformFixture::Make(const char* name, Transform* parent, const TypeRecord* type)
{
    GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    go->SetName(name);
    Transform& transform = *static_cast<Transform*>(Object::CreateByType(Transform::GetTypeStatic(), type != nullptr ? type : Transform::GetTypeStatic()));
    transform.Reset();
    go->AddComponentToList(transform);
    Add<MessageRecorder>(*go);
    if (parent != nullptr)
    {
        EXPECT_TRUE(transform.SetParent(parent, Transform::kLocalPositionStays));
    }
    m_Made.push_back(go);
    Received().clear();
    return transform;
}

void TransformFixture::ExpectStorageMatchesTree(Transform& root)
{
    ASSERT_EQ(root.GetParent(), nullptr);
    TransformHierarchy* hierarchy = root.GetTransformAccessNoWait().hierarchy;
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(root.GetTransformAccessNoWait().index, 0u);
    int32_t at = 0;
    ExpectSubtree(root, hierarchy, at, kInvalidNodeIndex);
    EXPECT_EQ(at, -1) << "nodes after the last transform";
}
} // namespace transformtest

DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(transformtest::DeactivationHook, "TransformDeactivationHook", "", 93101, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(transformtest::MessageRecorder, "TransformMessageRecorder", "", 93100, kTypeNoFlags)
