// How script-field serialization recognises the classes it treats specially: engine classes by
// namespace and name (their records belong to the engine's script assemblies), the core library's
// generic list, dictionary and delegates, attributes and the serialization callback interface.
#pragma once

namespace ScriptRuntime
{
struct ScriptClass;
struct ScriptField;
}

// The class is DavorEngine.<name>.
bool IsEngineClass(const ScriptRuntime::ScriptClass* klass, const char* name);
// The class or one of its bases is DavorEngine.Object.
bool DerivesFromEngineObject(const ScriptRuntime::ScriptClass* klass);
bool IsCoreLibraryClass(const ScriptRuntime::ScriptClass* klass);
// A generic list of the core library (its element class is the list class's element class).
bool IsManagedListClass(const ScriptRuntime::ScriptClass* klass);
bool IsManagedDictionaryClass(const ScriptRuntime::ScriptClass* klass);
bool IsManagedDelegateClass(const ScriptRuntime::ScriptClass* klass);
// The class itself carries the attribute DavorEngine.<name> (not inherited).
bool HasEngineAttribute(const ScriptRuntime::ScriptClass* klass, const char* attributeName);
bool ImplementsSerializationCallbackReceiver(const ScriptRuntime::ScriptClass* klass);
// The integer class an enum stores as: its "value__" field's class, else the integer of its size.
ScriptRuntime::ScriptClass* GetEnumUnderlyingClass(const ScriptRuntime::ScriptClass* enumClass);
// The field itself carries the attribute DavorEngine.<name>.
bool FieldHasEngineAttribute(const ScriptRuntime::ScriptField* field, const char* attributeName);
// The field is marked with the core library's System.Runtime.CompilerServices.FixedBufferAttribute.
bool HasFixedBufferAttribute(const ScriptRuntime::ScriptField* field);
// For the struct type of a fixed-size buffer field (a struct whose first field is named
// "FixedElementField" and whose size is the buffer's): the element class; else null.
ScriptRuntime::ScriptClass* GetFixedBufferElementClass(const ScriptRuntime::ScriptClass* bufferClass);
// The first registered class of that namespace and name, in any image; null when none.
ScriptRuntime::ScriptClass* FindScriptClassByName(const char* nameSpace, const char* name);
