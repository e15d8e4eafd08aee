#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"

namespace
{
TouchRecord s_Touches[kMaxTouches];
size_t s_TouchCount = 0;

// The platform keeps at most a handful of controllers; names are short.
constexpr size_t kMaxJoysticks = 16;
constexpr size_t kMaxJoystickName = 128;
char s_JoystickNames[kMaxJoysticks][kMaxJoystickName];
size_t s_JoystickCount = 0;
} // namespace

size_t GetTouchCount()
{
    return s_TouchCount;
}

bool GetTouchRecord(size_t index, TouchRecord& out)
{
    if (index >= s_TouchCount)
        return false;
    out = s_Touches[index];
    return true;
}

size_t GetActiveTouchCount()
{
    size_t count = 0;
    for (size_t i = 0; i < s_TouchCount; ++i)
    {
        const TouchRecord& t = s_Touches[i];
        if (t.attachedToView && t.phase != kTouchEnded && t.phase != kTouchCanceled && t.type != kTouchIndirect)
            ++count;
    }
    return count;
}

void SetTouchRecords(const TouchRecord* records, size_t count)
{
    s_TouchCount = count < kMaxTouches ? count : kMaxTouches;
    for (size_t i = 0; i < s_TouchCount; ++i)
        s_Touches[i] = records[i];
}

void GetJoystickNames(dynamic_array<core::string>& names)
{
    names.clear();
    for (size_t i = 0; i < s_JoystickCount; ++i)
        names.emplace_back(s_JoystickNames[i]);
}

void SetConnectedJoystickNames(const char* const* names, size_t count)
{
    s_JoystickCount = count < kMaxJoysticks ? count : kMaxJoysticks;
    for (size_t i = 0; i < s_JoystickCount; ++i)
    {
        size_t n = 0;
        for (; names[i][n] != '\0' && n + 1 < kMaxJoystickName; ++n)
            s_JoystickNames[i][n] = names[i][n];
        s_JoystickNames[i][n] = '\0';
    }
}
