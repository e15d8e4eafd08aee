#include "Runtime/Mono/Tests/MonoTestFixture.h"

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/Tests/TestGameObjects.h"

namespace monotest
{
using ScriptRuntime::Coroutine;
using ScriptRuntime::New;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

std::function<void(const char* hook, ::Object* native)> g_Hook;

namespace
{
double s_Now = 0.0;
double FakeClock()
{
    return s_Now;
}

::Object* NativeOf(const ScriptRuntime::NativeWrapper* wrapper)
{
    return static_cast<::Object*>(wrapper->m_CachedPtr);
}

std::string NameOf(const ScriptRuntime::NativeWrapper* wrapper)
{
    ::Object* native = NativeOf(wrapper);
    return native != nullptr ? native->GetName() : "(gone)";
}

void RunHook(const char* hook, const ScriptRuntime::NativeWrapper* wrapper)
{
    if (g_Hook)
        g_Hook(hook, NativeOf(wrapper));
}
} // namespace

void LifecycleScript::Record(const char* what)
{
    Trace().push_back(NameOf(this) + ":" + what);
    RunHook(what, this);
}
void LifecycleScript::Awake() { Record("Awake"); }
void LifecycleScript::OnEnable() { Record("OnEnable"); }
void LifecycleScript::Start() { Record("Start"); }
void LifecycleScript::Update() { Record("Update"); }
void LifecycleScript::LateUpdate() { Record("LateUpdate"); }
void LifecycleScript::FixedUpdate() { Record("FixedUpdate"); }
void LifecycleScript::OnDisable() { Record("OnDisable"); }
void LifecycleScript::OnDestroy() { Record("OnDestroy"); }
void LifecycleScript::Ping() { Record("Ping"); }

void DerivedLifecycleScript::Update() { Record("DerivedUpdate"); }

void ThrowingAwakeScript::Awake()
{
    Record("Awake");
    ScriptRuntime::RaiseException("System", "InvalidOperationException", "awake failed");
}

void CoroutineScript::Record(const char* what)
{
    Trace().push_back(NameOf(this) + ":" + what);
    RunHook(what, this);
}

Coroutine CoroutineScript::Start()
{
    Record("Start begins");
    co_yield nullptr;
    Record("Start resumed");
}

Coroutine CoroutineScript::Frames(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        Record(("frame " + std::to_string(i)).c_str());
        co_yield nullptr;
    }
    Record("frames done");
}

Coroutine CoroutineScript::Seconds(float seconds)
{
    Record("waiting");
    co_yield New<DavorEngine::WaitForSeconds>(seconds);
    Record("waited");
}

Coroutine CoroutineScript::Inner()
{
    Record("inner 1");
    co_yield nullptr;
    Record("inner 2");
    co_yield nullptr;
    Record("inner done");
}

Coroutine CoroutineScript::Outer()
{
    Record("outer begins");
    co_yield Inner().ToObject();
    Record("outer resumed");
}

Coroutine CoroutineScript::Immediate()
{
    Record("immediate");
    co_return;
}

Coroutine CoroutineScript::WaitOn()
{
    Record("wait on shared");
    co_yield m_Shared;
    Record("shared finished");
}

Coroutine CoroutineScript::Throws()
{
    Record("throws begins");
    co_yield nullptr;
    ScriptRuntime::RaiseException("System", "InvalidOperationException", "step failed");
}

// Its locals are script objects only the frame holds: they must survive collections.
Coroutine CoroutineScript::KeepsGarbage()
{
    ScriptRuntime::String* text = ScriptRuntime::NewString("kept across collections");
    ScriptRuntime::Ref<ScriptRuntime::String> other = ScriptRuntime::NewString("and this");
    for (int i = 0; i < 3; ++i)
    {
        co_yield nullptr;
        Record((ScriptRuntime::ToUTF8(text) + " " + ScriptRuntime::ToUTF8(other.Get())).c_str());
    }
}

