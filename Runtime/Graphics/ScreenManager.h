// The screen the player draws to, as far as input needs it: its size in pixels. The platform
// layer sets the size when the view is laid out.
#pragma once

#include <cstdint>

class ScreenManager
{
public:
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    void SetScreenSize(int32_t width, int32_t height);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

ScreenManager& GetScreenManager();
// The engine start makes the screen manager anew and its clean-up drops what it held, so a later
// start in the same process inherits nothing of an earlier one.
void InitializeScreenManager();
void CleanupScreenManager();
