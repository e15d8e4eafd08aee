#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(GameManager, kGameManagerClassID, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS(GlobalGameManager, kGlobalGameManagerClassID, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS(LevelGameManager, kLevelGameManagerClassID, kTypeAbstract)

void GameManager::CleanupBeforeDelete()
{
    ManagerTable& table = GetManagerTable();
    for (int i = 0; i < kManagerCount; ++i)
    {
        if (table.managers[i] == this)
            table.managers[i] = nullptr;
    }
}

const char* GlobalGameManager::GetName() const
{
    return GetTypeRecord()->className;
}
