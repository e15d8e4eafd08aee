#include "Runtime/Math/ColorUtility.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/HexConversion.h"
#include "Runtime/Utilities/Word.h"

#include <cstddef>

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in order and the first match wins; "aqua" and "magenta" repeat earlier colours.
constexpr NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},
    {"cyan", {0, 255, 255, 255}},
    {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},
    {"lightblue", {173, 216, 230, 255}},
    {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},
    {"lime", {0, 255, 0, 255}},
    {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},
    {"silver", {192, 192, 192, 255}},
    {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},
    {"orange", {255, 165, 0, 255}},
    {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},
    {"green", {0, 128, 0, 255}},
    {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},
    {"teal", {0, 128, 128, 255}},
    {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
    {"transparent", {0, 0, 0, 0}},
};

} // namespace

bool ParseColorText(const core::string& text, ColorRGBA32& out)
{
    out = ColorRGBA32::white();
    const char* chars = text.c_str();
    const size_t length = text.size();

    if (length == 0 || chars[0] != '#')
    {
        if (length == 0)
            return false;
        for (const NamedColor& named : kNamedColors)
        {
            if (StrICmp(text.ref(), core::string_ref(named.name)) == 0)
            {
                out = named.color;
                return true;
            }
        }
        return false;
    }

    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        if (HexDigitValue(chars[i]) < 0)
            return false;
    }

    uint8_t bytes[4] = {255, 255, 255, 255};
    if (length == 4 || length == 5)
    {
        // #rgb(a): each digit stands for itself written twice.
        for (size_t i = 1; i < length; ++i)
            bytes[i - 1] = static_cast<uint8_t>(HexDigitValue(chars[i]) * 17);
    }
    else if (length == 7 || length == 9)
        HexStringToBytes(chars + 1, (length - 1) / 2, bytes);
    else
        return false;

    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    const float t = kelvin < 1000.0f ? 1.0f : std::fmin(kelvin, 40000.0f) / 1000.0f;
    const float t2 = t * t;

    float r, g, b;
    if (t < 6.57f)
    {
        r = 1.0f;
        g = Clamp01((414.271f * t - 399.809f + 111.543f * t2) / (164.143f * t + 2779.24f + 84.7356f * t2));
    }
    else
    {
        r = Clamp01((0.216422f * t + 1.35651f + 0.000633715f * t2) / (0.918711f * t - 3.24223f));
        g = Clamp01((734.616f * t + 1370.38f + 0.689955f * t2) / (1699.87f * t - 4625.69f));
    }
    if (t > 6.57f)
        b = 1.0f;
    else
        b = Clamp01((348.963f - 523.53f * t + 183.62f * t2) / (2848.82f - 214.52f * t + 78.8614f * t2));
    return ColorRGBAf(r, g, b, 1.0f);
}
