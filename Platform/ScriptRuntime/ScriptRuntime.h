// The script runtime: a collected heap of script objects with registered classes, GC handles,
// invocation of script methods, script exceptions, thread attachment and the internal-call table.
// The scripting bridge reaches scripts only through these operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Platform/ScriptRuntime/Ref.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Runtime/Core/Containers/String.h"

namespace ScriptRuntime
{
struct Domain;
struct Image;
struct ScriptThread;
using Assembly = Image; // one image per assembly

// Where the class of a C++ type is recorded once it registers.
template<typename T>
struct ClassSlot
{
    static inline ScriptClass* s_Class = nullptr;
};
template<typename T> struct ClassSlot<T*> : ClassSlot<T> {};
template<typename T> struct ClassSlot<Ref<T>> : ClassSlot<T> {};
template<typename T> struct ClassSlot<const T> : ClassSlot<T> {};
template<typename T> struct ClassSlot<T&> : ClassSlot<T> {};

template<typename T>
ScriptClass* ClassOf() { return ClassSlot<T>::s_Class; }

// ---- Start and end -------------------------------------------------------------------------
void SetUnhandledExceptionPolicy(int policy);
void SetCommandLineArguments(int argc, const char* const* argv);
void SetConfigDirectory(const char* path);
void SetDataDirectory(const char* path);
// Accepted for the engine's start-up sequence; there is no debugger.
void SetDebuggerOptions(const char* options);
// Starts the collector (large initial heap), the finalizer thread and the built-in classes, and
// attaches the calling thread. A second call returns the same domain.
Domain* Initialize(const char* rootDomainName, const char* applicationConfiguration);
// Initializes with the engine's root domain when not yet started.
void EnsureInitialized();
bool IsInitialized();
// Stops the finalizer thread; the heap stays (the collector cannot be restarted).
void Shutdown();

// ---- Domain and images ---------------------------------------------------------------------
Domain* GetCurrentDomain();
const char* GetDomainName(const Domain* domain);
// The assembly with that file name, tried as given, then with ".dll", then ".exe"; null if absent.
Assembly* OpenAssembly(const char* fileName);
Image* GetAssemblyImage(Assembly* assembly);
Image* GetCorlibImage();
const char* GetImageName(const Image* image);
// The image of that name, made when new (class registration uses it).
Image* GetOrCreateImage(const char* name);

// ---- Classes -------------------------------------------------------------------------------
ScriptClass* FindClass(const Image* image, const char* nameSpace, const char* name);
// Adds a fully described class; a second class with the same image, namespace and name is
// refused (null) and its record freed. A registered record lives as long as the process.
ScriptClass* RegisterClass(ScriptClass* klass);
bool IsSubclassOf(const ScriptClass* klass, const ScriptClass* parent, bool checkInterfaces);
// The one-dimensional array class of the element class (rank 1 only).
ScriptClass* GetArrayClass(ScriptClass* elementClass, int rank);
// Cursor iteration: *iterator starts at null; a null result ends it.
ScriptMethod* NextMethod(const ScriptClass* klass, void** iterator);
ScriptField* NextField(const ScriptClass* klass, void** iterator);
ScriptClass* NextNestedClass(const ScriptClass* klass, void** iterator);
// The class's own or inherited field.
ScriptField* FindField(const ScriptClass* klass, const char* name);
// The parameter's type; null past the end.
const ScriptType* GetMethodParameterType(const ScriptMethod* method, int index);
// Copies a static field's value (an object pointer for references); false for an instance field.
bool GetStaticFieldValue(const ScriptField* field, void* value);
// The class's own or inherited method with that name and parameter count (-1: any count).
ScriptMethod* FindMethod(const ScriptClass* klass, const char* name, int parameterCount);
// The most derived method of the object's class that matches the method's name and parameters.
ScriptMethod* GetImplementation(const Object* object, ScriptMethod* method);
ScriptClass* GetClassOfType(const ScriptType* type);
ScriptClass* GetClassOfTypeObject(const Object* typeObject);
// The class's System.Type object; never collected.
Object* GetTypeObject(ScriptClass* klass);
ScriptTypeKind GetTypeKind(const ScriptType* type);
// True for the address of a registered class record (arrays and list classes included).
bool IsClassRecord(const void* pointer);
void ForEachClass(void (*function)(const ScriptClass* klass, void* userData), void* userData);
bool TypesEqual(const ScriptType* a, const ScriptType* b);
// "Namespace.Name" (with "&" when by reference), allocated; release with FreeText.
char* GetTypeName(const ScriptType* type);
void FreeText(char* text);

// ---- Objects -------------------------------------------------------------------------------
// A new instance with its C++ fields initialised; null (after logging) when the class cannot be
// instantiated or the heap is exhausted.
Object* AllocateObject(ScriptClass* klass);
// Runs the class's parameterless ".ctor" method when it has one; its exception goes to *exception.
void RunDefaultConstructor(Object* object, Object** exception);
void* UnboxData(Object* boxed);
Object* Box(ScriptClass* valueClass, const void* data);
// GC memory for C++ types: scanned unless pointerFree.
void* AllocateGCMemory(size_t size, bool pointerFree);

// Allocates a script object of a registered C++ class.
template<typename T, typename... Args>
T* New(Args&&... args)
{
    static_assert(std::is_base_of_v<Object, T>);
    ScriptClass* klass = ClassOf<T>();
    const bool pointerFree = klass != nullptr && klass->Is(kClassPointerFree);
    T* object = new (AllocateGCMemory(sizeof(T), pointerFree)) T(std::forward<Args>(args)...);
    SetObjectClass(object, klass);
    return object;
}

// ---- Strings -------------------------------------------------------------------------------
String* NewString(const char* utf8);
String* NewString(const char* utf8, size_t byteLength);
String* NewStringUTF16(const char16_t* units, int32_t length);
String* NewStringUninitialized(int32_t length);
core::string ToUTF8(const String* text);
bool StringEquals(const String* text, const char* utf8);

// ---- Arrays --------------------------------------------------------------------------------
// A length above 2147483647 raises the overflow exception.
Array* NewArray(ScriptClass* elementClass, uint64_t length);
Array* NewArrayUnchecked(ScriptClass* elementClass, int32_t length);

// ---- GC handles ----------------------------------------------------------------------------
// Handles are 32-bit and never 0 or -1 (0xffffffff).
uint32_t NewGCHandle(Object* object);
// Cleared when the object is collected.
uint32_t NewWeakGCHandle(Object* object);
Object* GetGCHandleTarget(uint32_t handle);
void FreeGCHandle(uint32_t handle);
void CollectGarbage();
// A short piece of collection work, for moments when a full collection would cost too much.
void CollectGarbageStep();
size_t GetHeapSize();
// Runs pending finalizers on the calling thread (the finalizer thread does this on its own).
void RunPendingFinalizers();

// ---- Live-object walk -----------------------------------------------------------------------
// Finds the script objects of a class (and its subclasses) still reachable from given roots.
// Reachability follows every word of an object that points into the collected heap, as the
// collector does; pointer-free objects are not looked into. Found objects are reported in batches,
// all of a walk's before the walk returns. No collection runs from LivenessAllocate to LivenessFree.
struct LivenessState;
using LivenessReport = void (*)(Object** objects, int32_t count, void* userData);
using LivenessHook = void (*)(void* userData);
// Calls beforeWalk now and afterWalk at LivenessFree; at most maxCount objects are reported.
LivenessState* LivenessAllocate(ScriptClass* filter, int32_t maxCount, LivenessReport report, void* userData,
    LivenessHook beforeWalk, LivenessHook afterWalk);
void LivenessFromStatics(LivenessState* state);
void LivenessFromRoot(Object* root, LivenessState* state);
// Reports what is still batched, runs afterWalk and frees the state.
void LivenessFree(LivenessState* state);

// ---- Invocation ----------------------------------------------------------------------------
// Calls the method; a script exception lands in *exception (when given) and the result is null.
// Reference arguments are the object pointers themselves, values the addresses of their data;
// a value type's method takes the address of its data as target.
Object* Invoke(const ScriptMethod* method, void* target, void** args, Object** exception);

// ---- Exceptions ----------------------------------------------------------------------------
Object* NewException(const Image* image, const char* nameSpace, const char* name, const char* message);
Object* NewArgumentNullException(const char* parameterName);
// Unwinds into the calling script code; never returns.
[[noreturn]] void Raise(Object* exception);
[[noreturn]] void RaiseException(const char* nameSpace, const char* name, const char* message);
[[noreturn]] void RaiseMissingMethodException(const char* message);
// The exception's message as UTF-8 (empty for none).
core::string GetExceptionMessage(const Object* exception);

// A script exception while it crosses native frames. It keeps its exception object with a strong
// handle: a bare pointer inside a thrown C++ object is not seen by the collector.
class ManagedException
{
public:
    explicit ManagedException(Object* exception);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException&) = delete;
    ~ManagedException();
    Object* GetException() const;

private:
    uint32_t m_Handle = 0;
};

