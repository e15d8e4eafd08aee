// One virtual input axis: a name shared by any number of axes, driven by buttons, mouse motion or
// a joystick axis, read by scripts by name. Stored axes refer to their keys by name.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"

enum InputAxisType : int32_t
{
    kAxisButtons = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

struct InputAxis
{
    InputAxis() = default;
    explicit InputAxis(const char* name) { SetName(name); }

    void SetName(const char* name);
    const core::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return nameHash; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_Name;
    uint32_t nameHash = core::HashString("");
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    KeyCode positiveButton = kKeyNone;
    KeyCode negativeButton = kKeyNone;
    KeyCode altPositiveButton = kKeyNone;
    KeyCode altNegativeButton = kKeyNone;
    int32_t joyNum = 0;
    int32_t type = kAxisButtons;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

// The joystick-axis response: a stick value scaled by the sensitivity, clamped to [-1, 1], with
// the dead zone removed and the rest stretched back to the full range.
float ApplyJoystickDeadZone(float scaled, float dead);

namespace inputaxisdetail
{
template <class TransferFunction>
void TransferButton(TransferFunction& transfer, KeyCode& code, const char* name)
{
    core::string text(KeyToString(code));
    transfer.Transfer(text, name);
    if (transfer.IsReading())
        code = StringToKey(text.c_str());
}
} // namespace inputaxisdetail

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    inputaxisdetail::TransferButton(transfer, negativeButton, "negativeButton");
    inputaxisdetail::TransferButton(transfer, positiveButton, "positiveButton");
    inputaxisdetail::TransferButton(transfer, altNegativeButton, "altNegativeButton");
    inputaxisdetail::TransferButton(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    if (transfer.IsReading())
        nameHash = core::HashString(m_Name);
}

template <>
struct SerializeTraits<InputAxis> : SerializeTraitsBase<InputAxis>
{
    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    static void Transfer(InputAxis& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
