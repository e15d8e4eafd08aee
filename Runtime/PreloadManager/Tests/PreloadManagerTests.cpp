#include "Runtime/PreloadManager/PreloadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"

namespace
{
struct Log
{
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(Log& log, std::string name, int priority = 0)
        : PreloadManagerOperation(kMemTest), m_Log(log), m_Name(std::move(name))
    {
        SetPriority(priority);
    }
    ~TestOperation() override { m_Log.Add("destroy " + m_Name); }

    void Perform() override
    {
        m_Log.Add("perform " + m_Name);
        m_AttachedInPerform = ScriptRuntime::GetCurrentThread() != nullptr;
        while (m_HoldPerform.load())
            Thread::Sleep(0.001);
        SetProgress(0.9f);
    }
    bool IntegrateTimeSliced(int) override { return m_IntegrationFinished.load(); }
    void IntegrateMainThread() override
    {
        SetProgress(1.0f);
        m_Log.Add("integrate " + m_Name);
    }
    bool GetAllowSceneActivation() override { return m_AllowActivation; }
    bool MustCompleteNextFrame() override { return m_MustComplete; }
    bool AllowsOverlap() override { return m_AllowsOverlap; }
    void ReportLoadTimes(float performMs, float mainMs, float slicedMs, float totalMs) override
    {
        m_ReportedTimes = performMs >= 0 && mainMs >= 0 && slicedMs >= 0 && totalMs >= performMs;
    }

    Log& m_Log;
    std::string m_Name;
    std::atomic<bool> m_HoldPerform{false};
    std::atomic<bool> m_IntegrationFinished{true};
    bool m_AllowActivation = true;
    bool m_MustComplete = false;
    bool m_AllowsOverlap = true;
    bool m_ReportedTimes = false;
    bool m_AttachedInPerform = false;
};

void OnComplete(Object*, void*) {}
void OnCompletionReleased(void* userData)
{
    static_cast<Log*>(userData)->Add("cancel");
}

class PreloadManagerTest : public ::testing::Test
{
protected:
    TestOperation* Queue(const char* name, int priority = 0)
    {
        TestOperation* operation = DAVOR_NEW(TestOperation, kMemTest)(m_Log, name, priority);
        m_Operations.push_back(operation);
        m_Manager.AddToQueue(operation);
        return operation;
    }

