#include "Runtime/Mono/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptList.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/TextAsset.h"

// Scripts that hold engine assets only from script code: a field of a component script, a
// coroutine's frame, a static field, a field of a script-only asset.
namespace MonoUnloadTests
{
using ScriptRuntime::Ref;

std::vector<std::string> s_Trace;

class HolderScript : public DavorEngine::MonoBehaviour
{
public:
    Ref<DavorEngine::Object> m_Held;

    ScriptRuntime::Coroutine HoldWhileRunning(DavorEngine::Object* held)
    {
        co_yield nullptr;
        co_yield held;
    }
};

class HolderAsset : public DavorEngine::ScriptableObject
{
public:
    Ref<DavorEngine::Object> m_Held;
    static Ref<DavorEngine::Object> s_Static;
    static Ref<ScriptRuntime::List<Ref<DavorEngine::Object>>> s_Many;

    // Tells whether the native side still existed when it ran.
    void OnDisable() { s_Trace.push_back(m_CachedPtr != nullptr ? "OnDisable native" : "OnDisable gone"); }
};

Ref<DavorEngine::Object> HolderAsset::s_Static;
Ref<ScriptRuntime::List<Ref<DavorEngine::Object>>> HolderAsset::s_Many;

void RegisterScripts()
{
    if (ScriptRuntime::ClassOf<HolderScript>() != nullptr)
        return;
    ScriptRuntime::ClassBuilder<HolderScript>(monotest::kTestAssembly, "MonoTests", "HolderScript")
        .Base<DavorEngine::MonoBehaviour>()
        .Field("m_Held", &HolderScript::m_Held)
        .Method("HoldWhileRunning", &HolderScript::HoldWhileRunning)
        .Register();
    ScriptRuntime::ClassBuilder<HolderAsset>(monotest::kTestAssembly, "MonoTests", "HolderAsset")
        .Base<DavorEngine::ScriptableObject>()
        .Field("m_Held", &HolderAsset::m_Held)
        .StaticField("s_Static", &HolderAsset::s_Static)
        .StaticField("s_Many", &HolderAsset::s_Many)
        .Method("OnDisable", &HolderAsset::OnDisable)
        .Register();
}

ScriptingClassPtr ClassOf(const char* name)
{
    return FindScriptingClass(monotest::kTestAssembly, "MonoTests", name);
}

class UnloadFixture : public monotest::MonoFixture
{
protected:
    void SetUp() override
    {
        ScriptRuntime::EnsureInitialized();
        // The engine's script classes are the bases of these scripts.
        DavorEngine::RegisterMonoScriptClasses();
        RegisterScripts();
        MonoFixture::SetUp();
        s_Trace.clear();
        HolderAsset::s_Static = nullptr;
    }
    void TearDown() override
    {
        HolderAsset::s_Static = nullptr;
        HolderAsset::s_Many = nullptr;
        MonoFixture::TearDown();
    }

    // A run-time asset with a script wrapper, which script code may hold.
    InstanceID MakeAsset(DavorEngine::Object** wrapper)
    {
        auto* asset = static_cast<TextAsset*>(::Object::CreateByType(TextAsset::GetTypeStatic(), TextAsset::GetTypeStatic()));
        *wrapper = reinterpret_cast<DavorEngine::Object*>(
            ScriptingObjectNewBound(reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::ClassOf<DavorEngine::Object>()), asset));
        return asset->GetInstanceID();
    }

    MonoBehaviour& MakeScriptAsset()
    {
        MonoScript* script = m_Mono->RegisterRuntimeScript(ClassOf("HolderAsset"));
        auto* host = static_cast<MonoBehaviour*>(::Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic()));
        EXPECT_TRUE(host->SetScript(script));
        host->AwakeAfterLoad(kAwakeCreatedAtRuntime);
        return *host;
    }

    static bool Alive(InstanceID id) { return ::Object::FindRegisteredObject(id) != nullptr; }
};

