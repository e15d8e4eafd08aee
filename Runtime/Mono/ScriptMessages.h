// Calls into script components beyond the fixed lifecycle slots: a known method, a method that
// takes one optional argument and may start a coroutine, a method found by name, messages named
// by text sent to every script of a game object, and the engine's component messages.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class MonoBehaviour;
class Object;
struct Coroutine;
struct MessageData;

// True when the call raised nothing; extra arguments are dropped.
bool CallMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method);
// The parameterless method of that name (base classes included); true when one was found.
bool CallMethodByName(MonoBehaviour& behaviour, const char* name);
// Calls the method with the argument converted to its one parameter (or none); a returned
// enumerator of a coroutine method starts a coroutine, which is returned.
Coroutine* InvokeMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument);
// The instance method of that name with any parameter count, base classes included, remembered
// per class and name (misses too).
ScriptingMethodPtr FindMessageMethodCached(ScriptingClassPtr klass, const char* name);
// Empties the remembered lookups.
void ClearMessageMethodCache();

namespace Scripting
{
// Every script component of an active game object, enabled or not, in component order; true
// when one had the method.
bool SendScriptingMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
} // namespace Scripting

// The class-wide component-message handler of script components and its query.
void HandleScriptComponentMessage(Object* receiver, int32_t messageIndex, MessageData& data);
bool CanHandleScriptComponentMessage(Object* receiver, int32_t messageIndex, MessageData& data);
