#include "Classes/Davor/DisplayHooks.h"

DisplayHooks& GetDisplayHooks()
{
    static DisplayHooks s_Hooks;
    return s_Hooks;
}