Coroutine CoroutineScript::WaitOperation(DavorEngine::AsyncOperation* operation)
{
    Record("operation started");
    co_yield operation;
    Record("operation done");
}

Coroutine CoroutineScript::FrameParts()
{
    Record("started");
    co_yield New<DavorEngine::WaitForEndOfFrame>();
    Record("end of frame");
    co_yield New<DavorEngine::WaitForFixedUpdate>();
    Record("fixed step");
}

void MessageScript::Record(const std::string& what)
{
    Trace().push_back(NameOf(this) + ":" + what);
    RunHook(what.c_str(), this);
}
void MessageScript::OnFloat(float value) { Record("OnFloat " + std::to_string(value)); }
void MessageScript::OnInt(int32_t value) { Record("OnInt " + std::to_string(value)); }
void MessageScript::OnText(ScriptRuntime::String* text) { Record(std::string("OnText ") + (text != nullptr ? ScriptRuntime::ToUTF8(text).c_str() : "null")); }
void MessageScript::OnPlain() { Record("OnPlain"); }
void MessageScript::OnDestroyOwner()
{
    Record("OnDestroyOwner");
    ::Object* native = static_cast<::Object*>(m_CachedPtr);
    DestroyObjectUnchecked(&static_cast<::MonoBehaviour*>(native)->GetGameObject());
}
void MessageScript::OnPing56513() { Record("OnPing56513"); }
void MessageScript::OnPing174714() { Record("OnPing174714"); }
Coroutine MessageScript::OnRoutine()
{
    Record("routine 1");
    co_yield nullptr;
    Record("routine 2");
}

void BadSignatureScript::Update(int32_t) {}
Coroutine BadSignatureScript::Awake()
{
    co_return;
}
void BadSignatureScript::LateUpdate() {}

void OrderedScript::Update()
{
    ::Object* native = static_cast<::Object*>(m_CachedPtr);
    Trace().push_back(std::string(native->GetName()) + ":Update");
}

void TestScriptable::Awake() { Trace().push_back("so:Awake"); }
void TestScriptable::OnEnable() { Trace().push_back("so:OnEnable"); }
void TestScriptable::OnDisable() { Trace().push_back("so:OnDisable"); }
void TestScriptable::OnDestroy() { Trace().push_back("so:OnDestroy"); }

void SignalScript::OnTestSignal(int32_t value) { Trace().push_back("OnTestSignal " + std::to_string(value)); }
void SignalScript::OnTransformParentChanged() { Trace().push_back("OnTransformParentChanged"); }
void SignalScript::OnTestPair(int32_t, int32_t) { Trace().push_back("OnTestPair"); }

