#include "Classes/Davor/GameCenterModule.h"

#include "Classes/Davor/GameCenterAchievements.h"
#include "Classes/Davor/GameCenterPlatform.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// Script strings arrive as objects and leave as zero-terminated UTF-8 (none for null).
class Utf8Argument
{
public:
    explicit Utf8Argument(ScriptingObjectPtr text) : m_Null(text == nullptr), m_Text(ScriptingStringToCoreString(text)) {}
    const char* Get() const { return m_Null ? nullptr : m_Text.c_str(); }

private:
    bool m_Null;
    core::string m_Text;
};

void Authenticate() { GameCenterAuthenticate(); }
bool GetAuthenticated() { return GameCenterGetAuthenticated(); }
ScriptingObjectPtr InternalUserName() { return GameCenterUserName(); }
ScriptingObjectPtr InternalUserID() { return GameCenterUserID(); }
bool GetIsUnderage() { return GameCenterGetIsUnderage(); }
ScriptingObjectPtr GetUserImage() { return GameCenterGetUserImage(); }
void LoadFriends(ScriptingObjectPtr callback) { GameCenterLoadFriends(callback); }
void InternalLoadUsers(ScriptingObjectPtr identifiers, ScriptingObjectPtr callback) { GameCenterLoadUsers(identifiers, callback); }
void InternalLoadAchievementDescriptions(ScriptingObjectPtr callback) { GameCenterLoadAchievementDescriptions(callback); }
void InternalLoadAchievements(ScriptingObjectPtr callback) { GameCenterLoadAchievements(callback); }
void InternalReportProgress(ScriptingObjectPtr identifier, double progress, ScriptingObjectPtr callback)
{
    GameCenterReportProgress(Utf8Argument(identifier).Get(), progress, callback);
}
void ResetAllAchievements() { GameCenterResetAllAchievements(); }
void ShowDefaultAchievementBanner(bool show) { GameCenterShowDefaultAchievementBanner(show); }
void InternalShowAchievementsUI() { GameCenterShowAchievementsUI(); }
void InternalReportScore(int64_t score, ScriptingObjectPtr leaderboard, ScriptingObjectPtr callback)
{
    GameCenterReportScore(score, Utf8Argument(leaderboard).Get(), callback);
}
void InternalLoadScores(ScriptingObjectPtr leaderboard, ScriptingObjectPtr callback)
{
    GameCenterLoadScores(Utf8Argument(leaderboard).Get(), callback);
}
void InternalShowLeaderboardUI() { GameCenterShowLeaderboardUI(); }
void ShowSpecificLeaderboardUI(ScriptingObjectPtr leaderboard, int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(Utf8Argument(leaderboard).Get(), timeScope);
}
GameCenterLeaderboardRecord* LeaderboardLoadScores(ScriptingObjectPtr self, ScriptingObjectPtr leaderboard, int32_t first,
                                                   int32_t count, ScriptingObjectPtr playerIDs, int32_t playerScope,
                                                   int32_t timeScope, ScriptingObjectPtr callback)
{
    return GcLeaderboardLoadScores(self, Utf8Argument(leaderboard).Get(), first, count, playerIDs, playerScope, timeScope, callback);
}
bool LeaderboardLoading(GameCenterLeaderboardRecord* record) { return GcLeaderboardLoading(record); }
void LeaderboardDispose(GameCenterLeaderboardRecord* record) { GcLeaderboardDispose(record); }

#define GC_PLATFORM "DavorEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "DavorEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

struct InternalCallEntry
{
    const char* name;
    const void* function;
};

const InternalCallEntry kInternalCalls[] = {
    {GC_PLATFORM "Authenticate", reinterpret_cast<const void*>(&Authenticate)},
    {GC_PLATFORM "GetAuthenticated", reinterpret_cast<const void*>(&GetAuthenticated)},
    {GC_PLATFORM "Internal_UserName", reinterpret_cast<const void*>(&InternalUserName)},
    {GC_PLATFORM "Internal_UserID", reinterpret_cast<const void*>(&InternalUserID)},
    {GC_PLATFORM "GetIsUnderage", reinterpret_cast<const void*>(&GetIsUnderage)},
    {GC_PLATFORM "GetUserImage", reinterpret_cast<const void*>(&GetUserImage)},
    {GC_PLATFORM "LoadFriends", reinterpret_cast<const void*>(&LoadFriends)},
    {GC_PLATFORM "Internal_LoadUsers", reinterpret_cast<const void*>(&InternalLoadUsers)},
    {GC_PLATFORM "InternalLoadAchievementDescriptions", reinterpret_cast<const void*>(&InternalLoadAchievementDescriptions)},
    {GC_PLATFORM "InternalLoadAchievements", reinterpret_cast<const void*>(&InternalLoadAchievements)},
    {GC_PLATFORM "InternalReportProgress", reinterpret_cast<const void*>(&InternalReportProgress)},
    {GC_PLATFORM "ResetAllAchievements", reinterpret_cast<const void*>(&ResetAllAchievements)},
    {GC_PLATFORM "ShowDefaultAchievementBanner", reinterpret_cast<const void*>(&ShowDefaultAchievementBanner)},
    {GC_PLATFORM "Internal_ShowAchievementsUI", reinterpret_cast<const void*>(&InternalShowAchievementsUI)},
    {GC_PLATFORM "InternalReportScore", reinterpret_cast<const void*>(&InternalReportScore)},
    {GC_PLATFORM "InternalLoadScores", reinterpret_cast<const void*>(&InternalLoadScores)},
    {GC_PLATFORM "Internal_ShowLeaderboardUI", reinterpret_cast<const void*>(&InternalShowLeaderboardUI)},
    {GC_PLATFORM "ShowSpecificLeaderboardUI", reinterpret_cast<const void*>(&ShowSpecificLeaderboardUI)},
    {GC_LEADERBOARD "GcLeaderboard_LoadScores", reinterpret_cast<const void*>(&LeaderboardLoadScores)},
    {GC_LEADERBOARD "GcLeaderboard_Loading", reinterpret_cast<const void*>(&LeaderboardLoading)},
    {GC_LEADERBOARD "GcLeaderboard_Dispose", reinterpret_cast<const void*>(&LeaderboardDispose)},
};

#undef GC_PLATFORM
#undef GC_LEADERBOARD

// The images handed to scripts are textures: their classes must exist before the domain load
// pairs native classes with script classes (the engine starts the script runtime first).
void GameCenterModuleLoaded(void*)
{
    RegisterTexture2DClass();
    if (ScriptRuntime::IsInitialized())
        RegisterTexture2DScriptClass();
}

void GameCenterModuleStarted(void*)
{
    if (gPlayerLoopCallbacks.PostLateUpdate.ExecuteGameCenterCallbacks == nullptr)
        gPlayerLoopCallbacks.PostLateUpdate.ExecuteGameCenterCallbacks = &GameCenterExecuteQueuedCallback;
}

ModuleDescription s_GameCenterModule;
} // namespace

void RegisterGameCenterInternalCalls()
{
    for (const InternalCallEntry& entry : kInternalCalls)
        RegisterInternalCall(entry.name, entry.function);
}

void RegisterModule_GameCenter()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.AddModule(&s_GameCenterModule);
    registry.GetModuleInitializeCallbacks().Register(&GameCenterModuleLoaded);
    registry.GetAfterStartCallbacks().Register(&GameCenterModuleStarted);
    RegisterGameCenterInternalCalls();
}
