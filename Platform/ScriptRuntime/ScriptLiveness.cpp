#include "Platform/ScriptRuntime/ScriptRuntime.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_mark.h>

#include <functional>
#include <unordered_set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/STLAllocator.h"

namespace ScriptRuntime
{
struct LivenessState
{
    ScriptClass* filter = nullptr;
    int32_t maxCount = 0;
    int32_t reported = 0;
    LivenessReport report = nullptr;
    void* userData = nullptr;
    LivenessHook afterWalk = nullptr;
    // Heap blocks already seen; they stay reachable from the caller's roots during the walk.
    std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>,
        stl_allocator<const void*, kMemScriptingNativeRuntimeId>> visited;
    dynamic_array<void*> pending{kMemScriptingNativeRuntime};
    dynamic_array<Object*> batch{kMemScriptingNativeRuntime};
};

namespace
{
constexpr size_t kBatchSize = 256;
// The collector's kind of blocks from its pointer-free allocation.
constexpr int kPointerFreeKind = 0;

void Flush(LivenessState& state)
{
    if (!state.batch.empty() && state.report != nullptr)
        state.report(state.batch.data(), static_cast<int32_t>(state.batch.size()), state.userData);
    state.batch.clear();
}

void Visit(LivenessState& state, void* pointer)
{
    void* base = GC_base(pointer);
    if (base == nullptr || !state.visited.insert(base).second)
        return;
    state.pending.push_back(base);
}

// Reports everything found before returning, so a caller that marks from the report sees the
// objects a walk reached before it goes on.
void Walk(LivenessState& state)
{
    while (!state.pending.empty())
    {
        void* base = state.pending.back();
        state.pending.pop_back();
        size_t size = 0;
        const int kind = GC_get_kind_and_size(base, &size);
        auto* words = static_cast<void**>(base);
        bool pointerFree = kind == kPointerFreeKind;
        if (size >= kObjectHeaderSize && IsClassRecord(words[1]))
        {
            auto* object = static_cast<Object*>(base);
            pointerFree = pointerFree || object->GetClass()->Is(kClassPointerFree);
            if (state.filter != nullptr && state.reported < state.maxCount && IsSubclassOf(object->GetClass(), state.filter, true))
            {
                state.batch.push_back(object);
                ++state.reported;
                if (state.batch.size() == kBatchSize)
                    Flush(state);
            }
        }
        if (pointerFree)
            continue;
        for (size_t i = 0; i < size / sizeof(void*); ++i)
            if (words[i] != nullptr)
                Visit(state, words[i]);
    }
    Flush(state);
}

void VisitStatics(const ScriptClass* klass, void* userData)
{
    auto& state = *static_cast<LivenessState*>(userData);
    for (const ScriptField* field : klass->fields)
    {
        const ScriptClass* type = field->type.GetClass();
        if ((field->attributes & kFieldStatic) == 0 || field->staticAddress == nullptr || type == nullptr)
            continue;
        if (!type->IsValueType())
        {
            if (void* value = *static_cast<void**>(field->staticAddress))
                Visit(state, value);
        }
        else if (!type->Is(kClassPointerFree))
        {
            auto* words = static_cast<void**>(field->staticAddress);
            for (size_t i = 0; i < type->instanceSize / sizeof(void*); ++i)
                if (words[i] != nullptr)
                    Visit(state, words[i]);
        }
    }
}
} // namespace

LivenessState* LivenessAllocate(ScriptClass* filter, int32_t maxCount, LivenessReport report, void* userData,
    LivenessHook beforeWalk, LivenessHook afterWalk)
{
    LivenessState* state = DAVOR_NEW(LivenessState, kMemScriptingNativeRuntime)();
    state->filter = filter;
    state->maxCount = maxCount < 0 ? 0 : maxCount;
    state->report = report;
    state->userData = userData;
    state->afterWalk = afterWalk;
    // The pending blocks live in memory the collector does not scan: no collection may run
    // until the walks are over.
    GC_disable();
    if (beforeWalk != nullptr)
        beforeWalk(userData);
    return state;
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    ForEachClass(&VisitStatics, state);
    Walk(*state);
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    Visit(*state, root);
    Walk(*state);
}

void LivenessFree(LivenessState* state)
{
    if (state == nullptr)
        return;
    Flush(*state);
    if (state->afterWalk != nullptr)
        state->afterWalk(state->userData);
    DAVOR_DELETE(state, kMemScriptingNativeRuntime);
    GC_enable();
}
} // namespace ScriptRuntime
