#include "Runtime/Misc/EngineInitialize.h"

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
struct ModuleRegistration
{
    const char* name;
    bool (*registerClasses)();
};

// "Core" first: the other modules' classes derive from its records.
constexpr ModuleRegistration kModuleRegistrations[] = {
    {"RegisterCoreModuleClasses", &RegisterCoreModuleClasses},
    {"RegisterGameObjectClasses", &RegisterGameObjectClasses},
    {"RegisterTransformClasses", &RegisterTransformClasses},
    {"RegisterRectTransformClasses", &RegisterRectTransformClasses},
};

bool Fail(const char* step)
{
    ErrorString(FormatString("InitializeEngine: %s failed", step));
    return false;
}
} // namespace

bool InitializeEngine()
{
    for (const ModuleRegistration& module : kModuleRegistrations)
    {
        if (!module.registerClasses())
            return Fail(module.name);
    }
    // The statics the modules registered while registering their classes.
    StaticInitRegistry::InitializeAll();

    if (!TypeRegistry::InitializeAllTypes())
        return Fail("TypeRegistry::InitializeAllTypes");
    ClassIDRenameTable::Initialize();
    AwakeAfterLoadQueue::RegisterOrder();

    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(Object::GetTypeStatic());
    Transform::RegisterMessageHandlers(handler);
    UI::RectTransform::RegisterMessageHandlers(handler);
    // No graphics start follows in this player, so the tables are completed here.
    handler.ResolveCallbacks();

    InitializeManagerTypes();
    JobSystemInitialize();
    RegisterCorePlayerLoopCallbacks();
    TypeRegistry::RunStartUpCallbacks();
    return true;
}

void ShutDownEngineCore()
{
    JobSystemStopWorkers();
    GetMessageHandler().Cleanup();
    TypeRegistry::RunShutDownCallbacks();
}
