// Capture of presented frames into PNG files: the display code asks whether a capture is pending
// before a present and, when one is, lets the capture read the framebuffer bound for reading.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class CaptureScreenshotImplementation
{
public:
    // Every presented frame is written to folder as "frame-000001.png", "frame-000002.png", ...
    explicit CaptureScreenshotImplementation(const char* folder);

    bool IsCapturePending() const { return !m_Folder.empty(); }
    // Reads width x height pixels of the read framebuffer and writes the next file. False (with an
    // error logged) when the folder or file could not be written.
    bool CaptureFromReadFramebuffer(int32_t width, int32_t height);

    uint32_t GetCapturedCount() const { return m_Count; }
    const core::string& GetLastPath() const { return m_LastPath; }

private:
    core::string m_Folder;
    core::string m_LastPath;
    uint32_t m_Count = 0;
};

// The capture in use, or null when frames are not captured.
CaptureScreenshotImplementation* GetCaptureScreenshotImplementation();
// Captures every presented frame into folder from now on; null or "" stops capturing.
void SetScreenshotCaptureFolder(const char* folder);

// Writes 8-bit RGBA rows (top row first) as a PNG file. False when the file could not be written.
bool WritePNGFile(const char* path, const uint8_t* rgba, int32_t width, int32_t height);
