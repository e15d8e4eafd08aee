// Test helper shared by the suites that build small scenes by hand: a game object with a fresh
// transform, optionally under a parent, activated.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

inline GameObject& MakeActiveTestGameObject(const char* name, GameObject* parent = nullptr)
{
    GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    go->SetName(name);
    Transform& transform = *static_cast<Transform*>(Object::CreateByType(Transform::GetTypeStatic(), Transform::GetTypeStatic()));
    transform.Reset();
    go->AddComponentToList(transform);
    if (parent != nullptr)
    {
        EXPECT_TRUE(transform.SetParent(static_cast<Transform*>(parent->GetTransformComponent()), Transform::kLocalPositionStays));
    }
    go->Activate();
    return *go;
}
