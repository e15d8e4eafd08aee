// printf-style and positional ("{0}") formatting into core::string, and bounded formatting
// into a caller's buffer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Core/Containers/String.h"

// Formats through a 10240-byte stack buffer: longer results are cut to 10239 bytes.
core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormatString(const char* format, va_list args);

// The result always ends with a zero in the buffer; returns the smaller of size and the
// length the full result would have had.
size_t FormatBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t VFormatBuffer(char* buffer, size_t size, const char* format, va_list args);

// Replaces "{0}" to "{9}" by the argument texts; "{{" and "}}" stand for literal braces; a
// placeholder without an argument stays as it is. Without arguments the format is returned
// unchanged. At most 10 arguments are used (args may also end early with a null).
core::string FormatPositionalArgs(const char* format, const char* const* args, size_t count, MemLabelId label = kMemTempAlloc);

namespace formatdetail
{
// One positional argument as text: texts are used as they are, numbers are written out.
class PositionalArg
{
public:
    PositionalArg(const char* text) : m_Text(text ? text : "") {}
    PositionalArg(const core::string& text) : m_Text(text.c_str()) {}
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_floating_point_v<T>>>
    PositionalArg(T value) : m_Text(m_Buffer)
    {
        if constexpr (std::is_floating_point_v<T>)
            WriteDouble(static_cast<double>(value));
        else if constexpr (std::is_signed_v<T>)
            WriteSigned(static_cast<int64_t>(value));
        else
            WriteUnsigned(static_cast<uint64_t>(value));
    }
    PositionalArg(const PositionalArg&) = delete;
    const char* c_str() const { return m_Text; }

private:
    void WriteSigned(int64_t value);
    void WriteUnsigned(uint64_t value);
    void WriteDouble(double value);

    const char* m_Text;
    char m_Buffer[32];
};
} // namespace formatdetail

// FormatPositional("{0}.{1} {2}", "Job", "Worker", 3u) gives "Job.Worker 3".
template <typename... Args>
core::string FormatPositional(const char* format, const Args&... args)
{
    static_assert(sizeof...(Args) <= 10, "at most 10 positional arguments");
    if constexpr (sizeof...(Args) == 0)
    {
        return FormatPositionalArgs(format, nullptr, 0);
    }
    else
    {
        const formatdetail::PositionalArg values[] = {formatdetail::PositionalArg(args)...};
        const char* texts[sizeof...(Args)];
        for (size_t i = 0; i < sizeof...(Args); ++i)
            texts[i] = values[i].c_str();
        return FormatPositionalArgs(format, texts, sizeof...(Args));
    }
}
