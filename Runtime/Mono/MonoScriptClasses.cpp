#include "Runtime/Mono/MonoScriptClasses.h"

#include <cstdlib>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/Format.h"

namespace DavorEngine
{
using ScriptRuntime::CallSlot;
using ScriptRuntime::String;

Coroutine* MonoBehaviour::StartCoroutine(ScriptRuntime::Object* routine)
{
    static Coroutine* (*s_Slot)(MonoBehaviour*, ScriptRuntime::Object*) = nullptr;
    return CallSlot(s_Slot, "DavorEngine.MonoBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)")(this, routine);
}

Coroutine* MonoBehaviour::StartCoroutine(const char* methodName, ScriptRuntime::Object* value)
{
    static Coroutine* (*s_Slot)(MonoBehaviour*, String*, ScriptRuntime::Object*) = nullptr;
    return CallSlot(s_Slot, "DavorEngine.MonoBehaviour::StartCoroutineManaged(System.String,System.Object)")(
        this, ScriptRuntime::NewString(methodName), value);
}

void MonoBehaviour::StopCoroutine(Coroutine* routine)
{
    static void (*s_Slot)(MonoBehaviour*, Coroutine*) = nullptr;
    CallSlot(s_Slot, "DavorEngine.MonoBehaviour::StopCoroutineManaged(DavorEngine.Coroutine)")(this, routine);
}

void MonoBehaviour::StopCoroutineEnumerator(ScriptRuntime::Object* routine)
{
    static void (*s_Slot)(MonoBehaviour*, ScriptRuntime::Object*) = nullptr;
    CallSlot(s_Slot, "DavorEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)")(this, routine);
}

void MonoBehaviour::StopCoroutine(const char* methodName)
{
    static void (*s_Slot)(MonoBehaviour*, String*) = nullptr;
    CallSlot(s_Slot, "DavorEngine.MonoBehaviour::StopCoroutine(System.String)")(this, ScriptRuntime::NewString(methodName));
}

void MonoBehaviour::StopAllCoroutines()
{
    static void (*s_Slot)(MonoBehaviour*) = nullptr;
    CallSlot(s_Slot, "DavorEngine.MonoBehaviour::StopAllCoroutines()")(this);
}

void SetupCoroutine::InvokeMoveNext(ScriptRuntime::Object* enumerator, intptr_t returnValueAddress)
{
    bool* result = reinterpret_cast<bool*>(returnValueAddress);
    if (enumerator == nullptr)
        ScriptRuntime::RaiseNullReferenceException();
    ScriptRuntime::ScriptMethod* moveNext = ScriptRuntime::FindMethod(enumerator->GetClass(), "MoveNext", 0);
    if (moveNext == nullptr)
        ScriptRuntime::RaiseException("System", "MissingMethodException", "MoveNext");
    // Called directly so that an exception of the step reaches the engine's invocation.
    void* noArgs[1] = {nullptr};
    ScriptRuntime::Object* boxed = moveNext->invoker(*moveNext, enumerator, noArgs);
    *result = boxed != nullptr && *static_cast<const bool*>(ScriptRuntime::UnboxData(boxed));
}

namespace
{
bool IsNumeric(const ScriptRuntime::ScriptClass* klass)
{
    switch (klass->kind)
    {
        case ScriptRuntime::kTypeI1:
        case ScriptRuntime::kTypeU1:
        case ScriptRuntime::kTypeI2:
        case ScriptRuntime::kTypeU2:
        case ScriptRuntime::kTypeI4:
        case ScriptRuntime::kTypeU4:
        case ScriptRuntime::kTypeI8:
        case ScriptRuntime::kTypeU8:
        case ScriptRuntime::kTypeR4:
        case ScriptRuntime::kTypeR8:
            return true;
        default:
            return false;
    }
}

// The value of a boxed number as a double; false for anything else.
bool ReadNumber(ScriptRuntime::Object* value, double& out)
{
    const ScriptRuntime::ScriptClass* klass = value->GetClass();
    if (!klass->IsValueType() || !IsNumeric(klass))
        return false;
    const void* data = ScriptRuntime::UnboxData(value);
    switch (klass->kind)
    {
        case ScriptRuntime::kTypeI1: out = *static_cast<const int8_t*>(data); return true;
        case ScriptRuntime::kTypeU1: out = *static_cast<const uint8_t*>(data); return true;
        case ScriptRuntime::kTypeI2: out = *static_cast<const int16_t*>(data); return true;
        case ScriptRuntime::kTypeU2: out = *static_cast<const uint16_t*>(data); return true;
        case ScriptRuntime::kTypeI4: out = *static_cast<const int32_t*>(data); return true;
        case ScriptRuntime::kTypeU4: out = *static_cast<const uint32_t*>(data); return true;
        case ScriptRuntime::kTypeI8: out = static_cast<double>(*static_cast<const int64_t*>(data)); return true;
        case ScriptRuntime::kTypeU8: out = static_cast<double>(*static_cast<const uint64_t*>(data)); return true;
        case ScriptRuntime::kTypeR4: out = *static_cast<const float*>(data); return true;
        case ScriptRuntime::kTypeR8: out = *static_cast<const double*>(data); return true;
        default: return false;
    }
}

ScriptRuntime::Object* BoxNumber(ScriptRuntime::ScriptClass* klass, double number)
{
    union
    {
        int8_t i1;
        uint8_t u1;
        int16_t i2;
        uint16_t u2;
        int32_t i4;
        uint32_t u4;
        int64_t i8;
        uint64_t u8;
        float r4;
        double r8;
    } value{};
    switch (klass->kind)
    {
        case ScriptRuntime::kTypeI1: value.i1 = static_cast<int8_t>(number); break;
        case ScriptRuntime::kTypeU1: value.u1 = static_cast<uint8_t>(number); break;
        case ScriptRuntime::kTypeI2: value.i2 = static_cast<int16_t>(number); break;
        case ScriptRuntime::kTypeU2: value.u2 = static_cast<uint16_t>(number); break;
        case ScriptRuntime::kTypeI4: value.i4 = static_cast<int32_t>(number); break;
        case ScriptRuntime::kTypeU4: value.u4 = static_cast<uint32_t>(number); break;
        case ScriptRuntime::kTypeI8: value.i8 = static_cast<int64_t>(number); break;
        case ScriptRuntime::kTypeU8: value.u8 = static_cast<uint64_t>(number); break;
        case ScriptRuntime::kTypeR4: value.r4 = static_cast<float>(number); break;
        default: value.r8 = number; break;
    }
    return ScriptRuntime::Box(klass, &value);
}

[[noreturn]] void RaiseCannotConvert(const ScriptRuntime::Object* value, const ScriptRuntime::ScriptClass* parameter)
{
    const core::string message = FormatString("Object of type '%s' cannot be converted to type '%s.%s'.",
                                              value != nullptr ? value->GetClass()->name : "null", parameter->nameSpace,
                                              parameter->name);
    ScriptRuntime::RaiseException("System", "ArgumentException", message.c_str());
}
} // namespace

ScriptRuntime::Object* SetupCoroutine::InvokeMember(ScriptRuntime::Object* target, ScriptRuntime::String* name,
                                                   ScriptRuntime::Object* value)
{
    if (target == nullptr || name == nullptr)
        ScriptRuntime::RaiseNullReferenceException();
    const core::string methodName = ScriptRuntime::ToUTF8(name);
    ScriptRuntime::ScriptMethod* method = ScriptRuntime::FindMethod(target->GetClass(), methodName.c_str(), 1);
    if (method == nullptr)
        ScriptRuntime::RaiseException("System", "MissingMethodException", methodName.c_str());
    ScriptRuntime::ScriptClass* parameter = method->parameters[0].GetClass();
    ScriptRuntime::Object* argument = value;
    double number = 0.0;
    if (parameter == nullptr)
        RaiseCannotConvert(value, ScriptRuntime::ClassOf<ScriptRuntime::Object>());
    if (value != nullptr && ScriptRuntime::IsSubclassOf(value->GetClass(), parameter, true))
        argument = value;
    else if (IsNumeric(parameter))
    {
        if (value == nullptr)
            RaiseCannotConvert(value, parameter);
        if (!ReadNumber(value, number))
        {
            if (value->GetClass() != ScriptRuntime::ClassOf<String>())
                RaiseCannotConvert(value, parameter);
            const core::string text = ScriptRuntime::ToUTF8(static_cast<String*>(value));
            char* end = nullptr;
            number = std::strtod(text.c_str(), &end);
            if (text.empty() || end == nullptr || *end != '\0')
                ScriptRuntime::RaiseException("System", "FormatException", "Input string was not in a correct format.");
        }
        argument = BoxNumber(parameter, number);
    }
    else if (parameter == ScriptRuntime::ClassOf<String>())
    {
        if (value != nullptr && ReadNumber(value, number))
            argument = ScriptRuntime::NewString(FormatString("%g", number).c_str());
        else if (value != nullptr)
            RaiseCannotConvert(value, parameter);
    }
    else if (value != nullptr)
        RaiseCannotConvert(value, parameter);

    void* args[1] = {argument};
    if (argument != nullptr && parameter->IsValueType())
        args[0] = ScriptRuntime::UnboxData(argument);
    return method->invoker(*method, target, args);
}

void RegisterMonoScriptClasses()
{
    using ScriptRuntime::ClassBuilder;
    if (ScriptRuntime::ClassOf<MonoBehaviour>() != nullptr)
        return;
    constexpr const char* kImage = kMonoScriptClassesAssembly;
    ClassBuilder<Object>(kImage, "DavorEngine", "Object").Base<ScriptRuntime::Object>().Register();
    ClassBuilder<Component>(kImage, "DavorEngine", "Component").Base<Object>().Register();
    ClassBuilder<Behaviour>(kImage, "DavorEngine", "Behaviour").Base<Component>().Register();
    ClassBuilder<MonoBehaviour>(kImage, "DavorEngine", "MonoBehaviour").Base<Behaviour>().Register();
    ClassBuilder<ScriptableObject>(kImage, "DavorEngine", "ScriptableObject").Base<Object>().Register();
    ClassBuilder<YieldInstruction>(kImage, "DavorEngine", "YieldInstruction").Base<ScriptRuntime::Object>().PointerFree().Register();
    ClassBuilder<WaitForSeconds>(kImage, "DavorEngine", "WaitForSeconds")
        .Base<YieldInstruction>()
        .PointerFree()
        .Field("m_Seconds", &WaitForSeconds::m_Seconds)
        .Register();
    ClassBuilder<WaitForFixedUpdate>(kImage, "DavorEngine", "WaitForFixedUpdate").Base<YieldInstruction>().PointerFree().Register();
    ClassBuilder<WaitForEndOfFrame>(kImage, "DavorEngine", "WaitForEndOfFrame").Base<YieldInstruction>().PointerFree().Register();
    // The record addresses are native memory the collector must not follow.
    ClassBuilder<Coroutine>(kImage, "DavorEngine", "Coroutine").Base<YieldInstruction>().PointerFree().Register();
    ClassBuilder<AsyncOperation>(kImage, "DavorEngine", "AsyncOperation").Base<YieldInstruction>().PointerFree().Register();
    ClassBuilder<SetupCoroutine>(kImage, "DavorEngine", "SetupCoroutine")
        .Base<ScriptRuntime::Object>()
        .Method("InvokeMoveNext", &SetupCoroutine::InvokeMoveNext)
        .Method("InvokeMember", &SetupCoroutine::InvokeMember)
        .Register();
    ResetMonoClassRecord();
}
} // namespace DavorEngine

