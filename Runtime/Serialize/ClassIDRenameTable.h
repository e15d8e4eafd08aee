// ClassIDRenameTable: maps ClassIDs that classes used in older data to their current ones, so
// stored objects of a renumbered class load as that class. Built at start-up from the classes'
// former-ClassID attributes; also the class attribute marking hosts of managed script instances.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/TypeRecord.h"

// Value: const int32_t* (one former ClassID).
extern TypeAttributeKind FormerClassIDAttribute;
// Value: const FormerClassIDList*.
extern TypeAttributeKind FormerClassIDListAttribute;
// Carried by classes whose instances host a managed script instance; value: const
// ManagedObjectHostAccessor* (Runtime/Serialize/Managed/SerializableManagedRef.h), or null.
extern TypeAttributeKind ManagedObjectHostAttribute;

struct FormerClassIDList
{
    int32_t count;
    const int32_t* classIDs;
};

class ClassIDRenameTable
{
public:
    // Walks every registered class record; the table is cleared when the player shuts down.
    static void Initialize();
    static void Cleanup();
    // The current ClassID of a stored one; the ID itself when it was never renamed, -1 for negatives.
    static int32_t Lookup(int32_t classID);
    static bool IsRenamed(const TypeRecord* type);
};
