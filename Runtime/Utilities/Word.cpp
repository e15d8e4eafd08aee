#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Utilities/Format.h"

void strcpy_truncate(char* destination, const char* source, size_t destinationSize, size_t sourceLength)
{
    if (destinationSize == 0)
        return;
    size_t n = sourceLength < destinationSize - 1 ? sourceLength : destinationSize - 1;
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

void strcpy_truncate(char* destination, const char* source, size_t destinationSize)
{
    strcpy_truncate(destination, source, destinationSize, std::strlen(source));
}

core::string IntToString(int32_t value)
{
    return FormatString("%i", value);
}
core::string UnsignedIntToString(uint32_t value)
{
    return FormatString("%u", value);
}
core::string Int64ToString(int64_t value)
{
    return FormatString("%lli", static_cast<long long>(value));
}
core::string UnsignedInt64ToString(uint64_t value)
{
    return FormatString("%llu", static_cast<unsigned long long>(value));
}
core::string DoubleToString(double value)
{
    return FormatString("%f", value);
}

core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return core::string("Unknown");
    if (bytes <= 511)
        return FormatString("%lld B", static_cast<long long>(bytes));
    if (bytes <= 524287)
        return FormatString("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    if (bytes <= 536870911)
        return FormatString("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return FormatString("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Digits after white space and an optional sign, accumulated without overflow traps.
uint64_t ParseDigits(core::string_ref text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return value;
}
} // namespace

int64_t StringToInt64(core::string_ref text)
{
    bool negative;
    uint64_t value = ParseDigits(text, negative);
    return static_cast<int64_t>(negative ? 0 - value : value);
}

int32_t StringToInt(core::string_ref text)
{
    return static_cast<int32_t>(StringToInt64(text));
}

uint64_t StringToUInt(core::string_ref text)
{
    bool negative;
    uint64_t value = ParseDigits(text, negative);
    return negative ? 0 : value;
}

uint32_t StringToUInt32(core::string_ref text)
{
    return static_cast<uint32_t>(StringToUInt(text));
}

float StringToFloat(const char* text, int* outCount)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    bool anyDigit = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10.0 + (*p - '0');
        anyDigit = true;
    }
    if (*p == '.')
    {
        const char* fraction = p + 1;
        double weight = 0.1;
        for (; *fraction >= '0' && *fraction <= '9'; ++fraction)
        {
            value += (*fraction - '0') * weight;
            weight *= 0.1;
            anyDigit = true;
        }
        if (anyDigit)
            p = fraction;
    }
    if (!anyDigit)
    {
        if (outCount)
            *outCount = 0;
        return 0.0f;
    }
    if (outCount)
        *outCount = static_cast<int>(p - text);
    return static_cast<float>(negative ? -value : value);
}

bool IsStringNumber(core::string_ref text)
{
    bool anyDigit = false;
    bool anyPoint = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if ((c == '+' || c == '-') && i == 0)
            continue;
        else if ((c == '.' || c == ',') && !anyPoint)
            anyPoint = true;
        else
            return false;
    }
    return anyDigit;
}

core::string ToLower(core::string_ref text)
{
    core::string result(text, kMemString);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

core::string ToUpper(core::string_ref text)
{
    core::string result(text, kMemString);
    for (char& c : result)
        c = ToUpper(c);
    return result;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int x = static_cast<unsigned char>(ToLower(*a));
        int y = static_cast<unsigned char>(ToLower(*b));
        if (x != y || x == 0)
            return x - y;
    }
}

int StrICmp(core::string_ref a, core::string_ref b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        int x = static_cast<unsigned char>(ToLower(a[i]));
        int y = static_cast<unsigned char>(ToLower(b[i]));
        if (x != y)
            return x - y;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int StrNCmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        int x = static_cast<unsigned char>(a[i]);
        int y = static_cast<unsigned char>(b[i]);
        if (x != y || x == 0)
            return x - y;
    }
    return 0;
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        int x = static_cast<unsigned char>(ToLower(a[i]));
        int y = static_cast<unsigned char>(ToLower(b[i]));
        if (x != y || x == 0)
            return x - y;
    }
    return 0;
}

bool BeginsWith(core::string_ref text, core::string_ref prefix)
{
    return text.starts_with(prefix);
}

bool BeginsWithCaseInsensitive(core::string_ref text, core::string_ref prefix)
{
    return text.size() >= prefix.size() && StrICmp(text.substr(0, prefix.size()), prefix) == 0;
}

