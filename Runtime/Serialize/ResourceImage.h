// ResourceImage: a companion resource file read whole into memory (16-byte aligned, under the
// "Resource" label), from which bulk data located by StreamingInfo is taken.
#pragma once

#include <cstddef>
#include <cstdint>

class ResourceImage
{
public:
    explicit ResourceImage(const char* path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    // False when the file could not be read completely (the contents are then unreliable).
    bool IsComplete() const { return m_Complete; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    bool m_Complete = false;
};
