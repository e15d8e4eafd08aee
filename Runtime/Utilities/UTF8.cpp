#include "Runtime/Utilities/UTF8.h"

namespace
{
// Trailing bytes per lead byte, and the offset the accumulated value carries per length.
constexpr uint8_t TrailingBytes(uint8_t lead)
{
    return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
}
constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

bool IsLegalSequence(const uint8_t* s, size_t length)
{
    uint8_t a;
    const uint8_t* p = s + length;
    switch (length)
    {
        default:
            return false;
        case 4:
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 3:
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 2:
            if ((a = *--p) > 0xBF)
                return false;
            switch (*s)
            {
                case 0xE0: // overlong 3-byte form
                    if (a < 0xA0)
                        return false;
                    break;
                case 0xED: // surrogates
                    if (a > 0x9F)
                        return false;
                    break;
                case 0xF0: // overlong 4-byte form
                    if (a < 0x90)
                        return false;
                    break;
                case 0xF4: // above U+10FFFF
                    if (a > 0x8F)
                        return false;
                    break;
                default:
                    if (a < 0x80)
                        return false;
            }
            [[fallthrough]];
        case 1:
            if (*s >= 0x80 && *s < 0xC2)
                return false;
    }
    return *s <= 0xF4;
}
} // namespace

bool ConvertUTF8toUTF16(const char* text, size_t length, uint16_t* out, size_t& outCount)
{
    outCount = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = s + length;
    size_t n = 0;
    while (s < end)
    {
        size_t extra = TrailingBytes(*s);
        if (extra > 3)
            return false;
        if (static_cast<size_t>(end - s) < extra + 1)
        {
            // Only a sequence that is legal so far counts as cut short.
            for (const uint8_t* p = s + 1; p < end; ++p)
                if (*p < 0x80 || *p > 0xBF)
                    return false;
            break;
        }
        if (!IsLegalSequence(s, extra + 1))
            return false;
        uint32_t ch = 0;
        for (size_t i = 0; i <= extra; ++i)
        {
            ch += *s++;
            if (i != extra)
                ch <<= 6;
        }
        ch -= kOffsets[extra];
        if (ch >= 0x10000)
        {
            ch -= 0x10000;
            out[n++] = static_cast<uint16_t>(0xD800 + (ch >> 10));
            out[n++] = static_cast<uint16_t>(0xDC00 + (ch & 0x3FF));
        }
        else
        {
            out[n++] = static_cast<uint16_t>(ch);
        }
    }
    outCount = n;
    return true;
}

size_t ConvertUTF8toUTF16Lenient(const char* text, size_t length, uint16_t* out)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = s + length;
    size_t n = 0;
    while (s < end)
    {
        size_t extra = TrailingBytes(*s);
        if (extra > 3 || static_cast<size_t>(end - s) < extra + 1 || !IsLegalSequence(s, extra + 1))
        {
            out[n++] = 0xFFFD;
            ++s;
            continue;
        }
        size_t used = 0;
        ConvertUTF8toUTF16(reinterpret_cast<const char*>(s), extra + 1, out + n, used);
        n += used;
        s += extra + 1;
    }
    return n;
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t count, char* out, size_t& outLength)
{
    uint8_t* d = reinterpret_cast<uint8_t*>(out);
    size_t i = 0;
    while (i < count)
    {
        uint32_t ch = units[i++];
        if (ch >= 0xD800 && ch <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
        {
            ch = ((ch - 0xD800) << 10) + (units[i++] - 0xDC00) + 0x10000;
        }
        if (ch < 0x80)
        {
            *d++ = static_cast<uint8_t>(ch);
        }
        else if (ch < 0x800)
        {
            *d++ = static_cast<uint8_t>(0xC0 | (ch >> 6));
            *d++ = static_cast<uint8_t>(0x80 | (ch & 0x3F));
        }
        else if (ch < 0x10000)
        {
            *d++ = static_cast<uint8_t>(0xE0 | (ch >> 12));
            *d++ = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
            *d++ = static_cast<uint8_t>(0x80 | (ch & 0x3F));
        }
        else
        {
            *d++ = static_cast<uint8_t>(0xF0 | (ch >> 18));
            *d++ = static_cast<uint8_t>(0x80 | ((ch >> 12) & 0x3F));
            *d++ = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
            *d++ = static_cast<uint8_t>(0x80 | (ch & 0x3F));
        }
    }
    outLength = static_cast<size_t>(d - reinterpret_cast<uint8_t*>(out));
    return true;
}

bool ConvertUTF8toUTF16(core::string_ref text, dynamic_array<uint16_t>& out)
{
    out.resize_uninitialized(text.size());
    size_t count = 0;
    bool ok = ConvertUTF8toUTF16(text.data(), text.size(), out.data(), count);
    out.resize_uninitialized(count);
    return ok;
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t count, core::string& out)
{
    out.resize_uninitialized(count * 3);
    size_t length = 0;
    ConvertUTF16toUTF8(units, count, count ? &out[0] : nullptr, length);
    out.resize_uninitialized(length);
    return true;
}
