#include "Runtime/Serialize/ObjectTransfers.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"

void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Clear();
    const TypeRecord* type = object.GetTypeRecord();
    // Script fields lie in the host's script instance, not in the object: their offsets are
    // recorded relative to the instance so property bindings can find them there.
    const void* instanceAddress = nullptr;
    size_t instanceSize = 0;
    // Only classes with the host attribute hand out a reference.
    if (IManagedObjectHost* host = GetManagedObjectHost(&object))
    {
        SerializableManagedRef* reference = host->GetManagedReference();
        ScriptingObjectPtr instance = reference != nullptr ? reference->GetInstance(object) : nullptr;
        if (instance != nullptr)
        {
            instanceAddress = instance;
            int32_t size = ScriptingClassGetInstanceSize(ScriptingObjectGetClass(instance));
            instanceSize = size > 0 ? static_cast<size_t>(size) : 0;
        }
    }
    TypeTreeBuildTransfer transfer(tree, options, &object, static_cast<size_t>(type->size), instanceAddress, instanceSize);
    object.TransferTypeTree(transfer);
}
