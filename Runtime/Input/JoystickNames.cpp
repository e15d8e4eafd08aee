#include "Runtime/Input/JoystickNames.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct AddedJoystick
{
    core::string name;
    bool connected = true;
};

struct JoystickNameList
{
    explicit JoystickNameList(MemLabelId label) : platformNames(label), added(label) {}

    double lastRefresh = -2.0;
    dynamic_array<core::string> platformNames;
    dynamic_array<AddedJoystick> added;
};

RuntimeStatic<JoystickNameList> s_Joysticks(kMemInput);

void RefreshPlatformNames(JoystickNameList& list)
{
    const double now = TimeManager::ReadTimeSource();
    if (now - list.lastRefresh > 1.0)
    {
        GetJoystickNames(list.platformNames);
        list.lastRefresh = now;
    }
}
} // namespace

int32_t GetJoystickNumber(const char* name, bool addWhenMissing)
{
    JoystickNameList* list = s_Joysticks.Get();
    if (name == nullptr || list == nullptr)
        return -1;
    int32_t index = -1;
    for (size_t i = 0; i < list->added.size(); ++i)
    {
        if (list->added[i].name == core::string_ref(name))
        {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    if (index < 0)
    {
        if (!addWhenMissing)
            return -1;
        AddedJoystick& entry = list->added.emplace_back();
        entry.name.assign(name);
        entry.connected = true;
        index = static_cast<int32_t>(list->added.size() - 1);
    }
    RefreshPlatformNames(*list);
    return index + static_cast<int32_t>(list->platformNames.size());
}

void SetJoystickConnected(const char* name, bool connected)
{
    JoystickNameList* list = s_Joysticks.Get();
    if (name == nullptr || list == nullptr)
        return;
    for (AddedJoystick& j : list->added)
        if (j.name == core::string_ref(name))
            j.connected = connected;
}

bool IsJoystickConnected(const char* name)
{
    JoystickNameList* list = s_Joysticks.Get();
    if (name == nullptr || list == nullptr)
        return false;
    for (const AddedJoystick& j : list->added)
        if (j.name == core::string_ref(name))
            return j.connected;
    return false;
}
