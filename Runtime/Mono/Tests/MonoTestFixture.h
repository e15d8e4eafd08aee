// Test support for script components: the object model with game objects, transforms, the
// delayed-call manager and the script manager started; the script runtime with the engine's
// script classes and the test scripts of "MonoTests.dll"; the real player loop on a fake clock;
// and one trace in which the test scripts record what happens to them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptClasses.h"

class TimeManager;
class DelayedCallManager;
class MonoManager;

namespace monotest
{
inline constexpr const char* kTestAssembly = "MonoTests.dll";

std::vector<std::string>& Trace();
// Runs inside the next call of a traced hook ("Update", "Awake", ...) of any test script.
extern std::function<void(const char* hook, ::Object* native)> g_Hook;

// Records "<game object name>:<message>" for every lifecycle message.
class LifecycleScript : public DavorEngine::MonoBehaviour
{
public:
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnDisable();
    void OnDestroy();
    // Reachable by name only.
    void Ping();
    void Record(const char* what);
};

class DerivedLifecycleScript : public LifecycleScript
{
public:
    void Update();
};

class ThrowingAwakeScript : public LifecycleScript
{
public:
    void Awake();
};

class CoroutineScript : public DavorEngine::MonoBehaviour
{
public:
    ScriptRuntime::Coroutine Start();
    ScriptRuntime::Coroutine Frames(int32_t count);
    ScriptRuntime::Coroutine Seconds(float seconds);
    ScriptRuntime::Coroutine Outer();
    ScriptRuntime::Coroutine Inner();
    ScriptRuntime::Coroutine Immediate();
    ScriptRuntime::Coroutine WaitOn();
    ScriptRuntime::Coroutine Throws();
    ScriptRuntime::Coroutine KeepsGarbage();
    ScriptRuntime::Coroutine WaitOperation(DavorEngine::AsyncOperation* operation);
    ScriptRuntime::Coroutine FrameParts();
    void Record(const char* what);
    // Held so that a test can yield a coroutine object started elsewhere.
    ScriptRuntime::Ref<DavorEngine::Coroutine> m_Shared;
};

// Message receivers: one float parameter, one string, none; and one that destroys its object.
class MessageScript : public DavorEngine::MonoBehaviour
{
public:
    void OnFloat(float value);
    void OnInt(int32_t value);
    void OnText(ScriptRuntime::String* text);
    void OnPlain();
    void OnDestroyOwner();
    void OnPing56513();
    void OnPing174714();
    ScriptRuntime::Coroutine OnRoutine();
    void Record(const std::string& what);
};

// Rejected slots: Update with a parameter, a coroutine Awake.
class BadSignatureScript : public DavorEngine::MonoBehaviour
{
public:
    void Update(int32_t frame);
    ScriptRuntime::Coroutine Awake();
    void LateUpdate();
};

class AbstractScript : public DavorEngine::MonoBehaviour
{
public:
    virtual void Pure() = 0;
};

class NotAComponent : public ScriptRuntime::Object
{
};

class OrderedScript : public DavorEngine::MonoBehaviour
{
public:
    void Update();
};

class TestScriptable : public DavorEngine::ScriptableObject
{
public:
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};

// Engine component messages.
class SignalScript : public DavorEngine::MonoBehaviour
{
public:
    void OnTestSignal(int32_t value);
    void OnTransformParentChanged();
    // Rejected: component messages take at most one parameter.
    void OnTestPair(int32_t a, int32_t b);
};

// Serialized fields of several kinds.
class FieldScript : public DavorEngine::MonoBehaviour
{
public:
    int32_t m_Count = 0;
    float m_Speed = 0.0f;
    ScriptRuntime::Ref<ScriptRuntime::String> m_Label;
};

void RegisterTestScripts();
ScriptingClassPtr TestClass(const char* name);

class MonoFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override;
    void SetUp() override;
    void TearDown() override;

    GameObject& Make(const char* name, GameObject* parent = nullptr);
    MonoBehaviour& AddScript(GameObject& go, const char* className);
    // One player-loop frame after the clock moved on.
    void Frame(double seconds = 0.02);
    void Frames(int count, double seconds = 0.02);

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    MonoManager* m_Mono = nullptr;
};
} // namespace monotest
