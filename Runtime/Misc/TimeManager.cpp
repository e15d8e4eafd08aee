#include "Runtime/Misc/TimeManager.h"

#include <cmath>

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(TimeManager, kTimeManagerClassID, kTypeNoFlags)

namespace
{
constexpr float kDefaultFixedStep = 0.02f;
constexpr float kDefaultFrameStep = 0.02f;
constexpr float kMinimumFrameStep = 0.00001f;
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;

TimeManager::TimeSource s_TimeSource = nullptr;
} // namespace

void TimeManager::SetTimeSource(TimeSource source)
{
    s_TimeSource = source;
}

double TimeManager::ReadTimeSource()
{
    return s_TimeSource != nullptr ? s_TimeSource() : GetTimeSinceStartup();
}

TimeManager::TimeManager(MemLabelId label, CreationMode mode)
    : GlobalGameManager(label, mode)
    , m_SkipNextFrame(true)
    , m_UseDefaultStepNextFrame(true)
    , m_HoldFixedClockNextStep(true)
    , m_FrameCounter(0)
    , m_RenderedFrameCounter(0)
    , m_ClockOrigin(0.0)
    , m_ResetClockReading(0.0)
    , m_SceneStartOffset(0.0)
    , m_InsideFixedStep(false)
    , m_TimeScale(1.0f)
    , m_MaxFrameStep(1.0f / 3.0f)
    , m_MaxParticleStep(0.03f)
    , m_FixedStepsThisFrame(0)
{
    m_FixedClock.delta = kDefaultFixedStep;
    ResetTime();
}

void TimeManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_FixedClock.smoothedDelta = m_FixedClock.delta;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float step = m_FixedClock.delta;
    // NaN fails both comparisons; it must not survive as the step.
    if (!(step >= kMinimumFixedStep))
        step = kMinimumFixedStep;
    else if (step > kMaximumFixedStep)
        step = kMaximumFixedStep;
    m_FixedClock.delta = step;
    if (!(m_MaxFrameStep >= step))
        m_MaxFrameStep = step;
    if (!(m_MaxParticleStep >= step))
        m_MaxParticleStep = step;
    if (!std::isfinite(m_TimeScale) || m_TimeScale < 0.0f)
        m_TimeScale = 1.0f;
}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedClock.delta = kDefaultFixedStep;
    m_TimeScale = 1.0f;
    m_MaxFrameStep = 1.0f / 3.0f;
    m_MaxParticleStep = 0.03f;
}

void TimeManager::ResetTime()
{
    m_FrameClock.current = m_FrameClock.previous = m_FrameClock.realtime = 0.0;
    m_FrameClock.delta = kDefaultFrameStep;
    m_FrameClock.unscaledDelta = kDefaultFrameStep;
    m_FrameClock.inverseDelta = 1.0f / kDefaultFrameStep;
    m_FrameClock.smoothedDelta = 0.0f;
    m_FrameClock.smoothingWeight = 0.0f;

    m_FixedClock.current = m_FixedClock.previous = m_FixedClock.realtime = 0.0;
    m_FixedClock.unscaledDelta = m_FixedClock.delta;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;

    m_CurrentClock = m_FrameClock;
    m_InsideFixedStep = false;

    m_SkipNextFrame = true;
    m_UseDefaultStepNextFrame = true;
    m_HoldFixedClockNextStep = true;
    m_FrameCounter = 0;
    m_RenderedFrameCounter = 0;
    m_FixedStepsThisFrame = 0;

    m_ClockOrigin = m_ResetClockReading = ReadTimeSource();
    m_SceneStartOffset = 0.0;

    GlobalCallbacks::Get().afterTimeReset.Invoke();
}

void TimeManager::Update()
{
    ++m_FrameCounter;
    ++m_RenderedFrameCounter;
    m_FixedStepsThisFrame = 0;

    const double now = ReadTimeSource();
    const double realtime = now - m_ResetClockReading;
    m_FrameClock.unscaledDelta = static_cast<float>(realtime - m_FrameClock.realtime);
    m_FrameClock.realtime = realtime;

    if (m_SkipNextFrame)
    {
        m_SkipNextFrame = false;
        return;
    }

    const double old = m_FrameClock.current;
    double next;
    const bool defaultStep = m_UseDefaultStepNextFrame;
    if (defaultStep)
    {
        next = old + static_cast<double>(m_TimeScale * kDefaultFrameStep);
    }
    else
    {
        const double elapsed = (now - m_ClockOrigin) - old;
        if (elapsed > static_cast<double>(m_MaxFrameStep))
            next = old + static_cast<double>(m_MaxFrameStep * m_TimeScale);
        else if (elapsed < static_cast<double>(kMinimumFrameStep))
            next = old + static_cast<double>(m_TimeScale * kMinimumFrameStep);
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = now - m_ClockOrigin;
        else
            next = old + static_cast<double>(static_cast<float>(elapsed) * m_TimeScale);
    }

    m_FrameClock.previous = old;
    m_FrameClock.current = next;
    m_FrameClock.delta = static_cast<float>(next - old);
    m_FrameClock.inverseDelta = m_FrameClock.delta > kMinimumFrameStep ? 1.0f / m_FrameClock.delta : 1.0f;

    m_FrameClock.smoothingWeight = m_FrameClock.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / m_FrameClock.smoothingWeight;
    m_FrameClock.smoothedDelta = m_FrameClock.delta * k + m_FrameClock.smoothedDelta * (1.0f - k);

    m_CurrentClock = m_FrameClock;
    // A clamped frame moves the zero point: the lost realtime is never caught up.
    m_ClockOrigin = now - next;

    if (defaultStep)
    {
        m_UseDefaultStepNextFrame = false;
        m_FrameClock.smoothingWeight = 0.0f;
    }
}

