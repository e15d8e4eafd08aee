// A small scene run through whole player-loop frames: clocks, fixed steps, update and late
// update, delayed calls, activation changes and destruction during a frame, compared with the
// trace the frames must produce.
#include <gtest/gtest.h>

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GameCode/Tests/LifecycleTestFixture.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"

using namespace lifecycletest;

namespace
{
double s_Now = 0.0;
double FakeClock()
{
    return s_Now;
}

bool Invoke(Object* object, void* userData)
{
    Trace().push_back(std::string("invoke ") + Label(*object) + " " + static_cast<const char*>(userData));
    return true;
}

class SceneFrameTest : public LifecycleFixture
{
protected:
    void SetUp() override
    {
        s_Now = 20.0;
        TimeManager::SetTimeSource(&FakeClock);
        LifecycleFixture::SetUp();
        gPlayerLoopCallbacks = {};
        RegisterCorePlayerLoopCallbacks();
    }
    void TearDown() override
    {
        CleanupPlayerLoop();
        gPlayerLoopCallbacks = {};
        LifecycleFixture::TearDown();
        TimeManager::SetTimeSource(nullptr);
    }
    void Frame(const char* marker, double seconds)
    {
        s_Now += seconds;
        Trace().push_back(marker);
        PlayerLoop();
    }
};

TEST_F(SceneFrameTest, FramesProduceTheExpectedTrace)
{
    GameObject& player = Make("player");
    TracedBehaviour& playerScript = Add<TracedBehaviour>(player);
    GameObject& gun = Make("gun", &player);
    TracedBehaviour& gunScript = Add<TracedBehaviour>(gun);
    GameObject& enemy = Make("enemy");
    Add<TracedBehaviour>(enemy);
    playerScript.SetEnabled(true);
    gunScript.SetEnabled(true);
    static_cast<Behaviour*>(enemy.GetComponentAtIndex(1))->SetEnabled(true);

    // Past the frames that follow a reset: the clock then follows the fake time exactly.
    PlayerLoop();
    s_Now += 0.02;
    PlayerLoop();
    s_Now += 0.02;
    PlayerLoop();
    Trace().clear();

    int frame = 0;
    playerScript.m_OnUpdate = [&] {
        ++frame;
        if (frame == 1)
        {
            // A repeating invoke every 0.06 s, first due in 0.03 s, and the enemy destroyed in 0.07 s.
            m_Calls->CallDelayed(&Invoke, player.GetInstanceID(), const_cast<char*>("Fire"), nullptr, 3, 0.03f, 0.06f);
            DestroyObjectDelayed(&enemy, 0.07f);
            gun.SetActive(false);
        }
        if (frame == 3)
            gun.SetActive(true);
        if (frame == 4)
            DestroyObjectChecked(&gun, false);
    };

    Frame("frame 1", 0.025);
    Frame("frame 2", 0.025);
    Frame("frame 3", 0.025);
    Frame("frame 4", 0.025);
    Frame("frame 5", 0.025);

    // The invoke is measured from the fixed clock, which trails the frame clock; the enemy's
    // delayed destruction falls due in the second fixed step of frame 4; the gun switched on
    // during frame 3's update joins the lists from the late update on.
    const std::vector<std::string> expected{
        "frame 1",
        "fixed player/TracedBehaviour",
        "fixed gun/TracedBehaviour",
        "fixed enemy/TracedBehaviour",
        "update player/TracedBehaviour",
        "deactivate gun/TracedBehaviour 0",
        "update enemy/TracedBehaviour",
        "late player/TracedBehaviour",
        "late enemy/TracedBehaviour",
        "frame 2",
        "fixed player/TracedBehaviour",
        "fixed enemy/TracedBehaviour",
        "update player/TracedBehaviour",
        "update enemy/TracedBehaviour",
        "invoke player/GameObject Fire",
        "late player/TracedBehaviour",
        "late enemy/TracedBehaviour",
        "frame 3",
        "fixed player/TracedBehaviour",
        "fixed enemy/TracedBehaviour",
        "update player/TracedBehaviour",
        "update enemy/TracedBehaviour",
        "late player/TracedBehaviour",
        "late enemy/TracedBehaviour",
        "late gun/TracedBehaviour",
        "frame 4",
        "fixed player/TracedBehaviour",
        "fixed enemy/TracedBehaviour",
        "fixed gun/TracedBehaviour",
        "fixed player/TracedBehaviour",
        "fixed enemy/TracedBehaviour",
        "fixed gun/TracedBehaviour",
        "deactivate enemy/TracedBehaviour 2",
        "destroyed enemy/TracedBehaviour",
        "update player/TracedBehaviour",
        "deactivate gun/TracedBehaviour 2",
        "destroyed gun/TracedBehaviour",
        "late player/TracedBehaviour",
        "frame 5",
        "fixed player/TracedBehaviour",
        "invoke player/GameObject Fire",
        "update player/TracedBehaviour",
        "late player/TracedBehaviour",
    };
    EXPECT_EQ(Trace(), expected);
}
} // namespace
