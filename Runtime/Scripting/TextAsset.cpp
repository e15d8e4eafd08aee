#include "Runtime/Scripting/TextAsset.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/ObjectTransfers.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(TextAsset, kTextAssetClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(TextAsset)

TextAsset::TextAsset(MemLabelId label, CreationMode mode) : NamedObject(label, mode), m_Script(kMemString)
{
}

void TextAsset::SetText(const char* bytes, size_t byteCount)
{
    m_Script.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? byteCount : 0);
}

ScriptingObjectPtr TextAsset::GetBytesArray() const
{
    const int32_t length = static_cast<int32_t>(m_Script.size());
    ScriptingObjectPtr array = ScriptingArrayNew(GetCommonScriptingClasses().byte, 1, length);
    if (array != nullptr && length > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), m_Script.data(), m_Script.size());
    return array;
}
