// Which fields of a script class are serialized, and how a class is compiled into a flat list of
// field commands per transfer kind: base classes first, nested serializable classes and structs
// inline as sub-command ranges, arrays and generic lists, engine object references and the two
// serialization callbacks. Also the registry of handler tables, one per transfer kind.
#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/Managed/ManagedTransferTypes.h"

// ---- Table registry --------------------------------------------------------------------------
// Creates and fills the five built-in tables (registered in the order 1, 3, 6, 7, 5). Called once
// the script classes are registered; calling it again refills them with the classes known then
// (lists already built keep their handlers).
void CreateManagedTransferTables();
bool HasManagedTransferTables();
// Creates the tables unless they exist; safe to call from several threads at once.
void EnsureManagedTransferTables();
// A table set for a kind at or beyond the registry's length grows it; the registry owns the table.
void SetManagedTransferTable(uint8_t kind, ManagedTransferTable* table);
ManagedTransferTable* GetManagedTransferTable(uint8_t kind);
// Frees every table (static clean-up, tests).
void CleanupManagedTransferTables();

// ---- Building lists ------------------------------------------------------------------------
struct ManagedFieldDescription
{
    const ScriptRuntime::ScriptField* field = nullptr;
    ScriptRuntime::ScriptClass* fieldClass = nullptr;
    int32_t typeCode = 0;
    uint32_t fieldAttributes = 0;
    const char* name = nullptr;
    ManagedCommandListKey key = 0;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    // The class that declares the field.
    ScriptRuntime::ScriptClass* declaringClass = nullptr;
    const ManagedFieldDescription* parent = nullptr;
};

struct ManagedBuildContext
{
    ScriptRuntime::ScriptClass* klass = nullptr;
    ScriptRuntime::ScriptClass* startClass = nullptr;
    int32_t depth = 0;
    ManagedCommandListKey key = 0;
    const ManagedTransferTable* table = nullptr;
};

inline constexpr int32_t kManagedSerializationDepthLimit = 7;

bool IsManagedFieldSerialized(ManagedCommandList& list, ScriptRuntime::ScriptClass* declaringClass, int32_t depth,
                              ManagedFieldDescription& description);
bool IsSerializableManagedClass(const ScriptRuntime::ScriptClass* klass);
const ManagedTransferEntry* FindManagedTransferEntry(const ManagedTransferTable& table, ScriptRuntime::ScriptClass* klass,
                                                     const ScriptRuntime::ScriptField* field,
                                                     const ScriptRuntime::ScriptClass* declaringClass);
void BuildManagedCommandList(const ManagedBuildContext& context, ManagedCommandList& list, bool& depthReported,
                             bool asBaseClass, const ManagedFieldDescription* parent);
// "Namespace::Class.field", or "Class.field" without a namespace.
core::string GetManagedFieldFullName(const ManagedFieldDescription& description);

// ---- Per-class cache -----------------------------------------------------------------------
// The list for the key from the class's cache, building the cache on first use; null without a
// cache slot, or when no list has that key.
const ManagedCommandList* GetManagedCommandList(ManagedCommandListCacheSlot* cache, ScriptRuntime::ScriptClass* klass,
                                                ManagedCommandListKey key, bool& depthReported);
// Builds the list for a key with the table of its kind into the cache's next slot (builders call it).
void AddManagedCommandListForKey(ManagedCommandListKey key, ScriptRuntime::ScriptClass* klass, ManagedCommandListCache& cache,
                                 bool& depthReported);
// Modules with transfer kinds of their own add their lists to every cache built afterwards.
using ManagedCommandListBuilder = void (*)(ScriptRuntime::ScriptClass* klass, ManagedCommandListCache& cache, bool& depthReported);
void AddManagedCommandListBuilder(ManagedCommandListBuilder builder);
void RemoveManagedCommandListBuilder(ManagedCommandListBuilder builder);