int32_t TimeManager::GetMaxFixedStepsPerFrame() const
{
    const double steps = std::ceil(static_cast<double>(m_MaxFrameStep) / static_cast<double>(m_FixedClock.delta));
    if (!(steps >= 1.0))
        return 1;
    // The fixed step is at least 0.0001 and the maximum frame step is bounded by the stored
    // floats; keep the count meaningful even for unrepaired values.
    return steps > 1000000.0 ? 1000000 : static_cast<int32_t>(steps);
}

bool TimeManager::StepFixedTime()
{
    const double step = static_cast<double>(m_FixedClock.delta);
    const double next = m_FixedClock.current + step;
    if (next <= m_FrameClock.current && m_FixedStepsThisFrame >= GetMaxFixedStepsPerFrame())
    {
        // A large time scale outruns what one frame may simulate: drop the whole steps the
        // fixed clock still trails by, so it neither spirals nor passes the frame clock.
        const double behind = m_FrameClock.current - m_FixedClock.current;
        m_FixedClock.current += std::floor(behind / step) * step;
        if (m_FixedClock.current > m_FrameClock.current)
            m_FixedClock.current = m_FrameClock.current;
        m_FixedClock.previous = m_FixedClock.current;
        m_CurrentClock = m_FrameClock;
        m_InsideFixedStep = false;
        return false;
    }

    if (next <= m_FrameClock.current)
    {
        m_FixedClock.previous = m_FixedClock.current;
        if (!m_HoldFixedClockNextStep)
        {
            m_FixedClock.current = next;
            ++m_FixedStepsThisFrame;
        }
    }
    else if (m_HoldFixedClockNextStep)
    {
        m_FixedClock.previous = m_FixedClock.current;
    }
    else
    {
        m_CurrentClock = m_FrameClock;
        m_InsideFixedStep = false;
        return false;
    }

    if (m_TimeScale != 0.0f)
    {
        const double r = m_FrameClock.realtime +
                         (m_FixedClock.current - m_FrameClock.current) / static_cast<double>(m_TimeScale);
        m_FixedClock.unscaledDelta = static_cast<float>(r - m_FixedClock.realtime);
        m_FixedClock.realtime = r;
    }

    m_CurrentClock = m_FixedClock;
    m_InsideFixedStep = true;
    m_HoldFixedClockNextStep = false;
    return true;
}

bool TimeManager::IsFixedStepDue() const
{
    const bool stepFits = m_FixedClock.current + static_cast<double>(m_FixedClock.delta) <= m_FrameClock.current;
    return (stepFits && m_FixedStepsThisFrame < GetMaxFixedStepsPerFrame()) || m_HoldFixedClockNextStep;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale < 0.0f)
    {
        ErrorString(FormatString("Time.timeScale is out of range. The value cannot be less than %.1f", 0.0).c_str());
        return;
    }
    // A NaN or infinite scale would poison every clock from the next frame on.
    if (!std::isfinite(scale))
    {
        ErrorString("Time.timeScale is out of range. The value must be a finite number.");
        return;
    }
    m_TimeScale = scale;
}

double TimeManager::GetRealtime() const
{
    return ReadTimeSource() - m_ResetClockReading;
}

void TimeManager::NotifySceneLoaded()
{
    m_SceneStartOffset = -m_FrameClock.current;
    m_SkipNextFrame = true;
    m_UseDefaultStepNextFrame = true;
}

void TimeManager::NotifyPauseChanged()
{
    m_UseDefaultStepNextFrame = true;
}

TimeManager* GetTimeManager()
{
    return static_cast<TimeManager*>(GetGlobalManager(kTimeManagerIndex));
}

TimeManager* GetTimeManagerPtr()
{
    return GetTimeManager();
}
