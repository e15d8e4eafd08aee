// Coroutines of script components stepped by the player loop: frames, seconds, nested
// coroutines, waiting on coroutine objects, stopping, failures, and records that survive
// collections and are handed back on the main thread when their script object is collected.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <limits>

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/ScriptingObjects.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class CoroutineTest : public MonoFixture
{
protected:
    CoroutineScript& ScriptOf(MonoBehaviour& behaviour)
    {
        return *reinterpret_cast<CoroutineScript*>(behaviour.GetInstance());
    }
    MonoBehaviour& Host(const char* name = "runner")
    {
        GameObject& go = Make(name);
        MonoBehaviour& behaviour = AddScript(go, "CoroutineScript");
        Frames(2);
        Trace().clear();
        return behaviour;
    }
};

TEST_F(CoroutineTest, StartThatIsACoroutineRunsItsFirstStepAtStartAndResumesNextFrame)
{
    GameObject& go = Make("runner");
    AddScript(go, "CoroutineScript");
    Frame();
    EXPECT_EQ(Trace(), (Strings{"runner:Start begins"}));
    Frame();
    EXPECT_EQ(Trace(), (Strings{"runner:Start begins", "runner:Start resumed"}));
}

TEST_F(CoroutineTest, YieldNullResumesOncePerFrame)
{
    MonoBehaviour& behaviour = Host();
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Frames(3));
    EXPECT_EQ(Trace(), (Strings{"runner:frame 0"}));
    Frame();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Strings{"runner:frame 0", "runner:frame 1", "runner:frame 2", "runner:frames done"}));
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, LocalsOfASuspendedCoroutineSurviveCollections)
{
    MonoBehaviour& behaviour = Host();
    ScriptOf(behaviour).StartCoroutine("KeepsGarbage");
    for (int i = 0; i < 3; ++i)
    {
        ScriptRuntime::CollectGarbage();
        Frame();
    }
    EXPECT_EQ(Trace(), Strings(3, "runner:kept across collections and this"));
}

TEST_F(CoroutineTest, WaitForSecondsResumesAfterTheTimeHasPassed)
{
    MonoBehaviour& behaviour = Host();
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Seconds(0.1f));
    Frames(3); // 0.06 s
    EXPECT_EQ(Trace(), (Strings{"runner:waiting"}));
    Frames(4); // 0.14 s
    EXPECT_EQ(Trace(), (Strings{"runner:waiting", "runner:waited"}));
}

TEST_F(CoroutineTest, WaitForSecondsWithNaNIsReportedAndNeverResumes)
{
    MonoBehaviour& behaviour = Host();
    LogRecorder log;
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Seconds(std::numeric_limits<float>::quiet_NaN()));
    Frames(5);
    EXPECT_EQ(Trace(), (Strings{"runner:waiting"}));
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(),
                        "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."),
              log.messages.end());
}

TEST_F(CoroutineTest, NestedCoroutineRunsToTheEndBeforeTheOuterOneGoesOn)
{
    MonoBehaviour& behaviour = Host();
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Outer());
    Frames(3);
    EXPECT_EQ(Trace(), (Strings{"runner:outer begins", "runner:inner 1", "runner:inner 2", "runner:inner done", "runner:outer resumed"}));
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, ACoroutineWithoutYieldFinishesInsideTheStartAndGivesNull)
{
    MonoBehaviour& behaviour = Host();
    EXPECT_EQ(ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Immediate()), nullptr);
    EXPECT_EQ(Trace(), (Strings{"runner:immediate"}));
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, StoppingTheOuterCoroutineAlsoStopsTheNestedOne)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    DavorEngine::Coroutine* outer = script.StartCoroutine(script.Outer());
    ASSERT_NE(outer, nullptr);
    script.StopCoroutine(outer);
    Frames(4);
    EXPECT_EQ(Trace(), (Strings{"runner:outer begins", "runner:inner 1"}));
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, WaitingOnACoroutineObjectResumesWhenItFinishes)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    script.m_Shared = script.StartCoroutine(script.Frames(2));
    script.StartCoroutine(script.WaitOn());
    Frames(3);
    EXPECT_EQ(Trace(), (Strings{"runner:frame 0", "runner:wait on shared", "runner:frame 1", "runner:frames done", "runner:shared finished"}));
}

TEST_F(CoroutineTest, ASecondWaiterOnTheSameCoroutineIsReportedAndStaysSuspended)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    script.m_Shared = script.StartCoroutine(script.Frames(2));
    script.StartCoroutine(script.WaitOn());
    LogRecorder log;
    script.StartCoroutine(script.WaitOn());
    Frames(4);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "runner:shared finished"), 1);
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(),
                        "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!"),
              log.messages.end());
}

TEST_F(CoroutineTest, AFinishedCoroutineObjectLetsItsWaiterGoOnAtOnce)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    script.m_Shared = script.StartCoroutine(script.Frames(1));
    Frames(2);
    Trace().clear();
    script.StartCoroutine(script.WaitOn());
    EXPECT_EQ(Trace(), (Strings{"runner:wait on shared", "runner:shared finished"}));
}

TEST_F(CoroutineTest, StopByNameStopsTheCoroutinesStartedUnderThatName)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    const int32_t five = 5;
    ScriptRuntime::Object* count = ScriptRuntime::Box(ScriptRuntime::ClassOf<int32_t>(), &five);
    script.StartCoroutine("Frames", count);
    script.StartCoroutine("Frames", count);
    script.StartCoroutine(script.Frames(2));
    script.StopCoroutine("Frames");
    Frames(4);
    // Only the coroutine started from an enumerator goes on.
    EXPECT_EQ(Trace(), (Strings{"runner:frame 0", "runner:frame 0", "runner:frame 0", "runner:frame 1", "runner:frames done"}));
}

