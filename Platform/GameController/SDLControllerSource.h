// The live controller source on Linux: SDL2 game controllers become the controller records the
// engine polls, refreshed once per frame before the poll; the start button is the pause button.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GameController/GCController.h"

struct _SDL_GameController;

class SDLControllerSource
{
public:
    static constexpr size_t kMaxControllers = 16;

    SDLControllerSource();
    ~SDLControllerSource();
    SDLControllerSource(const SDLControllerSource&) = delete;
    SDLControllerSource& operator=(const SDLControllerSource&) = delete;

    // Opens newly connected controllers, drops disconnected ones (later ones move up) and reads
    // every element. Needs SDL's game-controller subsystem to be initialised.
    void Refresh();
    const GCControllerList& GetList() const { return m_List; }

private:
    void Read(size_t index);
    // Tells the record's value-changed handler of every element that changed.
    static void ReportChanges(const GCController& before, GCController& after);

    _SDL_GameController* m_Handles[kMaxControllers] = {};
    GCController m_Records[kMaxControllers];
    GCController* m_Pointers[kMaxControllers] = {};
    bool m_StartDown[kMaxControllers] = {};
    size_t m_Count = 0;
    uint64_t m_NextIdentity = 0;
    GCControllerList m_List;
};
