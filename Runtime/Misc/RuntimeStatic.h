// A global engine object created under a memory label when the engine starts (through the
// static-initialisation registry) and destroyed at shutdown. Reading it before creation gives
// null; creation happens once even when several threads ask for it.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class RuntimeStaticBase
{
public:
    using ConstructFunc = void* (*)(void* memory, MemLabelId label);
    using DestructFunc = void (*)(void* object);
    static constexpr size_t kNameCapacity = 32;

    RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName);

    // Allocates size bytes and constructs the object, once.
    void Initialize(size_t size, ConstructFunc construct);
    // Destroys and frees the object; the pointer goes back to null.
    void Destroy(DestructFunc destruct);
    // Names shown in memory reports, cut to 31 characters; null means empty.
    void SetNames(const char* areaName, const char* objectName);

    void* GetPointer() const { return m_Pointer.load(std::memory_order_acquire); }
    MemLabelId GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

protected:
    std::atomic<void*> m_Pointer;
    MemLabelId m_Label;
    size_t m_Alignment;
    char m_AreaName[kNameCapacity];
    char m_ObjectName[kNameCapacity];
    ReadWriteSpinLock m_CreationLock;
};

template <typename T>
class RuntimeStatic : public RuntimeStaticBase
{
public:
    explicit RuntimeStatic(MemLabelId label, size_t alignment = alignof(T), const char* areaName = nullptr,
                           const char* objectName = nullptr, int32_t order = 0)
        : RuntimeStaticBase(label, alignment, areaName, objectName)
    {
        StaticInitRegistry::Register(m_Node, &InitializeCallback, &CleanupCallback, order, this);
    }
    ~RuntimeStatic()
    {
        // At process exit only the registration goes; the object is destroyed by the clean-up.
        StaticInitRegistry::Unregister(m_Node);
    }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    void Initialize() { RuntimeStaticBase::Initialize(sizeof(T), &Construct); }
    void Destroy() { RuntimeStaticBase::Destroy(&Destruct); }

    T* Get() const { return static_cast<T*>(GetPointer()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    static void* Construct(void* memory, MemLabelId label)
    {
        if constexpr (std::is_constructible_v<T, MemLabelId>)
            return new (memory) T(label);
        else
            return new (memory) T();
    }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
    static void InitializeCallback(void* self) { static_cast<RuntimeStatic*>(self)->Initialize(); }
    static void CleanupCallback(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

    StaticInitNode m_Node{};
};
