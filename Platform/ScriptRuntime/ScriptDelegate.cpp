#include "Platform/ScriptRuntime/ScriptDelegate.h"

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace ScriptRuntime
{
ScriptClass* DelegateClass()
{
    static ScriptClass* s_Class = ClassBuilder<Delegate>("mscorlib.dll", "System", "Delegate").Base<Object>().Register();
    return s_Class;
}

namespace
{

Delegate* FromList(Delegate* const* calls, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return calls[0];
    Delegate* combined = New<Delegate>();
    combined->m_Target = calls[count - 1]->m_Target;
    combined->m_Method = calls[count - 1]->m_Method;
    Array* list = NewArray(DelegateClass(), static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i)
        list->Elements<Delegate*>()[i] = calls[i];
    combined->m_InvocationList = list;
    return combined;
}
} // namespace

Delegate* Delegate::Create(Object* target, const ScriptMethod* method)
{
    if (method == nullptr)
        Raise(NewArgumentNullException("method"));
    if (!method->isStatic && target == nullptr)
        RaiseException("System", "ArgumentException", "Delegate to an instance method cannot have null 'this'.");
    DelegateClass();
    Delegate* single = New<Delegate>();
    single->m_Target = target;
    single->m_Method = method;
    return single;
}

int32_t Delegate::GetInvocationCount() const
{
    return m_InvocationList.GetRaw() != nullptr ? m_InvocationList.GetRaw()->GetLength() : 1;
}

Delegate* Delegate::GetInvocation(int32_t index) const
{
    if (m_InvocationList.GetRaw() == nullptr)
        return const_cast<Delegate*>(this);
    return m_InvocationList.GetRaw()->Elements<Delegate*>()[index];
}

bool Delegate::SameCall(const Delegate* other) const
{
    return other != nullptr && m_Method == other->m_Method && m_Target.GetRaw() == other->m_Target.GetRaw();
}

Delegate* Delegate::Combine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    const int32_t countA = a->GetInvocationCount();
    const int32_t countB = b->GetInvocationCount();
    // Built in a script array so the collector sees the calls while the result is made.
    Array* calls = NewArray(DelegateClass(), static_cast<uint64_t>(countA) + static_cast<uint64_t>(countB));
    for (int32_t i = 0; i < countA; ++i)
        calls->Elements<Delegate*>()[i] = a->GetInvocation(i);
    for (int32_t i = 0; i < countB; ++i)
        calls->Elements<Delegate*>()[countA + i] = b->GetInvocation(i);
    return FromList(calls->Elements<Delegate*>(), calls->GetLength());
}

Delegate* Delegate::Remove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    const int32_t count = source->GetInvocationCount();
    const int32_t run = value->GetInvocationCount();
    for (int32_t start = count - run; start >= 0; --start)
    {
        bool match = true;
        for (int32_t i = 0; i < run && match; ++i)
            match = source->GetInvocation(start + i)->SameCall(value->GetInvocation(i));
        if (!match)
            continue;
        Array* rest = NewArray(DelegateClass(), static_cast<uint64_t>(count - run));
        int32_t out = 0;
        for (int32_t i = 0; i < count; ++i)
            if (i < start || i >= start + run)
                rest->Elements<Delegate*>()[out++] = source->GetInvocation(i);
        return FromList(rest->Elements<Delegate*>(), out);
    }
    return source;
}

Object* Delegate::DynamicInvoke(void** args)
{
    Object* result = nullptr;
    void* noArgs[1] = {nullptr};
    const int32_t count = GetInvocationCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* call = GetInvocation(i);
        const ScriptMethod* method = call->m_Method;
        result = method->invoker(*method, call->m_Target.GetRaw(), args != nullptr ? args : noArgs);
    }
    return result;
}
} // namespace ScriptRuntime
