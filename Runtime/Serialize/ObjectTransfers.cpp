#include "Runtime/Serialize/ObjectTransfers.h"

#include "Runtime/BaseClasses/Object.h"

void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Clear();
    const TypeRecord* type = object.GetTypeRecord();
    TypeTreeBuildTransfer transfer(tree, options, &object, static_cast<size_t>(type->size));
    object.TransferTypeTree(transfer);
}
