#include "Runtime/Scripting/ScriptingComponentSearch.h"

#include "Platform/ScriptRuntime/ScriptList.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"
#include "Runtime/Transform/Transform.h"

const char* const kHierarchyLoadingGuardMessage =
    "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.";

namespace
{
using ScriptRuntime::ScriptClass;

ScriptClass* ToClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptClass*>(klass);
}

// Every script list shares this layout after the object header: item array, size, version.
struct ScriptListFields
{
    ScriptRuntime::Array* items;
    int32_t size;
    int32_t version;
};
static_assert(ScriptRuntime::kObjectHeaderSize + sizeof(ScriptListFields) == sizeof(ScriptRuntime::List<ScriptRuntime::Object*>));

struct Matcher
{
    ComponentSearchKind kind;
    const TypeRecord* nativeType;
    ScriptClass* klass;

    // A script component's class is the class of its script; other hosts' that of their instance.
    static ScriptClass* ScriptClassOf(Davor::Component& component)
    {
        if (component.Is<MonoBehaviour>())
            return ToClass(static_cast<MonoBehaviour&>(component).GetClass());
        if (!component.IsManagedObjectHost())
            return nullptr;
        ScriptingObjectPtr instance = component.GetCachedScriptingObject();
        return instance != nullptr ? ToClass(ScriptingObjectGetClass(instance)) : nullptr;
    }

    bool Matches(Davor::Component& component) const
    {
        switch (kind)
        {
            case kComponentSearchNative:
                return component.IsDerivedFrom(nativeType);
            case kComponentSearchScriptClass:
            {
                ScriptClass* own = ScriptClassOf(component);
                return own != nullptr && ScriptRuntime::IsSubclassOf(own, klass, false);
            }
            case kComponentSearchInterface:
            {
                ScriptClass* own = ScriptClassOf(component);
                if (own == nullptr && !component.IsManagedObjectHost())
                    own = ToClass(GetScriptingClassForRuntimeTypeIndex(component.GetRuntimeTypeIndex()));
                return own != nullptr && ScriptRuntime::IsSubclassOf(own, klass, true);
            }
        }
        return false;
    }
};

struct Search
{
    const ComponentSearchQuery& query;
    Matcher matcher;
    dynamic_array<Davor::Component*> found{kMemTempAlloc};
    ScriptingExceptionPtr* exception;

    // True when a single search found its match.
    bool VisitObject(GameObject& gameObject)
    {
        for (uint32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Davor::Component* component = gameObject.GetComponentAtIndex(i);
            if (component == nullptr || !matcher.Matches(*component))
                continue;
            if (found.empty() && found.capacity() < 10)
                found.reserve(10);
            found.push_back(component);
            if (query.single)
                return true;
        }
        return false;
    }

    // False when the search must stop (a match of a single search, or the guard).
    bool VisitChildren(GameObject& gameObject)
    {
        Transform* transform = static_cast<Transform*>(gameObject.QueryComponent<Transform>());
        if (transform == nullptr)
            return true;
        for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child == nullptr)
            {
                *exception = CreateInvalidOperationException("%s", kHierarchyLoadingGuardMessage);
                return false;
            }
            if (!child->IsSelfActive() && !query.includeInactive)
                continue;
            if (VisitObject(*child))
                return false;
            if (!VisitChildren(*child))
                return false;
        }
        return true;
    }

    void Run()
    {
        GameObject& start = *query.gameObject;
        if (!query.recursive)
        {
            VisitObject(start);
            return;
        }
        if (query.searchParents == 1)
        {
            for (GameObject* at = &start; at != nullptr;)
            {
                if ((at->IsActive() || query.includeInactive) && VisitObject(*at))
                    return;
                Transform* transform = at->QueryComponent<Transform>();
                Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
                at = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
            }
            return;
        }
        if (VisitObject(start))
            return;
        VisitChildren(start);
    }
};

