// The achievement and leaderboard half of the scripts' Game Center platform: achievement
// descriptions and progress (through a local cache of the player's achievements), reset, the
// completion banner, scores and leaderboard loads, and the service's achievement and leaderboard
// screens. Results reach scripts through the delivery of GameCenterPlatform.h.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/GameKit/GameKit.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct GcAchievementDescriptionData
{
    ScriptingObjectPtr identifier;
    ScriptingObjectPtr title;
    ScriptingObjectPtr image;
    ScriptingObjectPtr achievedDescription;
    ScriptingObjectPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcAchievementData
{
    ScriptingObjectPtr identifier;
    double percentComplete;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

struct GcScoreData
{
    ScriptingObjectPtr category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingObjectPtr formattedValue;
    ScriptingObjectPtr playerID;
    int32_t rank;
};

// One per script GcLeaderboard that started a load; handed back by the scripts to ask whether it
// is loading and to dispose of it. Shared with the load in flight, so disposing of it early is
// safe.
struct GameCenterLeaderboardRecord
{
    std::mutex mutex;
    std::shared_ptr<GameKit::GKLeaderboard> leaderboard;
    // The owning GcLeaderboard, held strongly until the record is disposed of.
    ScriptingGCHandle owner;
    bool disposed = false;
};
using GameCenterLeaderboardRecordPtr = std::shared_ptr<GameCenterLeaderboardRecord>;

void GameCenterLoadAchievementDescriptions(ScriptingObjectPtr callbackObject);
void GameCenterLoadAchievements(ScriptingObjectPtr callbackObject);
// `identifier`: zero-terminated UTF-8 or null (the empty identifier).
void GameCenterReportProgress(const char* identifier, double progress, ScriptingObjectPtr callbackObject);
void GameCenterResetAllAchievements();
void GameCenterShowDefaultAchievementBanner(bool show);
bool GameCenterDefaultAchievementBanner();
void GameCenterReportScore(int64_t score, const char* leaderboardIdentifier, ScriptingObjectPtr callbackObject);
void GameCenterLoadScores(const char* leaderboardIdentifier, ScriptingObjectPtr callbackObject);

// The record the scripts keep (an opaque pointer to their side); `playerIDs` is a script array of
// strings or null.
GameCenterLeaderboardRecord* GcLeaderboardLoadScores(ScriptingObjectPtr owner, const char* leaderboardIdentifier,
                                                     int32_t firstRank, int32_t count, ScriptingObjectPtr playerIDs,
                                                     int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callbackObject);
bool GcLeaderboardLoading(GameCenterLeaderboardRecord* record);
void GcLeaderboardDispose(GameCenterLeaderboardRecord* record);

// The cached achievement's progress; false when the cache does not hold it.
bool GameCenterCachedAchievementProgress(const char* identifier, double& percent);

// ---- the service's screens ----

class AchievementWrapper : public UIKitViewController, public GameKit::GKGameCenterControllerDelegate
{
public:
    // Over the presenter (the application's root view controller); false when the view could not
    // be made or shown. Once the player closes it, the wrapper deletes itself.
    bool ShowAchievementsUI(UIKitViewController* presenter);
    void GameCenterViewControllerDidFinish(GameKit::GKGameCenterViewController* controller) override;

    GameKit::GKGameCenterViewController* m_AchievementsView = nullptr;
};

class LeaderboardWrapper : public UIKitViewController, public GameKit::GKGameCenterControllerDelegate
{
public:
    // As ShowAchievementsUI; a null identifier shows every leaderboard.
    bool ShowLeaderboardUI(UIKitViewController* presenter, const char* leaderboardIdentifier, int32_t timeScope);
    void GameCenterViewControllerDidFinish(GameKit::GKGameCenterViewController* controller) override;

    GameKit::GKGameCenterViewController* m_LeaderboardController = nullptr;
};

void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const char* leaderboardIdentifier, int32_t timeScope);
// The instances while their view is up, else null.
AchievementWrapper* GameCenterAchievementWrapper();
LeaderboardWrapper* GameCenterLeaderboardWrapper();
