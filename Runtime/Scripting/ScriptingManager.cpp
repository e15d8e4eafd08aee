#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/ScriptingGenerated/ScriptingClassProxies.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"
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

void InvokeStaticWithArguments(ScriptingMethodPtr method, void** arguments)
{
    ScriptRuntime::Invoke(reinterpret_cast<ScriptMethod*>(method), nullptr, arguments, nullptr);
}

bool InvokeStaticReturningBool(ScriptingMethodPtr method, void** arguments, bool* result)
{
    ScriptRuntime::Object* answer = ScriptRuntime::Invoke(reinterpret_cast<ScriptMethod*>(method), nullptr, arguments, nullptr);
    if (answer == nullptr)
        return false;
    *result = *static_cast<const bool*>(ScriptRuntime::UnboxData(answer));
    return true;
}

ScriptingMethodPtr GetMethodByName(ScriptingClassPtr klass, const char* methodName, int argumentCount)
{
    return GetScriptingMethodByNameWithFlags(klass, methodName, argumentCount, 0);
}

const ScriptingStaticCallRuntime kStaticCallRuntime = {&FindScriptingClass, &GetMethodByName, &InvokeStatic, &InvokeStaticWithInt, &InvokeStaticWithArguments,
                                                     &ScriptRuntime::CollectGarbageStep, &InvokeStaticReturningBool};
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
    BuildScriptingClassRecordsForDomain();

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

    const CoreScriptingClasses* core = PeekCoreScriptingClasses();
    ScriptClass* engineObject = ToClass(core != nullptr && core->Object != nullptr ? core->Object : FindEngineObjectScriptingClass());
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
    InitializeAllScriptingClassProxies(GetScriptingClassProxyRegistry());
    RebuildNativeTypeTables();
    InstallScriptingLogStackTraceHook();
}

void CleanupCommonScriptingClasses(CommonScriptingClasses& record)
{
    UninstallScriptingLogStackTraceHook();
    ClearNativeTypeTables();
    CleanupAllScriptingClassProxies(GetScriptingClassProxyRegistry());
    s_ClassRecordCleanups.Invoke();
    FreeScriptingClassRecords();
    record = CommonScriptingClasses{};
}

void InstallScriptingStaticCallRuntime()
{
    SetScriptingStaticCallRuntime(&kStaticCallRuntime);
}

// ---- The scripting manager ----------------------------------------------------------------------

ScriptingClassPtr FindEngineObjectScriptingClass()
{
    if (ScriptingClassPtr klass = FindScriptingClass("DavorEngine.dll", "DavorEngine", "Object"))
        return klass;
    return FindScriptingClass("DavorEngine.CoreModule.dll", "DavorEngine", "Object");
}

ScriptingManager::ScriptingManager(MemLabelId label, CreationMode mode)
    : GlobalGameManager(label, mode), m_AssemblyNames(kMemDynamicArray), m_AssemblyImages(kMemDynamicArray)
{
    SetGlobalManager(kMonoManagerIndex, this);
}

ScriptingManager::~ScriptingManager()
{
    if (GetGlobalManager(kMonoManagerIndex) == this)
        SetGlobalManager(kMonoManagerIndex, nullptr);
}

void ScriptingManager::OnDomainLoaded()
{
    InitializeCommonScriptingClasses(GetCommonScriptingClasses());
}

void ScriptingManager::OnDomainUnloading()
{
    CleanupCommonScriptingClasses(GetCommonScriptingClasses());
}

namespace
{
struct NativeTypeTables
{
    dynamic_array<ScriptingClassPtr> classPerNativeType{kMemScriptManager};
    dynamic_array<ScriptingClassNativeType> nativeTypePerClass{kMemScriptManager};
};
std::atomic<NativeTypeTables*> s_TypeTables{nullptr};
} // namespace

