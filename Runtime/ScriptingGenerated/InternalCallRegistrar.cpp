#include "Runtime/ScriptingGenerated/InternalCallRegistrar.h"

#include "Modules/AssetBundle/AssetBundleBindings.h"
#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundleBindings.h"
#include "Runtime/Export/ComponentSearch.bindings.h"
#include "Runtime/Export/MonoBehaviourInvoke.bindings.h"
#include "Runtime/Export/TextAsset.bindings.h"
#include "Runtime/Misc/CachingBindings.h"
#include "Runtime/Misc/CachingVersionBindings.h"
#include "Runtime/Misc/ResourceManagerBindings.h"
#include "Runtime/Scripting/InternalCalls.h"

void InternalCallRegistrar()
{
#define DAVOR_INTERNAL_CALL(Name, Function) RegisterInternalCall(Name, reinterpret_cast<const void*>(Function));
#include "Runtime/ScriptingGenerated/InternalCallList.h"
#undef DAVOR_INTERNAL_CALL
}

