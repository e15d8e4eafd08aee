#include "Platform/GameController/SDLControllerSource.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "PlatformDependent/iPhonePlayer/Sensors.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace
{
class SDLControllerSourceTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        ResetControllerSupport();
    }
    void TearDown() override
    {
        SetControllerList(nullptr);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        InputFixture::TearDown();
    }
    static SDL_Joystick* Attach(int& device)
    {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(device, 0) << SDL_GetError();
        return SDL_JoystickOpen(device);
    }
};

TEST_F(SDLControllerSourceTest, VirtualControllerDrivesJoystickOne)
{
    int device = -1;
    SDL_Joystick* pad = Attach(device);
    ASSERT_NE(pad, nullptr);
    SDLControllerSource source;
    SetControllerList(&source.GetList());

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32767); // pushed up
    source.Refresh();
    ASSERT_EQ(source.GetList().count, 1u);
    PollControllers();
    EXPECT_TRUE(m_Input->GetKey(StringToKey("joystick 1 button 14")));
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 1), -1.0f);

    dynamic_array<core::string> names;
    GetControllerNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(std::string(names[0].c_str()).find("[extended,wireless] joystick 1 by "), std::string::npos);

    // Start is the pause button: one press, one report.
    m_Input->EndFrame();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    source.Refresh();
    PollControllers();
    EXPECT_TRUE(m_Input->GetKeyDown(StringToKey("joystick 1 button 0")));
    m_Input->EndFrame();
    source.Refresh(); // still held: no new press
    PollControllers();
    EXPECT_FALSE(m_Input->GetKeyDown(StringToKey("joystick 1 button 0")));
    EXPECT_TRUE(m_Input->GetKeyUp(StringToKey("joystick 1 button 0")));

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    source.Refresh();
    EXPECT_EQ(source.GetList().count, 0u);
}
} // namespace
