// The engine's own script classes that script components stand on: the wrappers of engine
// objects (Object, Component, Behaviour, MonoBehaviour, ScriptableObject), the yield
// instructions a coroutine hands back (WaitForSeconds, WaitForFixedUpdate, WaitForEndOfFrame,
// Coroutine, AsyncOperation) and SetupCoroutine, through which the engine steps enumerators.
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace DavorEngine
{
class Coroutine;

// The assembly these classes live in.
inline constexpr const char* kMonoScriptClassesAssembly = "DavorEngine.CoreModule.dll";

class Object : public ScriptRuntime::NativeWrapper
{
};

class Component : public Object
{
};

class Behaviour : public Component
{
};

class MonoBehaviour : public Behaviour
{
public:
    // Runs the enumerator as a coroutine of this component (its first step runs now); null when
    // it finished in that step or could not start.
    Coroutine* StartCoroutine(ScriptRuntime::Object* routine);
    Coroutine* StartCoroutine(ScriptRuntime::Coroutine routine) { return StartCoroutine(routine.ToObject()); }
    // Calls the named method of this component with the value and runs what it returns.
    Coroutine* StartCoroutine(const char* methodName, ScriptRuntime::Object* value = nullptr);
    void StopCoroutine(Coroutine* routine);
    // Stops the coroutine running that enumerator.
    void StopCoroutineEnumerator(ScriptRuntime::Object* routine);
    void StopCoroutine(const char* methodName);
    void StopAllCoroutines();
};

class ScriptableObject : public Object
{
};

class YieldInstruction : public ScriptRuntime::Object
{
};

class WaitForSeconds : public YieldInstruction
{
public:
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
    float m_Seconds = 0.0f;
};

class WaitForFixedUpdate : public YieldInstruction
{
};

class WaitForEndOfFrame : public YieldInstruction
{
};

// Holds the native coroutine record; its finalizer hands the record back to the engine.
class Coroutine : public YieldInstruction
{
public:
    intptr_t m_Ptr = 0;
};

class AsyncOperation : public YieldInstruction
{
public:
    intptr_t m_Ptr = 0;
};

class SetupCoroutine : public ScriptRuntime::Object
{
public:
    // Advances the enumerator and stores whether it produced a value at the address.
    static void InvokeMoveNext(ScriptRuntime::Object* enumerator, intptr_t returnValueAddress);
    // Calls the one-parameter method of that name, converting the value to the parameter's type.
    static ScriptRuntime::Object* InvokeMember(ScriptRuntime::Object* target, ScriptRuntime::String* name,
                                               ScriptRuntime::Object* value);
};

// Registers the classes once; later calls do nothing. Needs the script runtime started.
void RegisterMonoScriptClasses();
} // namespace DavorEngine
