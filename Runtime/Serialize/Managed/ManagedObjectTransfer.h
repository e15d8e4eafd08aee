// Entry points through which an engine object that holds a script instance (a scripted
// component or asset) transfers the instance's serialized fields under each of the five transfer
// kinds, inside its own transfer. The fields are compiled once per script class into command
// lists (ManagedCommandList.h) and run by the command runner.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Managed/ManagedTransferTypes.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ConvertingReadTransfer;
class TypeTreeBuildTransfer;
class InstanceIDRemapTransfer;

// Transfers the fields of `instance` (an object of `klass`). With a cache slot the class's lists
// are built on first use and kept there (release with DestroyManagedCommandListCache); without
// one a temporary list is built for this call. A null instance or class transfers nothing. Makes
// the transfer tables on first use when CreateManagedTransferTables has not run yet.
void TransferManagedObject(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           ManagedCommandListCacheSlot* cache = nullptr);
void TransferManagedObject(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           ManagedCommandListCacheSlot* cache = nullptr);
void TransferManagedObject(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           ManagedCommandListCacheSlot* cache = nullptr);
void TransferManagedObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           ManagedCommandListCacheSlot* cache = nullptr);
void TransferManagedObject(InstanceIDRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           ManagedCommandListCacheSlot* cache = nullptr);
// The class's name as stored in type names (without its namespace).
const char* GetManagedClassName(ScriptingClassPtr klass);

// The fields pass for a host's templated transfer description, under whatever visitor runs it:
// the five visitors above transfer the fields (the converting read first makes the script class's
// name the current type name, so renames registered for the class apply); other visitors skip them.
template <class TransferFunction>
void TransferManagedFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           ManagedCommandListCacheSlot* cache = nullptr)
{
    if constexpr (requires { TransferManagedObject(transfer, instance, klass, cache); })
    {
        if constexpr (requires { transfer.SetCurrentTypeName(""); })
            if (klass != nullptr)
                transfer.SetCurrentTypeName(GetManagedClassName(klass));
        TransferManagedObject(transfer, instance, klass, cache);
    }
}

// Frees the lists published in a slot and empties it (when the script class's records go away).
void DestroyManagedCommandListCache(ManagedCommandListCacheSlot& cache);

// The script object for a stored reference (the engine object's wrapper, made when missing): null
// for ID 0, for an ID no live object has, and for an object whose script class does not derive
// from the field's class. With kThreadedSerialization the object is looked up under the object
// registry lock and, when absent, produced unread by the persistent manager.
ScriptingObjectPtr ResolveManagedReference(InstanceID id, ScriptingClassPtr fieldClass, uint32_t transferOptions);