namespace
{
MonoClassRecord s_Record{};

ScriptingClassPtr EngineClass(const char* name)
{
    return FindScriptingClass(DavorEngine::kMonoScriptClassesAssembly, "DavorEngine", name);
}
} // namespace

const MonoClassRecord& GetMonoClassRecord()
{
    if (s_Record.invokeMember != nullptr)
        return s_Record;
    MonoClassRecord& r = s_Record;
    r.engineObject = EngineClass("Object");
    r.monoBehaviour = EngineClass("MonoBehaviour");
    r.scriptableObject = EngineClass("ScriptableObject");
    r.coroutine = EngineClass("Coroutine");
    r.waitForSeconds = EngineClass("WaitForSeconds");
    r.waitForFixedUpdate = EngineClass("WaitForFixedUpdate");
    r.waitForEndOfFrame = EngineClass("WaitForEndOfFrame");
    r.asyncOperation = EngineClass("AsyncOperation");
    r.iEnumerator = FindScriptingClass("mscorlib.dll", "System.Collections", "IEnumerator");
    r.systemObject = FindScriptingClass("mscorlib.dll", "System", "Object");
    r.systemString = FindScriptingClass("mscorlib.dll", "System", "String");
    r.systemInt32 = FindScriptingClass("mscorlib.dll", "System", "Int32");
    r.systemSingle = FindScriptingClass("mscorlib.dll", "System", "Single");
    r.systemDouble = FindScriptingClass("mscorlib.dll", "System", "Double");
    r.systemBoolean = FindScriptingClass("mscorlib.dll", "System", "Boolean");
    ScriptingClassPtr setup = EngineClass("SetupCoroutine");
    r.invokeMoveNext = setup != nullptr ? GetScriptingMethodByNameWithFlags(setup, "InvokeMoveNext", 2, kScriptingMethodStaticOnly) : nullptr;
    // Filled last: it tells that the record is complete.
    r.invokeMember = setup != nullptr ? GetScriptingMethodByNameWithFlags(setup, "InvokeMember", 3, kScriptingMethodStaticOnly) : nullptr;
    return s_Record;
}

void ResetMonoClassRecord()
{
    s_Record = MonoClassRecord{};
}
