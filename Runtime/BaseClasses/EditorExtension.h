// EditorExtension: the abstract base of every asset and component class. It adds nothing to
// Object; it exists so that those classes share one subtree of the class tree.
#pragma once

#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};
