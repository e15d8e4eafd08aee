#include "Runtime/Utilities/Format.h"

#include <cstdio>
#include <cstring>


namespace
{
constexpr size_t kFormatStackBufferSize = 10240;
constexpr size_t kMaxPositionalArgs = 10;

// Walks the format once; with out null it only measures.
size_t ExpandPositional(const char* format, const char* const* args, const size_t* lengths, size_t count, char* out)
{
    size_t n = 0;
    auto emit = [&](const char* text, size_t len) {
        if (out != nullptr && len != 0)
            std::memcpy(out + n, text, len);
        n += len;
    };
    const char* p = format;
    while (*p != 0)
    {
        char c = *p;
        if (c == '{')
        {
            char next = p[1];
            if (next == '{')
            {
                emit("{", 1);
                p += 2;
                continue;
            }
            const char* close = std::strchr(p + 1, '}');
            const char* after = close ? close + 1 : p + std::strlen(p);
            if (next >= '0' && next <= '9')
            {
                size_t index = static_cast<size_t>(next - '0');
                if (index < count)
                {
                    emit(args[index], lengths[index]);
                }
                else
                {
                    // No such argument: the placeholder stays, always closed.
                    const char* end = close ? close : after;
                    emit(p, static_cast<size_t>(end - p));
                    emit("}", 1);
                }
            }
            p = after;
            continue;
        }
        if (c == '}' && p[1] == '}')
        {
            emit("}", 1);
            p += 2;
            continue;
        }
        emit(p, 1);
        ++p;
    }
    return n;
}
} // namespace

size_t VFormatBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    if (size == 0)
        return 0;
    int full = vsnprintf(buffer, size, format, args);
    buffer[size - 1] = 0;
    if (full < 0)
    {
        buffer[0] = 0;
        return 0;
    }
    return static_cast<size_t>(full) < size ? static_cast<size_t>(full) : size;
}

size_t FormatBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = VFormatBuffer(buffer, size, format, args);
    va_end(args);
    return n;
}

core::string VFormatString(const char* format, va_list args)
{
    char buffer[kFormatStackBufferSize];
    int full = vsnprintf(buffer, sizeof(buffer), format, args);
    if (full < 0)
        return core::string();
    size_t length = static_cast<size_t>(full) < sizeof(buffer) ? static_cast<size_t>(full) : sizeof(buffer) - 1;
    return core::string(buffer, length, kMemString);
}

core::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormatString(format, args);
    va_end(args);
    return result;
}

core::string FormatPositionalArgs(const char* format, const char* const* args, size_t count, MemLabelId label)
{
    if (format == nullptr)
        return core::string(label);
    size_t lengths[kMaxPositionalArgs];
    size_t used = 0;
    while (used < count && used < kMaxPositionalArgs && args[used] != nullptr)
    {
        lengths[used] = std::strlen(args[used]);
        ++used;
    }
    if (used == 0)
        return core::string(format, label);
    size_t length = ExpandPositional(format, args, lengths, used, nullptr);
    core::string result(label);
    result.resize_uninitialized(length);
    if (length != 0)
        ExpandPositional(format, args, lengths, used, &result[0]);
    return result;
}

namespace formatdetail
{
void PositionalArg::WriteSigned(int64_t value)
{
    snprintf(m_Buffer, sizeof(m_Buffer), "%lld", static_cast<long long>(value));
}

void PositionalArg::WriteUnsigned(uint64_t value)
{
    snprintf(m_Buffer, sizeof(m_Buffer), "%llu", static_cast<unsigned long long>(value));
}

void PositionalArg::WriteDouble(double value)
{
    snprintf(m_Buffer, sizeof(m_Buffer), "%g", value);
}
} // namespace formatdetail
