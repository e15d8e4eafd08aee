// The built-in common strings of type trees: type and member names that every stored type
// tree references by offset instead of storing them. The block is a constant of the stored
// format: 107 zero-terminated texts and a final empty text, 1153 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kCommonStringBufferSize = 1153;
inline constexpr uint32_t kCommonStringCount = 107;
// Offset of the final empty text.
inline constexpr uint32_t kCommonStringEmptyOffset = 1152;

extern const char CommonStringBuffer[kCommonStringBufferSize];

// Whether p points into the block (at any byte of it).
inline bool IsCommonStringPointer(const char* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(CommonStringBuffer);
    return a >= b && a < b + kCommonStringBufferSize;
}

inline const char* GetCommonStringEmpty()
{
    return CommonStringBuffer + kCommonStringEmptyOffset;
}
