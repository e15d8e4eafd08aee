#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
using ScriptRuntime::ScriptMethod;

constexpr size_t kExceptionMessageBufferSize = 5120;
constexpr uint32_t kLogModeCaughtScriptException = kLogModeStackTraceAttached | kLogModeScriptingException | kLogModeScriptingError;

ScriptRuntime::Object* ToObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<ScriptRuntime::Object*>(object);
}
ScriptingObjectPtr FromObject(ScriptRuntime::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
const ScriptMethod* ToMethod(ScriptingMethodPtr method)
{
    return reinterpret_cast<const ScriptMethod*>(method);
}

ScriptingExceptionPtr NewCorlibException(const char* classNamespace, const char* className, const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    vsnprintf(message, sizeof(message), format, args);
    return FromObject(ScriptRuntime::NewException(ScriptRuntime::GetCorlibImage(), classNamespace, className, message));
}

bool IsValueArgument(int32_t type)
{
    switch (type)
    {
        case kScriptingArgBoolean:
        case kScriptingArgInt:
        case kScriptingArgFloat:
        case kScriptingArgDouble:
        case kScriptingArgEnum:
        case kScriptingArgInt64:
        case kScriptingArgIntPtr:
        case kScriptingArgPointer:
            return true;
        default:
            return false;
    }
}
} // namespace

// ---- Arguments ---------------------------------------------------------------------------------

void ScriptingArguments::Clear()
{
    for (void*& argument : arguments)
        argument = nullptr;
    count = 0;
}

ScriptingArguments::ValueSlot& ScriptingArguments::AddValue(int32_t type)
{
    ValueSlot& slot = values[count];
    slot.int64 = 0;
    arguments[count] = &slot;
    types[count] = type;
    ++count;
    return slot;
}

void ScriptingArguments::AddReference(int32_t type, void* reference)
{
    arguments[count] = reference;
    types[count] = type;
    ++count;
}

void ScriptingArguments::AddBoolean(bool value) { AddValue(kScriptingArgBoolean).boolean = value ? 1 : 0; }
void ScriptingArguments::AddInt(int32_t value) { AddValue(kScriptingArgInt).int32 = value; }
void ScriptingArguments::AddFloat(float value) { AddValue(kScriptingArgFloat).float32 = value; }
void ScriptingArguments::AddDouble(double value) { AddValue(kScriptingArgDouble).float64 = value; }
void ScriptingArguments::AddEnum(int32_t value) { AddValue(kScriptingArgEnum).int32 = value; }
void ScriptingArguments::AddInt64(int64_t value) { AddValue(kScriptingArgInt64).int64 = value; }
void ScriptingArguments::AddIntPtr(intptr_t value) { AddValue(kScriptingArgIntPtr).intPtr = value; }
void ScriptingArguments::AddPointer(void* value) { AddValue(kScriptingArgPointer).pointer = value; }
void ScriptingArguments::AddString(const char* text) { AddReference(kScriptingArgString, ScriptRuntime::NewString(text != nullptr ? text : "")); }
void ScriptingArguments::AddStringObject(ScriptingObjectPtr text) { AddReference(kScriptingArgString, text); }
void ScriptingArguments::AddObject(ScriptingObjectPtr object) { AddReference(kScriptingArgObject, object); }
void ScriptingArguments::AddStruct(void* data) { AddReference(kScriptingArgStruct, data); }
void ScriptingArguments::AddArray(ScriptingObjectPtr array) { AddReference(kScriptingArgArray, array); }
void ScriptingArguments::AddOutArgument(ScriptingObjectPtr* slot) { AddReference(kScriptingArgOut, slot); }

void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    count = other.count;
    for (int i = 0; i < kMaxArgs; ++i)
    {
        types[i] = other.types[i];
        values[i] = other.values[i];
        arguments[i] = other.arguments[i];
        if (i >= count)
            continue;
        // Values point at this record's own slots, never at the source's.
        if (IsValueArgument(types[i]))
        {
            arguments[i] = &values[i];
            if (types[i] == kScriptingArgBoolean)
                values[i].boolean = other.values[i].boolean == 1 ? 1 : 0;
        }
    }
}

// ---- Invocation --------------------------------------------------------------------------------

ScriptingInvocation::ScriptingInvocation(ScriptingMethodPtr method_) : method(method_)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr object_, ScriptingMethodPtr method_) : method(method_), object(object_)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr object_, const char* methodName) : object(object_)
{
    if (object_ != nullptr)
        method = GetScriptingMethodByNameWithFlags(reinterpret_cast<ScriptingClassPtr>(ToObject(object_)->GetClass()), methodName, -1, 0);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    if (klass != nullptr)
        method = GetScriptingMethodByNameWithFlags(klass, methodName, -1, 0);
}

