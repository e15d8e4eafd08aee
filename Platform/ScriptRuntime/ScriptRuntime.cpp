#include "Platform/ScriptRuntime/ScriptRuntime.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/ScriptRuntime/ScriptBuiltins.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptGCHandleBridge.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/UTF8.h"

namespace ScriptRuntime
{
struct Domain
{
    core::string name;
};

struct Image
{
    core::string name;
    dynamic_array<ScriptClass*> classes{kMemScriptingNativeRuntime};
};

struct ScriptThread
{
    Domain* domain = nullptr;
};

namespace
{
constexpr size_t kInitialHeapSize = 128u * 1024u * 1024u;
constexpr const char* kCorlibName = "mscorlib.dll";

struct RuntimeState
{
    Mutex lock; // images, classes, array classes
    Domain* domain = nullptr;
    dynamic_array<Image*> images{kMemScriptingNativeRuntime};
    Image* corlib = nullptr;
    bool collectorStarted = false;
    bool initialized = false;
    int unhandledExceptionPolicy = 0;
    core::string configDirectory;
    core::string dataDirectory;
    dynamic_array<core::string> arguments{kMemScriptingNativeRuntime};
    uint32_t outOfMemoryHandle = 0;
    dynamic_array<const ScriptClass*> allClasses{kMemScriptingNativeRuntime}; // sorted by address
};

RuntimeState& State()
{
    static RuntimeState* s_State = DAVOR_NEW(RuntimeState, kMemScriptingNativeRuntime)();
    return *s_State;
}

thread_local ScriptThread* t_CurrentThread = nullptr;
pthread_t s_CollectorThread{};

// A thread that ends while attached is detached on its way out: the collector would otherwise
// keep signalling a thread that no longer exists.
struct DetachAtThreadExit
{
    bool armed = false;
    ~DetachAtThreadExit()
    {
        if (armed)
            DetachThread();
    }
};
thread_local DetachAtThreadExit t_DetachAtExit;

// Under the state lock.
void AddClassRecord(const ScriptClass* klass)
{
    dynamic_array<const ScriptClass*>& all = State().allClasses;
    all.insert(std::lower_bound(all.begin(), all.end(), klass), klass);
}

// ---- Finalizer thread -----------------------------------------------------------------------
struct FinalizerThread
{
    pthread_t thread{};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
    bool pending = false;
    bool stop = false;
    bool running = false;
};
FinalizerThread s_Finalizer;

void NotifyFinalizers()
{
    pthread_mutex_lock(&s_Finalizer.mutex);
    s_Finalizer.pending = true;
    pthread_cond_signal(&s_Finalizer.wake);
    pthread_mutex_unlock(&s_Finalizer.mutex);
}

void* FinalizerMain(void*)
{
    AttachThread(GetCurrentDomain());
    for (;;)
    {
        pthread_mutex_lock(&s_Finalizer.mutex);
        while (!s_Finalizer.pending && !s_Finalizer.stop)
            pthread_cond_wait(&s_Finalizer.wake, &s_Finalizer.mutex);
        const bool stop = s_Finalizer.stop;
        s_Finalizer.pending = false;
        pthread_mutex_unlock(&s_Finalizer.mutex);
        if (stop)
            break;
        GC_invoke_finalizers();
    }
    DetachThread();
    return nullptr;
}

void StartCollector()
{
    RuntimeState& state = State();
    if (state.collectorStarted)
        return;
    // Finalizers run on our own thread, never inside an allocation.
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(&NotifyFinalizers);
    GC_INIT();
    GC_allow_register_threads();
    s_CollectorThread = pthread_self();
    const size_t heap = GC_get_heap_size();
    if (heap < kInitialHeapSize)
        GC_expand_hp(kInitialHeapSize - heap);
    state.collectorStarted = true;
}

// ---- Main-thread work -------------------------------------------------------------------------
struct MainThreadWork
{
    void (*function)(void*);
    void* userData;
};
Mutex s_MainThreadWorkLock;
dynamic_array<MainThreadWork>* s_MainThreadWork = nullptr;

// ---- Internal calls ---------------------------------------------------------------------------
struct InternalCall
{
    core::string name;
    const void* function;
};
Mutex s_InternalCallLock;
dynamic_array<InternalCall>* s_InternalCalls = nullptr;

InternalCall* FindInternalCall(core::string_ref name)
{
    if (s_InternalCalls == nullptr)
        return nullptr;
    auto it = std::lower_bound(s_InternalCalls->begin(), s_InternalCalls->end(), name,
        [](const InternalCall& call, core::string_ref key) { return core::string_ref(call.name) < key; });
    if (it == s_InternalCalls->end() || core::string_ref(it->name) != name)
        return nullptr;
    return &*it;
}

bool SameSignature(const ScriptMethod* a, const ScriptMethod* b)
{
    if (std::strcmp(a->name, b->name) != 0 || a->parameters.size() != b->parameters.size())
        return false;
    for (size_t i = 0; i < a->parameters.size(); ++i)
        if (!TypesEqual(&a->parameters[i], &b->parameters[i]))
            return false;
    return true;
}

void AppendTypeName(core::string& out, const ScriptClass* klass)
{
    if (klass == nullptr)
        return;
    if (klass->Is(kClassArray))
    {
        AppendTypeName(out, klass->elementClass);
        out += "[]";
        return;
    }
    if (klass->declaringClass != nullptr)
    {
        AppendTypeName(out, klass->declaringClass);
        out += "/";
    }
    else if (klass->nameSpace[0] != '\0')
    {
        out += klass->nameSpace;
        out += ".";
    }
    out += klass->name;
}
} // namespace

int32_t ScriptClass::GetValueSize() const
{
    if (kind == kTypeVoid)
        return 0;
    if (IsValueType())
        return static_cast<int32_t>(instanceSize);
    return static_cast<int32_t>(sizeof(void*));
}

ScriptClass* Detail::NewClassRecord()
{
    ScriptClass* klass = DAVOR_NEW(ScriptClass, kMemScriptingNativeRuntime)();
    klass->fields.set_memory_label(kMemScriptingNativeRuntime);
    klass->methods.set_memory_label(kMemScriptingNativeRuntime);
    klass->attributes.set_memory_label(kMemScriptingNativeRuntime);
    klass->interfaces.set_memory_label(kMemScriptingNativeRuntime);
    klass->nestedClasses.set_memory_label(kMemScriptingNativeRuntime);
    return klass;
}

// ---- Start and end ----------------------------------------------------------------------------
void SetUnhandledExceptionPolicy(int policy) { State().unhandledExceptionPolicy = policy; }

void SetCommandLineArguments(int argc, const char* const* argv)
{
    RuntimeState& state = State();
    state.arguments.clear();
    for (int i = 0; i < argc && argv != nullptr; ++i)
        state.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

void SetConfigDirectory(const char* path) { State().configDirectory = path != nullptr ? path : ""; }
void SetDataDirectory(const char* path) { State().dataDirectory = path != nullptr ? path : ""; }
void SetDebuggerOptions(const char*) {}

Domain* Initialize(const char* rootDomainName, const char*)
{
    RuntimeState& state = State();
    if (state.initialized)
        return state.domain;
    StartCollector();
    Domain* domain = GetCurrentDomain();
    if (rootDomainName != nullptr)
        domain->name = rootDomainName;
    AttachThread(domain);
    {
        Mutex::AutoLock lock(s_MainThreadWorkLock);
        if (s_MainThreadWork == nullptr)
            s_MainThreadWork = DAVOR_NEW(dynamic_array<MainThreadWork>, kMemScriptingNativeRuntime)(kMemScriptingNativeRuntime);
    }
    state.corlib = GetOrCreateImage(kCorlibName);
    RegisterBuiltinClasses();
    InstallScriptingGCHandleBridge();
    state.initialized = true;
    state.outOfMemoryHandle = NewGCHandle(NewException(state.corlib, "System", "OutOfMemoryException", "Out of memory."));

    s_Finalizer.stop = false;
    s_Finalizer.running = pthread_create(&s_Finalizer.thread, nullptr, &FinalizerMain, nullptr) == 0;
    if (!s_Finalizer.running)
        ErrorString("The script runtime could not start its finalizer thread; finalizers run on collection.");
    return domain;
}

void EnsureInitialized()
{
    if (!State().initialized)
        Initialize("VO2DIZ Root Domain", "unused_application_configuration");
}

bool IsInitialized() { return State().initialized; }

void Shutdown()
{
    if (s_Finalizer.running)
    {
        pthread_mutex_lock(&s_Finalizer.mutex);
        s_Finalizer.stop = true;
        pthread_cond_signal(&s_Finalizer.wake);
        pthread_mutex_unlock(&s_Finalizer.mutex);
        pthread_join(s_Finalizer.thread, nullptr);
        s_Finalizer.running = false;
    }
}

// ---- Domain and images ------------------------------------------------------------------------
Domain* GetCurrentDomain()
{
    RuntimeState& state = State();
    Mutex::AutoLock lock(state.lock);
    if (state.domain == nullptr)
        state.domain = DAVOR_NEW(Domain, kMemScriptingNativeRuntime)();
    return state.domain;
}

const char* GetDomainName(const Domain* domain) { return domain != nullptr ? domain->name.c_str() : ""; }

static Image* FindImageLocked(core::string_ref name)
{
    for (Image* image : State().images)
        if (core::string_ref(image->name) == name)
            return image;
    return nullptr;
}

Assembly* OpenAssembly(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    RuntimeState& state = State();
    Mutex::AutoLock lock(state.lock);
    const core::string name(fileName);
    for (const char* suffix : {"", ".dll", ".exe"})
        if (Image* image = FindImageLocked(name + suffix))
            return image;
    return nullptr;
}

Image* GetAssemblyImage(Assembly* assembly) { return assembly; }
Image* GetCorlibImage() { return State().corlib; }
const char* GetImageName(const Image* image) { return image != nullptr ? image->name.c_str() : ""; }

Image* GetOrCreateImage(const char* name)
{
    RuntimeState& state = State();
    Mutex::AutoLock lock(state.lock);
    if (Image* image = FindImageLocked(name))
        return image;
    Image* image = DAVOR_NEW(Image, kMemScriptingNativeRuntime)();
    image->name = name;
    state.images.push_back(image);
    return image;
}

// ---- Classes ----------------------------------------------------------------------------------
ScriptClass* FindClass(const Image* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    Mutex::AutoLock lock(State().lock);
    for (ScriptClass* klass : image->classes)
        if (klass->declaringClass == nullptr && std::strcmp(klass->name, name) == 0 && std::strcmp(klass->nameSpace, nameSpace) == 0)
            return klass;
    return nullptr;
}

namespace
{
// A refused record was never published, so nothing else can hold it or its members.
void DeleteRefusedClassRecord(ScriptClass* klass)
{
    for (ScriptField* field : klass->fields)
        DAVOR_DELETE(field, kMemScriptingNativeRuntime);
    for (ScriptMethod* method : klass->methods)
        DAVOR_DELETE(method, kMemScriptingNativeRuntime);
    DAVOR_DELETE(klass, kMemScriptingNativeRuntime);
}
} // namespace

ScriptClass* RegisterClass(ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->name == nullptr || klass->name[0] == '\0')
    {
        DeleteRefusedClassRecord(klass);
        return nullptr;
    }
    Image* image = GetOrCreateImage(klass->image != nullptr ? klass->image : "");
    Mutex::AutoLock lock(State().lock);
    if (klass->Is(kClassGenericInstance))
    {
        // Instances of a generic class share its name; they are reached through their C++ type.
        klass->self = klass;
        klass->type.klass = &klass->self;
        klass->byRefType.klass = &klass->self;
        klass->byRefType.byRef = true;
        AddClassRecord(klass);
        return klass;
    }
    for (ScriptClass* existing : image->classes)
        if (existing->declaringClass == klass->declaringClass && std::strcmp(existing->name, klass->name) == 0 &&
            std::strcmp(existing->nameSpace, klass->nameSpace) == 0)
        {
            ErrorString(FormatString("Script class %s.%s is registered twice; the first registration is kept.", klass->nameSpace, klass->name));
            DeleteRefusedClassRecord(klass);
            return nullptr;
        }
    klass->self = klass;
    klass->type.klass = &klass->self;
    klass->byRefType.klass = &klass->self;
    klass->byRefType.byRef = true;
    if (klass->parent != nullptr)
    {
        // Inherited traits: engine wrappers stay wrappers, and one referencing base makes the whole scanned.
        klass->flags |= klass->parent->flags & kClassEngineWrapper;
    }
    if (klass->declaringClass != nullptr)
        klass->declaringClass->nestedClasses.push_back(klass);
    image->classes.push_back(klass);
    AddClassRecord(klass);
    return klass;
}

bool IsSubclassOf(const ScriptClass* klass, const ScriptClass* parent, bool checkInterfaces)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    for (const ScriptClass* current = klass; current != nullptr; current = current->parent)
    {
        if (current == parent)
            return true;
        if (checkInterfaces)
            for (const ScriptClass* face : current->interfaces)
                if (face == parent || IsSubclassOf(face, parent, true))
                    return true;
    }
    // Arrays of reference types convert along their element classes.
    if (klass->Is(kClassArray) && parent->Is(kClassArray) && !klass->elementClass->IsValueType())
        return IsSubclassOf(klass->elementClass, parent->elementClass, checkInterfaces);
    return false;
}

