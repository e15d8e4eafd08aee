#include "PlatformDependent/iPhonePlayer/TouchInput.h"

#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/NewInputBackend.h"
#include "PlatformDependent/iPhonePlayer/Sensors.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/TouchMouseEmulation.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
bool IsFinished(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool Contains(const UIKitView* const* views, int count, const UIKitView* view)
{
    for (int i = 0; i < count; ++i)
        if (views[i] == view)
            return true;
    return false;
}

void Remove(const UIKitView** views, int& count, const UIKitView* view)
{
    for (int i = 0; i < count; ++i)
    {
        if (views[i] == view)
        {
            views[i] = views[--count];
            return;
        }
    }
}

bool Add(const UIKitView** views, int& count, int capacity, const UIKitView* view)
{
    if (count >= capacity)
        return false;
    views[count++] = view;
    return true;
}
} // namespace

Vector2f ViewPointToScreen(const Vector2f& point, const UIKitView* view)
{
    const ScreenManager& screen = GetScreenManager();
    // A view without an area has no position on the screen; answer its origin rather than a NaN.
    if (view == nullptr || view->width <= 0.0f || view->height <= 0.0f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(static_cast<float>(screen.GetWidth()) * (point.x / view->width),
                    static_cast<float>(screen.GetHeight()) * (1.0f - point.y / view->height));
}

TouchInput::TouchInput()
{
    ResetTouchTable();
    for (Slot& s : m_Published)
        s = m_Live[0];
}

void TouchInput::SetDeviceCapabilities(bool forceTouchAvailable, bool stylusSupported, bool multipleTouchEnabled)
{
    m_ForceTouchAvailable = forceTouchAvailable;
    m_StylusSupported = stylusSupported;
    m_MultipleTouchEnabled = multipleTouchEnabled;
}

bool TouchInput::IsIgnoredView(const UIKitView* view) const
{
    return Contains(m_IgnoredViews, m_IgnoredCount, view);
}

bool TouchInput::IsDavorCoordinateView(const UIKitView* view) const
{
    return Contains(m_DavorCoordinateViews, m_DavorCoordinateCount, view);
}

void TouchInput::SetViewTouchProcessing(const UIKitView* view, int policy)
{
    if (view == nullptr)
        return;
    Remove(m_IgnoredViews, m_IgnoredCount, view);
    Remove(m_DavorCoordinateViews, m_DavorCoordinateCount, view);
    bool added = true;
    if (policy == 0)
        added = Add(m_IgnoredViews, m_IgnoredCount, kMaxViews, view);
    else if (policy == 1)
        added = Add(m_DavorCoordinateViews, m_DavorCoordinateCount, kMaxViews, view);
    if (!added)
        ErrorString("Too many views with their own touch processing; the view keeps the default");
}

void TouchInput::ResetTouchTable()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        Slot& s = m_Live[i];
        s.record = Touch{};
        s.record.fingerId = i;
        s.record.phase = kTouchCanceled;
        s.touch = 0;
        s.frameStamp = 0;
        s.lastTimestamp = 0.0;
        s.pendingPhase = 0;
        m_Published[i].touch = 0;
    }
    m_HighWater = 0;
    m_PublishedCount = 0;
    SetTouchRecords(nullptr, 0);
}

void TouchInput::ResetInput()
{
    m_FrameCounter = 1;
    ResetTouchTable();
    ClearAccelerationEvents();
}

