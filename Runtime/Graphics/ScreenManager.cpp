#include "Runtime/Graphics/ScreenManager.h"

namespace
{
// Plain data with a constant initialiser: nothing runs at static-construction time.
ScreenManager s_ScreenManager;
} // namespace

void ScreenManager::SetScreenSize(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
}

ScreenManager& GetScreenManager()
{
    return s_ScreenManager;
}

// The one screen manager lives in static storage, so making it anew and dropping what it held
// are the same reset.
void InitializeScreenManager()
{
    s_ScreenManager = ScreenManager();
}

void CleanupScreenManager()
{
    InitializeScreenManager();
}