ScriptClass* GetArrayClass(ScriptClass* elementClass, int rank)
{
    if (elementClass == nullptr || rank != 1)
        return nullptr;
    {
        Mutex::AutoLock lock(State().lock);
        if (elementClass->arrayClass != nullptr)
            return elementClass->arrayClass;
    }
    ScriptClass* klass = Detail::NewClassRecord();
    klass->image = elementClass->image;
    klass->nameSpace = elementClass->nameSpace;
    klass->name = "[]"; // the type name joins the element's
    klass->parent = ClassOf<Array>();
    klass->flags = kClassArray | kClassSealed;
    if (elementClass->IsValueType() && elementClass->Is(kClassPointerFree))
        klass->flags |= kClassPointerFree;
    klass->kind = kTypeSZArray;
    klass->elementClass = elementClass;
    klass->rank = 1;
    klass->instanceSize = Array::kDataOffset;
    klass->self = klass;
    klass->type.klass = &klass->self;
    klass->byRefType.klass = &klass->self;
    klass->byRefType.byRef = true;
    Mutex::AutoLock lock(State().lock);
    if (elementClass->arrayClass == nullptr)
    {
        elementClass->arrayClass = klass;
        AddClassRecord(klass);
    }
    else
        DAVOR_DELETE(klass, kMemScriptingNativeRuntime);
    return elementClass->arrayClass;
}