// ---- Threads -------------------------------------------------------------------------------
// Null when the calling thread is not attached.
ScriptThread* GetCurrentThread();
// Registers the calling thread with the collector; it stays attached until DetachThread.
ScriptThread* AttachThread(Domain* domain);
void DetachThread();

// ---- Finalizers and the main thread --------------------------------------------------------
// Called with the object when it becomes unreachable, on the finalizer thread.
void RegisterFinalizer(Object* object, void (*finalizer)(Object* object));
// Work that must run on the main thread (finalizers hand engine work over this way).
void PostToMainThread(void (*function)(void* userData), void* userData);
// Runs the posted work in arrival order; returns how many ran. Call on the main thread.
int RunMainThreadWork();

// ---- Internal calls ------------------------------------------------------------------------
// A later add under the same name replaces the function.
void AddInternalCall(const char* name, const void* function);
// Tries the whole signature, then the part before its "("; null when absent.
const void* LookupInternalCall(const char* signature);
// The function for the signature, or raises the missing-method exception naming it.
const void* ResolveInternalCall(const char* signature);

// A cached slot: resolved on first use, never again once filled; a failure leaves it empty.
template<typename Function>
Function CallSlot(Function& slot, const char* signature)
{
    Function function = slot;
    if (function == nullptr)
    {
        function = reinterpret_cast<Function>(const_cast<void*>(ResolveInternalCall(signature)));
        slot = function;
    }
    return function;
}
} // namespace ScriptRuntime