TEST_F(CoroutineTest, StopAllAndDeactivationStopButDisablingDoesNot)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    script.StartCoroutine(script.Frames(10));
    behaviour.SetEnabled(false);
    Frame();
    EXPECT_EQ(Trace().back(), "runner:frame 1");
    script.StopAllCoroutines();
    Frames(2);
    EXPECT_EQ(Trace().back(), "runner:frame 1");

    behaviour.SetEnabled(true);
    script.StartCoroutine(script.Frames(10));
    behaviour.GetGameObject().SetActive(false);
    behaviour.GetGameObject().SetActive(true);
    Frames(2);
    EXPECT_EQ(Trace().back(), "runner:frame 0");
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, AnExceptionInAStepEndsTheCoroutine)
{
    MonoBehaviour& behaviour = Host();
    LogRecorder log;
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Throws());
    Frames(3);
    EXPECT_EQ(Trace(), (Strings{"runner:throws begins"}));
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), "step failed"), log.messages.end());
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, StartingOnAnInactiveGameObjectIsRefused)
{
    MonoBehaviour& behaviour = Host();
    behaviour.GetGameObject().SetActive(false);
    LogRecorder log;
    EXPECT_EQ(ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Frames(1)), nullptr);
    EXPECT_EQ(log.messages, (Strings{"Coroutine couldn't be started because the the game object 'runner' is inactive!"}));
}

TEST_F(CoroutineTest, DestroyingTheBehaviourDropsItsQueuedResumptions)
{
    MonoBehaviour& behaviour = Host();
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).Seconds(0.05f));
    const size_t queued = m_Calls->GetQueuedCount();
    EXPECT_GT(queued, 0u);
    DestroyObjectUnchecked(&behaviour.GetGameObject());
    Frames(5);
    EXPECT_EQ(Trace(), (Strings{"runner:waiting"}));
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
}

TEST_F(CoroutineTest, ReleaseFromTheCollectorThreadIsDoneOnTheMainThread)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    ScriptRuntime::RunMainThreadWork();
    DavorEngine::Coroutine* handle = script.StartCoroutine(script.Frames(1));
    ASSERT_NE(handle, nullptr);
    Frames(2);
    // Finished, but its record stays while the script object lives.
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
    static void (*s_Release)(intptr_t) = nullptr;
    auto release = ScriptRuntime::CallSlot(s_Release, "DavorEngine.Coroutine::ReleaseCoroutine(System.IntPtr)");
    const intptr_t record = handle->m_Ptr;
    std::thread finalizer([&] { release(record); });
    finalizer.join();
    // Nothing touched the record on that thread: the release waits for the main thread.
    EXPECT_EQ(ScriptRuntime::RunMainThreadWork(), 1);
    handle->m_Ptr = 0;
}
class ManualOperation : public AsyncOperation
{
public:
    explicit ManualOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    void Complete()
    {
        m_Done = true;
        InvokeCompletionEvent();
    }
    bool m_Done = false;
};

TEST_F(CoroutineTest, AnAsynchronousOperationResumesItsWaiterWhenItCompletes)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    ManualOperation* operation = DAVOR_NEW(ManualOperation, kMemDefault)(kMemDefault);
    auto* handle = ScriptRuntime::New<DavorEngine::AsyncOperation>();
    handle->m_Ptr = reinterpret_cast<intptr_t>(static_cast<AsyncOperation*>(operation));
    script.StartCoroutine(script.WaitOperation(handle));
    // A second waiter is refused and goes on next frame instead.
    LogRecorder log;
    script.StartCoroutine(script.WaitOperation(handle));
    Frames(2);
    EXPECT_EQ(Trace(), (Strings{"runner:operation started", "runner:operation started", "runner:operation done"}));
    EXPECT_EQ(log.messages, (Strings{"This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                                     "operation can only be yielded once."}));
    Trace().clear();
    operation->Complete();
    EXPECT_EQ(Trace(), (Strings{"runner:operation done"}));
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(CoroutineTest, EndOfFrameAndFixedStepWaitsResumeInTheirPlaces)
{
    GameObject& go = Make("runner");
    MonoBehaviour& behaviour = AddScript(go, "CoroutineScript");
    AddScript(go, "LifecycleScript");
    Frames(2);
    Trace().clear();
    ScriptOf(behaviour).StartCoroutine(ScriptOf(behaviour).FrameParts());
    Frame();
    Frame();
    Strings seen;
    for (const std::string& entry : Trace())
        if (entry != "runner:FixedUpdate")
            seen.push_back(entry);
    // The end-of-frame wait resumes after the frame's late update; the fixed wait at the next
    // fixed step, before that frame's update.
    EXPECT_EQ(seen, (Strings{"runner:started", "runner:Update", "runner:LateUpdate", "runner:end of frame", "runner:fixed step",
                             "runner:Update", "runner:LateUpdate"}));
}
} // namespace

namespace
{
TEST_F(CoroutineTest, StoppingByEnumeratorStopsOnlyThatCoroutine)
{
    MonoBehaviour& behaviour = Host();
    CoroutineScript& script = ScriptOf(behaviour);
    ScriptRuntime::Coroutine first = script.Frames(3);
    script.StartCoroutine(first);
    script.StartCoroutine(script.Frames(1));
    script.StopCoroutineEnumerator(first.ToObject());
    script.StopCoroutineEnumerator(nullptr);
    Frames(3);
    EXPECT_EQ(Trace(), (Strings{"runner:frame 0", "runner:frame 0", "runner:frames done"}));
}
} // namespace
