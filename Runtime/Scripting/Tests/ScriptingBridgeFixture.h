// Test support for the scripting bridge: engine-side script classes standing in for the core
// module's assembly ("Object", "Component", "GameObject", ...), a scripting manager in the
// manager table and the domain-load steps, over the object-model fixture.
#pragma once

#include "Platform/ScriptRuntime/Ref.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace BridgeTestScripts
{
class Object : public ScriptRuntime::NativeWrapper
{
};
class Component : public Object
{
};
class Behaviour : public Component
{
};
class GameObject : public Object
{
};
class GlobalGameManager : public Object
{
};

// The class once: a later request (or another registration) finds the first one.
template <typename T, typename Base>
ScriptRuntime::ScriptClass* EnsureClass(const char* assembly, const char* nameSpace, const char* name)
{
    if (ScriptRuntime::ScriptClass* klass = ScriptRuntime::ClassOf<T>())
        return klass;
    return ScriptRuntime::ClassBuilder<T>(assembly, nameSpace, name).template Base<Base>().Register();
}

inline void RegisterEngineScriptClasses()
{
    constexpr const char* kCore = "DavorEngine.CoreModule.dll";
    if (ScriptRuntime::ClassOf<Object>() == nullptr)
        ScriptRuntime::ClassBuilder<Object>(kCore, "DavorEngine", "Object")
            .Base<ScriptRuntime::Object>()
            .Field("m_CachedPtr", &ScriptRuntime::NativeWrapper::m_CachedPtr, ScriptRuntime::kFieldPrivate)
            .Register();
    EnsureClass<Component, Object>(kCore, "DavorEngine", "Component");
    EnsureClass<Behaviour, Component>(kCore, "DavorEngine", "Behaviour");
    EnsureClass<GameObject, Object>(kCore, "DavorEngine", "GameObject");
    EnsureClass<GlobalGameManager, Object>(kCore, "DavorEngine", "GlobalGameManager");
}

template <typename T>
ScriptingClassPtr ClassPtr()
{
    return reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::ClassOf<T>());
}
} // namespace BridgeTestScripts

class ScriptingBridgeFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterGameObjectClasses());
        RegisterBridgeTestClasses();
    }
    virtual void RegisterBridgeTestClasses() {}
    // Script classes of the test, registered before the domain-load steps.
    virtual void RegisterScriptClasses() {}

    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        ScriptRuntime::EnsureInitialized();
        BridgeTestScripts::RegisterEngineScriptClasses();
        RegisterScriptClasses();
        m_Manager = DAVOR_NEW(ScriptingManager, kMemBaseObject)(kMemBaseObject, CreationMode::Default);
        m_Manager->OnDomainLoaded();
    }

    void TearDown() override
    {
        m_Manager->OnDomainUnloading();
        Object::DestroyUnregisteredObject(m_Manager);
        ObjectModelFixture::TearDown();
    }

    ScriptingManager* m_Manager = nullptr;
};
