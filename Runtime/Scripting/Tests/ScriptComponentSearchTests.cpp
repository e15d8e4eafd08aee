// Component search and delayed calls on real script components.
#include "Runtime/Scripting/ScriptingComponentSearch.h"

#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/ScriptingDelayedInvoke.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
using namespace monotest;

class ScriptComponentSearchTest : public MonoFixture
{
protected:
    static ScriptingObjectPtr TypeObject(ScriptingClassPtr klass)
    {
        return reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::GetTypeObject(reinterpret_cast<ScriptRuntime::ScriptClass*>(klass)));
    }
    ScriptingObjectPtr All(GameObject& go, ScriptingClassPtr klass)
    {
        ComponentSearchQuery query;
        query.gameObject = &go;
        query.systemTypeInstance = TypeObject(klass);
        query.includeInactive = 1;
        query.useArrayOfRequestedType = 1;
        return GetComponentsImplementationOrRaise(query);
    }
};

TEST_F(ScriptComponentSearchTest, ScriptComponentsAreFoundByTheirScriptClassItsBasesAndTheEngineBehaviourClass)
{
    GameObject& go = Make("hero");
    MonoBehaviour& base = AddScript(go, "LifecycleScript");
    MonoBehaviour& derived = AddScript(go, "DerivedLifecycleScript");
    AddScript(go, "OrderedScript");

    EXPECT_EQ(GameObjectBindings::GetComponentFastPath(go, TypeObject(TestClass("DerivedLifecycleScript"))), derived.GetInstance());
    ScriptingObjectPtr bases = All(go, TestClass("LifecycleScript"));
    ASSERT_EQ(ScriptingArrayLength(bases), 2);
    EXPECT_EQ(ScriptingArrayGetRef(bases, 0), base.GetInstance());
    EXPECT_EQ(ScriptingArrayGetRef(bases, 1), derived.GetInstance());

    // The engine's script behaviour class stands for the native type: every script component.
    ScriptingClassPtr engineBehaviour = reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::ClassOf<DavorEngine::MonoBehaviour>());
    EXPECT_EQ(ScriptingArrayLength(All(go, engineBehaviour)), 3);
}

TEST_F(ScriptComponentSearchTest, ADelayedCallReachesTheScriptThroughThePlayerLoop)
{
    GameObject& go = Make("hero");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    Trace().clear();
    InvokeDelayed(behaviour, "Ping", 0.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(behaviour, "Ping"));
    Frame();
    EXPECT_FALSE(IsInvoking(behaviour, "Ping"));
    bool pinged = false;
    for (const std::string& entry : Trace())
        pinged = pinged || entry == "hero:Ping";
    EXPECT_TRUE(pinged);
}
} // namespace