void TouchInput::ProcessTouches(const UIKitTouch* touches, size_t count, const UIKitTouch* allTouches, size_t allCount)
{
    if (NewInputContext* newInput = GetNewInputContext())
        QueueTouchEvents(*newInput, touches, count);
    if (!m_LegacyInput)
    {
        TouchesToGUIEvents(touches, count);
        return;
    }

    const uint32_t h = m_FrameCounter;
    for (size_t k = 0; k < count; ++k)
    {
        const UIKitTouch& t = touches[k];
        if (t.identity == 0 || IsIgnoredView(t.view))
            continue;

        Slot* slot = nullptr;
        for (uint32_t i = 0; i < m_HighWater; ++i)
        {
            Slot& s = m_Live[i];
            if (s.touch == t.identity && !IsFinished(s.pendingPhase) && (s.frameStamp < h || !IsFinished(s.record.phase)))
            {
                slot = &s;
                break;
            }
        }
        if (slot == nullptr)
        {
            for (uint32_t i = 0; i < static_cast<uint32_t>(kSlotCount); ++i)
            {
                if (m_Live[i].touch == 0)
                {
                    slot = &m_Live[i];
                    slot->touch = t.identity;
                    if (m_HighWater < i + 1)
                        m_HighWater = i + 1;
                    break;
                }
            }
            if (slot == nullptr)
            {
                ErrorString("Out of free touches!");
                continue;
            }
        }

        Touch& r = slot->record;
        const int32_t m = t.phase;
        bool reset = false;
        if (m == kTouchBegan)
        {
            slot->lastTimestamp = t.timestamp;
            reset = true;
        }
        else if (slot->frameStamp < h)
        {
            reset = true;
        }
        else if (IsFinished(m))
        {
            if (r.phase != kTouchBegan)
                r.phase = m;
            else
                slot->pendingPhase = m; // the began must still be reported this frame
        }
        else if (m == kTouchMoved && r.phase == kTouchStationary)
        {
            r.phase = kTouchMoved;
        }
        if (reset)
        {
            r.fingerId = static_cast<int32_t>(slot - m_Live);
            r.timeDelta = 0.0f;
            r.tapCount = 0;
            r.deltaPosition = Vector2f(0.0f, 0.0f);
            r.phase = m;
            slot->pendingPhase = 0;
            r.pressure = 1.0f;
            r.maximumPossiblePressure = 1.0f;
            r.altitudeAngle = 0.0f;
            r.azimuthAngle = 0.0f;
        }

        const UIKitView* reference = IsDavorCoordinateView(t.view) ? m_DavorView : t.view;
        r.type = t.type;
        Vector2f location, previous;
        if (m_PreciseStylus && m_StylusSupported && r.type == kTouchStylus)
        {
            location = t.PreciseLocationInView(reference);
            previous = t.PrecisePreviousLocationInView(reference);
            r.azimuthAngle = t.azimuthAngle;
            r.altitudeAngle = t.altitudeAngle;
        }
        else
        {
            location = t.LocationInView(reference);
            previous = t.PreviousLocationInView(reference);
        }
        r.position = ViewPointToScreen(location, reference);
        r.rawPosition = location;
        const Vector2f previousScreen = ViewPointToScreen(previous, reference);
        r.deltaPosition.x += r.position.x - previousScreen.x;
        r.deltaPosition.y += r.position.y - previousScreen.y;
        r.radius = t.majorRadius;
        r.radiusVariance = t.majorRadiusTolerance;
        r.tapCount = t.tapCount;

        const float step = static_cast<float>(t.timestamp - slot->lastTimestamp);
        r.timeDelta += step > 0.0f ? step : 0.0f;
        slot->lastTimestamp = t.timestamp;
        slot->frameStamp = h;
        if (r.type == kTouchStylus || m_ForceTouchAvailable)
        {
            r.pressure = t.force;
            r.maximumPossiblePressure = t.maximumPossibleForce;
        }
        if (r.timeDelta < 0.0f)
            r.timeDelta = 0.0f;
        if (slot->lastTimestamp < 0.0)
            slot->lastTimestamp = 0.0;
    }

    // A touch the event no longer lists was dropped by the platform: report it cancelled.
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        Slot& s = m_Live[i];
        if (s.touch == 0 || IsFinished(s.record.phase) || IsFinished(s.pendingPhase))
            continue;
        bool listed = false;
        for (size_t k = 0; k < allCount && !listed; ++k)
            listed = allTouches[k].identity == s.touch;
        if (!listed)
            s.record.phase = kTouchCanceled;
    }
}

void TouchInput::UpdateTouches()
{
    if (!m_LegacyInput)
        return;
    const uint32_t h = m_FrameCounter;

    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        Slot& s = m_Live[i];
        if (s.frameStamp < h && s.touch != 0 && !IsFinished(s.record.phase) && IsFinished(s.pendingPhase))
        {
            s.record.phase = s.pendingPhase;
            s.pendingPhase = 0;
            s.record.deltaPosition = Vector2f(0.0f, 0.0f);
            s.frameStamp = h;
        }
    }
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        Slot& s = m_Live[i];
        if (s.frameStamp < h && s.touch != 0 && !IsFinished(s.record.phase))
        {
            s.record.phase = kTouchStationary;
            s.record.deltaPosition = Vector2f(0.0f, 0.0f);
            s.frameStamp = h;
        }
    }

    Publish();
    ++m_FrameCounter;

    uint32_t highWater = 0;
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        Slot& s = m_Live[i];
        if (s.touch == 0 || IsFinished(s.record.phase))
            s.touch = 0;
        else
            highWater = i + 1;
    }
    m_HighWater = highWater;

    SimulateMouseWithTouches(0);
    PollControllers();
}

