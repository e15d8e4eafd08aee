// A started object model with game objects, transforms and a component that records the
// transform messages it receives; game objects made here are deleted at the end of the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Transform/Transform.h"

namespace transformtest
{
// Every transform message received, as "<game object>:<message>", in order.
std::vector<std::string>& Received();

class MessageRecorder : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(MessageRecorder, Davor::Component)
public:
    MessageRecorder(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
};

// Runs a test's code while its game object deactivates it.
class DeactivationHook : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(DeactivationHook, Davor::Component)
public:
    DeactivationHook(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
    void Deactivate(int32_t deactivateMode) override
    {
        if (onDeactivate)
            onDeactivate();
        Davor::Component::Deactivate(deactivateMode);
    }
    std::function<void()> onDeactivate;
};

class TransformFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override;
    void SetUp() override;
    void TearDown() override;

    // A game object with a transform and a message recorder, under parent (may be null), keeping
    // its local values.
    Transform& Make(const char* name, Transform* parent = nullptr, const TypeRecord* type = nullptr);
    template <typename T>
    T& Add(GameObject& go)
    {
        T* component = static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
        go.AddComponentToList(*component);
        return *component;
    }

    // The hierarchy's node order and parent indices agree with the transforms' links.
    static void ExpectStorageMatchesTree(Transform& root);

    std::vector<GameObject*> m_Made;
};
} // namespace transformtest
