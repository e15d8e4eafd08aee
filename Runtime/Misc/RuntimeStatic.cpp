#include "Runtime/Misc/RuntimeStatic.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"

RuntimeStaticBase::RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName)
    : m_Pointer(nullptr), m_Label(label), m_Alignment(alignment)
{
    SetNames(areaName, objectName);
}

void RuntimeStaticBase::SetNames(const char* areaName, const char* objectName)
{
    strcpy_truncate(m_AreaName, areaName ? areaName : "", kNameCapacity);
    strcpy_truncate(m_ObjectName, objectName ? objectName : "", kNameCapacity);
}

void RuntimeStaticBase::Initialize(size_t size, ConstructFunc construct)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_CreationLock);
    if (m_Pointer.load(std::memory_order_relaxed) != nullptr)
        return;
    void* memory = MemAllocAlignedLabeled(size, m_Alignment, m_Label, kAllocateOptionNone, "", __LINE__);
    void* object = construct(memory, m_Label);
    m_Pointer.store(object, std::memory_order_seq_cst);
}

void RuntimeStaticBase::Destroy(DestructFunc destruct)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_CreationLock);
    void* object = m_Pointer.load(std::memory_order_relaxed);
    if (object == nullptr)
        return;
    m_Pointer.store(nullptr, std::memory_order_seq_cst);
    destruct(object);
    MemFreeLabeled(object, m_Label);
}