void TouchInput::Publish()
{
    TouchRecord pointer[kMaxTouches];
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        const Slot& s = m_Live[i];
        if (s.touch == 0)
            continue;
        m_Published[n] = s;
        TouchRecord& p = pointer[n];
        p.x = s.record.position.x;
        p.y = s.record.position.y;
        p.tapCount = s.record.tapCount;
        p.phase = s.record.phase;
        p.type = s.record.type;
        p.attachedToView = true;
        ++n;
    }
    for (uint32_t i = n; i < m_PublishedCount; ++i)
        m_Published[i].touch = 0;
    m_PublishedCount = n;
    SetTouchRecords(pointer, n);
}

bool TouchInput::GetTouchRecord(uint32_t index, Touch& out) const
{
    if (index >= m_PublishedCount)
        return false;
    out = m_Published[index].record;
    return true;
}

uint32_t TouchInput::GetActiveTouchCount() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_PublishedCount; ++i)
    {
        const Slot& s = m_Published[i];
        if (s.touch != 0 && !IsFinished(s.record.phase) && s.record.type != kTouchIndirect)
            ++count;
    }
    return count;
}

void TouchInput::TouchesToGUIEvents(const UIKitTouch* touches, size_t count) const
{
    GUIEventManager* queue = GUIEventManager::Get();
    if (queue == nullptr)
        return;
    const float screenHeight = static_cast<float>(GetScreenManager().GetHeight());
    for (size_t k = 0; k < count; ++k)
    {
        const UIKitTouch& t = touches[k];
        InputEvent e(0);
        if (t.phase == kTouchBegan)
        {
            e.type = kInputEventMouseDown;
            e.clickCount = 1;
        }
        else if (t.phase == kTouchMoved)
        {
            e.type = kInputEventMouseDrag;
        }
        else if (IsFinished(t.phase))
        {
            e.type = kInputEventMouseUp;
            e.clickCount = 1;
        }
        else
        {
            continue;
        }
        e.button = 0;
        Vector2f p = ViewPointToScreen(t.LocationInView(t.view), m_DavorView);
        p.y = screenHeight - p.y;
        e.mousePosition = p;
        e.delta = Vector2f(0.0f, 0.0f);
        e.pressure = (t.type == kTouchStylus || m_ForceTouchAvailable) ? t.force : 1.0f;
        queue->QueueEvent(e);
    }
}

TouchInput& GetTouchInput()
{
    static TouchInput s_TouchInput;
    return s_TouchInput;
}

namespace
{
int s_DeviceOrientation = 0;
bool s_OrientationNotifications = false;
} // namespace

void InitEngineInput(bool disableOldInputManagerSupport)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    InitEngineInput(disableOldInputManagerSupport,
        settings != nullptr && settings->GetData().enableNativePlatformBackendsForNewInputSystem);
}

void InitEngineInput(bool disableOldInputManagerSupport, bool enableNativeInputBackends)
{
    if (enableNativeInputBackends && GetNewInputContext() == nullptr)
    {
        NewInputContext* context = CreateNewInputContext();
        if (!InitNewInputBackend(*context))
        {
            ConsolePrintf("Could not initialize new input system\n");
            DestroyNewInputContext(context);
        }
    }
    TouchInput& touches = GetTouchInput();
    const bool legacy = !disableOldInputManagerSupport;
    touches.SetLegacyInput(legacy);
    SetLegacyKeyInput(legacy);
    if (legacy)
        touches.ResetInput();
}

void ShutdownEngineInput()
{
    if (NewInputContext* context = GetNewInputContext())
    {
        ShutdownNewInputBackend(*context);
        DestroyNewInputContext(context);
    }
    TouchInput& touches = GetTouchInput();
    if (!touches.IsLegacyInput())
        return;
    touches.ResetTouchTable();
    ClearAccelerationEvents();
    StopDeviceOrientationNotifications();
}

int GetDeviceOrientation()
{
    s_OrientationNotifications = true;
    return s_DeviceOrientation;
}

void StopDeviceOrientationNotifications()
{
    s_OrientationNotifications = false;
}

bool AreDeviceOrientationNotificationsOn()
{
    return s_OrientationNotifications;
}

void SetDeviceOrientation(int orientation)
{
    s_DeviceOrientation = orientation;
}
