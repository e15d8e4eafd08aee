// Manager base classes. A GameManager is an object that exists once per run (GlobalGameManager,
// stored in the global managers file) or once per scene (LevelGameManager); the live managers
// are reached through the ManagerTable (ManagerContext.h).
#pragma once

#include "Runtime/BaseClasses/Object.h"

class GameManager : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelId label, CreationMode mode) : Object(label, mode) {}

    // Clears every ManagerTable entry that points at this manager, so that GetGlobalManager
    // never returns a deleted manager.
    void CleanupBeforeDelete() override;
};

class GlobalGameManager : public GameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelId label, CreationMode mode) : GameManager(label, mode) {}

    // A global manager is named after its class.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelId label, CreationMode mode) : GameManager(label, mode) {}
};