template<typename T>
static T* NextOf(const dynamic_array<T*>& items, void** iterator)
{
    size_t index = reinterpret_cast<size_t>(*iterator);
    if (index >= items.size())
        return nullptr;
    *iterator = reinterpret_cast<void*>(index + 1);
    return items[index];
}

ScriptMethod* NextMethod(const ScriptClass* klass, void** iterator) { return klass != nullptr && iterator != nullptr ? NextOf(klass->methods, iterator) : nullptr; }
ScriptField* NextField(const ScriptClass* klass, void** iterator) { return klass != nullptr && iterator != nullptr ? NextOf(klass->fields, iterator) : nullptr; }
ScriptClass* NextNestedClass(const ScriptClass* klass, void** iterator) { return klass != nullptr && iterator != nullptr ? NextOf(klass->nestedClasses, iterator) : nullptr; }

ScriptField* FindField(const ScriptClass* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (; klass != nullptr; klass = klass->parent)
        for (ScriptField* field : klass->fields)
            if (std::strcmp(field->name, name) == 0)
                return field;
    return nullptr;
}

ScriptMethod* FindMethod(const ScriptClass* klass, const char* name, int parameterCount)
{
    if (name == nullptr)
        return nullptr;
    for (; klass != nullptr; klass = klass->parent)
        for (ScriptMethod* method : klass->methods)
            if (std::strcmp(method->name, name) == 0 && (parameterCount < 0 || static_cast<size_t>(parameterCount) == method->parameters.size()))
                return method;
    return nullptr;
}

