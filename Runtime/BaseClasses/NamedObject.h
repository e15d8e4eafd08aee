// NamedObject: the abstract base of objects that carry a name (assets, game objects). The name
// is a ConstantString, so common names share the built-in table.
#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Containers/ConstantString.h"

class NamedObject : public EditorExtension
{
    DAVOR_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
public:
    NamedObject(MemLabelId label, CreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only a different text; the copy is made under the object's memory label.
    void SetName(const char* name) override;

    // The stored name "m_Name"; a derived class runs it before its own fields.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    ConstantString m_Name;
};

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
}
