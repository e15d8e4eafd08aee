// Test support for game objects, components and behaviours: a small stand-in transform that
// gives game objects a parent and children, components and behaviours that record what the
// game object does to them, test messages, and a fixture that starts the object model with
// the message tables and the class callbacks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/GameCode/BehaviourManager.h"

namespace gotest
{
// Everything the test classes record, in order ("awake go/Class mode", "deactivate ...", ...).
std::vector<std::string>& Trace();

class TestTransform : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(TestTransform, Davor::Component)
public:
    TestTransform(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
    ~TestTransform() override;
    // Reparents and lets the game object refresh its activation.
    void SetParent(TestTransform* parent);

    TestTransform* m_Parent = nullptr;
    std::vector<TestTransform*> m_Children;
};

class TracingComponent : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(TracingComponent, Davor::Component)
public:
    TracingComponent(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(int32_t deactivateMode) override;
    uint32_t GetSupportedMessages() override { return m_Supported; }
    void SupportedMessagesChanged(uint32_t mask) override { m_SeenMasks.push_back(mask); }

    uint32_t m_Supported = 0;
    std::vector<uint32_t> m_SeenMasks;
    std::function<void()> m_OnDeactivate;
    std::function<void()> m_OnAwake;
    std::function<void(MessageData&)> m_OnPing;
};

class TracingBehaviour : public Behaviour
{
    DAVOR_DECLARE_OBJECT_CLASS(TracingBehaviour, Behaviour)
public:
    TracingBehaviour(MemLabelId label, CreationMode mode);

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int32_t m_ExecutionOrder = 0;
    int m_AddCalls = 0;
    int m_RemoveCalls = 0;
    std::function<void()> m_OnUpdate;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

// Declared by the tests: no option, sent to scripts, cached support.
extern MessageIdentifier kTestPing;
extern MessageIdentifier kTestScriptOnly;
extern MessageIdentifier kTestCached;

class GameObjectFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override;
    void SetUp() override;
    void TearDown() override;
    // Hook for a test's own handler registrations, before the tables are resolved.
    virtual void RegisterTestHandlers() {}

    // A game object with a TestTransform, named, under parent (may be null), active or not.
    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, bool active = true);
    template <typename T>
    T& AddComponent(GameObject& go)
    {
        T* component = static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
        go.AddComponentToList(*component);
        return *component;
    }
    static TestTransform& TransformOf(GameObject& go)
    {
        return *static_cast<TestTransform*>(go.GetTransformComponent());
    }
};
} // namespace gotest