ScriptingObjectPtr ScriptingInvocationRuntimeInvoke(ScriptingMethodPtr method, void* target, ScriptingArguments& arguments,
                                                    ScriptingExceptionPtr* exception)
{
    ScriptingFrameScope frame(method);
    ScriptRuntime::Object* raised = nullptr;
    ScriptRuntime::Object* result = ScriptRuntime::Invoke(ToMethod(method), target, arguments.arguments, &raised);
    *exception = FromObject(raised);
    // The raising method's frame is still marked: this is the stack the exception crossed.
    if (raised != nullptr)
        RecordScriptingExceptionStackTrace(*exception);
    return FromObject(result);
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    void* target = object != nullptr ? static_cast<void*>(object) : valueTypeTarget;
    ScriptingObjectPtr result = ScriptingInvocationRuntimeInvoke(method, target, *this, exception);
    if (*exception == nullptr)
        return result;
    if (logException)
        LogScriptingException(*exception, objectInstanceIDContextForException, nullptr, true);
    return nullptr;
}

bool ScriptingInvocation::Check() const
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    return static_cast<size_t>(count) == ToMethod(method)->parameters.size();
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exception)
{
    if (!Check())
        return nullptr;
    ScriptingExceptionPtr local = nullptr;
    return Invoke(exception != nullptr ? exception : &local);
}

void ScriptingInvocation::LimitArgumentCount()
{
    if (method == nullptr)
        return;
    const int32_t parameters = static_cast<int32_t>(ToMethod(method)->parameters.size());
    if (count > parameters)
        count = parameters;
}

bool ScriptingInvocation::InvokeReturnBool(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    if (*exception != nullptr || result == nullptr)
        return false;
    return *static_cast<const bool*>(ScriptRuntime::UnboxData(ToObject(result)));
}

int32_t ScriptingInvocation::InvokeReturnInt(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    if (*exception != nullptr || result == nullptr)
        return 0;
    return *static_cast<const int32_t*>(ScriptRuntime::UnboxData(ToObject(result)));
}

// ---- Reporting ---------------------------------------------------------------------------------

void ExtractExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    info.message.clear();
    info.stackTrace.clear();
    info.rawStackTrace.clear();
    info.errorNumber = 0;
    info.file = "currently not available on vo2diz";
    info.line = -1;

    // Only a record the domain load built: reporting here must not build (and log) one.
    const CoreScriptingClasses* core = PeekCoreScriptingClasses();
    ScriptingMethodPtr extract = core != nullptr ? core->StackTraceUtility_ExtractStringFromExceptionInternal : nullptr;
    if (extract != nullptr)
    {
        // The script side formats its own exceptions.
        ScriptingObjectPtr message = nullptr;
        ScriptingObjectPtr stackTrace = nullptr;
        ScriptingInvocation invocation(extract);
        invocation.AddObject(exception);
        invocation.AddOutArgument(&message);
        invocation.AddOutArgument(&stackTrace);
        invocation.logException = false;
        ScriptingExceptionPtr failure = nullptr;
        invocation.Invoke(&failure);
        if (failure != nullptr)
        {
            const ScriptRuntime::ScriptClass* klass = ToObject(failure)->GetClass();
            core::string text("Couldn't extract exception string from exception (another exception of class '");
            text += klass != nullptr ? klass->name : "";
            text += "' was thrown while processing the stack trace)";
            ErrorString(text.c_str());
            return;
        }
        info.message = ScriptingStringToCoreString(message);
        info.rawStackTrace = ScriptingStringToCoreString(stackTrace);
    }
    else
    {
        info.message = ScriptRuntime::GetExceptionMessage(ToObject(exception));
        GetRecordedScriptingExceptionStackTrace(exception, info.rawStackTrace);
    }
    PostprocessScriptingStackTrace(info.rawStackTrace.c_str(), info.stackTrace);
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool dispatch)
{
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    if (prefix != nullptr)
    {
        core::string prefixed(prefix);
        prefixed += info.message;
        info.message = prefixed;
    }
    const ScriptRuntime::ScriptClass* klass = exception != nullptr ? ToObject(exception)->GetClass() : nullptr;
    LogEntry entry;
    entry.message = info.message.c_str();
    entry.exceptionClassName = klass != nullptr ? klass->name : "";
    entry.strippedStackTrace = info.stackTrace.c_str();
    entry.stackTrace = info.rawStackTrace.c_str();
    entry.errorNumber = info.errorNumber;
    entry.file = info.file.c_str();
    entry.line = info.line;
    entry.mode = kLogModeCaughtScriptException;
    entry.instanceID = instanceID;
    entry.callLogCallbacks = dispatch;
    LogMessage(entry);
}

// ---- Exceptions --------------------------------------------------------------------------------

#define DAVOR_BUILD_EXCEPTION(nameSpace, name)                                \
    va_list args;                                                             \
    va_start(args, format);                                                   \
    ScriptingExceptionPtr built = NewCorlibException(nameSpace, name, format, args); \
    va_end(args)

