#include "Runtime/Serialize/ClassIDRenameTable.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/dynamic_array.h"

TypeAttributeKind FormerClassIDAttribute("FormerClassID");
TypeAttributeKind FormerClassIDListAttribute("FormerClassIDList");
TypeAttributeKind ManagedObjectHostAttribute("ManagedObjectHost");

namespace
{
struct Rename
{
    int32_t former;
    int32_t current;
};

dynamic_array<Rename>& Table()
{
    static dynamic_array<Rename> table(kMemSerialization);
    return table;
}
} // namespace

void ClassIDRenameTable::Initialize()
{
    CallbackArray<>& shutdown = GlobalCallbacks::Get().engineShutdown;
    if (!shutdown.IsRegistered(&ClassIDRenameTable::Cleanup))
        shutdown.Register(&ClassIDRenameTable::Cleanup);
    dynamic_array<Rename>& table = Table();
    table.clear();
    const TypeRegistry::RuntimeTypeArray& types = TypeRegistry::GetRuntimeTypes();
    for (uint32_t i = 0; i < types.count; ++i)
    {
        const TypeRecord* type = types.types[i];
        if (type == nullptr)
            continue;
        if (const void* value = type->FindAttributeValue(FormerClassIDAttribute))
            table.push_back(Rename{*static_cast<const int32_t*>(value), type->GetClassID()});
        if (const void* value = type->FindAttributeValue(FormerClassIDListAttribute))
        {
            const FormerClassIDList* list = static_cast<const FormerClassIDList*>(value);
            for (int32_t k = 0; k < list->count; ++k)
                table.push_back(Rename{list->classIDs[k], type->GetClassID()});
        }
    }
}

void ClassIDRenameTable::Cleanup()
{
    Table().clear();
}

int32_t ClassIDRenameTable::Lookup(int32_t classID)
{
    if (classID < 0)
        return -1;
    for (const Rename& rename : Table())
    {
        if (rename.former == classID)
            return rename.current;
    }
    return classID;
}

bool ClassIDRenameTable::IsRenamed(const TypeRecord* type)
{
    return type != nullptr && Lookup(type->GetClassID()) != type->GetClassID();
}
