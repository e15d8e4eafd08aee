#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, const void* objectAddress, size_t objectSize,
                                             const void* scriptInstance, size_t scriptInstanceSize)
    : TransferBase(options), m_Tree(tree), m_ObjectAddress(static_cast<const uint8_t*>(objectAddress)), m_ObjectSize(objectSize),
      m_ScriptInstance(static_cast<const uint8_t*>(scriptInstance)), m_ScriptInstanceSize(scriptInstanceSize)
{
}

void TypeTreeBuildTransfer::BeginField(const char* name, const char* typeName, const void* address, TransferMetaFlags flags)
{
    TypeTreeIterator it;
    if (m_Current < 0)
    {
        it = m_Tree.Root();
        m_Tree.GetNode(it).m_MetaFlag = flags;
    }
    else
    {
        TypeTreeIterator parent(&m_Tree, static_cast<size_t>(m_Current));
        uint32_t parentFlags = m_Tree.GetNode(parent).m_MetaFlag;
        it = m_Tree.AddChild(parent);
        m_Tree.GetNode(it).m_MetaFlag = (flags | parentFlags) & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
    }
    m_Tree.SetTypeName(it, typeName);
    m_Tree.SetMemberName(it, name);
    TypeTreeNode& node = m_Tree.GetNode(it);
    node.m_ByteSize = 0;
    if ((node.m_MetaFlag & kDontIndexMask) != 0 && HasOption(kDontIndexUnmarked))
        node.m_Index = -1;
    else
        node.m_Index = m_NextIndex++;

    if (address != nullptr && m_ObjectAddress != nullptr)
    {
        const uint8_t* p = static_cast<const uint8_t*>(address);
        if (p >= m_ObjectAddress && p < m_ObjectAddress + m_ObjectSize)
            m_Tree.SetByteOffset(it, static_cast<int32_t>(p - m_ObjectAddress));
        else if (m_ScriptInstance != nullptr && p >= m_ScriptInstance && p < m_ScriptInstance + m_ScriptInstanceSize)
            m_Tree.SetByteOffset(it, static_cast<int32_t>(static_cast<uint32_t>(p - m_ScriptInstance) | 0x80000000u));
        else
            m_Tree.SetByteOffset(it, -1);
    }
    m_Current = static_cast<int64_t>(it.GetIndex());
}

TypeTreeNode* TypeTreeBuildTransfer::CurrentNode()
{
    // Outside every node (before the root opens or after it closes) there is nothing to change.
    return m_Current < 0 ? nullptr : &m_Tree.GetNode(TypeTreeIterator(&m_Tree, static_cast<size_t>(m_Current)));
}

void TypeTreeBuildTransfer::EndField()
{
    if (m_Current < 0)
        return;
    TypeTreeIterator closed(&m_Tree, static_cast<size_t>(m_Current));
    TypeTreeIterator parent = closed.Parent();
    if (parent.IsNull())
    {
        m_Current = -1;
        return;
    }
    const TypeTreeNode& child = m_Tree.GetNode(closed);
    TypeTreeNode& node = m_Tree.GetNode(parent);
    if (child.m_ByteSize != -1 && node.m_ByteSize != -1)
        node.m_ByteSize += child.m_ByteSize;
    else
        node.m_ByteSize = -1;
    if ((child.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        node.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    m_Current = static_cast<int64_t>(parent.GetIndex());
}

void TypeTreeBuildTransfer::BeginArrayField(const char* name, const char* typeName, const void* address, TransferMetaFlags flags)
{
    BeginField(name, typeName, nullptr, flags);
    CurrentNode()->m_TypeFlags = TypeTreeNode::kTypeFlagIsArray;
    BeginField("size", "int", address, kNoTransferFlags);
    SetCurrentByteSize(4);
    EndField();
}

void TypeTreeBuildTransfer::EndArrayField()
{
    SetCurrentByteSize(-1);
    EndField();
}

void TypeTreeBuildTransfer::SetCurrentByteSize(int32_t size)
{
    if (TypeTreeNode* node = CurrentNode())
        node->m_ByteSize = size;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (TypeTreeNode* node = CurrentNode())
        node->m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    if (TypeTreeNode* node = CurrentNode())
        node->m_MetaFlag |= flags;
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Current < 0)
        return;
    TypeTreeIterator current(&m_Tree, static_cast<size_t>(m_Current));
    TypeTreeIterator last = current.LastChild();
    if (last.IsNull())
        return;
    m_Tree.GetNode(last).m_MetaFlag |= kAlignBytesFlag;
    m_Tree.GetNode(current).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::TransferTypelessDataHeader(int32_t&, const char* name, TransferMetaFlags flags)
{
    BeginArrayField(name, "TypelessData", nullptr, flags);
    BeginField("data", "UInt8", nullptr, flags);
    SetCurrentByteSize(1);
    EndField();
    EndArrayField();
    Align();
}

void TypeTreeBuildTransfer::TransferResourceImage(int, const char* name, StreamingInfo& info, void*, uint32_t, void*, const void*)
{
    BeginField(name, "StreamingInfo", &info, kNoTransferFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndField();
}
