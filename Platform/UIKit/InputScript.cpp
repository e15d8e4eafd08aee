#include "Platform/UIKit/InputScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/UIKit/UIKitKeyCommand.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Logging/LogAssert.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"

namespace
{
constexpr const char* kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};

int PhaseFromName(const char* name)
{
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(name, kPhaseNames[i]) == 0)
            return i;
    return -1;
}

struct NamedInput
{
    const char* name;
    const char16_t* input;
};
const NamedInput kNamedInputs[] = {
    {"up", UIKeyInputUpArrow}, {"down", UIKeyInputDownArrow}, {"left", UIKeyInputLeftArrow},
    {"right", UIKeyInputRightArrow}, {"escape", UIKeyInputEscape}, {"space", u" "},
    {"tab", u"\t"}, {"return", u"\r"}, {"backspace", u"\x08"},
};

struct NamedFlag
{
    const char* name;
    int64_t flag;
};
const NamedFlag kNamedFlags[] = {
    {"caps", kUIKeyModifierAlphaShift}, {"shift", kUIKeyModifierShift}, {"ctrl", kUIKeyModifierControl},
    {"alt", kUIKeyModifierAlternate},   {"cmd", kUIKeyModifierCommand}, {"keypad", kUIKeyModifierNumericPad},
};

bool ParseNumber(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

bool Fail(int line, const char* why)
{
    char message[160];
    snprintf(message, sizeof(message), "Input script line %d: %s", line, why);
    ErrorString(message);
    return false;
}
} // namespace

bool InputScript::Load(const char* text)
{
    m_Commands.clear();
    m_Next = 0;
    m_Live.clear();
    int lineNumber = 0;
    const char* p = text != nullptr ? text : "";
    while (*p != '\0')
    {
        ++lineNumber;
        const char* end = std::strchr(p, '\n');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        char line[256];
        if (length >= sizeof(line))
            return Fail(lineNumber, "line too long");
        std::memcpy(line, p, length);
        line[length] = '\0';
        p += length + (end != nullptr ? 1 : 0);

        char* words[8];
        int count = 0;
        for (char* w = std::strtok(line, " \t\r"); w != nullptr && count < 8; w = std::strtok(nullptr, " \t\r"))
            words[count++] = w;
        if (count == 0 || words[0][0] == '#')
            continue;

        Command c{};
        double a = 0.0, b = 0.0, d = 0.0;
        if (std::strcmp(words[0], "touch") == 0 || std::strcmp(words[0], "stylus") == 0)
        {
            if (count < 5 || !ParseNumber(words[1], d) || d < 1.0 || !ParseNumber(words[3], a) || !ParseNumber(words[4], b))
                return Fail(lineNumber, "expected: touch <id from 1> <phase> <x> <y> [taps]");
            c.kind = kTouch;
            c.identity = static_cast<uint64_t>(d);
            c.phase = PhaseFromName(words[2]);
            if (c.phase < 0)
                return Fail(lineNumber, "unknown touch phase");
            c.x = static_cast<float>(a);
            c.y = static_cast<float>(b);
            c.taps = 1;
            if (count > 5 && (!ParseNumber(words[5], d) || d < 0.0))
                return Fail(lineNumber, "bad tap count");
            if (count > 5)
                c.taps = static_cast<int32_t>(d);
            c.type = words[0][0] == 's' ? kTouchStylus : kTouchDirect;
        }
        else if (std::strcmp(words[0], "mouse") == 0)
        {
            if (count != 4 || !ParseNumber(words[2], a) || !ParseNumber(words[3], b))
                return Fail(lineNumber, "expected: mouse <down|move|up> <x> <y>");
            c.kind = kTouch;
            c.identity = kMouseTouchIdentity;
            c.phase = std::strcmp(words[1], "down") == 0 ? kTouchBegan : std::strcmp(words[1], "move") == 0 ? kTouchMoved : std::strcmp(words[1], "up") == 0 ? kTouchEnded : -1;
            if (c.phase < 0)
                return Fail(lineNumber, "unknown mouse action");
            c.x = static_cast<float>(a);
            c.y = static_cast<float>(b);
            c.taps = 1;
            c.type = kTouchDirect;
        }
        else if (std::strcmp(words[0], "key") == 0)
        {
            if (count < 2)
                return Fail(lineNumber, "expected: key <character or name> [modifiers]");
            c.kind = kKey;
            bool named = false;
            for (const NamedInput& n : kNamedInputs)
                named |= std::strcmp(words[1], n.name) == 0;
            if (!named && std::strlen(words[1]) != 1)
                return Fail(lineNumber, "a key is one character or a key name");
            c.key.assign(words[1]);
            for (int i = 2; i < count; ++i)
            {
                bool known = false;
                for (const NamedFlag& f : kNamedFlags)
                {
                    if (std::strcmp(words[i], f.name) == 0)
                    {
                        c.flags |= f.flag;
                        known = true;
                    }
                }
                if (!known)
                    return Fail(lineNumber, "unknown key modifier");
            }
        }
        else if (std::strcmp(words[0], "wait") == 0)
        {
            if (count != 2 || !ParseNumber(words[1], d) || !(d >= 0.0))
                return Fail(lineNumber, "expected: wait <seconds>");
            c.kind = kWait;
            c.seconds = d;
        }
        else if (std::strcmp(words[0], "frame") == 0)
        {
            c.kind = kFrame;
        }
        else
        {
            return Fail(lineNumber, "unknown command");
        }
        m_Commands.push_back(c);
    }
    return true;
}

