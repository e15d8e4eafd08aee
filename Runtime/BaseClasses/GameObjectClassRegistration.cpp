#include "Runtime/BaseClasses/GameObjectClassRegistration.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"

bool RegisterGameObjectClasses()
{
    constexpr const char* kModule = "Core";
    bool ok = RegisterObjectClass<Davor::Component>(kModule);
    ok &= RegisterObjectClass<Behaviour>(kModule, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass);
    ok &= RegisterObjectClass<GameObject>(kModule, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
    static const TypeAttribute kTagManagerAttributes[] = {{&NoReferencesToScanAttribute, nullptr}};
    ok &= RegisterObjectClass<TagManager>(kModule, nullptr, nullptr, nullptr, kTagManagerAttributes, 1);
    return ok;
}
