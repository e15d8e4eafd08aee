#include "Runtime/Input/InputManager.h"

#include "Runtime/Serialize/ObjectTransfers.h"
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/TimeManager.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(InputManager, kInputManagerClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(InputManager)

namespace
{
struct DefaultAxis
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t axis;
};

// The axes a new project starts with, in order.
constexpr DefaultAxis kDefaultAxes[] = {
    {"Horizontal", kAxisButtons, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
    {"Vertical", kAxisButtons, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
    {"Fire1", kAxisButtons, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", kAxisButtons, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", kAxisButtons, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", kAxisButtons, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Mouse X", kAxisMouseMovement, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Mouse Y", kAxisMouseMovement, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", kAxisMouseMovement, "", "", "", "", 0, 0, 0.1f, false, false, 2},
    {"Horizontal", kAxisJoystick, "", "", "", "", 0, 0.19f, 1, false, false, 0},
    {"Vertical", kAxisJoystick, "", "", "", "", 0, 0.19f, 1, false, true, 1},
    {"Fire1", kAxisButtons, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", kAxisButtons, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", kAxisButtons, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", kAxisButtons, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Submit", kAxisButtons, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Submit", kAxisButtons, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
    {"Cancel", kAxisButtons, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
};
constexpr int kDefaultAxisCount = static_cast<int>(sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]));

bool NameMatches(const InputAxis& axis, uint32_t hash, const char* name)
{
    return axis.nameHash == hash && std::strcmp(axis.m_Name.c_str(), name) == 0;
}
} // namespace

void InputManager::InitializeClass()
{
    InitializeKeyNameMap();
}

void InputManager::CleanupClass()
{
    CleanupKeyNameMap();
}

InputManager::InputManager(MemLabelId label, CreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Axes(kMemDynamicArray)
    , m_MouseMotion{0.0f, 0.0f, 0.0f, 0.0f}
    , m_JoystickAxes{}
    , m_TypedText(kMemString)
    , m_CompositionText(kMemString)
    , m_TextFieldFocus(false)
    , m_CompositionMode(0)
    , m_StopRequested(false)
    , m_QuitRequested(false)
    , m_ExitCode(0)
{
    AddDefaultAxes(1, kDefaultAxisCount + 1);
}

void InputManager::AddDefaultAxes(int first, int end)
{
    if (first < 1)
        first = 1;
    if (end > kDefaultAxisCount + 1)
        end = kDefaultAxisCount + 1;
    for (int row = first; row < end; ++row)
    {
        const DefaultAxis& d = kDefaultAxes[row - 1];
        InputAxis& a = m_Axes.emplace_back(d.name);
        a.type = d.type;
        a.positiveButton = StringToKey(d.positive);
        a.negativeButton = StringToKey(d.negative);
        a.altPositiveButton = StringToKey(d.altPositive);
        a.altNegativeButton = StringToKey(d.altNegative);
        a.gravity = d.gravity;
        a.dead = d.dead;
        a.sensitivity = d.sensitivity;
        a.snap = d.snap;
        a.invert = d.invert;
        a.axis = d.axis;
    }
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputAxes();
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionText.clear();
    AddDefaultAxes(1, kDefaultAxisCount + 1);
}

float InputManager::LargestAxisValue(const char* name, bool raw) const
{
    if (name == nullptr)
        return 0.0f;
    const uint32_t hash = core::HashString(name);
    float best = 0.0f;
    for (const InputAxis& a : m_Axes)
    {
        if (!NameMatches(a, hash, name))
            continue;
        const float v = (raw && a.type == kAxisButtons) ? a.rawValue : a.value;
        if (std::fabs(v) > std::fabs(best))
            best = v;
    }
    return best;
}

float InputManager::GetAxis(const char* name) const
{
    return LargestAxisValue(name, false);
}

float InputManager::GetAxisRaw(const char* name) const
{
    return LargestAxisValue(name, true);
}

bool InputManager::AnyAxisButton(const char* name, const KeyBitSet& keys) const
{
    if (name == nullptr)
        return false;
    const uint32_t hash = core::HashString(name);
    for (const InputAxis& a : m_Axes)
    {
        if (a.type != kAxisButtons || !NameMatches(a, hash, name))
            continue;
        const KeyCode buttons[] = {a.positiveButton, a.negativeButton, a.altPositiveButton, a.altNegativeButton};
        for (KeyCode b : buttons)
            if (b != kKeyNone && IsValidKeyCode(b) && keys.Test(b))
                return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const char* name) const
{
    return AnyAxisButton(name, m_KeysPressedThisFrame);
}

bool InputManager::GetButtonUp(const char* name) const
{
    return AnyAxisButton(name, m_KeysReleasedThisFrame);
}

void InputManager::SetKeyState(int32_t key, bool down)
{
    // The bit sets hold exactly the valid codes; anything else would write past them.
    if (!IsValidKeyCode(key))
        return;
    if (down)
    {
        if (!m_KeysHeld.Test(key))
            m_KeysPressedThisFrame.Set(key);
        m_KeysHeld.Set(key);
    }
    else
    {
        if (m_KeysHeld.Test(key))
            m_KeysReleasedThisFrame.Set(key);
        m_KeysHeld.Reset(key);
    }
}

bool InputManager::IsKeyDown(KeyCode key) const
{
    return IsValidKeyCode(key) && (m_KeysHeld.Test(key) || m_KeysPressedThisFrame.Test(key));
}

bool InputManager::GetKey(int32_t key) const
{
    return IsKeyDown(static_cast<KeyCode>(key));
}

bool InputManager::GetKeyDown(int32_t key) const
{
    return IsValidKeyCode(key) && m_KeysPressedThisFrame.Test(key);
}

bool InputManager::GetKeyUp(int32_t key) const
{
    return IsValidKeyCode(key) && m_KeysReleasedThisFrame.Test(key);
}

bool InputManager::GetMouseButton(int button) const
{
    return button >= 0 && button <= 6 && GetKey(kKeyMouse0 + button);
}

bool InputManager::GetMouseButtonDown(int button) const
{
    return button >= 0 && button <= 6 && GetKeyDown(kKeyMouse0 + button);
}

bool InputManager::GetMouseButtonUp(int button) const
{
    return button >= 0 && button <= 6 && GetKeyUp(kKeyMouse0 + button);
}

void InputManager::SetJoystickPosition(int row, int axis, float value)
{
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return;
    m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickPosition(int row, int axis) const
{
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return 0.0f;
    return m_JoystickAxes[row][axis];
}

void InputManager::SetMouseMotion(float x, float y, float scrollX, float scrollY)
{
    m_MouseMotion[0] = x;
    m_MouseMotion[1] = y;
    m_MouseMotion[2] = scrollX;
    m_MouseMotion[3] = scrollY;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManager();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float dt)
{
    for (int axis = 0; axis < kJoystickAxes; ++axis)
    {
        float combined = 0.0f;
        for (int row = 1; row < kJoystickRows; ++row)
            if (std::fabs(m_JoystickAxes[row][axis]) > std::fabs(combined))
                combined = m_JoystickAxes[row][axis];
        m_JoystickAxes[0][axis] = combined;
    }
    for (InputAxis& a : m_Axes)
        UpdateAxis(a, dt);
}

void InputManager::UpdateAxis(InputAxis& a, float dt) const
{
    // An inverted axis keeps its value negated between frames.
    if (a.invert)
        a.value = -a.value;

    if (a.type == kAxisJoystick)
    {
        const float j = GetJoystickPosition(a.joyNum, a.axis);
        a.rawValue = j;
        a.value = ApplyJoystickDeadZone(j * a.sensitivity, a.dead);
    }
    else if (a.type == kAxisMouseMovement)
    {
        const int slot = a.axis == 0 ? 0 : a.axis == 1 ? 1 : a.axis == 3 ? 2 : 3;
        a.rawValue = m_MouseMotion[slot];
        a.value = m_MouseMotion[slot] * a.sensitivity;
    }
    else if (a.type == kAxisButtons)
    {
        const bool pos = IsKeyDown(a.positiveButton) || IsKeyDown(a.altPositiveButton);
        const bool neg = IsKeyDown(a.negativeButton) || IsKeyDown(a.altNegativeButton);
        a.rawValue = 0.0f;
        if (pos && !neg)
        {
            if (a.snap && a.value < 0.0f)
                a.value = 0.0f;
            else
            {
                a.value += dt * a.sensitivity;
                if (a.value < 0.0f)
                    a.value += dt * a.gravity;
            }
            if (a.value > 1.0f)
                a.value = 1.0f;
            a.rawValue = 1.0f;
        }
        else if (neg && !pos)
        {
            if (a.snap && a.value > 0.0f)
                a.value = 0.0f;
            else
            {
                a.value -= dt * a.sensitivity;
                if (a.value > 0.0f)
                    a.value -= dt * a.gravity;
            }
            if (a.value < -1.0f)
                a.value = -1.0f;
            a.rawValue = -1.0f;
        }
        else if (!pos && a.gravity != 0.0f)
        {
            // Falls back towards 0 and stops there.
            const float fall = a.gravity * dt;
            if (a.value > 0.0f)
                a.value = a.value > fall ? a.value - fall : 0.0f;
            else if (a.value < 0.0f)
                a.value = a.value < -fall ? a.value + fall : 0.0f;
        }
    }

    if (a.invert)
    {
        a.value = -a.value;
        a.rawValue = -a.rawValue;
    }
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& a : m_Axes)
        a.value = 0.0f;
    m_KeysHeld.Clear();
    m_KeysPressedThisFrame.Clear();
    m_KeysReleasedThisFrame.Clear();
    for (auto& row : m_JoystickAxes)
        for (float& v : row)
            v = 0.0f;
    SetMouseMotion(0.0f, 0.0f, 0.0f, 0.0f);
}

void InputManager::EndFrame()
{
    m_KeysPressedThisFrame.Clear();
    m_KeysReleasedThisFrame.Clear();
    SetMouseMotion(0.0f, 0.0f, 0.0f, 0.0f);
    m_TypedText.clear();
    m_TypedText.shrink_to_fit();
}

void InputManager::QuitApplication(int32_t exitCode)
{
    m_QuitRequested = true;
    m_StopRequested = true;
    m_ExitCode = exitCode;
}

void InputManager::CancelQuitApplication()
{
    m_QuitRequested = false;
    m_StopRequested = false;
    m_ExitCode = 0;
}

InputManager* GetInputManager()
{
    return static_cast<InputManager*>(GetGlobalManager(kInputManagerIndex));
}

InputManager* GetInputManagerPtr()
{
    return GetInputManager();
}
