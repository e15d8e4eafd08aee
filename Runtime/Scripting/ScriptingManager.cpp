#include "Runtime/Scripting/ScriptingManager.h"

#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Utilities/Format.h"

namespace
{
using ScriptRuntime::ScriptClass;
using ScriptRuntime::ScriptMethod;

ScriptClass* ToClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptClass*>(klass);
}
ScriptingClassPtr FromClass(ScriptClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
ScriptingMethodPtr FromMethod(ScriptMethod* method)
{
    return reinterpret_cast<ScriptingMethodPtr>(method);
}

CommonScriptingClasses s_CommonClasses{};
CallbackArray<> s_ClassRecordInitializers;
CallbackArray<> s_ClassRecordCleanups;

ScriptClass* FindTopLevelClass(const char* assemblyFileName, const char* classNamespace, const char* className)
{
    ScriptRuntime::Assembly* assembly = ScriptRuntime::OpenAssembly(assemblyFileName);
    if (assembly == nullptr)
        return nullptr;
    return ScriptRuntime::FindClass(ScriptRuntime::GetAssemblyImage(assembly), classNamespace, className);
}

bool PassesFlags(const ScriptMethod& method, int flags)
{
    if ((flags & kScriptingMethodInstanceOnly) != 0 && method.isStatic)
        return false;
    if ((flags & kScriptingMethodStaticOnly) != 0 && !method.isStatic)
        return false;
    if ((flags & kScriptingMethodWithoutParameters) != 0 && method.parameters.size() != 0)
        return false;
    return true;
}

void InvokeStatic(ScriptingMethodPtr method)
{
    // No exception slot: the runtime logs what the method raises.
    ScriptRuntime::Invoke(reinterpret_cast<ScriptMethod*>(method), nullptr, nullptr, nullptr);
}

void InvokeStaticWithInt(ScriptingMethodPtr method, int32_t argument)
{
    void* args[] = {&argument};
    ScriptRuntime::Invoke(reinterpret_cast<ScriptMethod*>(method), nullptr, args, nullptr);
}

ScriptingMethodPtr GetMethodByName(ScriptingClassPtr klass, const char* methodName, int argumentCount)
{
    return GetScriptingMethodByNameWithFlags(klass, methodName, argumentCount, 0);
}

const ScriptingStaticCallRuntime kStaticCallRuntime = {&FindScriptingClass, &GetMethodByName, &InvokeStatic, &InvokeStaticWithInt};
} // namespace

ScriptingClassPtr FindScriptingClass(const char* assemblyFileName, const char* classNamespace, const char* className)
{
    if (className == nullptr)
        return nullptr;
    const char* slash = std::strchr(className, '/');
    if (slash == nullptr)
        return FromClass(FindTopLevelClass(assemblyFileName, classNamespace, className));

    core::string first(className, static_cast<size_t>(slash - className), kMemTempAlloc);
    ScriptClass* klass = FindTopLevelClass(assemblyFileName, classNamespace, first.c_str());
    for (const char* piece = slash + 1; klass != nullptr && *piece != '\0';)
    {
        const char* end = std::strchr(piece, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - piece) : std::strlen(piece);
        ScriptClass* nested = nullptr;
        for (ScriptClass* candidate : klass->nestedClasses)
        {
            if (std::strlen(candidate->name) == length && std::strncmp(candidate->name, piece, length) == 0)
            {
                nested = candidate;
                break;
            }
        }
        klass = nested;
        piece = end != nullptr ? end + 1 : piece + length;
    }
    return FromClass(klass);
}

ScriptingClassPtr FindScriptingClassOrError(const char* assemblyFileName, const char* classNamespace, const char* className)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyFileName, classNamespace, className);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", assemblyFileName, classNamespace, className));
    return klass;
}

ScriptingMethodPtr FindScriptingMethod(const char* assemblyFileName, const char* classNamespace, const char* className,
                                       const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyFileName, classNamespace, className);
    return klass != nullptr ? GetScriptingMethodByNameWithFlags(klass, methodName, -1, 0) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodOrError(const char* assemblyFileName, const char* classNamespace,
                                              const char* className, const char* methodName)
{
    ScriptingMethodPtr method = FindScriptingMethod(assemblyFileName, classNamespace, className, methodName);
    if (method == nullptr)
        ErrorString(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyFileName, classNamespace, className));
    return method;
}

ScriptingClassPtr FindModuleScriptingClass(const char* className, const char* moduleName)
{
    static const char* const kNamespaces[] = {
        "DavorEngine",
        "DavorEngine.Audio",
        "DavorEngine.Playables",
        "DavorEngine.Playables.Audio",
        "DavorEngine.U2D",
        "DavorEngine.AI",
        "DavorEngine.Profiling",
        "DavorEngine.XR",
        "DavorEngine.Rendering",
        "DavorEngine.Animations",
        "DavorEngine.Tilemaps",
        "DavorEngine.Experimental.U2D",
        "DavorEngine.Video",
        "DavorEngine.Experimental.VFX",
    };
    const core::string assembly = FormatString("DavorEngine.%sModule.dll", moduleName);
    for (const char* nameSpace : kNamespaces)
    {
        if (ScriptingClassPtr klass = FindScriptingClass(assembly.c_str(), nameSpace, className))
            return klass;
    }
    return nullptr;
}

