// InstanceIDRemapTransfer: runs a transfer description and hands every object reference to a
// GenerateIDFunctor together with the meta flags in force, optionally storing its answer back.
// IDCollectorFunctor uses it to collect every object reachable through followed references.
#pragma once

#include <set>

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class InstanceIDRemapTransfer : public TransferBase
{
public:
    InstanceIDRemapTransfer(uint32_t options, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    void PushMetaFlags(TransferMetaFlags flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlags() { m_MetaFlags.pop_back(); }
    TransferMetaFlags GetCurrentMetaFlags() const { return m_MetaFlags.back(); }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)name;
        if constexpr (!SerializeTraits<T>::IsBasicType())
        {
            if (flags != 0)
                PushMetaFlags(flags);
            SerializeTraits<T>::Transfer(data, *this);
            if (flags != 0)
                PopMetaFlags();
        }
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags flags = kNoTransferFlags)
    {
        using Element = typename Container::value_type;
        if constexpr (!SerializeTraits<Element>::IsBasicType())
        {
            if (flags != 0)
                PushMetaFlags(flags);
            for (Element& element : data)
                Transfer(element, "data");
            if (flags != 0)
                PopMetaFlags();
        }
    }

    bool IsRemapPPtrTransfer() const { return true; }
    bool IsWriteBack() const { return m_WriteBack; }
    InstanceID RemapInstanceID(InstanceID id) { return m_Functor != nullptr ? m_Functor->GenerateInstanceID(id, GetCurrentMetaFlags()) : id; }

    void Align() {}
    void TransferTypelessDataHeader(int32_t&, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(int32_t, void*) {}
    void TransferResourceImage(int, const char*, StreamingInfo&, void* = nullptr, uint32_t = 0, void* = nullptr, const void* = nullptr) {}

private:
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    bool m_WriteBack;
};

// Collects every object reachable from the IDs it is given through followed references
// (kFollowReferenceMask); never changes a reference.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& collected) : m_Collected(collected) {}
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_Collected;
};