ScriptMethod* GetImplementation(const Object* object, ScriptMethod* method)
{
    if (object == nullptr || method == nullptr || method->isStatic)
        return method;
    for (const ScriptClass* klass = object->GetClass(); klass != nullptr && klass != method->declaringClass; klass = klass->parent)
        for (ScriptMethod* candidate : klass->methods)
            if (SameSignature(candidate, method))
                return candidate;
    return method;
}

ScriptClass* GetClassOfType(const ScriptType* type) { return type != nullptr ? type->GetClass() : nullptr; }

ScriptClass* GetClassOfTypeObject(const Object* typeObject)
{
    if (typeObject == nullptr || typeObject->GetClass() != ClassOf<TypeObject>())
        return nullptr;
    return static_cast<const TypeObject*>(typeObject)->m_Type;
}

Object* GetTypeObject(ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    Mutex::AutoLock lock(State().lock);
    if (klass->typeObject == nullptr)
    {
        // Uncollectable: the class record that points at it is not scanned.
        TypeObject* object = new (GC_MALLOC_UNCOLLECTABLE(sizeof(TypeObject))) TypeObject();
        SetObjectClass(object, ClassOf<TypeObject>());
        object->m_Type = klass;
        klass->typeObject = object;
    }
    return klass->typeObject;
}

