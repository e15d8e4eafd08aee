#include "Runtime/Input/InputEvent.h"

#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(DAVOR_MALLOC(kMemInput, size));
    std::memcpy(copy, text, size);
    return copy;
}
} // namespace

InputEvent::InputEvent(int32_t display)
    : type(kInputEventNew)
    , button(0)
    , modifiers(0)
    , pressure(0.0f)
    , clickCount(0)
    , displayIndex(display)
    , keycode(0)
    , character(0)
    , m_Text(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other) : m_Text(nullptr)
{
    CopyFields(other);
    m_Text = DuplicateText(other.m_Text);
}

InputEvent::InputEvent(InputEvent&& other) noexcept : m_Text(nullptr)
{
    CopyFields(other);
    std::swap(m_Text, other.m_Text);
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this != &other)
    {
        CopyFields(other);
        SetText(other.m_Text);
    }
    return *this;
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    if (this != &other)
    {
        CopyFields(other);
        std::swap(m_Text, other.m_Text);
    }
    return *this;
}

InputEvent::~InputEvent()
{
    DAVOR_FREE(kMemInput, m_Text);
}

void InputEvent::SetText(const char* text)
{
    char* copy = DuplicateText(text);
    DAVOR_FREE(kMemInput, m_Text);
    m_Text = copy;
}

void InputEvent::CopyFields(const InputEvent& other)
{
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    displayIndex = other.displayIndex;
    keycode = other.keycode;
    character = other.character;
}
