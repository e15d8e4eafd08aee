#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
KeyboardDelegate* s_Instance = nullptr;
bool s_RequestedInputHidden = false;
bool s_InputHiddenChanged = false;

// Code ranges whose first unit marks a sequence as an emoji.
struct UnitRange
{
    uint16_t first, last;
};
constexpr UnitRange kEmojiUnits[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsHighSurrogate(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsCombining(uint16_t u)
{
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F);
}

dynamic_array<uint16_t> ToUTF16(const char* text)
{
    dynamic_array<uint16_t> out;
    if (text != nullptr)
    {
        out.resize(std::strlen(text) + 1);
        out.resize(ConvertUTF8toUTF16Lenient(text, std::strlen(text), out.data()));
    }
    return out;
}

core::string ToUTF8(const dynamic_array<uint16_t>& units)
{
    core::string out;
    ConvertUTF16toUTF8(units.data(), units.size(), out);
    return out;
}

// UIKit keyboard types of the engine's type indices.
constexpr int64_t kKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 8};
} // namespace

bool TextContainsEmoji(const uint16_t* units, size_t count)
{
    size_t i = 0;
    while (i < count)
    {
        const size_t start = i;
        if (IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1]))
            i += 2;
        else
            ++i;
        while (i < count && IsCombining(units[i]))
            ++i;
        const uint16_t h = units[start];
        const uint16_t l = i - start > 1 ? units[start + 1] : 0;
        if (IsHighSurrogate(h) && i - start > 1)
        {
            const uint32_t code = 0x10000u + ((static_cast<uint32_t>(h) - 0xD800u) << 10) + (static_cast<uint32_t>(l) - 0xDC00u);
            if (code >= 0x1D000 && code <= 0x1F9FF)
                return true;
        }
        if (l == 0x20E3)
            return true;
        for (const UnitRange& r : kEmojiUnits)
            if (h >= r.first && h <= r.last)
                return true;
    }
    return false;
}