void InputScript::RunTouch(const Command& c, TouchInput& touches)
{
    size_t at = 0;
    while (at < m_Live.size() && m_Live[at].identity != c.identity)
        ++at;
    UIKitTouch t;
    t.identity = c.identity;
    t.view = touches.GetDavorView();
    t.phase = c.phase;
    t.type = c.type;
    t.tapCount = c.taps;
    t.timestamp = s_Time;
    t.location = Vector2f(c.x, c.y);
    t.previousLocation = at < m_Live.size() ? m_Live[at].location : t.location;
    t.preciseLocation = t.location;
    t.precisePreviousLocation = t.previousLocation;
    t.force = 1.0f;
    t.maximumPossibleForce = 1.0f;
    const bool finished = c.phase == kTouchEnded || c.phase == kTouchCanceled;
    if (at == m_Live.size() && !finished)
        m_Live.push_back(Live{c.identity, t.location});
    else if (at < m_Live.size())
        m_Live[at].location = t.location;

    dynamic_array<UIKitTouch> all;
    all.push_back(t);
    for (const Live& l : m_Live)
    {
        if (l.identity == c.identity)
            continue;
        UIKitTouch other = t;
        other.identity = l.identity;
        other.phase = kTouchStationary;
        other.location = other.previousLocation = l.location;
        all.push_back(other);
    }
    touches.ProcessTouches(&t, 1, all.data(), all.size());
    if (finished && at < m_Live.size())
        m_Live.erase(m_Live.begin() + at);
}

bool InputScript::RunFrame(TouchInput& touches, HardwareKeyboard& keyboard)
{
    if (m_Next >= m_Commands.size())
        return false;
    keyboard.SetClock(&InputScript::Clock);
    while (m_Next < m_Commands.size())
    {
        const Command& c = m_Commands[m_Next++];
        switch (c.kind)
        {
            case kTouch:
                RunTouch(c, touches);
                break;
            case kKey:
            {
                const char16_t* input = nullptr;
                for (const NamedInput& n : kNamedInputs)
                    if (std::strcmp(c.key.c_str(), n.name) == 0)
                        input = n.input;
                char16_t single[2] = {static_cast<char16_t>(static_cast<unsigned char>(c.key.c_str()[0])), 0};
                keyboard.HandleCommand(UIKitKeyCommand{input != nullptr ? input : single, c.flags});
                break;
            }
            case kWait:
                s_Time += c.seconds;
                break;
            case kFrame:
                keyboard.ProcessKeyboard();
                touches.UpdateTouches();
                return true;
        }
    }
    keyboard.ProcessKeyboard();
    touches.UpdateTouches();
    return true;
}
