#include "Platform/GameController/SDLControllerSource.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "PlatformDependent/iPhonePlayer/Sensors.h"

namespace
{
float AxisValue(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    const float v = static_cast<float>(SDL_GameControllerGetAxis(c, axis)) / 32767.0f;
    return v < -1.0f ? -1.0f : v;
}

GCControllerButtonInput Button(SDL_GameController* c, SDL_GameControllerButton b)
{
    const bool down = SDL_GameControllerGetButton(c, b) != 0;
    return GCControllerButtonInput{down, down ? 1.0f : 0.0f};
}

GCControllerButtonInput Trigger(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    const float v = AxisValue(c, axis);
    return GCControllerButtonInput{v > 0.5f, v < 0.0f ? 0.0f : v};
}
} // namespace

SDLControllerSource::SDLControllerSource()
{
    for (size_t i = 0; i < kMaxControllers; ++i)
        m_Pointers[i] = &m_Records[i];
    m_List.controllers = m_Pointers;
    m_List.count = 0;
    GCSetCurrentControllers(&m_List);
}

SDLControllerSource::~SDLControllerSource()
{
    for (size_t i = 0; i < m_Count; ++i)
        SDL_GameControllerClose(m_Handles[i]);
    if (GCCurrentControllers() == &m_List)
        GCSetCurrentControllers(nullptr);
}

void SDLControllerSource::Refresh()
{
    SDL_GameControllerUpdate();
    // Drop the ones that went away, keeping the order of the rest.
    size_t kept = 0;
    for (size_t i = 0; i < m_Count; ++i)
    {
        if (SDL_GameControllerGetAttached(m_Handles[i]))
        {
            m_Handles[kept] = m_Handles[i];
            m_Records[kept] = m_Records[i];
            m_StartDown[kept] = m_StartDown[i];
            ++kept;
        }
        else
        {
            SDL_GameControllerClose(m_Handles[i]);
        }
    }
    bool changed = kept != m_Count;
    m_Count = kept;

    const int joysticks = SDL_NumJoysticks();
    for (int d = 0; d < joysticks && m_Count < kMaxControllers; ++d)
    {
        if (!SDL_IsGameController(d))
            continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
        bool known = false;
        for (size_t i = 0; i < m_Count && !known; ++i)
            known = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_Handles[i])) == id;
        if (known)
            continue;
        SDL_GameController* c = SDL_GameControllerOpen(d);
        if (c == nullptr)
            continue;
        m_Handles[m_Count] = c;
        m_Records[m_Count] = GCController();
        m_StartDown[m_Count] = false;
        const char* name = SDL_GameControllerName(c);
        snprintf(m_Records[m_Count].vendorName, sizeof(m_Records[m_Count].vendorName), "%s", name != nullptr ? name : "");
        m_Records[m_Count].hasExtendedGamepad = true;
        m_Records[m_Count].isAttachedToDevice = false;
        m_Records[m_Count].identity = ++m_NextIdentity;
        ++m_Count;
        changed = true;
    }
    m_List.count = m_Count;
    if (changed)
        GCPostControllersChanged();
    for (size_t i = 0; i < m_Count; ++i)
        Read(i);
}

void SDLControllerSource::Read(size_t index)
{
    SDL_GameController* c = m_Handles[index];
    GCController& r = m_Records[index];
    const GCController before = r;
    // Stick y grows downwards here and upwards in the records.
    r.leftThumbstick = GCControllerAxes{AxisValue(c, SDL_CONTROLLER_AXIS_LEFTX), -AxisValue(c, SDL_CONTROLLER_AXIS_LEFTY)};
    r.rightThumbstick = GCControllerAxes{AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTX), -AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTY)};
    r.dpadUp = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    r.dpadRight = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    r.dpadDown = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    r.dpadLeft = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    r.dpad = GCControllerAxes{r.dpadRight.value - r.dpadLeft.value, r.dpadUp.value - r.dpadDown.value};
    r.buttonA = Button(c, SDL_CONTROLLER_BUTTON_A);
    r.buttonB = Button(c, SDL_CONTROLLER_BUTTON_B);
    r.buttonX = Button(c, SDL_CONTROLLER_BUTTON_X);
    r.buttonY = Button(c, SDL_CONTROLLER_BUTTON_Y);
    r.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    r.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    r.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    r.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

    ReportChanges(before, r);

    // The pause button reports presses, not a held state.
    const bool start = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START) != 0;
    if (start && !m_StartDown[index])
    {
        if (r.hasPausedHandler)
            ControllerPausePressed(&r);
        if (r.pausedHandler != nullptr)
            r.pausedHandler(r.pausedUser, &r);
    }
    m_StartDown[index] = start;
}

void SDLControllerSource::ReportChanges(const GCController& before, GCController& after)
{
    if (after.valueChangedHandler == nullptr)
        return;
    auto buttonChanged = [](const GCControllerButtonInput& a, const GCControllerButtonInput& b) {
        return a.isPressed != b.isPressed || a.value != b.value;
    };
    auto axesChanged = [](const GCControllerAxes& a, const GCControllerAxes& b) { return a.x != b.x || a.y != b.y; };
    const GCControllerButtonInput GCController::*buttons[] = {&GCController::buttonA, &GCController::buttonB,
        &GCController::buttonX, &GCController::buttonY, &GCController::leftShoulder, &GCController::rightShoulder,
        &GCController::leftTrigger, &GCController::rightTrigger};
    for (int i = 0; i < 8; ++i)
        if (buttonChanged(before.*buttons[i], after.*buttons[i]))
            after.valueChangedHandler(after.valueChangedUser, &after, static_cast<GCControllerElement>(kGCElementButtonA + i));
    if (buttonChanged(before.dpadUp, after.dpadUp) || buttonChanged(before.dpadDown, after.dpadDown) ||
        buttonChanged(before.dpadLeft, after.dpadLeft) || buttonChanged(before.dpadRight, after.dpadRight))
        after.valueChangedHandler(after.valueChangedUser, &after, kGCElementDpad);
    if (axesChanged(before.leftThumbstick, after.leftThumbstick))
        after.valueChangedHandler(after.valueChangedUser, &after, kGCElementLeftThumbstick);
    if (axesChanged(before.rightThumbstick, after.rightThumbstick))
        after.valueChangedHandler(after.valueChangedUser, &after, kGCElementRightThumbstick);
}