void KeyboardDelegate::Initialize()
{
    if (s_Instance != nullptr)
    {
        AssertMsg(false, "[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    s_Instance = DAVOR_NEW(KeyboardDelegate, kMemDefault);
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = DAVOR_NEW(KeyboardDelegate, kMemDefault);
    return *s_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return s_Instance;
}

void KeyboardDelegate::Destroy()
{
    DAVOR_DELETE(s_Instance, kMemDefault);
    s_Instance = nullptr;
    s_RequestedInputHidden = false;
    s_InputHiddenChanged = false;
}

void KeyboardDelegate::StartReorientation()
{
    if (s_Instance != nullptr && s_Instance->m_Active)
        s_Instance->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Instance != nullptr)
        s_Instance->m_Rotating = false;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    if (m_EditViewVisible)
    {
        m_HidePending = false;
        if (params.multiline != m_Cached.multiline || params.secure != m_Cached.secure || params.keyboardType != m_Cached.keyboardType ||
            params.autocorrectionType != m_Cached.autocorrectionType || params.appearance != m_Cached.appearance)
            HideUIDelayed(); // the system keyboard comes back with the new traits
    }
    m_Cached = params;
    m_Cached.text = nullptr; // not kept: the caller's texts need not outlive the call
    m_Cached.placeholder = nullptr;
    if (m_Active)
        Hide();
    m_InitialText = ToUTF16(params.text);
    m_CharacterLimit = params.characterLimit;
    m_KeyboardType = params.keyboardType;
    m_Capitalization = (m_KeyboardType == 3 || m_KeyboardType == 7 || m_KeyboardType == 10) ? 0 : 2;
    m_Multiline = params.multiline;
    TextInUse() = m_InitialText;
    m_SelectionStart = m_SelectionEnd = static_cast<int>(m_InitialText.size());
    m_Placeholder.assign(params.placeholder != nullptr && !m_Multiline ? params.placeholder : "");
    ShouldHideInput(s_RequestedInputHidden);
    m_Status = kKeyboardEditing;
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    m_HidePending = false;
    if (!m_FirstResponder)
    {
        m_EditViewVisible = false;
        m_FirstResponder = true;
    }
}

void KeyboardDelegate::Hide()
{
    m_HidePending = true;
}

void KeyboardDelegate::HideUIDelayed()
{
    m_HidePending = false;
    m_FirstResponder = false;
    m_EditViewVisible = false;
}

void KeyboardDelegate::TextInputDone()
{
    if (m_Status == kKeyboardEditing)
        m_Status = kKeyboardDone;
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    m_Status = kKeyboardCancelled;
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (m_Status == kKeyboardEditing)
        m_Status = kKeyboardLostFocus;
    Hide();
}

void KeyboardDelegate::KeyboardWillShow(const KeyboardRect& endFrame, float viewHeight)
{
    const float y = viewHeight - endFrame.height;
    const float h = m_Multiline ? 100.0f : 40.0f;
    m_EditFrame = KeyboardRect{0.0f, y - h, endFrame.width, h};
    m_Area = KeyboardRect{endFrame.x, y, endFrame.width, endFrame.height};
    UpdateInputHidden();
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_FirstResponder && m_EditViewVisible;
    m_EditViewVisible = false;
    m_Area = KeyboardRect();
}

void KeyboardDelegate::ShouldHideInput(bool flag)
{
    switch (m_KeyboardType)
    {
        case 0: case 1: case 2: case 3: case 7: case 9: case 10:
            m_InputHidden = flag;
            break;
        default:
            m_InputHidden = false; // the pads have no return key: their field stays visible
            break;
    }
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (s_InputHiddenChanged)
    {
        ShouldHideInput(s_RequestedInputHidden);
        s_InputHiddenChanged = false;
    }
    m_EditViewVisible = !m_InputHidden;
}

bool KeyboardDelegate::CurrentTextShouldChange(size_t location, size_t length, const dynamic_array<uint16_t>& replacement)
{
    if (m_CharacterLimit == 0)
        return true;
    dynamic_array<uint16_t>& text = TextInUse();
    const size_t current = text.size();
    const int64_t limit = m_CharacterLimit;
    const int64_t n = static_cast<int64_t>(current + replacement.size()) - static_cast<int64_t>(length);
    if (n <= limit || n < static_cast<int64_t>(current))
        return true;
    size_t keep = 0;
    if (static_cast<int64_t>(current - length) < limit)
        keep = static_cast<size_t>(static_cast<int64_t>(length) + limit - static_cast<int64_t>(current));
    if (keep > replacement.size())
        keep = replacement.size();
    // Never keep half of a surrogate pair.
    if (keep > 0 && IsHighSurrogate(replacement[keep - 1]))
        --keep;
    text.erase(text.begin() + location, text.begin() + location + length);
    text.insert(text.begin() + location, replacement.begin(), replacement.begin() + keep);
    return false;
}

bool KeyboardDelegate::ShouldChangeText(size_t location, size_t length, const char* replacement)
{
    const dynamic_array<uint16_t>& text = TextInUse();
    if (location > text.size() || length > text.size() - location)
        return false;
    const dynamic_array<uint16_t> units = ToUTF16(replacement);
    if (!CurrentTextShouldChange(location, length, units))
        return false;
    return !TextContainsEmoji(units.data(), units.size());
}

void KeyboardDelegate::InsertText(const char* utf8)
{
    const size_t location = static_cast<size_t>(m_SelectionStart);
    const size_t length = static_cast<size_t>(m_SelectionEnd - m_SelectionStart);
    const size_t before = TextInUse().size();
    if (ShouldChangeText(location, length, utf8))
    {
        const dynamic_array<uint16_t> units = ToUTF16(utf8);
        dynamic_array<uint16_t>& text = TextInUse();
        text.erase(text.begin() + location, text.begin() + location + length);
        text.insert(text.begin() + location, units.begin(), units.end());
        m_SelectionStart = m_SelectionEnd = static_cast<int>(location + units.size());
    }
    else if (TextInUse().size() != before || length != 0)
    {
        // A cut edit replaced the selection with what fit: the caret goes after it.
        const int64_t grown = static_cast<int64_t>(TextInUse().size()) - static_cast<int64_t>(before) + static_cast<int64_t>(length);
        m_SelectionStart = m_SelectionEnd = static_cast<int>(static_cast<int64_t>(location) + (grown > 0 ? grown : 0));
        if (m_SelectionEnd > static_cast<int>(TextInUse().size()))
            m_SelectionStart = m_SelectionEnd = static_cast<int>(TextInUse().size());
    }
}

void KeyboardDelegate::DeleteBackward()
{
    dynamic_array<uint16_t>& text = TextInUse();
    size_t start = static_cast<size_t>(m_SelectionStart);
    size_t end = static_cast<size_t>(m_SelectionEnd);
    if (start == end)
    {
        if (start == 0)
            return;
        start -= (start >= 2 && IsLowSurrogate(text[start - 1]) && IsHighSurrogate(text[start - 2])) ? 2 : 1;
    }
    text.erase(text.begin() + start, text.begin() + end);
    m_SelectionStart = m_SelectionEnd = static_cast<int>(start);
}

core::string KeyboardDelegate::GetText() const
{
    return ToUTF8(m_Status == kKeyboardCancelled ? m_InitialText : TextInUse());
}

void KeyboardDelegate::SetText(const char* utf8)
{
    (m_Multiline ? m_TextView : m_TextField) = ToUTF16(utf8);
    const int end = static_cast<int>(TextInUse().size());
    m_SelectionStart = m_SelectionEnd = end;
}

void KeyboardDelegate::QuerySelection(int& location, int& length) const
{
    location = m_SelectionStart;
    length = m_SelectionEnd - m_SelectionStart;
}

void KeyboardDelegate::AssignSelection(int location, int length)
{
    const int size = static_cast<int>(TextInUse().size());
    // Positions outside the text do not exist; keep the selection inside it.
    m_SelectionStart = location < 0 ? 0 : (location > size ? size : location);
    int end = m_SelectionStart + (length < 0 ? 0 : length);
    m_SelectionEnd = end > size ? size : end;
}

KeyboardRect KeyboardDelegate::QueryArea() const
{
    if (!m_EditViewVisible)
        return m_Area;
    const KeyboardRect& a = m_Area;
    const KeyboardRect& b = m_EditFrame;
    const float x0 = a.x < b.x ? a.x : b.x;
    const float y0 = a.y < b.y ? a.y : b.y;
    const float x1 = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    const float y1 = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return KeyboardRect{x0, y0, x1 - x0, y1 - y0};
}

void KeyboardOpen(int typeIndex, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder, int32_t characterLimit)
{
    KeyboardParams p;
    p.text = text;
    p.placeholder = placeholder;
    const int count = static_cast<int>(sizeof(kKeyboardTypes) / sizeof(kKeyboardTypes[0]));
    p.keyboardType = typeIndex >= 0 && typeIndex < count ? kKeyboardTypes[typeIndex] : 0;
    p.autocorrectionType = autocorrection ? 0 : 1;
    p.appearance = alert ? 1 : 0;
    p.multiline = multiline;
    p.secure = secure;
    p.characterLimit = characterLimit;
    KeyboardDelegate::Instance().SetKeyboardParams(p);
}

void KeyboardShow()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->Show();
}

void KeyboardLoseFocus()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->TextInputLostFocus();
}

void KeyboardSetText(const char* text) { KeyboardDelegate::Instance().SetText(text); }
core::string KeyboardGetText() { return KeyboardDelegate::Instance().GetText(); }

bool KeyboardIsActive()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->IsActive();
}

int KeyboardGetStatus()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr ? k->GetStatus() : kKeyboardCancelled;
}

void KeyboardSetInputHidden(bool hidden)
{
    s_RequestedInputHidden = hidden;
    s_InputHiddenChanged = true;
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        if (k->IsActive())
            k->UpdateInputHidden();
}

void KeyboardSetCharacterLimit(int32_t limit) { KeyboardDelegate::Instance().SetCharacterLimit(limit); }

void KeyboardGetSelection(int& location, int& length)
{
    location = length = 0;
    if (const KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->QuerySelection(location, length);
}

void KeyboardSetSelection(int location, int length)
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->AssignSelection(location, length);
}
