// The engine's polled input state and the project's virtual axes. The platform layer feeds key
// transitions, joystick values and typed text; touch emulation sets the pointer; once per frame
// ProcessInput evaluates the axes, scripts read them, and EndFrame clears the per-frame parts.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

// One bit per KeyCode.
class KeyBitSet
{
public:
    bool Test(int32_t code) const { return (m_Words[code >> 5] >> (code & 31)) & 1u; }
    void Set(int32_t code) { m_Words[code >> 5] |= 1u << (code & 31); }
    void Reset(int32_t code) { m_Words[code >> 5] &= ~(1u << (code & 31)); }
    void Clear()
    {
        for (uint32_t& w : m_Words)
            w = 0;
    }

private:
    uint32_t m_Words[(kKeyCodeCount + 31) / 32] = {};
};

class InputManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    static constexpr int kJoystickRows = 17; // row 0 combines joysticks 1..16
    static constexpr int kJoystickAxes = 28;

    // Registered as the class's start-up and shutdown callbacks: the key-name map.
    static void InitializeClass();
    static void CleanupClass();

    InputManager(MemLabelId label, CreationMode mode);

    // Resets all input.
    void CheckConsistency() override;
    // The default axes, and an empty composition text.
    void Reset() override;

    // Axis values by name: the value of largest magnitude among the axes of that name, 0 when
    // none has it. GetAxisRaw reads rawValue for button axes.
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    // Whether a button axis of that name had one of its buttons go down / up this frame.
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;

    // A key transition from the platform layer. Codes outside 0..669 are ignored.
    void SetKeyState(int32_t key, bool down);
    bool GetKey(int32_t key) const;        // held or pressed this frame
    bool GetKeyDown(int32_t key) const;    // pressed this frame
    bool GetKeyUp(int32_t key) const;      // released this frame
    bool GetMouseButton(int button) const; // buttons 0..6
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    // A joystick axis value; rows outside 0..16 and axes outside 0..27 are dropped.
    void SetJoystickPosition(int row, int axis, float value);
    float GetJoystickPosition(int row, int axis) const;

    // Once per frame: combines the joystick rows, then updates every axis with the time
    // manager's current delta.
    void ProcessInput();
    // The same with a given delta.
    void ProcessInput(float dt);
    // Zeroes every axis value, key set, joystick value and the pointer motion.
    void ResetInputAxes();
    // End of frame: clears the keys pressed and released this frame, the pointer motion and the
    // typed text.
    void EndFrame();

    const Vector2f& GetPointerPosition() const { return m_PointerPosition; }
    void SetPointerPosition(const Vector2f& position) { m_PointerPosition = position; }
    // Pointer motion x, y and scroll x, y of this frame.
    const float* GetMouseMotion() const { return m_MouseMotion; }
    void SetMouseMotion(float x, float y, float scrollX, float scrollY);
    Vector2f GetMouseScrollDelta() const { return Vector2f(m_MouseMotion[2], m_MouseMotion[3]); }

    const core::string& GetTypedText() const { return m_TypedText; }
    void AppendTypedText(const char* text) { m_TypedText.append(text); }
    const core::string& GetCompositionText() const { return m_CompositionText; }
    void SetCompositionText(const char* text) { m_CompositionText.assign(text); }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursor; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursor = position; }
    int32_t GetCompositionMode() const { return m_CompositionMode; }
    void SetCompositionMode(int32_t mode) { m_CompositionMode = mode; }
    bool GetTextFieldFocus() const { return m_TextFieldFocus; }
    void SetTextFieldFocus(bool focus) { m_TextFieldFocus = focus; }

    void QuitApplication(int32_t exitCode);
    void CancelQuitApplication();
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool IsStopRequested() const { return m_StopRequested; }
    int32_t GetExitCode() const { return m_ExitCode; }

    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    // Appends the default axes of the given table rows [first, end) (1-based, end exclusive).
    void AddDefaultAxes(int first, int end);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool IsKeyDown(KeyCode key) const;
    void UpdateAxis(InputAxis& axis, float dt) const;
    bool AnyAxisButton(const char* name, const KeyBitSet& keys) const;
    float LargestAxisValue(const char* name, bool raw) const;

    dynamic_array<InputAxis> m_Axes;
    KeyBitSet m_KeysHeld;
    KeyBitSet m_KeysPressedThisFrame;
    KeyBitSet m_KeysReleasedThisFrame;
    float m_MouseMotion[4];
    Vector2f m_PointerPosition;
    float m_JoystickAxes[kJoystickRows][kJoystickAxes];
    core::string m_TypedText;
    core::string m_CompositionText;
    Vector2f m_CompositionCursor;
    bool m_TextFieldFocus;
    int32_t m_CompositionMode;
    bool m_StopRequested;
    bool m_QuitRequested;
    int32_t m_ExitCode;
};

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    // The GlobalGameManager part stores nothing.
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
    // Data of version 1 predates the submit and cancel axes.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        AddDefaultAxes(16, 19);
}

// ManagerTable entry 1; null before the global managers exist. Both return the same entry.
InputManager* GetInputManager();
InputManager* GetInputManagerPtr();
