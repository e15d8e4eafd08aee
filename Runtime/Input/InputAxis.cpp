#include "Runtime/Input/InputAxis.h"

void InputAxis::SetName(const char* name)
{
    m_Name.assign(name);
    nameHash = core::HashString(m_Name);
}

float ApplyJoystickDeadZone(float scaled, float dead)
{
    if (scaled > 1.0f)
        return 1.0f;
    if (scaled < -1.0f)
        return -1.0f;
    if (-dead < scaled && scaled < dead)
        return 0.0f;
    const float range = 1.0f - dead;
    const float sign = scaled < 0.0f ? -1.0f : 1.0f;
    // A dead zone of 1 or more leaves only the end stops: full deflection there, no division.
    if (!(range > 0.0f))
        return sign;
    return sign * ((scaled < 0.0f ? -scaled : scaled) - dead) / range;
}
