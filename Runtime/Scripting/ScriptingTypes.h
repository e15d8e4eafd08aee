// Handles of script-runtime entities as engine code stores them: classes, methods, objects and
// GC handles. Engine records keep these opaque; only the scripting bridge looks inside them.
#pragma once

#include <cstdint>

struct ScriptingClass;
struct ScriptingMethod;
struct ScriptingObject;
struct ScriptingField;
struct ScriptingType;
struct ScriptingImage;

using ScriptingClassPtr = ScriptingClass*;
using ScriptingMethodPtr = ScriptingMethod*;
using ScriptingObjectPtr = ScriptingObject*;
using ScriptingFieldPtr = ScriptingField*;
using ScriptingTypePtr = ScriptingType*;
using ScriptingImagePtr = ScriptingImage*;
using ScriptingArrayPtr = ScriptingObject*;
using ScriptingExceptionPtr = ScriptingObject*;

// A reference to a script object: kind 2 holds the object directly; any other kind goes
// through the runtime's handle table (handle -1: no object).
struct ScriptingGCHandle
{
    static constexpr int32_t kNoHandle = -1;
    static constexpr int32_t kKindWeak = 1;
    static constexpr int32_t kKindDirect = 2;

    int32_t m_Handle = kNoHandle;
    int32_t m_Kind = 0;
    ScriptingObjectPtr m_Object = nullptr;

    bool HasTarget() const { return m_Kind == kKindDirect ? m_Object != nullptr : m_Handle != kNoHandle; }

    // Kind 1 takes a weak handle, any other kind a strong one; does not release an earlier
    // handle (release first). A null object leaves no handle. Safe on any thread.
    void Acquire(ScriptingObjectPtr object, int32_t kind);
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kKindWeak); }
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kKindDirect); }
    // Frees the runtime handle and leaves handle -1, kind 0, no object.
    void Release();
    // The object: the stored pointer of a strong handle, else the target (null once collected).
    ScriptingObjectPtr Resolve() const;
};
