// Delegates: a method bound to its target (null for a static method), combined into invocation
// lists. Delegates never change: combining or removing makes a new one (or null when empty).
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace ScriptRuntime
{
class Delegate : public Object
{
public:
    Ref<Object> m_Target;
    const ScriptMethod* m_Method = nullptr;
    // Combined delegates: the single delegates in call order; null for a single one.
    Ref<Array> m_InvocationList;

    // Null method raises the argument-null exception; an instance method needs a target.
    static Delegate* Create(Object* target, const ScriptMethod* method);
    // a's calls, then b's; either may be null.
    static Delegate* Combine(Delegate* a, Delegate* b);
    // Removes the last occurrence of value's calls, taken as a run, from source; null when nothing is left.
    static Delegate* Remove(Delegate* source, Delegate* value);

    int32_t GetInvocationCount() const;
    Delegate* GetInvocation(int32_t index) const;
    // Calls every method in list order with the same arguments; the result is the last call's.
    // An exception stops the list and propagates to the caller.
    Object* DynamicInvoke(void** args);
    bool SameCall(const Delegate* other) const;
};

// "System.Delegate", registered on first use.
ScriptClass* DelegateClass();
} // namespace ScriptRuntime
