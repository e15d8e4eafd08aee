// The runtime's own script classes that native code reads field by field: the exception base and
// the argument exceptions. The other built-in classes (System.Object, System.String, arrays, the
// boxed primitives, System.Type) use the layouts of ScriptObject.h.
#pragma once

#include "Platform/ScriptRuntime/Ref.h"

namespace ScriptRuntime
{
class Exception : public Object
{
public:
    Ref<String> m_Message;
    Ref<Object> m_InnerException;
};

class ArgumentException : public Exception
{
public:
    Ref<String> m_ParamName;
};

// Registers the core library's classes; done once by Initialize.
void RegisterBuiltinClasses();
} // namespace ScriptRuntime
