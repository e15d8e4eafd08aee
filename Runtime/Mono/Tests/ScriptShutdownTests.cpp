// The script side of the engine's unload-all: live scriptable objects are told they are disabled
// before the objects go; script components (already gone with their scenes) are left alone.
#include <gtest/gtest.h>

#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class ScriptShutdownTest : public MonoFixture
{
};

TEST_F(ScriptShutdownTest, LiveScriptableObjectsAreDisabledAndComponentsGetNoMessage)
{
    MonoScript* script = m_Mono->RegisterRuntimeScript(TestClass("TestScriptable"));
    ASSERT_NE(script, nullptr);
    MonoBehaviour* host = static_cast<MonoBehaviour*>(
        ::Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic()));
    ASSERT_TRUE(host->SetScript(script));
    host->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    GameObject& go = Make("hero");
    AddScript(go, "LifecycleScript");
    Trace().clear();

    ShutdownLiveMonoBehaviours();
    // Only the scriptable object hears of it; nothing was deleted.
    EXPECT_EQ(Trace(), (Strings{"so:OnDisable"}));
    EXPECT_EQ(::Object::FindRegisteredObject(host->GetInstanceID()), host);

    Trace().clear();
    host->WillRemove();
    DeleteObjectImmediately(host);
}

} // namespace
