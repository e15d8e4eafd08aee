// The engine's clocks: the scaled per-frame clock, the fixed-step clock that the fixed-update
// phase steps in equal increments, frame counters and the time since the scene was loaded.
// Every subsystem's per-frame delta is the delta of the current clock (GetCurrentClock).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"

// One clock's values for the current frame (seconds).
struct ClockState
{
    double current = 0.0;
    double previous = 0.0;
    double realtime = 0.0;      // realtime since the last reset that corresponds to current
    float delta = 0.0f;
    float unscaledDelta = 0.0f; // change of realtime since the previous frame or step
    float smoothedDelta = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDelta = 0.0f;  // 1 / delta, 1 when delta is (nearly) 0
};

class TimeManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
public:
    // The realtime clock the manager reads; GetTimeSinceStartup unless replaced.
    using TimeSource = double (*)();
    // Replaces the realtime clock for every time manager (null restores GetTimeSinceStartup).
    static void SetTimeSource(TimeSource source);
    static double ReadTimeSource();

    TimeManager(MemLabelId label, CreationMode mode);

    void AwakeAfterLoad(AwakeMode mode) override;
    // Repairs stored settings: fixed step into [0.0001, 10], maxima at least the fixed step.
    void CheckConsistency() override;
    void Reset() override;

    // Once per frame, first thing in the frame: advances the per-frame clock.
    virtual void Update();
    // Loop condition of the fixed-update phase: true when one more fixed step runs now (the
    // current clock is then the fixed clock), false when this frame's steps are done.
    bool StepFixedTime();
    // Whether StepFixedTime would run a step, without its effects.
    bool IsFixedStepDue() const;
    // Restarts all clocks and counters.
    void ResetTime();
    // Refuses negative and non-finite scales with an error; the scale keeps its value.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }
    // Realtime since the last reset.
    double GetRealtime() const;
    void NotifySceneLoaded();
    // The first frame after a pause change advances by the default step, not the time paused.
    void NotifyPauseChanged();

    // What the time queries read.
    const ClockState& GetCurrentClock() const { return m_CurrentClock; }
    const ClockState& GetFrameClock() const { return m_FrameClock; }
    const ClockState& GetFixedClock() const { return m_FixedClock; }
    double GetCurTime() const { return m_CurrentClock.current; }
    float GetDeltaTime() const { return m_CurrentClock.delta; }
    float GetUnscaledDeltaTime() const { return m_CurrentClock.unscaledDelta; }
    float GetSmoothDeltaTime() const { return m_CurrentClock.smoothedDelta; }
    double GetRealtimeOfCurrentClock() const { return m_CurrentClock.realtime; }
    double GetTimeSinceSceneLoad() const { return m_CurrentClock.current + m_SceneStartOffset; }
    double GetFixedTime() const { return m_FixedClock.current; }
    float GetFixedDeltaTime() const { return m_FixedClock.delta; }
    float GetMaximumTimestep() const { return m_MaxFrameStep; }
    // Upper bound of one particle simulation step.
    float GetMaximumParticleTimestep() const { return m_MaxParticleStep; }
    int32_t GetFrameCount() const { return m_FrameCounter; }
    int32_t GetRenderFrameCount() const { return m_RenderedFrameCounter; }
    bool IsUsingFixedTimeStep() const { return m_InsideFixedStep; }
    double GetClockOrigin() const { return m_ClockOrigin; }

    // Most fixed steps one frame runs: what a frame of the maximum length needs at time scale 1.
    // A larger backlog (a large time scale) is dropped instead of stepped through.
    int32_t GetMaxFixedStepsPerFrame() const;

    // The stored settings, described once for every transfer visitor.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ClockState m_FixedClock;
    ClockState m_FrameClock;
    ClockState m_CurrentClock;
    bool m_SkipNextFrame;
    bool m_UseDefaultStepNextFrame;
    bool m_HoldFixedClockNextStep;
    int32_t m_FrameCounter;
    int32_t m_RenderedFrameCounter;
    double m_ClockOrigin;
    double m_ResetClockReading;
    double m_SceneStartOffset;
    bool m_InsideFixedStep;
    float m_TimeScale;
    float m_MaxFrameStep;
    float m_MaxParticleStep;
    int32_t m_FixedStepsThisFrame;
};

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    // The GlobalGameManager part stores nothing.
    transfer.Transfer(m_FixedClock.delta, "Fixed Timestep");
    transfer.Transfer(m_MaxFrameStep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaxParticleStep, "Maximum Particle Timestep");
}

// ManagerTable entry 7; null before the global managers exist. Both return the same entry.
TimeManager* GetTimeManager();
TimeManager* GetTimeManagerPtr();
