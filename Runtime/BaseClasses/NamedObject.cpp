#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassIDs.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(NamedObject, kNamedObjectClassID, kTypeAbstract)

NamedObject::NamedObject(MemLabelId label, CreationMode mode) : EditorExtension(label, mode)
{
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name, GetMemoryLabel());
}