ScriptingExceptionPtr CreateScriptingException(const char* classNamespace, const char* className, const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION(classNamespace, className);
    return built;
}

ScriptingExceptionPtr CreateArgumentException(const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", "ArgumentException");
    return built;
}

ScriptingExceptionPtr CreateNullReferenceExceptionFormatted(const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", "NullReferenceException");
    return built;
}

ScriptingExceptionPtr CreateNullReferenceException()
{
    return FromObject(ScriptRuntime::NewException(ScriptRuntime::GetCorlibImage(), "System", "NullReferenceException", ""));
}

ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", "InvalidOperationException");
    return built;
}

ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", "IndexOutOfRangeException");
    return built;
}

ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    return FromObject(ScriptRuntime::NewArgumentNullException(parameterName));
}

namespace
{
// The core module's assembly among the runtime's loaded ones; without it (or its class) the core
// library's base exception carries the message.
ScriptingExceptionPtr NewDavorException(const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    vsnprintf(message, sizeof(message), format, args);
    ScriptRuntime::Assembly* assembly = ScriptRuntime::OpenAssembly("DavorEngine.CoreModule.dll");
    const ScriptRuntime::Image* image = assembly != nullptr ? ScriptRuntime::GetAssemblyImage(assembly) : nullptr;
    if (image != nullptr && ScriptRuntime::FindClass(image, "DavorEngine", "DavorException") != nullptr)
        return FromObject(ScriptRuntime::NewException(image, "DavorEngine", "DavorException", message));
    return FromObject(ScriptRuntime::NewException(ScriptRuntime::GetCorlibImage(), "System", "Exception", message));
}
} // namespace

ScriptingExceptionPtr CreateDavorException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr built = NewDavorException(format, args);
    va_end(args);
    return built;
}

void RaiseDavorException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr built = NewDavorException(format, args);
    va_end(args);
    ScriptingRaiseException(built);
}

void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    ScriptRuntime::Raise(ToObject(exception));
}

void RaiseScriptingException(const char* classNamespace, const char* className, const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION(classNamespace, className);
    ScriptingRaiseException(built);
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", className);
    ScriptingRaiseException(built);
}

void RaiseArgumentException(const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", "ArgumentException");
    ScriptingRaiseException(built);
}

void RaiseNullReferenceException(const char* format, ...)
{
    DAVOR_BUILD_EXCEPTION("System", "NullReferenceException");
    ScriptingRaiseException(built);
}

void RaiseNullReferenceExceptionNoMessage()
{
    ScriptingRaiseException(CreateNullReferenceException());
}

#undef DAVOR_BUILD_EXCEPTION

void* ScriptingRequireNonNull(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}

// ---- Stack traces ------------------------------------------------------------------------------

namespace
{
bool IsEngineFrame(core::string_ref line)
{
    static const char* const kPrefixes[] = {"DavorEditor.", "DavorEngine.", "System.", "DirozAzirur.Lang.", "Boo.Lang."};
    for (const char* prefix : kPrefixes)
    {
        if (BeginsWith(line, prefix))
            return true;
    }
    return false;
}
} // namespace

void PostprocessScriptingStackTrace(const char* raw, core::string& out)
{
    if (raw == nullptr)
        return;
    dynamic_array<core::string_ref> lines;
    Split(core::string_ref(raw), '\n', lines);
    core::string folder = GetCurrentDirectory();
    if (!folder.empty())
    {
        folder += '/';
        ConvertSeparatorsToForwardSlash(folder);
    }

    core::string result;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        core::string line = Trim(lines[i], " \t\r");
        if (line.empty() || BeginsWith(line, "in (unmanaged)"))
            continue;
        if (BeginsWith(line, "DavorEditor.EditorGUIUtility:RenderGameViewCameras"))
            break;
        if (i + 1 < lines.size() && IsEngineFrame(line))
        {
            // A run of engine frames keeps only its last frame.
            if (IsEngineFrame(lines[i + 1]))
                continue;
            const size_t at = line.find(" (at");
            if (at != core::string::npos)
                line.erase(at);
        }
        if (line.contains("(wrapper managed-to-native)") || line.contains("(wrapper delegate-invoke)") ||
            line.contains("at <0x00000> <unknown method>"))
            continue;
        if (line[0] == '[' && line.back() == ']')
            continue;
        if (BeginsWith(line, "at "))
            line.erase(0, 3);
        const size_t offset = line.find("[0x");
        if (offset != core::string::npos)
        {
            const size_t close = line.find(']', offset);
            line.erase(offset, close != core::string::npos ? close - offset + 1 : core::string::npos);
        }
        ReplaceAll(line, "  in <filename unknown>:0", "");
        ConvertSeparatorsToForwardSlash(line);
        ReplaceAll(line, folder, "");
        const size_t in = line.rfind("  in ");
        if (in != core::string::npos)
        {
            line.replace(in, 5, " (at ");
            line += ")";
        }
        result += line;
        result += "\n";
    }
    out = result;
}
