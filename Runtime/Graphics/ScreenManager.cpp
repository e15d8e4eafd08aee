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