TEST_F(UnloadFixture, AssetsHeldOnlyByScriptCodeSurviveAndTheRestIsUnloaded)
{
    GameObject& go = Make("holder");
    MonoBehaviour& component = AddScript(go, "HolderScript");
    auto* script = reinterpret_cast<HolderScript*>(component.GetInstance());
    ASSERT_NE(script, nullptr);

    DavorEngine::Object* wrapper = nullptr;
    const InstanceID byField = MakeAsset(&wrapper);
    script->m_Held = wrapper;
    const InstanceID byCoroutine = MakeAsset(&wrapper);
    ASSERT_NE(script->StartCoroutine("HoldWhileRunning", wrapper), nullptr);
    const InstanceID byStatic = MakeAsset(&wrapper);
    HolderAsset::s_Static = wrapper;
    const InstanceID unreferenced = MakeAsset(&wrapper);
    wrapper = nullptr;

    UnloadUnusedAssetsImmediate(true, false);

    EXPECT_TRUE(Alive(byField));
    EXPECT_TRUE(Alive(byCoroutine));
    EXPECT_TRUE(Alive(byStatic));
    EXPECT_FALSE(Alive(unreferenced));
    EXPECT_TRUE(Alive(component.GetInstanceID()));
    // The component's script asset stays with it.
    ASSERT_NE(component.GetScript(), nullptr);
    EXPECT_TRUE(Alive(component.GetScript()->GetInstanceID()));

    // Once script code lets go, the next collection unloads them.
    script->m_Held = nullptr;
    HolderAsset::s_Static = nullptr;
    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_FALSE(Alive(byField));
    EXPECT_FALSE(Alive(byStatic));
}

TEST_F(UnloadFixture, AnUnreachedScriptAssetHearsOnDisableBeforeItAndWhatOnlyItHeldGo)
{
    MonoBehaviour& dropped = MakeScriptAsset();
    const InstanceID droppedID = dropped.GetInstanceID();
    DavorEngine::Object* wrapper = nullptr;
    const InstanceID heldByDropped = MakeAsset(&wrapper);
    reinterpret_cast<HolderAsset*>(dropped.GetInstance())->m_Held = wrapper;

    MonoBehaviour& kept = MakeScriptAsset();
    const InstanceID heldByKept = MakeAsset(&wrapper);
    auto* keptScript = reinterpret_cast<HolderAsset*>(kept.GetInstance());
    keptScript->m_Held = wrapper;
    HolderAsset::s_Static = keptScript;
    wrapper = nullptr;
    s_Trace.clear();

    UnloadUnusedAssetsImmediate(true, false);

    EXPECT_EQ(s_Trace, std::vector<std::string>{"OnDisable native"});
    EXPECT_FALSE(Alive(droppedID));
    EXPECT_FALSE(Alive(heldByDropped));
    EXPECT_TRUE(Alive(kept.GetInstanceID()));
    EXPECT_TRUE(Alive(heldByKept));
}
TEST_F(UnloadFixture, ScriptCodeHoldingMoreObjectsThanTheCandidatesStillKeepsItsAssets)
{
    // Script objects of destroyed (or never bound) engine objects are reached too; however many
    // there are, the asset among them is still found.
    auto* many = ScriptRuntime::List<Ref<DavorEngine::Object>>::Create();
    HolderAsset::s_Many = many;
    for (int i = 0; i < 50; ++i)
        many->Add(ScriptRuntime::New<DavorEngine::Object>());
    DavorEngine::Object* wrapper = nullptr;
    const InstanceID held = MakeAsset(&wrapper);
    many->Add(wrapper);
    for (int i = 0; i < 50; ++i)
        many->Add(ScriptRuntime::New<DavorEngine::Object>());
    wrapper = nullptr;

    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_TRUE(Alive(held));
}
} // namespace MonoUnloadTests
