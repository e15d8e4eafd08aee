// TypeTreeBuildTransfer: runs a transfer description and records the layout as a TypeTree:
// one node per member with type name, byte size (-1 when variable), version, meta flags,
// running index and, for members inside the object, their byte offset.
#pragma once

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, const void* objectAddress = nullptr, size_t objectSize = 0,
                          const void* scriptInstance = nullptr, size_t scriptInstanceSize = 0);

    void BeginField(const char* name, const char* typeName, const void* address, TransferMetaFlags flags);
    void EndField();
    void BeginArrayField(const char* name, const char* typeName, const void* address, TransferMetaFlags flags);
    void EndArrayField();
    void SetVersion(int version);
    void AddMetaFlag(TransferMetaFlags flags);
    void Align();
    void SetCurrentByteSize(int32_t size);

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        BeginField(name, SerializeTraits<T>::GetTypeString(), &data, flags);
        if constexpr (SerializeTraits<T>::IsBasicType())
            SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
        else
            SerializeTraits<T>::Transfer(data, *this);
        EndField();
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags flags = kNoTransferFlags)
    {
        BeginArrayField("Array", "Array", &data, flags);
        typename Container::value_type sample{};
        Transfer(sample, "data");
        EndArrayField();
        // Every container is followed by alignment, whether or not its description asks.
        Align();
    }

    void TransferTypelessDataHeader(int32_t& count, const char* name, TransferMetaFlags flags = kNoTransferFlags);
    void TransferTypelessData(int32_t, const void*) {}
    void TransferResourceImage(int kind, const char* name, StreamingInfo& info, void* data = nullptr, uint32_t dataSize = 0,
                               void* owner = nullptr, const void* ownerType = nullptr);

private:
    TypeTreeNode* CurrentNode();

    TypeTree& m_Tree;
    int64_t m_Current = -1;
    int32_t m_NextIndex = 0;
    const uint8_t* m_ObjectAddress;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptInstance;
    size_t m_ScriptInstanceSize;
};
