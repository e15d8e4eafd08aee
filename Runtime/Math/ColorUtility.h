// Colour services shared by text rendering and lighting: colour texts ("#rgb", "#rrggbbaa",
// names) to 8-bit colours, and the normalised colour of a black body at a temperature.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Color32.h"

namespace core
{
class string;
}

// Accepts "#" with 3, 4, 6 or 8 hexadecimal digits, or a colour name (ASCII case ignored).
// out is always written: the colour, or opaque white when the text is not a colour.
bool ParseColorText(const core::string& text, ColorRGBA32& out);

// Temperatures are clamped to 1000..40000 K; alpha is 1.
ColorRGBAf ColorTemperatureToRGB(float kelvin);