ScriptTypeKind GetTypeKind(const ScriptType* type)
{
    const ScriptClass* klass = GetClassOfType(type);
    return klass != nullptr ? klass->kind : kTypeVoid;
}

bool TypesEqual(const ScriptType* a, const ScriptType* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->GetClass() == b->GetClass() && a->byRef == b->byRef;
}

char* GetTypeName(const ScriptType* type)
{
    core::string name;
    AppendTypeName(name, GetClassOfType(type));
    if (type != nullptr && type->byRef)
        name += "&";
    char* text = static_cast<char*>(DAVOR_MALLOC(kMemScriptingNativeRuntime, name.size() + 1));
    std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

void FreeText(char* text)
{
    if (text != nullptr)
        DAVOR_FREE(kMemScriptingNativeRuntime, text);
}

bool IsClassRecord(const void* pointer)
{
    Mutex::AutoLock lock(State().lock);
    const dynamic_array<const ScriptClass*>& all = State().allClasses;
    auto it = std::lower_bound(all.begin(), all.end(), static_cast<const ScriptClass*>(pointer));
    return it != all.end() && *it == pointer;
}

void ForEachClass(void (*function)(const ScriptClass* klass, void* userData), void* userData)
{
    dynamic_array<const ScriptClass*> all(kMemScriptingNativeRuntime);
    {
        Mutex::AutoLock lock(State().lock);
        all = State().allClasses;
    }
    for (const ScriptClass* klass : all)
        function(klass, userData);
}

const ScriptType* GetMethodParameterType(const ScriptMethod* method, int index)
{
    if (method == nullptr || index < 0 || static_cast<size_t>(index) >= method->parameters.size())
        return nullptr;
    return &method->parameters[static_cast<size_t>(index)];
}

bool GetStaticFieldValue(const ScriptField* field, void* value)
{
    if (field == nullptr || value == nullptr || (field->attributes & kFieldStatic) == 0 || field->staticAddress == nullptr)
        return false;
    const ScriptClass* type = field->type.GetClass();
    if (type == nullptr)
        return false;
    std::memcpy(value, field->staticAddress, static_cast<size_t>(type->GetValueSize()));
    return true;
}

// ---- Objects ----------------------------------------------------------------------------------
void* AllocateGCMemory(size_t size, bool pointerFree)
{
    void* memory = pointerFree ? GC_MALLOC_ATOMIC(size) : GC_MALLOC(size);
    if (memory == nullptr)
    {
        RuntimeState& state = State();
        if (state.outOfMemoryHandle != 0)
            Raise(GetGCHandleTarget(state.outOfMemoryHandle));
        FatalErrorString("The script heap is exhausted.");
        std::abort();
    }
    if (pointerFree)
        std::memset(memory, 0, size);
    return memory;
}

Object* AllocateObject(ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->Is(kClassAbstract) || klass->Is(kClassInterface) || klass->Is(kClassArray) || klass->construct == nullptr)
    {
        ErrorString(FormatString("Cannot create an instance of the abstract script class %s.", klass->name));
        return nullptr;
    }
    try
    {
        const size_t size = klass->IsValueType() ? kObjectHeaderSize + klass->instanceSize : klass->instanceSize;
        Object* object = klass->construct(AllocateGCMemory(size, klass->Is(kClassPointerFree)));
        SetObjectClass(object, klass);
        return object;
    }
    catch (const ManagedException&)
    {
        return nullptr;
    }
}

