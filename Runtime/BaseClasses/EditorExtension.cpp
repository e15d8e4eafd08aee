#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/BaseClasses/ClassIDs.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(EditorExtension, kEditorExtensionClassID, kTypeAbstract)
