#include "Runtime/Utilities/CompositeFormat.h"

#include "Runtime/Utilities/Word.h"

namespace
{
// The part of a specifier after its letter as a precision, or the default for short specifiers.
int SpecifierPrecision(core::string_ref specifier, int defaultPrecision)
{
    if (specifier.size() < 2)
        return defaultPrecision;
    int precision = StringToInt(specifier.substr(1));
    return precision < 0 ? 0 : precision;
}

void AppendDigits(core::string& out, uint64_t value)
{
    char digits[24];
    size_t count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        out += digits[--count];
}

// Whether value > 10^power, without computing a power that would overflow.
bool GreaterThanPowerOfTen(uint64_t value, int power)
{
    uint64_t limit = 1;
    for (int i = 0; i < power; ++i)
    {
        if (limit > UINT64_MAX / 10)
            return false;
        limit *= 10;
    }
    return value > limit;
}

bool FindArgument(core::string_ref key, const core::FormatArgumentList& arguments, uint32_t& index, const void*& value)
{
    const core::FormatArgumentKinds& kinds = *arguments.kinds;
    if (!key.empty() && key[0] >= '0' && key[0] <= '9')
    {
        int parsed = StringToInt(key);
        if (parsed < 0 || static_cast<uint32_t>(parsed) >= kinds.count)
            return false;
        index = static_cast<uint32_t>(parsed);
        value = arguments.values[index];
        if ((kinds.namedMask & (1u << index)) != 0)
            value = static_cast<const core::NamedFormatArgument*>(value)->value;
        return true;
    }
    for (uint32_t i = 0; i < kinds.count && i < 32; ++i)
    {
        if ((kinds.namedMask & (1u << i)) == 0)
            continue;
        const core::NamedFormatArgument* named = static_cast<const core::NamedFormatArgument*>(arguments.values[i]);
        if (named->name != nullptr && key == core::string_ref(named->name))
        {
            index = i;
            value = named->value;
            return true;
        }
    }
    return false;
}
} // namespace

void AppendDecimal(core::string& out, int minimumDigits, uint64_t value)
{
    core::string digits;
    AppendDigits(digits, value);
    for (int i = static_cast<int>(digits.size()); i < minimumDigits; ++i)
        out += '0';
    out += digits;
}

void AppendScientific(core::string& out, int precision, int minimumExponentDigits, bool upperCase, uint64_t value)
{
    core::string digits;
    AppendDigits(digits, value);
    int exponent = static_cast<int>(digits.size()) - 1;
    size_t kept = static_cast<size_t>(precision) + 1;
    if (digits.size() > kept)
    {
        bool roundUp = digits[kept] >= '5';
        digits.resize(kept);
        // A carry through nines may reach the first digit and add one to the exponent.
        for (size_t i = kept; roundUp && i > 0; --i)
        {
            if (digits[i - 1] == '9')
                digits[i - 1] = '0';
            else
            {
                ++digits[i - 1];
                roundUp = false;
            }
        }
        if (roundUp)
        {
            digits.insert(digits.begin(), '1');
            digits.resize(kept);
            ++exponent;
        }
    }
    out += digits[0];
    if (precision > 0)
    {
        out += '.';
        out.append(digits.c_str() + 1, digits.size() - 1);
        for (size_t i = digits.size(); i < kept; ++i)
            out += '0';
    }
    out += upperCase ? 'E' : 'e';
    out += '+';
    AppendDecimal(out, minimumExponentDigits, static_cast<uint64_t>(exponent));
}

void FormatIntegerArgument(core::string& out, core::string_ref specifier, const void* argument)
{
    int64_t signedValue = *static_cast<const int32_t*>(argument);
    if (signedValue < 0)
        out += '-';
    uint64_t value = static_cast<uint64_t>(signedValue < 0 ? -signedValue : signedValue);
    char letter = specifier.empty() ? '\0' : specifier[0];
    switch (letter)
    {
        case 'D':
        case 'd':
            AppendDecimal(out, SpecifierPrecision(specifier, 0), value);
            return;
        case 'E':
        case 'e':
            AppendScientific(out, SpecifierPrecision(specifier, 6), 3, letter == 'E', value);
            return;
        case 'F':
        case 'f':
        {
            AppendDigits(out, value);
            int precision = SpecifierPrecision(specifier, 0);
            if (precision > 0)
            {
                out += '.';
                out.append(static_cast<size_t>(precision), '0');
            }
            return;
        }
        case 'X':
        case 'x':
        {
            const char* table = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            char reversed[24];
            size_t count = 0;
            for (;;)
            {
                uint8_t byte = static_cast<uint8_t>(value & 0xff);
                reversed[count++] = table[byte & 0xf];
                reversed[count++] = table[byte >> 4];
                if (value < 256)
                    break;
                value >>= 8;
            }
            for (int i = static_cast<int>(count); i < SpecifierPrecision(specifier, 0); ++i)
                out += '0';
            while (count > 0)
                out += reversed[--count];
            return;
        }
        default:
        {
            int precision = SpecifierPrecision(specifier, 10);
            if (GreaterThanPowerOfTen(value, precision))
                AppendScientific(out, precision, 2, letter == 'G', value);
            else
                AppendDigits(out, value);
            return;
        }
    }
}

void FormatCStringArgument(core::string& out, core::string_ref, const void* argument)
{
    const char* text = static_cast<const char*>(argument);
    if (text != nullptr)
        out += text;
}

core::string core::Format(core::string_ref format, const FormatArgumentList& arguments)
{
    core::string out(kMemTempAlloc);
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size())
    {
        char c = format[i];
        if (c == '}')
        {
            out += '}';
            i += i + 1 < format.size() && format[i + 1] == '}' ? 2 : 1;
            continue;
        }
        if (c != '{')
        {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{')
        {
            out += '{';
            i += 2;
            continue;
        }
        // Find the closing brace, stepping over doubled braces.
        size_t end = i + 1;
        core::string placeholder;
        bool closed = false;
        while (end < format.size())
        {
            char p = format[end];
            if ((p == '{' || p == '}') && end + 1 < format.size() && format[end + 1] == p)
            {
                placeholder += p;
                end += 2;
                continue;
            }
            if (p == '}')
            {
                closed = true;
                break;
            }
            placeholder += p;
            ++end;
        }
        if (!closed)
        {
            out.append(format.data() + i, format.size() - i);
            break;
        }
        core::string_ref text(placeholder);
        size_t comma = text.find(',');
        size_t colon = text.find(':', comma == core::string_ref::npos ? 0 : comma);
        size_t keyEnd = comma != core::string_ref::npos ? comma : colon;
        core::string_ref key = text.substr(0, keyEnd == core::string_ref::npos ? text.size() : keyEnd);
        int alignment = 0;
        if (comma != core::string_ref::npos)
            alignment = StringToInt(text.substr(comma + 1, colon == core::string_ref::npos ? core::string_ref::npos : colon - comma - 1));
        core::string_ref specifier = colon == core::string_ref::npos ? core::string_ref() : text.substr(colon + 1);

        uint32_t index = 0;
        const void* value = nullptr;
        if (!FindArgument(key, arguments, index, value))
        {
            out.append(format.data() + i, end + 1 - i);
            i = end + 1;
            continue;
        }
        core::string formatted;
        arguments.kinds->formatters[index](formatted, specifier, value);
        size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        if (alignment > 0 && formatted.size() < width)
            out.append(width - formatted.size(), ' ');
        out += formatted;
        if (alignment < 0 && formatted.size() < width)
            out.append(width - formatted.size(), ' ');
        i = end + 1;
    }
    return out;
}
