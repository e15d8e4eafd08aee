#include "Runtime/Math/Half.h"

#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
constexpr uint32_t FloatToHalfEntry(int exponent)
{
    const int i = exponent - 127;
    uint32_t base;
    uint32_t shift;
    if (i <= -26)
    {
        base = 0;
        shift = 24;
    }
    else if (i <= -15)
    {
        base = 0x400u >> (-15 - i); // denormal halves
        shift = static_cast<uint32_t>(-2 - i);
    }
    else if (i <= 15)
    {
        base = static_cast<uint32_t>(i + 15) << 11;
        shift = 12;
    }
    else if (i <= 127)
    {
        base = 0xF800; // too large: infinity
        shift = 24;
    }
    else
    {
        base = 0xF800; // infinity and NaN keep their mantissa
        shift = 12;
    }
    return base | (shift << 16);
}

constexpr std::array<uint32_t, 256> MakeFloatToHalfTable()
{
    std::array<uint32_t, 256> table{};
    for (int e = 0; e < 256; ++e)
        table[e] = FloatToHalfEntry(e);
    return table;
}

void BuildFloatToHalfTableCallback(void*)
{
    BuildFloatToHalfTable();
}

StaticInitRegistration s_FloatToHalfTableRegistration(BuildFloatToHalfTableCallback, nullptr);
} // namespace

alignas(64) constinit std::array<uint32_t, 256> FloatToHalfTable = MakeFloatToHalfTable();

void BuildFloatToHalfTable()
{
    for (int e = 0; e < 256; ++e)
        FloatToHalfTable[e] = FloatToHalfEntry(e);
}