bool EndsWith(core::string_ref text, core::string_ref suffix)
{
    return text.size() >= suffix.size() && StrICmp(text.substr(text.size() - suffix.size()), suffix) == 0;
}

bool EndsWithCaseSensitive(core::string_ref text, core::string_ref suffix)
{
    return text.ends_with(suffix);
}

const char* StrNStr(const char* text, size_t n, const char* pattern)
{
    size_t patternLength = std::strlen(pattern);
    if (patternLength == 0)
        return text;
    size_t length = strnlen(text, n);
    if (patternLength > length)
        return nullptr;
    for (size_t i = 0; i + patternLength <= length; ++i)
        if (std::memcmp(text + i, pattern, patternLength) == 0)
            return text + i;
    return nullptr;
}

const char* StrStr(const char* text, const char* pattern)
{
    return std::strstr(text, pattern);
}

bool IsURL(core::string_ref text)
{
    size_t i = 0;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z')))
        ++i;
    return i > 0 && text.substr(i).starts_with("://");
}

namespace
{
template <typename Piece>
void SplitInto(core::string_ref text, char separator, dynamic_array<Piece>& out, int maxCount)
{
    if (maxCount == 1)
    {
        out.emplace_back(text);
        return;
    }
    size_t i = 0;
    int pieces = 0;
    while (i < text.size())
    {
        while (i < text.size() && text[i] == separator)
            ++i;
        if (i == text.size())
            break;
        if (maxCount >= 2 && pieces == maxCount - 1)
        {
            out.emplace_back(text.substr(i));
            return;
        }
        size_t end = text.find(separator, i);
        if (end == core::string_ref::npos)
            end = text.size();
        out.emplace_back(text.substr(i, end - i));
        ++pieces;
        i = end;
    }
}
} // namespace

void Split(core::string_ref text, char separator, dynamic_array<core::string>& out, int maxCount)
{
    SplitInto(text, separator, out, maxCount);
}

void Split(core::string_ref text, char separator, dynamic_array<core::string_ref>& out, int maxCount)
{
    SplitInto(text, separator, out, maxCount);
}

void Split(const char* text, size_t length, char separator, dynamic_array<core::string>& out)
{
    SplitInto(core::string_ref(text, length), separator, out, 0);
}

void ReplaceAll(core::string& text, core::string_ref find, core::string_ref replacement, size_t start)
{
    if (find.empty() || start >= text.size())
        return;
    if (find.size() == replacement.size())
    {
        // Either text may be a view of this very string: copy them before writing.
        core::string what(find, text.get_memory_label());
        core::string with(replacement, text.get_memory_label());
        for (size_t pos = text.find(what, start); pos != core::string::npos; pos = text.find(what, pos + what.size()))
            std::memcpy(&text[pos], with.data(), with.size());
        return;
    }
    core::string result(text.get_memory_label());
    core::string_ref source = text.ref();
    result.reserve(source.size());
    result.append(source.substr(0, start));
    size_t from = start;
    for (size_t pos = source.find(find, from); pos != core::string_ref::npos; pos = source.find(find, from))
    {
        result.append(source.substr(from, pos - from));
        result.append(replacement);
        from = pos + find.size();
    }
    result.append(source.substr(from));
    text = std::move(result);
}

core::string Trim(core::string_ref text, core::string_ref set)
{
    size_t first = text.find_first_not_of(set);
    if (first == core::string_ref::npos)
        return core::string();
    size_t last = text.find_last_not_of(set);
    return core::string(text.substr(first, last - first + 1), kMemString);
}

void ConvertSeparatorsToForwardSlash(char* text)
{
    for (; *text != 0; ++text)
        if (*text == '\\')
            *text = '/';
}

void ConvertSeparatorsToForwardSlash(core::string& text)
{
    if (text.find('\\') == core::string::npos)
        return;
    for (char& c : text)
        if (c == '\\')
            c = '/';
}

core::string Concat(const char* a, const char* b)
{
    size_t la = std::strlen(a), lb = std::strlen(b);
    core::string result;
    result.reserve(la + lb);
    result.append(a, la);
    result.append(b, lb);
    return result;
}

core::string Concat(const core::string& a, const char* b)
{
    size_t lb = std::strlen(b);
    core::string result;
    result.reserve(a.size() + lb);
    result.append(a);
    result.append(b, lb);
    return result;
}

core::string Join(core::string_ref a, core::string_ref separator, core::string_ref b)
{
    core::string result;
    result.reserve(a.size() + separator.size() + b.size());
    result.append(a);
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}
