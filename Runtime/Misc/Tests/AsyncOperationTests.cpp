#include "Runtime/Misc/AsyncOperation.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
int s_Destroyed = 0;

class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label) : AsyncOperation(label) {}
    ~TestOperation() override { ++s_Destroyed; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

TestOperation* NewOperation()
{
    return DAVOR_NEW(TestOperation, kMemTest)(kMemTest);
}

struct CallbackLog
{
    std::vector<std::string> calls;
    Object* completedWith = nullptr;
};

void OnComplete(Object* object, void* userData)
{
    auto* log = static_cast<CallbackLog*>(userData);
    log->calls.push_back("complete");
    log->completedWith = object;
}

void OnRelease(void* userData)
{
    static_cast<CallbackLog*>(userData)->calls.push_back("release");
}

class AsyncOperationTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        s_Destroyed = 0;
    }
    void TearDown() override
    {
        SetScriptingGCHandleBridge(nullptr);
        ObjectModelFixture::TearDown();
    }
};

TEST(ThreadSharedObjectTest, LastReleaseDestroysAndFreesUnderTheLabel)
{
    s_Destroyed = 0;
    BaseAllocator* allocator = MemoryManagerInstance().GetAllocator(kMemTest);
    const uint32_t before = allocator->GetNumberOfAllocations();

    TestOperation* operation = NewOperation();
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(operation->GetMemoryLabel().identifier, MemLabelId(kMemTest).identifier);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before + 1);

    operation->Retain();
    operation->Release();
    EXPECT_EQ(s_Destroyed, 0);
    EXPECT_EQ(operation->GetRefCount(), 1);

    operation->Release();
    EXPECT_EQ(s_Destroyed, 1);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before);
}

TEST(ThreadSharedObjectTest, ConcurrentRetainAndReleaseDestroyExactlyOnce)
{
    s_Destroyed = 0;
    TestOperation* operation = NewOperation();
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    for (int i = 0; i < kThreads; ++i)
        operation->Retain();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([operation] {
            for (int r = 0; r < kRounds; ++r)
            {
                operation->Retain();
                operation->Release();
            }
            operation->Release();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(s_Destroyed, 0);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
    EXPECT_EQ(s_Destroyed, 1);
}

TEST_F(AsyncOperationTest, BaseAnswersPriorityZeroAndAllowsActivationWhateverIsSet)
{
    TestOperation* operation = NewOperation();
    operation->SetPriority(7);
    operation->SetAllowSceneActivation(false);
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Release();
}

TEST_F(AsyncOperationTest, CompletionRunsCallbackThenReleaseOnceOnly)
{
    Object* target = Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic());
    ASSERT_NE(target, nullptr);
    CallbackLog log;
    TestOperation* operation = NewOperation();
    operation->SetCompletionCallback(&OnComplete, target, &log, &OnRelease);

    operation->InvokeCompletionEvent();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"complete", "release"}));
    EXPECT_EQ(log.completedWith, target);
    EXPECT_FALSE(operation->HasCompletionCallback());

    operation->InvokeCompletionEvent();
    operation->ClearCompletionCallback();
    EXPECT_EQ(log.calls.size(), 2u);
    operation->Release();
}

TEST_F(AsyncOperationTest, DestroyedCallbackObjectSkipsCompletionButStillReleases)
{
    Object* target = Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic());
    CallbackLog log;
    TestOperation* operation = NewOperation();
    operation->SetCompletionCallback(&OnComplete, target, &log, &OnRelease);
    DeleteObjectImmediately(target);

    operation->InvokeCompletionEvent();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"release"}));
    operation->Release();
}

TEST_F(AsyncOperationTest, ClearCompletionCallbackReleasesOnlyWhenACallbackIsSet)
{
    CallbackLog log;
    TestOperation* operation = NewOperation();
    // A release callback alone does not count.
    operation->SetCompletionCallback(nullptr, nullptr, &log, &OnRelease);
    operation->ClearCompletionCallback();
    EXPECT_TRUE(log.calls.empty());

    operation->SetCompletionCallback(&OnComplete, nullptr, &log, &OnRelease);
    operation->ClearCompletionCallback();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"release"}));
    operation->InvokeCompletionEvent();
    EXPECT_EQ(log.calls.size(), 1u);

    operation->SetCompletionCallback(&OnComplete, nullptr, &log, &OnRelease);
    operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    operation->InvokeCompletionEvent();
    EXPECT_EQ(log.calls.size(), 1u);
    operation->Release();
}

// A script runtime that records what the operation asks of it.
struct FakeScripting
{
    static inline int acquired = 0;
    static inline int released = 0;
    static inline std::vector<ScriptingObjectPtr> invoked;

    static ScriptingGCHandle Acquire(ScriptingObjectPtr object)
    {
        ++acquired;
        ScriptingGCHandle h;
        h.m_Handle = 42;
        h.m_Kind = ScriptingGCHandle::kKindDirect;
        h.m_Object = object;
        return h;
    }
    static void Release(ScriptingGCHandle&) { ++released; }
    static ScriptingObjectPtr Target(const ScriptingGCHandle& h) { return h.m_Object; }
    static void Invoke(ScriptingObjectPtr object) { invoked.push_back(object); }

    static void Install()
    {
        acquired = released = 0;
        invoked.clear();
        static const ScriptingGCHandleBridge bridge = {&Acquire, &Release, &Target, &Invoke};
        SetScriptingGCHandleBridge(&bridge);
    }
};

TEST_F(AsyncOperationTest, ScriptCompletionRunsOnceAndLetsGoOfTheScriptObject)
{
    FakeScripting::Install();
    int scriptObjectStorage = 0;
    ScriptingObjectPtr scriptObject = reinterpret_cast<ScriptingObjectPtr>(&scriptObjectStorage);
    TestOperation* operation = NewOperation();
    operation->SetManagedObject(scriptObject);
    EXPECT_TRUE(operation->HasManagedObject());

    operation->InvokeCompletionEvent();
    operation->InvokeCompletionEvent();
    EXPECT_EQ(FakeScripting::invoked, (std::vector<ScriptingObjectPtr>{scriptObject}));
    EXPECT_EQ(FakeScripting::released, 1);
    EXPECT_FALSE(operation->HasManagedObject());

    operation->Release();
    EXPECT_EQ(FakeScripting::released, 1);
}

TEST_F(AsyncOperationTest, DestructorReleasesAHeldScriptHandle)
{
    FakeScripting::Install();
    int scriptObjectStorage = 0;
    TestOperation* operation = NewOperation();
    operation->SetManagedObject(reinterpret_cast<ScriptingObjectPtr>(&scriptObjectStorage));
    operation->Release();
    EXPECT_EQ(s_Destroyed, 1);
    EXPECT_EQ(FakeScripting::released, 1);
    EXPECT_TRUE(FakeScripting::invoked.empty());
}

TEST_F(AsyncOperationTest, InternalDestroyDropsTheLastReferenceAndIgnoresNull)
{
    AsyncOperation::InternalDestroy(nullptr);
    TestOperation* operation = NewOperation();
    operation->Retain();
    AsyncOperation::InternalDestroy(operation);
    EXPECT_EQ(s_Destroyed, 0);
    AsyncOperation::InternalDestroy(operation);
    EXPECT_EQ(s_Destroyed, 1);
}
}
