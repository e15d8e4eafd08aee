// Declares an object's five per-visitor transfer operations, each of which runs the class's one
// template Transfer description. Put DAVOR_DECLARE_OBJECT_TRANSFERS() in the class body and
// DAVOR_IMPLEMENT_OBJECT_TRANSFERS(Class) in its .cpp after including
// "Runtime/Serialize/ObjectTransfers.h", so that headers of object classes need not include the visitors.
#pragma once

#define DAVOR_DECLARE_OBJECT_TRANSFERS()                                              \
public:                                                                               \
    void TransferWrite(BinaryWriteTransfer& transfer) override;                       \
    void TransferRead(BinaryReadTransfer& transfer) override;                         \
    void TransferRemap(InstanceIDRemapTransfer& transfer) override;                   \
    void TransferTypeTree(TypeTreeBuildTransfer& transfer) override;                  \
    void TransferConvertingRead(ConvertingReadTransfer& transfer) override;
