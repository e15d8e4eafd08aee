#include "Modules/DavorWebRequestAssetBundle/DavorWebRequestAssetBundleModule.h"

#include "Runtime/Modules/ModuleCallbackRegistry.h"

namespace
{
ModuleDescription s_Module;
bool s_Present = false;

void Nothing(void*)
{
}

void Started(void*)
{
    s_Present = true;
}

void Shutdown(void*)
{
    s_Present = false;
}
} // namespace

void RegisterModule_DavorWebRequestAssetBundle()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.AddModule(&s_Module);
    registry.GetSecondCallbacks().Register(&Nothing);
    registry.GetAfterStartCallbacks().Register(&Started);
    registry.GetShutdownCallbacks().Register(&Shutdown);
}

bool IsDavorWebRequestAssetBundleModulePresent()
{
    return s_Present;
}
