#include "Runtime/BaseClasses/CoreModuleRegistration.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/TextAsset.h"

bool RegisterCoreModuleClasses()
{
    constexpr const char* kModule = "Core";
    bool ok = TypeRegistry::RegisterMessageParameterTypes();
    // Object itself is registered with the object registry.
    ok &= RegisterObjectClass<LevelGameManager>(kModule);
    ok &= RegisterObjectClass<GlobalGameManager>(kModule);
    ok &= RegisterObjectClass<GameManager>(kModule);
    ok &= RegisterObjectClass<EditorExtension>(kModule);
    ok &= RegisterObjectClass<NamedObject>(kModule);
    ok &= RegisterObjectClass<RuntimeInitializeOnLoadManager>(kModule);
    ok &= RegisterObjectClass<TimeManager>(kModule);
    ok &= RegisterObjectClass<BuildSettings>(kModule);
    ok &= RegisterObjectClass<DelayedCallManager>(kModule);
    ok &= RegisterObjectClass<PlayerSettings>(kModule, &PlayerSettings::RegisterRenamedFields);
    ok &= RegisterObjectClass<QualitySettings>(kModule);
    // The collector of unused objects marks these but does not follow what they list.
    static const TypeAttribute kCollectorLeafAttributes[] = {{&NoReferencesToScanAttribute, nullptr}};
    ok &= RegisterObjectClass<PreloadData>(kModule, nullptr, nullptr, nullptr, kCollectorLeafAttributes, 1);
    ok &= RegisterObjectClass<TextAsset>(kModule);
    ok &= RegisterObjectClass<ResourceManager>(kModule, nullptr, nullptr, nullptr, kCollectorLeafAttributes, 1);
    ok &= RegisterObjectClass<InputManager>(kModule, &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
    return ok;
}