void RebuildNativeTypeTables()
{
    NativeTypeTables* tables = DAVOR_NEW(NativeTypeTables, kMemScriptManager)();
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    if (TypeRegistry::IsCreated())
        TypeRegistry::FindAllDerivedTypes(Object::GetTypeStatic(), types, false);
    const size_t typeCount = TypeRegistry::IsCreated() ? TypeRegistry::GetRuntimeTypes().count : 0;
    tables->classPerNativeType.resize_initialized(typeCount, nullptr);

    ScriptClass* engineObject = ToClass(FindEngineObjectScriptingClass());
    dynamic_array<ScriptingClassPtr> ownClass(kMemTempAlloc);
    ownClass.resize_initialized(typeCount, nullptr);
    for (const TypeRecord* type : types)
    {
        ScriptClass* klass = ToClass(FindModuleScriptingClass(type->GetName(), type->GetModule()));
        if (klass != nullptr && engineObject != nullptr && ScriptRuntime::IsSubclassOf(klass, engineObject, false) &&
            type->GetRuntimeTypeIndex() < typeCount)
        {
            ownClass[type->GetRuntimeTypeIndex()] = FromClass(klass);
            tables->nativeTypePerClass.push_back({FromClass(klass), type});
        }
    }
    for (const TypeRecord* type : types)
    {
        ScriptingClassPtr klass = nullptr;
        for (const TypeRecord* at = type; at != nullptr && klass == nullptr; at = at->base)
        {
            if (at->GetRuntimeTypeIndex() < typeCount)
                klass = ownClass[at->GetRuntimeTypeIndex()];
            if (at == Object::GetTypeStatic())
                break;
        }
        if (type->GetRuntimeTypeIndex() < typeCount)
            tables->classPerNativeType[type->GetRuntimeTypeIndex()] = klass;
    }

    // Native types that are no objects but that scripts name.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const struct
    {
        ScriptingClassPtr klass;
        const char* typeName;
    } extras[] = {
        {FindModuleScriptingClass("Collision", "Physics"), "Collision"},
        {FindModuleScriptingClass("Collision2D", "Physics2D"), "Collision2D"},
        {common.boolean, "bool"},
        {common.int32, "int"},
        {common.single, "float"},
    };
    for (const auto& extra : extras)
    {
        const TypeRecord* type = TypeRegistry::IsCreated() ? TypeRegistry::FindTypeByName(extra.typeName) : nullptr;
        if (extra.klass != nullptr && type != nullptr)
            tables->nativeTypePerClass.push_back({extra.klass, type});
    }

    dynamic_array<ScriptingClassNativeType>& pairs = tables->nativeTypePerClass;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const ScriptingClassNativeType& a, const ScriptingClassNativeType& b) { return a.klass < b.klass; });
    auto last = std::unique(pairs.begin(), pairs.end(),
                            [](const ScriptingClassNativeType& a, const ScriptingClassNativeType& b) { return a.klass == b.klass; });
    pairs.resize_uninitialized(static_cast<size_t>(last - pairs.begin()));

    NativeTypeTables* old = s_TypeTables.exchange(tables, std::memory_order_acq_rel);
    if (old != nullptr)
        DAVOR_DELETE(old, kMemScriptManager);
}

void ClearNativeTypeTables()
{
    NativeTypeTables* old = s_TypeTables.exchange(nullptr, std::memory_order_acq_rel);
    if (old != nullptr)
        DAVOR_DELETE(old, kMemScriptManager);
}

ScriptingClassPtr GetScriptingClassForRuntimeTypeIndex(RuntimeTypeIndex index)
{
    const NativeTypeTables* tables = s_TypeTables.load(std::memory_order_acquire);
    return tables != nullptr && index < tables->classPerNativeType.size() ? tables->classPerNativeType[index] : nullptr;
}

const TypeRecord* GetNativeTypeFromClassTable(ScriptingClassPtr klass)
{
    const NativeTypeTables* tables = s_TypeTables.load(std::memory_order_acquire);
    if (tables == nullptr || klass == nullptr)
        return nullptr;
    const dynamic_array<ScriptingClassNativeType>& pairs = tables->nativeTypePerClass;
    auto found = std::lower_bound(pairs.begin(), pairs.end(), klass,
                                  [](const ScriptingClassNativeType& entry, ScriptingClassPtr k) { return entry.klass < k; });
    return found != pairs.end() && found->klass == klass ? found->type : nullptr;
}

void ScriptingManager::AddAssembly(const char* fileName)
{
    ScriptRuntime::Assembly* assembly = ScriptRuntime::OpenAssembly(fileName);
    m_AssemblyNames.push_back(core::string(fileName != nullptr ? fileName : "", kMemString));
    m_AssemblyImages.push_back(assembly != nullptr ? ScriptRuntime::GetAssemblyImage(assembly) : nullptr);
}

core::string ScriptingManager::GetAssemblyName(size_t index) const
{
    if (index >= m_AssemblyImages.size() || m_AssemblyImages[index] == nullptr)
        return core::string(kMemString);
    return m_AssemblyNames[index];
}

ScriptingClassPtr ScriptingManager::FindClassInLoadedAssembly(const char* assemblyFileName, const char* classNamespace,
                                                              const char* className) const
{
    if (assemblyFileName == nullptr)
        return nullptr;
    if (std::strcmp(assemblyFileName, "mscorlib.dll") == 0)
        return FromClass(ScriptRuntime::FindClass(ScriptRuntime::GetCorlibImage(), classNamespace, className));
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyImages[i] != nullptr && m_AssemblyNames[i] == assemblyFileName)
            return FromClass(ScriptRuntime::FindClass(static_cast<const ScriptRuntime::Image*>(m_AssemblyImages[i]),
                                                      classNamespace, className));
    }
    return nullptr;
}

ScriptingManager* GetScriptingManagerPtr()
{
    return dynamic_cast<ScriptingManager*>(GetGlobalManager(kMonoManagerIndex));
}