ScriptingMethodPtr GetScriptingMethodByNameWithFlags(ScriptingClassPtr klass, const char* methodName, int argumentCount, int flags)
{
    if (methodName == nullptr)
        return nullptr;
    for (ScriptClass* current = ToClass(klass); current != nullptr; current = current->parent)
    {
        for (ScriptMethod* method : current->methods)
        {
            if (std::strcmp(method->name, methodName) != 0)
                continue;
            if (argumentCount != -1 && static_cast<int>(method->parameters.size()) != argumentCount)
                continue;
            if (PassesFlags(*method, flags))
                return FromMethod(method);
        }
        if ((flags & kScriptingMethodThisClassOnly) != 0)
            break;
    }
    return nullptr;
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(const char* methodName, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptClass* current = ToClass(klass); current != nullptr && current != ToClass(stopClass); current = current->parent)
    {
        if (ScriptingMethodPtr method = GetScriptingMethodByNameWithFlags(FromClass(current), methodName, -1, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

CommonScriptingClasses& GetCommonScriptingClasses()
{
    return s_CommonClasses;
}

void RegisterScriptingClassRecordHooks(ScriptingClassRecordCallback initialize, ScriptingClassRecordCallback cleanup)
{
    if (initialize != nullptr && !s_ClassRecordInitializers.IsRegistered(initialize))
        s_ClassRecordInitializers.Register(initialize);
    if (cleanup != nullptr && !s_ClassRecordCleanups.IsRegistered(cleanup))
        s_ClassRecordCleanups.Register(cleanup);
}

void InitializeCommonScriptingClasses(CommonScriptingClasses& record)
{
    s_ClassRecordInitializers.Invoke();

    const ScriptRuntime::Image* corlib = ScriptRuntime::GetCorlibImage();
    auto corlibClass = [corlib](const char* nameSpace, const char* name) {
        ScriptClass* klass = ScriptRuntime::FindClass(corlib, nameSpace, name);
        if (klass == nullptr)
            ErrorString(FormatString("Unable to find corlib type %s.%s", nameSpace, name));
        return FromClass(klass);
    };
    auto corlibMethod = [](ScriptingClassPtr klass, const char* nameSpace, const char* className, const char* name) {
        ScriptingMethodPtr method = klass != nullptr ? GetScriptingMethodByNameWithFlags(klass, name, -1, 0) : nullptr;
        if (method == nullptr)
            ErrorString(FormatString("Unable to find method %s in corlib %s.%s", name, nameSpace, className));
        return method;
    };

    ScriptClass* engineObject = FindTopLevelClass("DavorEngine.dll", "DavorEngine", "Object");
    record.engineCoreImage = engineObject != nullptr ? ScriptRuntime::GetOrCreateImage(engineObject->image) : nullptr;
    record.enumClass = corlibClass("System", "Enum");
    record.iEnumerator = corlibClass("System.Collections", "IEnumerator");
    record.systemObject = corlibClass("System", "Object");
    record.systemType = corlibClass("System", "Type");
    record.valueType = corlibClass("System", "ValueType");
    record.attribute = corlibClass("System", "Attribute");
    record.fixedBufferAttribute = corlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
    record.intPtr = corlibClass("System", "IntPtr");
    record.uInt16 = corlibClass("System", "UInt16");
    record.uInt32 = corlibClass("System", "UInt32");
    record.uInt64 = corlibClass("System", "UInt64");
    record.int16 = corlibClass("System", "Int16");
    record.int32 = corlibClass("System", "Int32");
    record.int64 = corlibClass("System", "Int64");
    record.boolean = corlibClass("System", "Boolean");
    record.multicastDelegate = corlibClass("System", "MulticastDelegate");
    record.attributeUsageAttribute = corlibClass("System", "AttributeUsageAttribute");
    record.hashtable = corlibClass("System.Collections", "Hashtable");
    record.arrayList = corlibClass("System.Collections", "ArrayList");
    record.dateTime = corlibClass("System", "DateTime");
    record.iDictionary = corlibClass("System.Collections", "IDictionary");
    record.iList = corlibClass("System.Collections", "IList");
    record.sByte = corlibClass("System", "SByte");
    record.byte = corlibClass("System", "Byte");
    record.charClass = corlibClass("System", "Char");
    record.string = corlibClass("System", "String");
    record.single = corlibClass("System", "Single");
    record.floatSingleArray = record.single != nullptr ? FromClass(ScriptRuntime::GetArrayClass(ToClass(record.single), 1)) : nullptr;
    record.doubleClass = corlibClass("System", "Double");
    record.iEnumeratorMoveNext = corlibMethod(record.iEnumerator, "System.Collections", "IEnumerator", "MoveNext");
    record.iEnumeratorCurrent = corlibMethod(record.iEnumerator, "System.Collections", "IEnumerator", "get_Current");
    // Not kept in the record: only its method is.
    ScriptClass* disposable = ScriptRuntime::FindClass(corlib, "System", "IDisposable");
    if (disposable == nullptr)
        ErrorString(FormatString("Unable to find corlib type %s.%s", "System", "IDisposable"));
    record.iDisposableDispose = corlibMethod(FromClass(disposable), "System", "IDisposable", "Dispose");
}

void CleanupCommonScriptingClasses(CommonScriptingClasses& record)
{
    s_ClassRecordCleanups.Invoke();
    record = CommonScriptingClasses{};
}

void InstallScriptingStaticCallRuntime()
{
    SetScriptingStaticCallRuntime(&kStaticCallRuntime);
}