void RunDefaultConstructor(Object* object, Object** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    const ScriptClass* klass = object->GetClass();
    for (ScriptMethod* method : klass->methods)
        if (!method->isStatic && method->parameters.empty() && std::strcmp(method->name, ".ctor") == 0)
        {
            Invoke(method, object, nullptr, exception);
            return;
        }
}

void* UnboxData(Object* boxed)
{
    return boxed != nullptr ? static_cast<Boxed*>(boxed)->GetData() : nullptr;
}

Object* Box(ScriptClass* valueClass, const void* data)
{
    if (valueClass == nullptr || !valueClass->IsValueType())
    {
        ErrorString("A value without a registered script value type cannot be boxed.");
        return nullptr;
    }
    Object* boxed = AllocateObject(valueClass);
    if (boxed != nullptr && data != nullptr)
        std::memcpy(UnboxData(boxed), data, valueClass->instanceSize);
    return boxed;
}

// ---- Strings ----------------------------------------------------------------------------------
String* NewStringUninitialized(int32_t length)
{
    if (length < 0)
        RaiseException("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    const size_t size = String::kCharsOffset + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    String* text = new (AllocateGCMemory(size, true)) String();
    SetObjectClass(text, ClassOf<String>());
    text->m_Length = length;
    return text;
}

String* NewStringUTF16(const char16_t* units, int32_t length)
{
    String* text = NewStringUninitialized(units != nullptr ? length : 0);
    if (units != nullptr && length > 0)
        std::memcpy(text->GetChars(), units, static_cast<size_t>(length) * sizeof(char16_t));
    return text;
}

String* NewString(const char* utf8)
{
    return NewString(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

String* NewString(const char* utf8, size_t byteLength)
{
    if (utf8 == nullptr)
        return nullptr;
    if (byteLength > 0x7fffffffu)
        RaiseException("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    // A UTF-16 text never has more units than its UTF-8 form has bytes.
    String* text = NewStringUninitialized(static_cast<int32_t>(byteLength));
    const size_t units = ConvertUTF8toUTF16Lenient(utf8, byteLength, reinterpret_cast<uint16_t*>(text->GetChars()));
    text->m_Length = static_cast<int32_t>(units);
    text->GetChars()[units] = 0;
    return text;
}

core::string ToUTF8(const String* text)
{
    core::string out;
    if (text != nullptr)
        ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(text->GetChars()), static_cast<size_t>(text->GetLength()), out);
    return out;
}

bool StringEquals(const String* text, const char* utf8)
{
    if (text == nullptr || utf8 == nullptr)
        return text == nullptr && utf8 == nullptr;
    return ToUTF8(text) == utf8;
}

// ---- Arrays -----------------------------------------------------------------------------------
Array* NewArrayUnchecked(ScriptClass* elementClass, int32_t length)
{
    ScriptClass* arrayClass = GetArrayClass(elementClass, 1);
    if (arrayClass == nullptr)
        RaiseNullReferenceException();
    const size_t size = Array::kDataOffset + static_cast<size_t>(length) * static_cast<size_t>(elementClass->GetValueSize());
    Array* array = new (AllocateGCMemory(size, arrayClass->Is(kClassPointerFree))) Array();
    SetObjectClass(array, arrayClass);
    array->m_Length = length;
    return array;
}

Array* NewArray(ScriptClass* elementClass, uint64_t length)
{
    if (length > 0x7fffffffu)
        RaiseException("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    return NewArrayUnchecked(elementClass, static_cast<int32_t>(length));
}

// ---- Invocation -------------------------------------------------------------------------------
Object* Invoke(const ScriptMethod* method, void* target, void** args, Object** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr || method->invoker == nullptr)
        return nullptr;
    if (args == nullptr && !method->parameters.empty())
    {
        // Without argument pointers the method would read garbage.
        Object* error = NewException(GetCorlibImage(), "System", "ArgumentException", "Parameter count mismatch.");
        if (exception != nullptr)
            *exception = error;
        else
            ErrorString("ArgumentException: Parameter count mismatch.");
        return nullptr;
    }
    void* noArgs[1] = {nullptr};
    try
    {
        return method->invoker(*method, target, args != nullptr ? args : noArgs);
    }
    catch (const ManagedException& thrown)
    {
        Object* caught = thrown.GetException();
        if (exception != nullptr)
            *exception = caught;
        else
            ErrorString(FormatString("%s: %s", caught != nullptr ? caught->GetClass()->name : "Exception", GetExceptionMessage(caught).c_str()));
        return nullptr;
    }
}

// ---- Exceptions -------------------------------------------------------------------------------
Object* NewException(const Image* image, const char* nameSpace, const char* name, const char* message)
{
    ScriptClass* klass = FindClass(image, nameSpace, name);
    if (klass == nullptr || !IsSubclassOf(klass, ClassOf<Exception>(), false))
        return nullptr;
    Exception* exception = static_cast<Exception*>(AllocateObject(klass));
    if (exception != nullptr && message != nullptr)
        exception->m_Message = NewString(message);
    return exception;
}

Object* NewArgumentNullException(const char* parameterName)
{
    auto* exception = static_cast<ArgumentException*>(NewException(GetCorlibImage(), "System", "ArgumentNullException", "Value cannot be null."));
    if (exception != nullptr && parameterName != nullptr)
        exception->m_ParamName = NewString(parameterName);
    return exception;
}

void Raise(Object* exception)
{
    if (exception == nullptr)
        RaiseNullReferenceException();
    throw ManagedException(exception);
}

void RaiseException(const char* nameSpace, const char* name, const char* message)
{
    Raise(NewException(GetCorlibImage(), nameSpace, name, message));
}

void RaiseNullReferenceException()
{
    Object* exception = NewException(GetCorlibImage(), "System", "NullReferenceException", nullptr);
    if (exception == nullptr)
        std::abort(); // the runtime was not initialised
    throw ManagedException(exception);
}

void RaiseMissingMethodException(const char* message)
{
    RaiseException("System", "MissingMethodException", message);
}

core::string GetExceptionMessage(const Object* exception)
{
    if (exception == nullptr || !IsSubclassOf(exception->GetClass(), ClassOf<Exception>(), false))
        return core::string();
    return ToUTF8(static_cast<const Exception*>(exception)->m_Message.GetRaw());
}

ManagedException::ManagedException(Object* exception) : m_Handle(NewGCHandle(exception)) {}
ManagedException::ManagedException(const ManagedException& other) : m_Handle(NewGCHandle(other.GetException())) {}
ManagedException::~ManagedException() { FreeGCHandle(m_Handle); }
Object* ManagedException::GetException() const { return GetGCHandleTarget(m_Handle); }

// ---- Threads ----------------------------------------------------------------------------------
ScriptThread* GetCurrentThread() { return t_CurrentThread; }

ScriptThread* AttachThread(Domain* domain)
{
    if (t_CurrentThread != nullptr)
        return t_CurrentThread;
    StartCollector();
    if (!GC_thread_is_registered())
    {
        GC_stack_base base;
        GC_get_stack_base(&base);
        GC_register_my_thread(&base);
    }
    ScriptThread* thread = DAVOR_NEW(ScriptThread, kMemScriptingNativeRuntime)();
    thread->domain = domain;
    t_CurrentThread = thread;
    // The thread that started the collector stays registered to the end of the process.
    if (!pthread_equal(pthread_self(), s_CollectorThread))
        t_DetachAtExit.armed = true;
    return thread;
}

void DetachThread()
{
    if (t_CurrentThread == nullptr)
        return;
    DAVOR_DELETE(t_CurrentThread, kMemScriptingNativeRuntime);
    t_CurrentThread = nullptr;
    t_DetachAtExit.armed = false;
    GC_unregister_my_thread();
}

// ---- Finalizers and main-thread work ----------------------------------------------------------
static void RunFinalizer(void* object, void* finalizer)
{
    auto function = reinterpret_cast<void (*)(Object*)>(finalizer);
    try
    {
        function(static_cast<Object*>(object));
    }
    catch (const ManagedException& thrown)
    {
        ErrorString(FormatString("Exception in a finalizer: %s", GetExceptionMessage(thrown.GetException()).c_str()));
    }
}

void RegisterFinalizer(Object* object, void (*finalizer)(Object* object))
{
    if (object != nullptr)
        GC_REGISTER_FINALIZER_NO_ORDER(object, finalizer != nullptr ? &RunFinalizer : nullptr, reinterpret_cast<void*>(finalizer), nullptr, nullptr);
}

void RunPendingFinalizers() { GC_invoke_finalizers(); }

void PostToMainThread(void (*function)(void*), void* userData)
{
    if (function == nullptr)
        return;
    Mutex::AutoLock lock(s_MainThreadWorkLock);
    if (s_MainThreadWork == nullptr)
        s_MainThreadWork = DAVOR_NEW(dynamic_array<MainThreadWork>, kMemScriptingNativeRuntime)(kMemScriptingNativeRuntime);
    s_MainThreadWork->push_back(MainThreadWork{function, userData});
}

int RunMainThreadWork()
{
    dynamic_array<MainThreadWork> work(kMemScriptingNativeRuntime);
    {
        Mutex::AutoLock lock(s_MainThreadWorkLock);
        if (s_MainThreadWork == nullptr)
            return 0;
        work.swap(*s_MainThreadWork);
    }
    for (const MainThreadWork& item : work)
        item.function(item.userData);
    return static_cast<int>(work.size());
}

// ---- Internal calls ---------------------------------------------------------------------------
void AddInternalCall(const char* name, const void* function)
{
    if (name == nullptr || function == nullptr)
        return;
    Mutex::AutoLock lock(s_InternalCallLock);
    if (s_InternalCalls == nullptr)
        s_InternalCalls = DAVOR_NEW(dynamic_array<InternalCall>, kMemScriptingNativeRuntime)(kMemScriptingNativeRuntime);
    if (InternalCall* existing = FindInternalCall(name))
    {
        existing->function = function;
        return;
    }
    core::string_ref key(name);
    auto it = std::lower_bound(s_InternalCalls->begin(), s_InternalCalls->end(), key,
        [](const InternalCall& call, core::string_ref k) { return core::string_ref(call.name) < k; });
    s_InternalCalls->insert(it, InternalCall{core::string(name), function});
}

const void* LookupInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    Mutex::AutoLock lock(s_InternalCallLock);
    core::string_ref full(signature);
    if (InternalCall* call = FindInternalCall(full))
        return call->function;
    const size_t paren = full.find('(');
    if (paren != core::string_ref::npos)
        if (InternalCall* call = FindInternalCall(full.substr(0, paren)))
            return call->function;
    return nullptr;
}

const void* ResolveInternalCall(const char* signature)
{
    const void* function = LookupInternalCall(signature);
    if (function == nullptr)
        RaiseMissingMethodException(signature != nullptr ? signature : "");
    return function;
}
} // namespace ScriptRuntime
