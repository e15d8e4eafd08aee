// PreloadData: the stored list of objects to read ahead of a scene (each shared-assets file keeps
// one at local identifier 1), with the asset bundles those objects depend on. Read-only at run
// time: its only behaviour is its stored form.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadData : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
public:
    PreloadData(MemLabelId label, CreationMode mode);

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<PPtr<Object>> m_Assets;        // in stored order
    dynamic_array<core::string> m_Dependencies;  // asset bundle names
    bool m_ExplicitDataLayout = false;           // stored only
};

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
}
