// Every call from native code into a script method: a record of method, target and up to 12
// arguments held on the caller's stack, one call function that catches script exceptions into an
// out slot, and the one path that reports such exceptions to the engine log.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

using ScriptingExceptionPtr = ScriptingObjectPtr;

enum ScriptingArgumentType : int32_t
{
    kScriptingArgBoolean = 0,
    kScriptingArgInt = 1,
    kScriptingArgFloat = 2,
    kScriptingArgDouble = 3,
    kScriptingArgString = 4,
    kScriptingArgObject = 5,
    kScriptingArgStruct = 6,
    kScriptingArgArray = 7,
    kScriptingArgEnum = 8,
    kScriptingArgInt64 = 9,
    kScriptingArgIntPtr = 10,
    kScriptingArgPointer = 11,
    kScriptingArgOut = 12,
};

struct ScriptingArguments
{
    static constexpr int kMaxArgs = 12;

    union ValueSlot
    {
        uint8_t boolean;
        int32_t int32;
        float float32;
        double float64;
        int64_t int64;
        intptr_t intPtr;
        void* pointer;
    };

    ValueSlot values[kMaxArgs];
    void* arguments[kMaxArgs];
    int32_t types[kMaxArgs];
    int32_t count;

    ScriptingArguments() { Clear(); }
    ScriptingArguments(const ScriptingArguments& other) { CopyFrom(other); }
    ScriptingArguments& operator=(const ScriptingArguments& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    void Clear();
    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddDouble(double value);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(intptr_t value);
    void AddPointer(void* value);
    // A new script string from the UTF-8 text.
    void AddString(const char* text);
    void AddStringObject(ScriptingObjectPtr text);
    void AddObject(ScriptingObjectPtr object);
    // The address of the value's data.
    void AddStruct(void* data);
    void AddArray(ScriptingObjectPtr array);
    // The address of a slot that receives an object reference.
    void AddOutArgument(ScriptingObjectPtr* slot);

private:
    void CopyFrom(const ScriptingArguments& other);
    ValueSlot& AddValue(int32_t type);
    void AddReference(int32_t type, void* reference);
};

struct ScriptingInvocation : ScriptingArguments
{
    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr object = nullptr;
    // The value's data when the method belongs to a value type (object is null then).
    void* valueTypeTarget = nullptr;
    // The engine object named in the log when the call raises.
    int32_t objectInstanceIDContextForException = 0;
    const void* classContextForProfiler = nullptr;
    const void* secondContext = nullptr;
    bool adjustArgs = true;
    bool logException = true;

    explicit ScriptingInvocation(ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingObjectPtr object, ScriptingMethodPtr method);
    // The method found by name with any argument count in the object's class and its bases.
    ScriptingInvocation(ScriptingObjectPtr object, const char* methodName);
    // The same for a static method of the class.
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    // The result (boxed for value types; null for void and after an exception). The exception
    // lands in *exception and, with logException set, is logged once.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
    // Invoke after Check; null without a call when Check fails.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception);
    // A null method logs "Failed to call function because it was null"; a count that differs
    // from the method's parameter count fails silently.
    bool Check() const;
    // Drops trailing arguments the method does not take.
    void LimitArgumentCount();
    bool InvokeReturnBool(ScriptingExceptionPtr* exception);
    int32_t InvokeReturnInt(ScriptingExceptionPtr* exception);
};

ScriptingObjectPtr ScriptingInvocationRuntimeInvoke(ScriptingMethodPtr method, void* target, ScriptingArguments& arguments,
                                                    ScriptingExceptionPtr* exception);

struct ScriptingExceptionInfo
{
    core::string message;
    core::string stackTrace;
    core::string rawStackTrace;
    int32_t errorNumber = 0;
    core::string file;
    int32_t line = -1;
};

void ExtractExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
// Logs the exception with its message (after the prefix, when given) and class name, as an
// exception of the context object.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool dispatch);

// Builders of core-library exceptions with printf-formatted messages (cut at 5119 bytes).
ScriptingExceptionPtr CreateScriptingException(const char* classNamespace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
ScriptingExceptionPtr CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceException();
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
// "DavorEngine" "DavorException" of the loaded core module assembly; without that assembly or
// class, the core library's "System" "Exception".
ScriptingExceptionPtr CreateDavorException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Unwind into the calling script code; never return.
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception);
[[noreturn]] void RaiseScriptingException(const char* classNamespace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionNoMessage();
[[noreturn]] void RaiseDavorException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pointer when not null; null raises the null-reference exception "(null)".
void* ScriptingRequireNonNull(void* pointer);

// Turns a raw script stack trace into the log's form: runtime-internal frames dropped, runs of
// engine frames reduced to the last one, offsets and unknown file names removed, the current folder
// stripped and "  in file:line" turned into " (at file:line)". Null writes nothing.
void PostprocessScriptingStackTrace(const char* raw, core::string& out);