void RegisterTestScripts()
{
    using ScriptRuntime::ClassBuilder;
    if (ScriptRuntime::ClassOf<LifecycleScript>() != nullptr)
        return;
    ClassBuilder<LifecycleScript>(kTestAssembly, "MonoTests", "LifecycleScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Method("Awake", &LifecycleScript::Awake)
        .Method("OnEnable", &LifecycleScript::OnEnable)
        .Method("Start", &LifecycleScript::Start)
        .Method("Update", &LifecycleScript::Update)
        .Method("LateUpdate", &LifecycleScript::LateUpdate)
        .Method("FixedUpdate", &LifecycleScript::FixedUpdate)
        .Method("OnDisable", &LifecycleScript::OnDisable)
        .Method("OnDestroy", &LifecycleScript::OnDestroy)
        .Method("Ping", &LifecycleScript::Ping)
        .Register();
    ClassBuilder<DerivedLifecycleScript>(kTestAssembly, "MonoTests", "DerivedLifecycleScript")
        .Base<LifecycleScript>()
        .Method("Update", &DerivedLifecycleScript::Update)
        .Register();
    ClassBuilder<ThrowingAwakeScript>(kTestAssembly, "MonoTests", "ThrowingAwakeScript")
        .Base<LifecycleScript>()
        .Method("Awake", &ThrowingAwakeScript::Awake)
        .Register();
    ClassBuilder<CoroutineScript>(kTestAssembly, "MonoTests", "CoroutineScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Field("m_Shared", &CoroutineScript::m_Shared)
        .Method("Start", &CoroutineScript::Start)
        .Method("Frames", &CoroutineScript::Frames)
        .Method("Seconds", &CoroutineScript::Seconds)
        .Method("Outer", &CoroutineScript::Outer)
        .Method("Inner", &CoroutineScript::Inner)
        .Method("Immediate", &CoroutineScript::Immediate)
        .Method("WaitOn", &CoroutineScript::WaitOn)
        .Method("Throws", &CoroutineScript::Throws)
        .Method("KeepsGarbage", &CoroutineScript::KeepsGarbage)
        .Method("WaitOperation", &CoroutineScript::WaitOperation)
        .Method("FrameParts", &CoroutineScript::FrameParts)
        .Register();
    ClassBuilder<MessageScript>(kTestAssembly, "MonoTests", "MessageScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Method("OnFloat", &MessageScript::OnFloat)
        .Method("OnInt", &MessageScript::OnInt)
        .Method("OnText", &MessageScript::OnText)
        .Method("OnPlain", &MessageScript::OnPlain)
        .Method("OnDestroyOwner", &MessageScript::OnDestroyOwner)
        .Method("OnPing56513", &MessageScript::OnPing56513)
        .Method("OnPing174714", &MessageScript::OnPing174714)
        .Method("OnRoutine", &MessageScript::OnRoutine)
        .Register();
    ClassBuilder<BadSignatureScript>(kTestAssembly, "MonoTests", "BadSignatureScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Method("Update", &BadSignatureScript::Update)
        .Method("Awake", &BadSignatureScript::Awake)
        .Method("LateUpdate", &BadSignatureScript::LateUpdate)
        .Register();
    ClassBuilder<AbstractScript>(kTestAssembly, "MonoTests", "AbstractScript").Base<DavorEngine::MonoBehaviour>().Register();
    ClassBuilder<NotAComponent>(kTestAssembly, "MonoTests", "NotAComponent").Base<ScriptRuntime::Object>().Register();
    ClassBuilder<OrderedScript>(kTestAssembly, "MonoTests", "OrderedScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Method("Update", &OrderedScript::Update)
        .Register();
    ClassBuilder<SignalScript>(kTestAssembly, "MonoTests", "SignalScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Method("OnTestSignal", &SignalScript::OnTestSignal)
        .Method("OnTransformParentChanged", &SignalScript::OnTransformParentChanged)
        .Method("OnTestPair", &SignalScript::OnTestPair)
        .Register();
    ClassBuilder<FieldScript>(kTestAssembly, "MonoTests", "FieldScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Field("m_Count", &FieldScript::m_Count)
        .Field("m_Speed", &FieldScript::m_Speed)
        .Field("m_Label", &FieldScript::m_Label)
        .Register();
    ClassBuilder<TestScriptable>(kTestAssembly, "MonoTests", "TestScriptable")
        .Base<DavorEngine::ScriptableObject>()
        .Method("Awake", &TestScriptable::Awake)
        .Method("OnEnable", &TestScriptable::OnEnable)
        .Method("OnDisable", &TestScriptable::OnDisable)
        .Method("OnDestroy", &TestScriptable::OnDestroy)
        .Register();
}

ScriptingClassPtr TestClass(const char* name)
{
    return FindScriptingClass(kTestAssembly, "MonoTests", name);
}

void MonoFixture::RegisterTestClasses()
{
    ASSERT_TRUE(RegisterGameObjectClasses());
    ASSERT_TRUE(RegisterTransformClasses());
    ASSERT_TRUE(RegisterMonoClasses());
}

void MonoFixture::SetUp()
{
    Trace().clear();
    g_Hook = nullptr;
    s_Now = 20.0;
    TimeManager::SetTimeSource(&FakeClock);
    ScriptRuntime::EnsureInitialized();
    InstallScriptingStaticCallRuntime();
    DavorEngine::RegisterMonoScriptClasses();
    RegisterTestScripts();

    ObjectModelFixture::SetUp();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(::Object::GetTypeStatic());
    Transform::RegisterMessageHandlers(handler);
    MonoBehaviour::RegisterMessageHandlers(handler);
    handler.ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();

    m_Time = static_cast<TimeManager*>(::Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
    m_Time->Reset();
    SetGlobalManager(kTimeManagerIndex, m_Time);
    m_Calls = static_cast<DelayedCallManager*>(::Object::CreateByType(DelayedCallManager::GetTypeStatic(), DelayedCallManager::GetTypeStatic()));
    SetGlobalManager(kDelayedCallManagerIndex, m_Calls);
    m_Mono = static_cast<MonoManager*>(::Object::CreateByType(MonoManager::GetTypeStatic(), MonoManager::GetTypeStatic()));
    SetGlobalManager(kMonoManagerIndex, m_Mono);
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string(DavorEngine::kMonoScriptClassesAssembly));
    names.push_back(core::string(kTestAssembly));
    dynamic_array<int32_t> kinds(kMemTempAlloc);
    kinds.push_back(0);
    kinds.push_back(2);
    m_Mono->SetAssemblies(names, kinds);
    m_Mono->LoadAssemblies();

    gPlayerLoopCallbacks = {};
    RegisterCorePlayerLoopCallbacks();
    // Past the frames that follow a clock reset.
    Frames(3);
    Trace().clear();
}

void MonoFixture::TearDown()
{
    g_Hook = nullptr;
    CleanupPlayerLoop();
    gPlayerLoopCallbacks = {};
    dynamic_array<::Object*> objects;
    ::Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    std::vector<InstanceID> roots;
    for (::Object* object : objects)
    {
        GameObject& go = *static_cast<GameObject*>(object);
        Davor::Component* transform = go.GetTransformComponent();
        if (transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr)
            roots.push_back(go.GetInstanceID());
    }
    for (InstanceID id : roots)
        if (::Object* root = ::Object::FindRegisteredObject(id))
            DestroyObjectUnchecked(root);
    DeleteObjectImmediately(m_Calls);
    SetGlobalManager(kDelayedCallManagerIndex, nullptr);
    SetGlobalManager(kTimeManagerIndex, nullptr);
    DeleteObjectImmediately(m_Time);
    dynamic_array<::Object*> scripts;
    ::Object::FindObjectsOfType(MonoScript::GetTypeStatic(), scripts);
    for (::Object* script : scripts)
        DeleteObjectImmediately(script);
    SetGlobalManager(kMonoManagerIndex, nullptr);
    DeleteObjectImmediately(m_Mono);
    ClearScriptCacheMap();
    TypeRegistry::RunShutDownCallbacks();
    GetMessageHandler().Cleanup();
    ObjectModelFixture::TearDown();
    TimeManager::SetTimeSource(nullptr);
}

GameObject& MonoFixture::Make(const char* name, GameObject* parent)
{
    return MakeActiveTestGameObject(name, parent);
}

MonoBehaviour& MonoFixture::AddScript(GameObject& go, const char* className)
{
    ScriptingClassPtr klass = TestClass(className);
    EXPECT_NE(klass, nullptr) << className;
    MonoBehaviour* behaviour = AddScriptComponent(go, klass);
    EXPECT_NE(behaviour, nullptr);
    return *behaviour;
}

void MonoFixture::Frame(double seconds)
{
    s_Now += seconds;
    PlayerLoop();
}

void MonoFixture::Frames(int count, double seconds)
{
    for (int i = 0; i < count; ++i)
        Frame(seconds);
}
} // namespace monotest
