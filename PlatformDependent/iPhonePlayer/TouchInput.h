// The touch table between the platform's touch callbacks and the engine: callbacks arriving at any
// time between two frames are folded into one state per finger, and once per frame a frozen copy is
// published for the engine's queries (and for the pointer emulation through iPhoneInput).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/UIKit/UIKitTouch.h"
#include "Runtime/Math/Vector2.h"

// The public record of one touch. Scripts read it as their own touch value: order and widths fixed.
struct Touch
{
    int32_t fingerId;
    Vector2f position;    // screen pixels, origin bottom left
    Vector2f rawPosition; // the location in the reference view's points, origin top left
    Vector2f deltaPosition;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 17 * 4, "the touch record is fourteen fields of 32-bit words");

class TouchInput
{
public:
    static constexpr int kSlotCount = 128;

    TouchInput();

    // One touch callback: the touches it reports and all touches of its event.
    void ProcessTouches(const UIKitTouch* touches, size_t count, const UIKitTouch* allTouches, size_t allCount);
    // Once per frame: pending ends, stationary touches, publication, freeing, then the pointer
    // emulation and the controller poll.
    void UpdateTouches();

    uint32_t GetTouchCount() const { return m_PublishedCount; }
    // Copies published entry index; false (out untouched) when index is not below the count.
    bool GetTouchRecord(uint32_t index, Touch& out) const;
    // Published touches neither ended nor cancelled and not indirect.
    uint32_t GetActiveTouchCount() const;

    // Policy 0: the view's touches are ignored; 1: measured in the engine's view; other: default.
    void SetViewTouchProcessing(const UIKitView* view, int policy);
    void SetDavorView(const UIKitView* view) { m_DavorView = view; }
    const UIKitView* GetDavorView() const { return m_DavorView; }

    void SetLegacyInput(bool on) { m_LegacyInput = on; }
    bool IsLegacyInput() const { return m_LegacyInput; }
    void SetPreciseStylusTouches(bool on) { m_PreciseStylus = on; }
    // The device's answers, from its profile.
    void SetDeviceCapabilities(bool forceTouchAvailable, bool stylusSupported, bool multipleTouchEnabled);
    bool IsForceTouchAvailable() const { return m_ForceTouchAvailable; }
    bool IsStylusSupported() const { return m_StylusSupported; }
    bool IsTouchPressureSupported() const { return m_ForceTouchAvailable || m_StylusSupported; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    bool IsMousePresent() const { return false; }

    uint32_t GetFrameCounter() const { return m_FrameCounter; }
    // Every slot free; nothing published.
    void ResetTouchTable();
    // Frame counter back to 1, the table reset and the frame's acceleration samples dropped.
    void ResetInput();


private:
    struct Slot
    {
        Touch record;
        uint64_t touch; // identity of the tracked touch; 0: free
        uint32_t frameStamp;
        double lastTimestamp;
        int32_t pendingPhase;
    };

    bool IsIgnoredView(const UIKitView* view) const;
    bool IsDavorCoordinateView(const UIKitView* view) const;
    void TouchesToGUIEvents(const UIKitTouch* touches, size_t count) const;
    void Publish();

    Slot m_Live[kSlotCount];
    Slot m_Published[kSlotCount];
    uint32_t m_HighWater = 0;
    uint32_t m_PublishedCount = 0;
    uint32_t m_FrameCounter = 1;

    static constexpr int kMaxViews = 32;
    const UIKitView* m_IgnoredViews[kMaxViews];
    int m_IgnoredCount = 0;
    const UIKitView* m_DavorCoordinateViews[kMaxViews];
    int m_DavorCoordinateCount = 0;
    const UIKitView* m_DavorView = nullptr;

    bool m_LegacyInput = true;
    bool m_PreciseStylus = false;
    bool m_ForceTouchAvailable = false;
    bool m_StylusSupported = false;
    bool m_MultipleTouchEnabled = true;
};

// The process's touch table.
TouchInput& GetTouchInput();

// Graphics start: with the legacy input manager on (the player setting that turns it off is
// clear), the switch on and the touch table and acceleration samples reset; otherwise touches go
// to the GUI as mouse events and keys only to the new input devices.
// With native input backends enabled (the player setting, read by the one-argument form), the
// event-based input backend starts first.
void InitEngineInput(bool disableOldInputManagerSupport);
void InitEngineInput(bool disableOldInputManagerSupport, bool enableNativeInputBackends);
// Shutdown: the event-based backend stops if it runs; then, with the legacy input on, the table and samples reset and orientation notifications off.
void ShutdownEngineInput();

// The device orientation as the platform reports it; the first call turns the orientation
// notifications on.
int GetDeviceOrientation();
void StopDeviceOrientationNotifications();
bool AreDeviceOrientationNotificationsOn();
// The platform's source sets the orientation it reads from the device.
void SetDeviceOrientation(int orientation);

// A point in a view's coordinates as screen pixels of the current screen size, origin bottom left.
Vector2f ViewPointToScreen(const Vector2f& point, const UIKitView* view);
