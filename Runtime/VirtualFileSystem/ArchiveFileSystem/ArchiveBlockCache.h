// One entry of an archive reader's cache of decompressed blocks: a whole non-streamed block,
// or a sliding window over a streamed block together with its decoder state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

struct ArchiveBlockCacheEntry
{
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;

    explicit ArchiveBlockCacheEntry(MemLabelId label) : label(label), compressedInput(label) {}

    uint32_t block = kNoBlock;
    uint32_t windowStart = 0;
    // The held bytes: owned under the label, or the caller's buffer for a whole-block read.
    uint8_t* data = nullptr;
    size_t heldLength = 0;
    size_t capacity = 0;
    bool ownsData = true;
    MemLabelId label;
    int32_t users = 0;
    int32_t busy = 0;
    uint32_t stamp = 0;
    void* streamState = nullptr;
    dynamic_array<uint8_t> compressedInput;
    uint32_t consumedPosition = 0;
    uint32_t compressedRead = 0;
};
