#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Managed/ManagedCommandList.h"
#include "Runtime/Serialize/Managed/ManagedFieldHandlers.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
void Run(void* transfer, uint8_t kind, uint8_t variant, ScriptingObjectPtr instance, ScriptingClassPtr klass,
         ManagedCommandListCacheSlot* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    EnsureManagedTransferTables();
    auto* scriptClass = reinterpret_cast<ScriptRuntime::ScriptClass*>(klass);
    const ManagedCommandListKey key = MakeManagedCommandListKey(kind, variant);
    bool depthReported = false;
    const ManagedCommandList* list = GetManagedCommandList(cache, scriptClass, key, depthReported);
    ManagedCommandList temporary;
    if (list == nullptr)
    {
        ManagedBuildContext context;
        context.klass = scriptClass;
        context.startClass = scriptClass;
        context.key = key;
        context.table = GetManagedTransferTable(kind);
        BuildManagedCommandList(context, temporary, depthReported, false, nullptr);
        list = &temporary;
    }
    ManagedFieldContext context;
    context.isObject = true;
    context.base = reinterpret_cast<uint8_t*>(instance);
    context.klass = scriptClass;
    context.structOffset = -1;
    const ManagedFieldCommand* begin = list->commands.data();
    RunManagedCommandList(begin, begin + list->commands.size(), transfer, context);
}
} // namespace

void TransferManagedObject(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, ManagedCommandListCacheSlot* cache)
{
    Run(&transfer, kManagedBinaryRead, kManagedVariantNormal, instance, klass, cache);
}

void TransferManagedObject(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, ManagedCommandListCacheSlot* cache)
{
    Run(&transfer, kManagedBinaryWrite, kManagedVariantNormal, instance, klass, cache);
}

void TransferManagedObject(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, ManagedCommandListCacheSlot* cache)
{
    Run(&transfer, kManagedConvertingRead, kManagedVariantNormal, instance, klass, cache);
}

void TransferManagedObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, ManagedCommandListCacheSlot* cache)
{
    Run(&transfer, kManagedTypeTreeBuild, kManagedVariantNormal, instance, klass, cache);
}

void TransferManagedObject(InstanceIDRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, ManagedCommandListCacheSlot* cache)
{
    Run(&transfer, kManagedInstanceIDRemap, kManagedVariantReferencesOnly, instance, klass, cache);
}

const char* GetManagedClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? reinterpret_cast<ScriptRuntime::ScriptClass*>(klass)->name : "";
}

ScriptingObjectPtr ResolveManagedReference(InstanceID id, ScriptingClassPtr fieldClass, uint32_t transferOptions)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = nullptr;
    if ((transferOptions & kThreadedSerialization) != 0)
    {
        {
            ObjectRegistryLock lock;
            object = Object::FindRegisteredObjectLockHeld(id);
        }
        // On the loading thread an object not yet in memory is produced now and read by the same
        // load; its wrapper is bound at once.
        if (object == nullptr)
            if (PersistentManager* manager = GetPersistentManagerPtr())
                object = manager->FindOrProduceUnread(id);
    }
    else
        object = PPtr<Object>::Dereference(id);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
    if (wrapper == nullptr)
        return nullptr;
    // A reference of another class than the field's would break the field's type: store none.
    auto* wrapperClass = reinterpret_cast<ScriptRuntime::ScriptClass*>(ScriptingObjectGetClass(wrapper));
    if (fieldClass != nullptr && !ScriptRuntime::IsSubclassOf(wrapperClass, reinterpret_cast<ScriptRuntime::ScriptClass*>(fieldClass), false))
        return nullptr;
    return wrapper;
}
