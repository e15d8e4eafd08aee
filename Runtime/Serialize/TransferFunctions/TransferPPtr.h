// Stored form of a persistent pointer: "m_FileID" (int) and "m_PathID" (SInt64), both with meta
// flags 0x800001, under the type name "PPtr<ClassName>". In persistent data the pair is the
// object's file and local identifier; otherwise the file ID is the instance ID itself.
//
// Besides the common contract (SerializeTransfer.h) a visitor that meets PPtr fields offers:
//   bool IsRemapPPtrTransfer() const;            the instance-ID remapper
//   InstanceID RemapInstanceID(InstanceID id);   (remapper) the functor's answer, which the
//                                                 transfer stores back only in write-back mode
//   bool IsWriteBack() const;                     (remapper) whether answers are stored
//   bool IsPersistent() const;                    references are file ID and path ID in the data
//   void InstanceIDToFileIdentifier(InstanceID id, int32_t& fileID, int64_t& pathID);
//   InstanceID FileIdentifierToInstanceID(int32_t fileID, int64_t pathID);
// The last two are the visitor's route to the persistent manager.
#pragma once

#include <cstdio>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

inline constexpr TransferMetaFlags kPPtrFieldMetaFlags = static_cast<TransferMetaFlags>(0x800001);

template <class T>
struct SerializeTraits<PPtr<T>> : SerializeTraitsBase<PPtr<T>>
{
    static const char* GetTypeString()
    {
        // Made once under the static-initialisation guard: the loading thread builds trees too.
        static const struct Name
        {
            char text[128];
            Name() { snprintf(text, sizeof(text), "PPtr<%s>", T::GetTypeStatic()->GetName()); }
        } s_Name;
        return s_Name.text;
    }

    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        if (transfer.IsRemapPPtrTransfer())
        {
            const InstanceID remapped = transfer.RemapInstanceID(data.GetInstanceID());
            if (transfer.IsWriteBack())
                data.SetInstanceID(remapped);
            return;
        }

        const bool persistent = transfer.IsPersistent();
        int32_t fileID = 0;
        int64_t pathID = 0;
        if (transfer.IsWriting())
        {
            if (persistent)
                transfer.InstanceIDToFileIdentifier(data.GetInstanceID(), fileID, pathID);
            else
                fileID = data.GetInstanceID();
        }
        else if (!persistent)
        {
            // A reader that finds no "m_FileID" leaves the instance ID as it was.
            fileID = data.GetInstanceID();
        }

        transfer.Transfer(fileID, "m_FileID", kPPtrFieldMetaFlags);
        transfer.Transfer(pathID, "m_PathID", kPPtrFieldMetaFlags);

        if (transfer.IsReading())
            data.SetInstanceID(persistent ? transfer.FileIdentifierToInstanceID(fileID, pathID) : fileID);
    }
};
