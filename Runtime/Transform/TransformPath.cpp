#include "Runtime/Transform/TransformPath.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr int kMaxPathDepth = 2000;
int s_PathDepth = 0;

struct DepthGuard
{
    DepthGuard() { ++s_PathDepth; }
    ~DepthGuard() { --s_PathDepth; }
};

bool NameEquals(const Transform& transform, const char* name, size_t length)
{
    const char* own = transform.GetName();
    return std::strlen(own) == length && std::memcmp(own, name, length) == 0;
}

bool IsGameObjectActive(const Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

Transform* SearchList(const GameObjectList& list, const char* name, size_t length, const char* rest, bool absolute)
{
    for (ListNode<GameObject>* node = list.begin_node(); node != list.end_node(); node = node->GetNext())
    {
        GameObject* go = node->GetData();
        if (go == nullptr || std::strlen(go->GetName()) != length || std::memcmp(go->GetName(), name, length) != 0)
            continue;
        Transform* transform = static_cast<Transform*>(go->FindComponentOfType(Transform::GetTypeStatic()));
        if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
            continue;
        Transform* found = nullptr;
        if (rest == nullptr)
            found = go->IsActive() ? transform : nullptr;
        else
            found = FindRelativeTransformWithPath(*transform, rest, true);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
} // namespace

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool activeOnly)
{
    DepthGuard guard;
    if (s_PathDepth > kMaxPathDepth)
        return nullptr;
    if (path == nullptr || *path == '\0')
        return &transform;
    if (path[0] == '.' && path[1] == '.' && (path[2] == '/' || path[2] == '\0'))
    {
        Transform* parent = transform.GetParent();
        if (path[2] == '\0' || parent == nullptr)
            return parent;
        return FindRelativeTransformWithPath(*parent, path + 3, false);
    }
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    // A handler of a later step may reorder the children; search a copy.
    dynamic_array<Transform*> children(transform.GetChildrenInternal(), kMemTempAlloc);
    for (Transform* child : children)
    {
        if (activeOnly && !IsGameObjectActive(*child))
            continue;
        if (!NameEquals(*child, path, length))
            continue;
        if (slash == nullptr)
            return child;
        if (Transform* found = FindRelativeTransformWithPath(*child, slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (*path == '\0')
        return nullptr;
    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    const char* rest = slash != nullptr ? slash + 1 : nullptr;
    if (Transform* found = SearchList(GameObject::GetActiveTaggedGameObjects(), path, length, rest, absolute))
        return found;
    return SearchList(GameObject::GetActiveUntaggedGameObjects(), path, length, rest, absolute);
}

core::string CalculateTransformPath(const Transform& transform, const Transform* root)
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = &transform; t != nullptr && t != root; t = t->GetParent())
        chain.push_back(t);
    core::string path;
    path.reserve(512);
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetName();
        if (i > 0)
            path += "/";
    }
    return path;
}
