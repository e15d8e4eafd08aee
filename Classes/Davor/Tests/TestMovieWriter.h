// Small movies for the video tests, encoded by the FFmpeg libraries: frames of solid colours at a
// fixed rate, an optional sound track, written to a file of the given container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestMovie
{
    int width = 16;
    int height = 16;
    int framesPerSecond = 10;
    // One frame per colour (0xRRGGBB); none gives a movie of sound only.
    std::vector<uint32_t> colors;
    double audioSeconds = 0.0;
    // The container's short name ("mov", "matroska", ...).
    const char* container = "mov";
};

// False when any step of writing fails.
bool WriteTestMovie(const std::string& path, const TestMovie& movie);

// A fresh folder under the system's temporary folder, removed with its files by RemoveTestFolder.
std::string MakeTestFolder();
void RemoveTestFolder(const std::string& folder);
