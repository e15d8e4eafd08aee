#include "Platform/UIKit/SDLInputSource.h"

#include <SDL2/SDL.h>

#include "Platform/UIKit/InputScript.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"

namespace
{
// One character per key command input; the commands refer to these units.
char16_t s_KeyUnits[128][2];

const char16_t* UnitText(char c)
{
    const unsigned char u = static_cast<unsigned char>(c) & 0x7F;
    s_KeyUnits[u][0] = u;
    s_KeyUnits[u][1] = 0;
    return s_KeyUnits[u];
}

uint64_t FingerIdentity(SDL_TouchID device, SDL_FingerID finger)
{
    // Never 0, and never the mouse's identity.
    return ((static_cast<uint64_t>(device) << 40) ^ static_cast<uint64_t>(finger)) % 0xFFFFFFFFFFFFFFF0ull + 1;
}
} // namespace

bool SDLInputSource::KeyCommandForKey(int32_t sym, uint16_t mod, UIKitKeyCommand& out)
{
    out = UIKitKeyCommand{};
    switch (sym)
    {
        case SDLK_UP: out.input = UIKeyInputUpArrow; return true;
        case SDLK_DOWN: out.input = UIKeyInputDownArrow; return true;
        case SDLK_LEFT: out.input = UIKeyInputLeftArrow; return true;
        case SDLK_RIGHT: out.input = UIKeyInputRightArrow; return true;
        case SDLK_ESCAPE: out.input = UIKeyInputEscape; return true;
        case SDLK_CAPSLOCK: out.modifierFlags = kUIKeyModifierAlphaShift; return true;
        case SDLK_LSHIFT: case SDLK_RSHIFT: out.modifierFlags = kUIKeyModifierShift; return true;
        case SDLK_LCTRL: case SDLK_RCTRL: out.modifierFlags = kUIKeyModifierControl; return true;
        case SDLK_LALT: case SDLK_RALT: out.modifierFlags = kUIKeyModifierAlternate; return true;
        case SDLK_LGUI: case SDLK_RGUI: out.modifierFlags = kUIKeyModifierCommand; return true;
        default: break;
    }
    struct Keypad
    {
        int32_t sym;
        char c;
    };
    static constexpr Keypad kKeypad[] = {
        {SDLK_KP_0, '0'}, {SDLK_KP_1, '1'}, {SDLK_KP_2, '2'}, {SDLK_KP_3, '3'}, {SDLK_KP_4, '4'},
        {SDLK_KP_5, '5'}, {SDLK_KP_6, '6'}, {SDLK_KP_7, '7'}, {SDLK_KP_8, '8'}, {SDLK_KP_9, '9'},
        {SDLK_KP_MINUS, '-'}, {SDLK_KP_EQUALS, '='}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_PLUS, '+'},
        {SDLK_KP_DIVIDE, '/'}, {SDLK_KP_PERIOD, '.'}, {SDLK_KP_ENTER, '\r'},
    };
    for (const Keypad& k : kKeypad)
    {
        if (k.sym == sym)
        {
            out.input = UnitText(k.c);
            out.modifierFlags = kUIKeyModifierNumericPad;
            return true;
        }
    }
    if (sym <= 0 || sym >= 128)
        return false;
    char c = static_cast<char>(sym);
    if (c >= 'a' && c <= 'z' && (mod & KMOD_SHIFT) != 0)
    {
        // Shifted letters are their own commands, pressing the shift key.
        out.input = UnitText(static_cast<char>(c - 'a' + 'A'));
        out.modifierFlags = kUIKeyModifierShift;
        return true;
    }
    out.input = UnitText(c);
    return true;
}

