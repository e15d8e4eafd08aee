// TextAsset: an asset holding a block of text or raw bytes from the player data (the game's data
// tables are read from these). The content is kept byte for byte: it may hold zero bytes and
// need not be UTF-8. Scripts read it as text or as a byte array.
#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"

class TextAsset : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
public:
    TextAsset(MemLabelId label, CreationMode mode);

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetText(const char* bytes, size_t byteCount);
    void SetText(const core::string& text) { SetText(text.c_str(), text.size()); }
    const core::string& GetText() const { return m_Script; }
    // A new script array of System.Byte holding a copy of the content (empty, not null, for none).
    ScriptingObjectPtr GetBytesArray() const;

protected:
    core::string m_Script;
};

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    // Hidden, and shown as text by the editor.
    transfer.Transfer(m_Script, "m_Script", static_cast<TransferMetaFlags>(kHideInEditorMask | (1u << 26)));
}