ScriptingClassPtr ComponentClass()
{
    if (const CoreScriptingClasses* core = PeekCoreScriptingClasses())
        return core->Component;
    return nullptr;
}
} // namespace

ComponentSearchKind ClassifyComponentSearchType(ScriptingClassPtr klass, const TypeRecord** nativeType)
{
    *nativeType = GetNativeTypeFromClassTable(klass);
    if (*nativeType != nullptr)
        return kComponentSearchNative;
    ScriptClass* scriptClass = ToClass(klass);
    if (scriptClass != nullptr && scriptClass->Is(ScriptRuntime::kClassInterface))
        return kComponentSearchInterface;
    return kComponentSearchScriptClass;
}

ScriptingObjectPtr GetComponentsImplementation(const ComponentSearchQuery& query, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    if (query.systemTypeInstance == nullptr)
    {
        *exception = CreateArgumentException("Type cannot be null.");
        return nullptr;
    }
    if (query.gameObject == nullptr)
        return nullptr;
    ScriptingClassPtr requested = reinterpret_cast<ScriptingClassPtr>(
        ScriptRuntime::GetClassOfTypeObject(reinterpret_cast<ScriptRuntime::Object*>(query.systemTypeInstance)));

    Search search{query, {}, {}, exception};
    search.matcher.kind = ClassifyComponentSearchType(requested, &search.matcher.nativeType);
    search.matcher.klass = ToClass(requested);
    search.Run();
    if (*exception != nullptr && query.resultList == nullptr)
        return nullptr;

    if (query.single)
        return !search.found.empty() ? GetOrCreateScriptingWrapper(search.found[0]) : nullptr;

    ScriptingClassPtr elementClass = query.useArrayOfRequestedType ? requested : ComponentClass();
    const int32_t count = static_cast<int32_t>(search.found.size());
    if (query.resultList != nullptr)
    {
        // Matches found before the guard fired stay in the list.
        auto* list = reinterpret_cast<ScriptListFields*>(reinterpret_cast<char*>(query.resultList) + ScriptRuntime::kObjectHeaderSize);
        if (list->items == nullptr || list->items->GetLength() < count)
            list->items = reinterpret_cast<ScriptRuntime::Array*>(ScriptingArrayNew(elementClass, sizeof(void*), count));
        ScriptingObjectPtr items = reinterpret_cast<ScriptingObjectPtr>(list->items);
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetRef(items, i, GetOrCreateScriptingWrapper(search.found[i]));
        for (int32_t i = count; i < list->items->GetLength(); ++i)
            ScriptingArraySetRef(items, i, nullptr);
        list->size = count;
        ++list->version;
        return nullptr;
    }
    if (*exception != nullptr)
        return nullptr;
    ScriptingObjectPtr array = ScriptingArrayNew(elementClass, sizeof(void*), count);
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(array, i, GetOrCreateScriptingWrapper(search.found[i]));
    return array;
}

ScriptingObjectPtr GetComponentsImplementationOrRaise(const ComponentSearchQuery& query)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = GetComponentsImplementation(query, &exception);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}

namespace GameObjectBindings
{
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemTypeInstance)
{
    if (systemTypeInstance != nullptr)
    {
        ScriptingClassPtr requested = reinterpret_cast<ScriptingClassPtr>(
            ScriptRuntime::GetClassOfTypeObject(reinterpret_cast<ScriptRuntime::Object*>(systemTypeInstance)));
        const TypeRecord* nativeType = nullptr;
        if (ClassifyComponentSearchType(requested, &nativeType) == kComponentSearchNative)
            return GetOrCreateScriptingWrapper(gameObject.FindComponentOfType(nativeType));
    }
    ComponentSearchQuery query;
    query.gameObject = &gameObject;
    query.systemTypeInstance = systemTypeInstance;
    query.single = 1;
    query.includeInactive = 1;
    query.useArrayOfRequestedType = 1;
    return GetComponentsImplementationOrRaise(query);
}
} // namespace GameObjectBindings