void SDLInputSource::Deliver(UIKitTouch& t)
{
    size_t at = 0;
    while (at < m_Live.size() && m_Live[at].identity != t.identity)
        ++at;
    t.previousLocation = at < m_Live.size() ? m_Live[at].location : t.location;
    t.preciseLocation = t.location;
    t.precisePreviousLocation = t.previousLocation;
    const bool finished = t.phase == kTouchEnded || t.phase == kTouchCanceled;
    if (at == m_Live.size() && !finished)
        m_Live.push_back(Live{t.identity, t.location});
    else if (at < m_Live.size())
        m_Live[at].location = t.location;

    dynamic_array<UIKitTouch> all;
    all.push_back(t);
    for (const Live& l : m_Live)
    {
        if (l.identity == t.identity)
            continue;
        UIKitTouch other = t;
        other.identity = l.identity;
        other.phase = kTouchStationary;
        other.location = other.previousLocation = l.location;
        all.push_back(other);
    }
    m_Touches.ProcessTouches(&t, 1, all.data(), all.size());
    if (finished && at < m_Live.size())
        m_Live.erase(m_Live.begin() + at);
}

bool SDLInputSource::HandleEvent(const SDL_Event& e)
{
    const UIKitView* view = m_Touches.GetDavorView();
    const float width = view != nullptr ? view->width : 0.0f;
    const float height = view != nullptr ? view->height : 0.0f;
    UIKitTouch t;
    t.view = view;
    t.tapCount = 1;
    t.force = 1.0f;
    t.maximumPossibleForce = 1.0f;
    switch (e.type)
    {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            t.identity = FingerIdentity(e.tfinger.touchId, e.tfinger.fingerId);
            t.phase = e.type == SDL_FINGERDOWN ? kTouchBegan : e.type == SDL_FINGERMOTION ? kTouchMoved : kTouchEnded;
            t.timestamp = e.tfinger.timestamp / 1000.0;
            // Finger positions are normalised to the window, which the view fills.
            t.location = Vector2f(e.tfinger.x * width, e.tfinger.y * height);
            t.force = e.tfinger.pressure;
            Deliver(t);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events SDL makes from touches would count the finger twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            if ((e.type == SDL_MOUSEBUTTONDOWN) == m_MouseDown)
                return false;
            m_MouseDown = e.type == SDL_MOUSEBUTTONDOWN;
            t.identity = kMouseTouchIdentity;
            t.phase = m_MouseDown ? kTouchBegan : kTouchEnded;
            t.timestamp = e.button.timestamp / 1000.0;
            t.location = Vector2f(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            Deliver(t);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_MouseDown)
                return false;
            t.identity = kMouseTouchIdentity;
            t.phase = kTouchMoved;
            t.timestamp = e.motion.timestamp / 1000.0;
            t.location = Vector2f(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            Deliver(t);
            return true;
        case SDL_TEXTINPUT:
        {
            KeyboardDelegate* text = KeyboardDelegate::Existing();
            if (text == nullptr || !text->IsTakingText())
                return false;
            text->InsertText(e.text.text);
            return true;
        }
        case SDL_KEYDOWN:
        {
            // While a text input is open no key commands are offered: the keys edit the text.
            size_t offered = 0;
            if (m_Keyboard.KeyCommands(KeyboardGetStatus(), offered) == nullptr)
            {
                KeyboardDelegate* text = KeyboardDelegate::Existing();
                if (text == nullptr || !text->IsTakingText())
                    return false;
                if (e.key.keysym.sym == SDLK_BACKSPACE)
                    text->DeleteBackward();
                else if (e.key.keysym.sym == SDLK_RETURN && !text->IsMultiline())
                    text->TextInputDone();
                else if (e.key.keysym.sym == SDLK_RETURN)
                    text->InsertText("\n");
                return true;
            }
            UIKitKeyCommand command;
            if (!KeyCommandForKey(e.key.keysym.sym, e.key.keysym.mod, command))
                return false;
            m_Keyboard.HandleCommand(command);
            return true;
        }
        default:
            return false;
    }
}

void SDLInputSource::PumpEvents()
{
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0)
        HandleEvent(e);
}
