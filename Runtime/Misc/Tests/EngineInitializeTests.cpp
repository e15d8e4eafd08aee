#include "Runtime/Misc/EngineInitialize.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ClassOrderTable.h"
#include "Runtime/Transform/Transform.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

bool s_SawStepError = false;
void WatchForStepError(void*, const LogEntry& entry, LogType, bool)
{
    s_SawStepError = s_SawStepError ||
                     std::strcmp(entry.message, "InitializeEngineNoGraphics: RegisterGameObjectClasses failed") == 0;
}

std::atomic<int> s_JobRuns{0};
void CountJob(void*)
{
    ++s_JobRuns;
}
} // namespace

// Start-up and shutdown change process-wide state, so each runs in a child process; the exit
// status is the number of failed checks.
TEST(EngineInitializeDeathTest, StartsServicesAndShutsDownInOrder)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Quiet);
            int failures = 0;
            failures += !InitializeRuntime();
            GetScreenManager().SetScreenSize(640, 480);
            failures += !InitializeEngineNoGraphics();
            failures += !InitializeEngineGraphics();
            // The engine made its screen manager and the class order table.
            failures += GetScreenManager().GetWidth() != 0 || GetScreenManager().GetHeight() != 0;
            failures += !ClassOrderTable::IsCreated();

            // A registered class can be created and knows its messages.
            Object* go = Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic());
            failures += go == nullptr;
            failures += GetMessageHandler().GetRoot() != Object::GetTypeStatic();
            failures += GetMessageHandler().GetClassEntry(Transform::GetTypeStatic()->GetRuntimeTypeIndex()) == nullptr;

            // The player loop runs a frame with the core callbacks registered.
            TimeManager* time = static_cast<TimeManager*>(
                Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
            failures += time == nullptr;
            if (time != nullptr)
            {
                time->Reset();
                SetGlobalManager(kTimeManagerIndex, time);
                const int32_t before = time->GetFrameCount();
                PlayerLoop();
                failures += time->GetFrameCount() != before + 1;
            }

            // The job system runs jobs.
            failures += !JobQueueExists();
            JobFence fence = ScheduleJobAndGetFence(&CountJob, nullptr);
            SyncFence(fence);
            failures += s_JobRuns.load() != 1;

            if (time != nullptr)
            {
                SetGlobalManager(kTimeManagerIndex, nullptr);
                DeleteObjectImmediately(time);
            }
            if (go != nullptr)
                DeleteObjectImmediately(go);
            CleanupPlayerLoop();
            ShutDownEngineCore();
            failures += GetMessageHandler().GetRoot() != nullptr;
            JobSystemCleanup();
            failures += JobQueueExists();
            CleanupRuntime();
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineInitializeDeathTest, DuplicateClassRegistrationFailsStartUp)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Quiet);
            int failures = 0;
            failures += !InitializeRuntime();
            // Registering the scene classes ahead makes the engine's own registration collide.
            RegisterGameObjectClasses();
            RegisterLogCallback(&WatchForStepError, nullptr);
            failures += InitializeEngineNoGraphics();
            failures += !s_SawStepError;
            // Start-up stopped before numbering the types and starting the workers.
            failures += JobQueueExists();
            failures += GetMessageHandler().GetRoot() != nullptr;
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineInitializeDeathTest, CleanupReleasesWhatTheStartMade)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Quiet);
            int failures = 0;
            failures += !InitializeRuntime();
            failures += !InitializeEngineNoGraphics();
            failures += !InitializeEngineGraphics();
            GetScreenManager().SetScreenSize(640, 480);
            Object* go = Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic());
            failures += go == nullptr;
            const InstanceID id = go != nullptr ? go->GetInstanceID() : kInstanceIDNone;

            CleanupEngine();
            failures += Object::FindRegisteredObject(id) != nullptr;
            failures += ClassOrderTable::IsCreated();
            failures += GetScreenManager().GetWidth() != 0;
            failures += IsEngineGraphicsInitialized();
            failures += GetMessageHandler().GetRoot() != nullptr;
            JobSystemCleanup();
            CleanupRuntime();
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