    // Frames until the operation's Perform has finished.
    void FramesUntilPerformed(PreloadManagerOperation* operation)
    {
        while (operation->GetState() == PreloadManagerOperation::kQueuedOrPerforming)
        {
            m_Manager.UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }

    void TearDown() override
    {
        m_Manager.Stop();
        for (TestOperation* operation : m_Operations)
            operation->Release();
    }

    std::vector<std::string> Performs()
    {
        std::vector<std::string> result;
        for (const std::string& event : m_Log.Get())
            if (event.rfind("perform ", 0) == 0)
                result.push_back(event.substr(8));
        return result;
    }

    Log m_Log;
    PreloadManager m_Manager;
    std::vector<TestOperation*> m_Operations;
};

TEST_F(PreloadManagerTest, ThreadIsNamedAndStartsOnlyWhenWorkArrives)
{
    EXPECT_STREQ(m_Manager.GetThread().GetName(), "DavorPreload");
    EXPECT_EQ(m_Manager.GetThread().GetPriority(), 1);
    m_Manager.UpdatePreloading();
    EXPECT_FALSE(m_Manager.GetThread().IsRunning());

    TestOperation* operation = Queue("a");
    EXPECT_EQ(operation->GetRefCount(), 2);
    m_Manager.WaitForAllOperations();
    EXPECT_EQ(m_Manager.GetThread().GetTempAllocatorSize(), 256u * 1024u);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_TRUE(operation->m_ReportedTimes);
    EXPECT_EQ(m_Manager.GetThread().GetPriority(), 1);
}

TEST_F(PreloadManagerTest, HighestPriorityIsTakenFirstAndEqualPrioritiesKeepQueueOrder)
{
    Queue("low", 0);
    Queue("first5", 5);
    Queue("second5", 5);
    Queue("negative", -3);
    Queue("also0", 0);
    m_Manager.WaitForAllOperations();
    EXPECT_EQ(Performs(), (std::vector<std::string>{"first5", "second5", "low", "also0", "negative"}));
}

TEST_F(PreloadManagerTest, CompletionFollowsTheOrderTheThreadTookOperations)
{
    TestOperation* first = Queue("first");
    first->m_IntegrationFinished = false;
    TestOperation* second = Queue("second");
    FramesUntilPerformed(first);
    FramesUntilPerformed(second);
    for (int frame = 0; frame < 3; ++frame)
        m_Manager.UpdatePreloading();
    EXPECT_FALSE(first->IsDone());
    EXPECT_FALSE(second->IsDone());

    first->m_IntegrationFinished = true;
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(m_Manager.HasPendingOperations());
}

TEST_F(PreloadManagerTest, RefusedActivationHoldsLaterOperationsUntilWaitingForAll)
{
    TestOperation* scene = Queue("scene");
    scene->m_AllowActivation = false;
    TestOperation* later = Queue("later");
    FramesUntilPerformed(later);
    for (int frame = 0; frame < 3; ++frame)
        m_Manager.UpdatePreloading();
    EXPECT_FALSE(scene->IsDone());
    EXPECT_FALSE(later->IsDone());

    m_Manager.WaitForAllOperations();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_TRUE(later->IsDone());
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameMakesTheFrameWaitForEverything)
{
    TestOperation* scene = Queue("scene");
    scene->m_AllowActivation = false;
    TestOperation* urgent = Queue("urgent");
    urgent->m_MustComplete = true;
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_TRUE(urgent->IsDone());
}

TEST_F(PreloadManagerTest, NoOverlapKeepsTheThreadWaitingForTheMainThreadStep)
{
    TestOperation* unload = Queue("unload");
    unload->m_AllowsOverlap = false;
    unload->m_AllowActivation = false;
    TestOperation* next = Queue("next");
    FramesUntilPerformed(unload);
    for (int frame = 0; frame < 5; ++frame)
    {
        m_Manager.UpdatePreloading();
        Thread::Sleep(0.002);
    }
    EXPECT_EQ(Performs(), std::vector<std::string>{"unload"});
    EXPECT_EQ(next->GetState(), PreloadManagerOperation::kQueuedOrPerforming);

    m_Manager.WaitForAllOperations();
    EXPECT_EQ(Performs(), (std::vector<std::string>{"unload", "next"}));
    EXPECT_TRUE(next->IsDone());
}

TEST_F(PreloadManagerTest, StopCompletesTheRunningOperationAndCancelsTheRest)
{
    TestOperation* running = Queue("running");
    running->m_HoldPerform = true;
    TestOperation* waiting = Queue("waiting");
    waiting->SetCompletionCallback(&OnComplete, nullptr, &m_Log, &OnCompletionReleased);
    m_Manager.UpdatePreloading();
    while (Performs().empty())
        Thread::Sleep(0.001);

    std::thread release([running] {
        Thread::Sleep(0.005);
        running->m_HoldPerform = false;
    });
    m_Manager.Stop();
    release.join();

    EXPECT_TRUE(running->IsDone());
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_EQ(Performs(), std::vector<std::string>{"running"});
    EXPECT_EQ(waiting->GetRefCount(), 1);
    std::vector<std::string> events = m_Log.Get();
    EXPECT_NE(std::find(events.begin(), events.end(), "cancel"), events.end());
    EXPECT_FALSE(m_Manager.GetThread().IsRunning());
    EXPECT_FALSE(m_Manager.HasPendingOperations());
}

TEST_F(PreloadManagerTest, IsDoneBeforeTheCompletionEventRuns)
{
    struct Probe
    {
        TestOperation* operation;
        bool doneInCallback = false;
    };
    TestOperation* operation = Queue("a");
    static Probe probe;
    probe.operation = operation;
    operation->SetCompletionCallback(
        [](Object*, void*) {}, nullptr, &probe,
        [](void* userData) {
            auto* p = static_cast<Probe*>(userData);
            p->doneInCallback = p->operation->IsDone();
        });
    m_Manager.WaitForAllOperations();
    EXPECT_TRUE(probe.doneInCallback);
}

TEST_F(PreloadManagerTest, LastReleaseDestroysTheOperation)
{
    TestOperation* operation = Queue("a");
    m_Manager.WaitForAllOperations();
    m_Operations.clear();
    operation->Release();
    std::vector<std::string> events = m_Log.Get();
    EXPECT_EQ(events.back(), "destroy a");
}

TEST_F(PreloadManagerTest, ThreadPerformsAttachedToTheScriptRuntimeOnceItRuns)
{
    TestOperation* before = Queue("before");
    m_Manager.WaitForAllOperations();
    EXPECT_FALSE(before->m_AttachedInPerform);
    m_Manager.Stop();

    ScriptRuntime::EnsureInitialized();
    TestOperation* after = Queue("after");
    m_Manager.WaitForAllOperations();
    EXPECT_TRUE(after->m_AttachedInPerform);
}

TEST(PreloadManagerBudget, BudgetFollowsThePreloadThreadPriority)
{
    const struct
    {
        int32_t priority;
        int budget;
    } kCases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const auto& c : kCases)
        EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(c.priority), c.budget) << c.priority;
}

TEST(PreloadManagerStack, ThreadRunsWithEachStackSizeOption)
{
    const char* kValues[] = {"0", "1048576", nullptr};
    for (const char* value : kValues)
    {
        BootConfig::GetGlobalConfig().Set("preload-manager-thread-stack-size", value);
        Log log;
        PreloadManager manager;
        TestOperation* operation = DAVOR_NEW(TestOperation, kMemTest)(log, "a");
        manager.AddToQueue(operation);
        manager.WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone()) << (value ? value : "absent");
        manager.Stop();
        operation->Release();
    }
    BootConfig::GetGlobalConfig().Set("preload-manager-thread-stack-size", nullptr);
}

TEST(PreloadManagerGlobal, CreatedOnFirstUseAndDestroyed)
{
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
    PreloadManager& manager = GetPreloadManager();
    EXPECT_EQ(GetPreloadManagerPtr(), &manager);
    StopPreloadManager();
    DestroyPreloadManager();
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
}
} // namespace
