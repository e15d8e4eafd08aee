#include "Runtime/Graphics/ScreenshotCapture.h"

#include <GLES3/gl3.h>
#include <cstdio>
#include <png.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
CaptureScreenshotImplementation* s_Capture = nullptr;

void ReportWriteFailure(const char* path)
{
    char message[1200];
    snprintf(message, sizeof(message), "Screenshot could not be written to %s", path);
    ErrorString(message);
}
} // namespace

bool WritePNGFile(const char* path, const uint8_t* rgba, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t row = 0; row < height; ++row)
            png_write_row(png, rgba + static_cast<size_t>(row) * static_cast<size_t>(width) * 4);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (fclose(file) != 0)
        written = false;
    return written;
}

CaptureScreenshotImplementation::CaptureScreenshotImplementation(const char* folder)
    : m_Folder(folder != nullptr ? folder : "")
{
}

bool CaptureScreenshotImplementation::CaptureFromReadFramebuffer(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || m_Folder.empty())
        return false;
    if (!IsDirectoryCreated(m_Folder.c_str()) && !CreateDirectoryRecursive(m_Folder.c_str()))
    {
        ReportWriteFailure(m_Folder.c_str());
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    uint8_t* pixels = static_cast<uint8_t*>(DAVOR_MALLOC(kMemTempAlloc, bytes * 2));
    uint8_t* flipped = pixels + bytes;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // GL rows run bottom up; the file's top down.
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* source = pixels + static_cast<size_t>(height - 1 - row) * rowBytes;
        uint8_t* destination = flipped + static_cast<size_t>(row) * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            destination[i] = source[i];
    }
    char path[1200];
    snprintf(path, sizeof(path), "%s/frame-%06u.png", m_Folder.c_str(), m_Count + 1);
    const bool written = WritePNGFile(path, flipped, width, height);
    DAVOR_FREE(kMemTempAlloc, pixels);
    if (!written)
    {
        ReportWriteFailure(path);
        return false;
    }
    ++m_Count;
    m_LastPath = path;
    return true;
}

CaptureScreenshotImplementation* GetCaptureScreenshotImplementation()
{
    return s_Capture;
}

void SetScreenshotCaptureFolder(const char* folder)
{
    if (s_Capture != nullptr)
    {
        DAVOR_DELETE(s_Capture, kMemRenderer);
        s_Capture = nullptr;
    }
    if (folder != nullptr && folder[0] != '\0')
        s_Capture = DAVOR_NEW(CaptureScreenshotImplementation, kMemRenderer)(folder);
}
