#include "Runtime/Export/ComponentSearch.bindings.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingComponentSearch.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
template <typename T>
T& Self(ScriptingObjectPtr self)
{
    Object* object = GetCachedPtrFromScriptingWrapper(self);
    if (object == nullptr || !object->Is<T>())
        RaiseNullReferenceExceptionNoMessage();
    return *static_cast<T*>(object);
}

ScriptingObjectPtr Run(GameObject& gameObject, ScriptingObjectPtr type, bool recursive, bool single, bool includeInactive,
                       bool searchParents, bool typed, ScriptingObjectPtr resultList = nullptr)
{
    ComponentSearchQuery query;
    query.gameObject = &gameObject;
    query.systemTypeInstance = type;
    query.resultList = resultList;
    query.recursive = recursive ? 1 : 0;
    query.single = single ? 1 : 0;
    query.includeInactive = includeInactive ? 1 : 0;
    query.searchParents = searchParents ? 1 : 0;
    query.useArrayOfRequestedType = typed ? 1 : 0;
    return GetComponentsImplementationOrRaise(query);
}
} // namespace

namespace GameObjectBindings
{
ScriptingObjectPtr GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return Run(Self<GameObject>(self), type, false, true, true, false, true);
}

void GetComponentFastPathICall(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* resultPlusOne)
{
    GameObject& gameObject = Self<GameObject>(self);
    resultPlusOne[-1] = GetComponentFastPath(gameObject, type);
}

ScriptingObjectPtr GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    return Run(Self<GameObject>(self), type, true, true, includeInactive, false, true);
}

ScriptingObjectPtr GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return Run(Self<GameObject>(self), type, true, true, false, true, true);
}

ScriptingObjectPtr GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useArrayOfRequestedType,
                                         bool recursive, bool includeInactive, bool searchParents, ScriptingObjectPtr resultList)
{
    return Run(Self<GameObject>(self), type, recursive, false, includeInactive, searchParents, useArrayOfRequestedType,
               resultList);
}
} // namespace GameObjectBindings

namespace ComponentBindings
{
void GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* resultPlusOne)
{
    Davor::Component& component = Self<Davor::Component>(self);
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        resultPlusOne[-1] = nullptr;
        RaiseNullReferenceExceptionNoMessage();
    }
    resultPlusOne[-1] = GameObjectBindings::GetComponentFastPath(*gameObject, type);
}

void GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList)
{
    Davor::Component& component = Self<Davor::Component>(self);
    if (component.GetGameObjectPtr() == nullptr)
        RaiseNullReferenceExceptionNoMessage();
    Run(*component.GetGameObjectPtr(), type, false, false, true, false, false, resultList);
}
} // namespace ComponentBindings
