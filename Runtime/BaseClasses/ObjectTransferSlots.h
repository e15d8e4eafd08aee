// Connects an object's per-visitor transfer slots to its one Transfer template: declare the
// slots in the class body with DAVOR_DECLARE_TRANSFER_SLOTS and define them in the class's
// .cpp with DAVOR_IMPLEMENT_TRANSFER_SLOTS after including ObjectTransferSlotsImpl.h, so that
// headers of object classes need not include the visitors.
#pragma once

#define DAVOR_DECLARE_TRANSFER_SLOTS()                                             \
    void TransferWrite(BinaryWriteTransfer& transfer) override;                    \
    void TransferRead(BinaryReadTransfer& transfer) override;                      \
    void TransferRemap(InstanceIDRemapTransfer& transfer) override;                \
    void TransferTypeTree(TypeTreeBuildTransfer& transfer) override;               \
    void TransferConvertingRead(ConvertingReadTransfer& transfer) override;

// Needs the visitor headers: include ObjectTransferSlotsImpl.h in the .cpp.
#define DAVOR_IMPLEMENT_TRANSFER_SLOTS(QualifiedName)                                                        \
    void QualifiedName::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                 \
    void QualifiedName::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                   \
    void QualifiedName::TransferRemap(InstanceIDRemapTransfer& transfer) { Transfer(transfer); }             \
    void QualifiedName::TransferTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }            \
    void QualifiedName::TransferConvertingRead(ConvertingReadTransfer& transfer) { Transfer(transfer); }
