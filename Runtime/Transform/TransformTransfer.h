// The stored form of Transform and UI::RectTransform: local rotation, position and scale, then
// (outside in-memory copies) the children and the parent as persistent pointers; rectangle
// transforms add anchors, anchored position, size delta and pivot. Include where visitors run.
#pragma once

#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Transform/RectTransform.h"

// 0x40 marks a reference the collectors follow; 0x1 hides the field in the editor.
inline constexpr TransferMetaFlags kTransformChildrenMetaFlags = static_cast<TransferMetaFlags>(0x41);

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Davor::Component::Transfer(transfer);
    if (transfer.IsWriting() && m_Hierarchy != nullptr)
    {
        SyncFence();
        const TransformTRS& trs = m_Hierarchy->localTransforms[m_NodeIndex];
        m_LocalPosition = Vector3f(trs.t.x, trs.t.y, trs.t.z);
        m_LocalRotation = trs.q;
        m_LocalScale = Vector3f(trs.s.x, trs.s.y, trs.s.z);
    }
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");

    if ((transfer.GetFlags() & kTransferCopyInMemory) == 0)
    {
        dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
        children.reserve(m_Children.size());
        for (Transform* child : m_Children)
            children.push_back(PPtr<Transform>(child));
        PPtr<Transform> father(m_Father);
        transfer.Transfer(children, "m_Children", kTransformChildrenMetaFlags);
        transfer.Align();
        transfer.Transfer(father, "m_Father", kHideInEditorMask);

        if (transfer.IsReading() || (transfer.IsRemapPPtrTransfer() && transfer.IsWriteBack()))
        {
            // A reference to an object that is no transform reads as null.
            m_Children.resize_uninitialized(children.size());
            for (size_t i = 0; i < children.size(); ++i)
                m_Children[i] = children[i].Get();
            m_Father = father.Get();
        }
    }

    if (transfer.IsReading() && m_Hierarchy != nullptr)
    {
        SyncFence();
        PushSerializedValuesToNode();
    }
}

template <class TransferFunction>
void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if (transfer.IsReading())
        m_RectDirty = 1;
}
