#include "Platform/UIKit/SDLInputSource.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Platform/UIKit/InputScript.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace
{
class SDLInputSourceTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        GetScreenManager().SetScreenSize(400, 200);
        m_View = UIKitView{0.0f, 0.0f, 200.0f, 100.0f};
        m_Touches.SetDavorView(&m_View);
    }
    void TearDown() override
    {
        SetTouchRecords(nullptr, 0);
        InputFixture::TearDown();
    }
    static SDL_Event Finger(uint32_t type, SDL_FingerID id, float x, float y, uint32_t ms)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.timestamp = ms;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.pressure = 1.0f;
        return e;
    }
    static SDL_Event Mouse(uint32_t type, int x, int y, uint32_t which = 0)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        }
        else
        {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    UIKitView m_View;
    TouchInput m_Touches;
    HardwareKeyboard m_Keyboard;
};

TEST_F(SDLInputSourceTest, FingersThroughTheSDLQueueBecomeTouches)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDLInputSource source(m_Touches, m_Keyboard);
    SDL_Event down = Finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f, 1000);
    SDL_Event other = Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f, 1000);
    SDL_Event move = Finger(SDL_FINGERMOTION, 0, 0.75f, 0.25f, 1100);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&other), 1);
    source.PumpEvents();
    m_Touches.UpdateTouches();
    ASSERT_EQ(m_Touches.GetTouchCount(), 2u);
    Touch t{};
    ASSERT_TRUE(m_Touches.GetTouchRecord(0, t));
    EXPECT_FLOAT_EQ(t.position.x, 200.0f);
    EXPECT_FLOAT_EQ(t.position.y, 150.0f);

    ASSERT_EQ(SDL_PushEvent(&move), 1);
    source.PumpEvents();
    m_Touches.UpdateTouches();
    ASSERT_TRUE(m_Touches.GetTouchRecord(0, t));
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(t.deltaPosition.x, 100.0f);
    EXPECT_GE(t.timeDelta, 0.0f); // the queue stamps events with its own clock
    ASSERT_TRUE(m_Touches.GetTouchRecord(1, t));
    EXPECT_EQ(t.phase, kTouchStationary); // still listed by the other finger's events
    SDL_Quit();
}

TEST_F(SDLInputSourceTest, LeftMouseButtonIsOneFinger)
{
    SDLInputSource source(m_Touches, m_Keyboard);
    EXPECT_FALSE(source.HandleEvent(Mouse(SDL_MOUSEMOTION, 5, 5))); // no button: no touch
    EXPECT_FALSE(source.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID)));
    EXPECT_TRUE(source.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 20, 10)));
    EXPECT_TRUE(source.HandleEvent(Mouse(SDL_MOUSEMOTION, 40, 10)));
    m_Touches.UpdateTouches();
    Touch t{};
    ASSERT_EQ(m_Touches.GetTouchCount(), 1u);
    ASSERT_TRUE(m_Touches.GetTouchRecord(0, t));
    EXPECT_EQ(t.phase, kTouchBegan);
    EXPECT_FLOAT_EQ(t.position.x, 80.0f);
    EXPECT_TRUE(source.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 40, 10)));
    EXPECT_FALSE(source.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 40, 10)));
    m_Touches.UpdateTouches();
    ASSERT_TRUE(m_Touches.GetTouchRecord(0, t));
    EXPECT_EQ(t.phase, kTouchEnded);
}

TEST_F(SDLInputSourceTest, KeysBecomeKeyCommands)
{
    struct Case
    {
        int32_t sym;
        uint16_t mod;
        const char* key;
    };
    const Case cases[] = {
        {SDLK_a, 0, "a"},          {SDLK_q, KMOD_LSHIFT, "left shift"}, {SDLK_KP_5, 0, "[5]"},
        {SDLK_KP_ENTER, 0, "enter"}, {SDLK_UP, 0, "up"},               {SDLK_ESCAPE, 0, "escape"},
        {SDLK_LCTRL, 0, "left ctrl"}, {SDLK_RETURN, 0, "return"},
    };
    SDLInputSource source(m_Touches, m_Keyboard);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        m_Input->EndFrame();
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = c.sym;
        e.key.keysym.mod = c.mod;
        EXPECT_TRUE(source.HandleEvent(e));
        EXPECT_TRUE(m_Input->GetKeyDown(StringToKey(c.key)));
    }
    UIKitKeyCommand command;
    EXPECT_FALSE(SDLInputSource::KeyCommandForKey(SDLK_F1, 0, command));
}

TEST_F(SDLInputSourceTest, OpenTextInputTakesTypingInsteadOfKeyCommands)
{
    KeyboardDelegate::Destroy();
    KeyboardOpen(0, true, false, false, false, "ab", "", 4);
    KeyboardShow();
    SDLInputSource source(m_Touches, m_Keyboard);
    auto text = [&](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof(e.text.text));
        return source.HandleEvent(e);
    };
    auto key = [&](int32_t sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return source.HandleEvent(e);
    };
    EXPECT_TRUE(key(SDLK_c));
    EXPECT_FALSE(m_Input->GetKeyDown('c')); // no key command while the input is open
    EXPECT_TRUE(text("c"));
    EXPECT_TRUE(text("\xF0\x9F\x98\x80")); // an emoji: refused
    EXPECT_TRUE(text("de"));                  // cut to the limit
    EXPECT_STREQ(KeyboardGetText().c_str(), "abcd");
    EXPECT_TRUE(key(SDLK_BACKSPACE));
    EXPECT_STREQ(KeyboardGetText().c_str(), "abc");
    EXPECT_TRUE(key(SDLK_RETURN));
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardDone);
    EXPECT_TRUE(key(SDLK_c)); // closed: keys are key commands again
    EXPECT_TRUE(m_Input->GetKeyDown('c'));
    KeyboardDelegate::Destroy();
}
} // namespace
