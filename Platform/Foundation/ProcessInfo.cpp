#include "Platform/Foundation/ProcessInfo.h"

#include <SDL2/SDL.h>

#include <atomic>

namespace
{
std::atomic<double (*)()> s_Clock{nullptr};
} // namespace

double ProcessInfoSystemUptime()
{
    double (*clock)() = s_Clock.load();
    if (clock != nullptr)
        return clock();
    return static_cast<double>(SDL_GetTicks64()) / 1000.0;
}

void SetProcessInfoUptimeClock(double (*clock)())
{
    s_Clock.store(clock);
}
