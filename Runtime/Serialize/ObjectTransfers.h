// The five transfer operations of an engine class, each running the class's one template
// Transfer description under one visitor. In the class body:
//     DAVOR_DECLARE_OBJECT_TRANSFERS()
//     template <class TransferFunction> void Transfer(TransferFunction& transfer);  // base first
// and in its .cpp, after including this header and the visitors:
//     DAVOR_IMPLEMENT_OBJECT_TRANSFERS(ClassName)
// Write, read and remap run the description directly; the type-tree and converting-read
// operations open the root node "Base" under the class's registered type name.
#pragma once

#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

class Object;

#define DAVOR_IMPLEMENT_OBJECT_TRANSFERS(ClassName)                                                        \
    void ClassName::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                   \
    void ClassName::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                     \
    void ClassName::TransferRemap(InstanceIDRemapTransfer& transfer) { Transfer(transfer); }               \
    void ClassName::TransferTypeTree(TypeTreeBuildTransfer& transfer)                                      \
    {                                                                                                      \
        transfer.BeginField("Base", GetTypeRecord()->GetName(), this, kNoTransferFlags);                   \
        Transfer(transfer);                                                                                \
        transfer.EndField();                                                                               \
    }                                                                                                      \
    void ClassName::TransferConvertingRead(ConvertingReadTransfer& transfer)                               \
    {                                                                                                      \
        StoredTypeConverter converter = nullptr;                                                           \
        if (transfer.BeginField("Base", GetTypeRecord()->GetName(), &converter, true) == 0)                \
            return;                                                                                        \
        if (converter != nullptr)                                                                          \
            converter(this, transfer);                                                                     \
        else                                                                                               \
            Transfer(transfer);                                                                            \
        transfer.EndField();                                                                               \
    }

// Replaces the tree by the layout of the live object: node "Base" with the class's type name,
// byte offsets relative to the object's memory, or for a script host's script fields relative to
// its script instance with bit 31 set.
void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options);
