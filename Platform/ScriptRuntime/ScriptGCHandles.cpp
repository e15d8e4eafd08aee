#include "Platform/ScriptRuntime/ScriptRuntime.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "Platform/ScriptRuntime/ScriptGCHandleBridge.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Threads/Mutex.h"

// Handle slots live in fixed chunks that never move: weak slots are registered with the collector
// by address. Strong chunks are scanned roots; weak chunks are never scanned, so their targets
// stay collectable, and the collector clears a weak slot when its target goes.
namespace ScriptRuntime
{
namespace
{
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 1u << 17; // 2^29 handles of each kind

struct HandleTable
{
    bool weak = false;
    Object** chunks[kMaxChunks] = {};
    uint32_t chunkCount = 0;
    uint32_t used = 0; // slots handed out at least once
    dynamic_array<uint32_t> freeSlots{kMemScriptingNativeRuntime};
    // One byte per slot handed out: a handle freed twice must not put its slot on the free list twice.
    dynamic_array<uint8_t> inUse{kMemScriptingNativeRuntime};
};

Mutex s_HandleLock;
HandleTable* s_Tables[2] = {nullptr, nullptr};

HandleTable& Table(bool weak)
{
    HandleTable*& table = s_Tables[weak ? 1 : 0];
    if (table == nullptr)
    {
        table = DAVOR_NEW(HandleTable, kMemScriptingNativeRuntime)();
        table->weak = weak;
    }
    return *table;
}

Object** Slot(HandleTable& table, uint32_t index)
{
    const uint32_t chunk = index >> kChunkBits;
    if (chunk >= table.chunkCount)
        return nullptr;
    return &table.chunks[chunk][index & (kChunkSize - 1)];
}

// Handle value: (slot index + 1) * 2, plus one for weak; never 0 or 0xffffffff.
uint32_t Encode(uint32_t index, bool weak) { return ((index + 1) << 1) | (weak ? 1u : 0u); }

uint32_t NewHandle(Object* object, bool weak)
{
    Mutex::AutoLock lock(s_HandleLock);
    HandleTable& table = Table(weak);
    uint32_t index;
    if (!table.freeSlots.empty())
    {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        if ((table.used >> kChunkBits) >= table.chunkCount)
        {
            if (table.chunkCount == kMaxChunks)
                return 0;
            const size_t bytes = kChunkSize * sizeof(Object*);
            void* chunk = weak ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes);
            if (chunk == nullptr)
                return 0;
            std::memset(chunk, 0, bytes);
            table.chunks[table.chunkCount++] = static_cast<Object**>(chunk);
        }
        index = table.used++;
        table.inUse.push_back(0);
    }
    table.inUse[index] = 1;
    Object** slot = Slot(table, index);
    *slot = object;
    if (weak && object != nullptr)
        GC_GENERAL_REGISTER_DISAPPEARING_LINK(reinterpret_cast<void**>(slot), object);
    return Encode(index, weak);
}

Object** Decode(uint32_t handle, bool& weak)
{
    if (handle == 0 || handle == 0xffffffffu)
        return nullptr;
    weak = (handle & 1u) != 0;
    const uint32_t index = (handle >> 1) - 1;
    HandleTable* table = s_Tables[weak ? 1 : 0];
    return table != nullptr ? Slot(*table, index) : nullptr;
}

void* ReadWeakSlot(void* slot)
{
    return *static_cast<Object**>(slot);
}
} // namespace

uint32_t NewGCHandle(Object* object) { return NewHandle(object, false); }
uint32_t NewWeakGCHandle(Object* object) { return NewHandle(object, true); }

Object* GetGCHandleTarget(uint32_t handle)
{
    bool weak = false;
    Object** slot;
    {
        Mutex::AutoLock lock(s_HandleLock);
        slot = Decode(handle, weak);
    }
    if (slot == nullptr)
        return nullptr;
    if (!weak)
        return *slot;
    // Under the collector's lock: a target being cleared is never handed out.
    return static_cast<Object*>(GC_call_with_alloc_lock(&ReadWeakSlot, slot));
}

void FreeGCHandle(uint32_t handle)
{
    Mutex::AutoLock lock(s_HandleLock);
    bool weak = false;
    Object** slot = Decode(handle, weak);
    const uint32_t index = (handle >> 1) - 1;
    if (slot == nullptr || index >= Table(weak).used || Table(weak).inUse[index] == 0)
        return;
    Table(weak).inUse[index] = 0;
    if (weak)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(slot));
    *slot = nullptr;
    Table(weak).freeSlots.push_back(index);
}

void CollectGarbage() { GC_gcollect(); }
void CollectGarbageStep() { GC_collect_a_little(); }
size_t GetHeapSize() { return GC_get_heap_size(); }

// The engine's handle records, backed by this runtime.
namespace
{
ScriptingGCHandle BridgeAcquireStrong(ScriptingObjectPtr object)
{
    ScriptingGCHandle handle;
    if (object == nullptr)
        return handle;
    handle.m_Handle = static_cast<int32_t>(NewGCHandle(reinterpret_cast<Object*>(object)));
    handle.m_Kind = ScriptingGCHandle::kKindDirect;
    handle.m_Object = object;
    return handle;
}

void BridgeRelease(ScriptingGCHandle& handle)
{
    FreeGCHandle(static_cast<uint32_t>(handle.m_Handle));
}

ScriptingObjectPtr BridgeTarget(const ScriptingGCHandle& handle)
{
    return reinterpret_cast<ScriptingObjectPtr>(GetGCHandleTarget(static_cast<uint32_t>(handle.m_Handle)));
}

void BridgeAsyncCompletion(ScriptingObjectPtr object)
{
    Object* target = reinterpret_cast<Object*>(object);
    ScriptMethod* method = FindMethod(target->GetClass(), "InvokeCompletionEvent", 0);
    if (method != nullptr)
        Invoke(method, target, nullptr, nullptr);
}

const ScriptingGCHandleBridge kBridge = {&BridgeAcquireStrong, &BridgeRelease, &BridgeTarget, &BridgeAsyncCompletion};
} // namespace

void InstallScriptingGCHandleBridge() { SetScriptingGCHandleBridge(&kBridge); }
} // namespace ScriptRuntime
