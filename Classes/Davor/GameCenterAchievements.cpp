#include "Classes/Davor/GameCenterAchievements.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "Classes/Davor/GameCenterPlatform.h"
#include "Classes/DavorAppController.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Utilities/Format.h"

using namespace GameKit;

namespace
{
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

ScriptingClassPtr RecordClass(const char* name)
{
    return FindScriptingClass(kGameCenterAssembly, kGameCenterNamespace, name);
}

// Whole seconds since 1970, fraction cut off.
int32_t Seconds(double date)
{
    return static_cast<int32_t>(date);
}

// ---- the achievement cache ----

using AchievementCache = std::map<std::string, GKAchievementPtr>;

std::mutex s_CacheMutex;
std::shared_ptr<AchievementCache> s_Cache; // none until the first load or report
std::atomic<bool> s_ShowCompletionBanner{false};

void ReplaceCache(const std::vector<GKAchievementPtr>& achievements, bool onlyWhenMissing)
{
    auto cache = std::make_shared<AchievementCache>();
    for (const GKAchievementPtr& achievement : achievements)
        (*cache)[achievement->identifier] = achievement;
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    if (!onlyWhenMissing || s_Cache == nullptr)
        s_Cache = cache;
}

void QueueResult(const char* methodName, ScriptingObjectPtr callbackObject, int32_t result)
{
    ScriptingArguments arguments;
    arguments.AddInt(result);
    GameCenterQueueCallback(methodName, callbackObject, arguments);
}

void FillScore(GcScoreData& data, const GKScore& score)
{
    data.category = GameCenterStringOrNull(score.leaderboardIdentifier);
    const uint64_t value = static_cast<uint64_t>(score.value);
    data.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xffffffffu));
    data.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    data.date = Seconds(score.date);
    data.formattedValue = GameCenterStringOrNull(score.formattedValue);
    data.playerID = GameCenterStringOrNull(score.playerID);
    data.rank = score.rank;
}
} // namespace

// ---- achievement descriptions ----

void GameCenterLoadAchievementDescriptions(ScriptingObjectPtr callbackObject)
{
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    if (GetGameKitClass(kGKAchievementDescription) == nullptr)
    {
        // Without the service the scripts get the failure answer rather than none.
        ScriptingArguments none;
        QueueResult("ClearAchievementDescriptions", nullptr, 0);
        GameCenterQueueCallback("TriggerAchievementDescriptionCallback", hold->Get(), none);
        return;
    }
    GKAchievementDescription::LoadAll([hold](std::vector<std::shared_ptr<const GKAchievementDescription>> descriptions, GKErrorPtr error) {
        ScopedScriptingThreadAttach attach;
        ScriptingArguments none;
        if (error != nullptr)
        {
            LogString(FormatString("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str()));
            QueueResult("ClearAchievementDescriptions", nullptr, 0);
            GameCenterQueueCallback("TriggerAchievementDescriptionCallback", hold->Get(), none);
            return;
        }
        const int32_t count = static_cast<int32_t>(descriptions.size());
        ScriptingArguments clear;
        clear.AddInt(count);
        GameCenterInvokeNow("ClearAchievementDescriptions", clear);
        if (count == 0)
        {
            GameCenterQueueCallback("TriggerAchievementDescriptionCallback", hold->Get(), none);
            return;
        }
        // Counted per load, so two loads in flight cannot finish each other.
        auto answered = std::make_shared<std::atomic<int32_t>>(0);
        for (int32_t i = 0; i < count; ++i)
        {
            const GKAchievementDescription& description = *descriptions[i];
            GcAchievementDescriptionData data;
            data.identifier = GameCenterStringOrNull(description.identifier);
            data.title = GameCenterStringOrNull(description.title);
            data.image = nullptr;
            data.achievedDescription = GameCenterStringOrNull(description.achievedDescription);
            data.unachievedDescription = GameCenterStringOrNull(description.unachievedDescription);
            data.hidden = description.hidden ? 1 : 0;
            data.points = description.maximumPoints;
            ScriptingArguments set;
            set.AddStruct(&data);
            set.AddInt(i);
            GameCenterInvokeNow("SetAchievementDescription", set);
            description.LoadImage([hold, answered, i, count](GKImagePtr image, GKErrorPtr imageError) {
                ScopedScriptingThreadAttach imageAttach;
                const int32_t reached = answered->fetch_add(1) + 1;
                if (imageError == nullptr)
                {
                    ScriptingArguments setImage;
                    setImage.AddObject(GameCenterTextureFromImage(image.get()));
                    setImage.AddInt(i);
                    GameCenterInvokeNow("SetAchievementDescriptionImage", setImage);
                }
                if (reached == count)
                {
                    ScriptingArguments noArguments;
                    GameCenterQueueCallback("TriggerAchievementDescriptionCallback", hold->Get(), noArguments);
                }
            });
        }
    });
}

// ---- achievements ----

void GameCenterLoadAchievements(ScriptingObjectPtr callbackObject)
{
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    auto answer = [hold](std::vector<GKAchievementPtr> achievements, GKErrorPtr error) {
        ScopedScriptingThreadAttach attach;
        ScriptingClassPtr elementClass = RecordClass("GcAchievementData");
        if (error != nullptr)
        {
            LogString(FormatString("Failed to load achievements %s\n", error->localizedDescription.c_str()));
            achievements.clear();
        }
        else
            ReplaceCache(achievements, false);
        const int32_t count = static_cast<int32_t>(achievements.size());
        ScriptingObjectPtr array = ScriptingArrayNew(elementClass, sizeof(GcAchievementData), count);
        for (int32_t i = 0; i < count; ++i)
        {
            const GKAchievement& achievement = *achievements[i];
            LogString(FormatString("Nr %d: %s - %d - %s\n", i, achievement.identifier.c_str(), achievement.Completed() ? 1 : 0,
                                   achievement.LastReportedDateDescription().c_str()));
            if (array == nullptr)
                continue;
            GcAchievementData& data = *static_cast<GcAchievementData*>(ScriptingArrayElementAddress(array, i, sizeof(GcAchievementData)));
            data.identifier = GameCenterStringOrNull(achievement.identifier);
            data.percentComplete = achievement.PercentComplete();
            data.completed = achievement.Completed() ? 1 : 0;
            data.hidden = achievement.Hidden() ? 1 : 0;
            data.lastReportedDate = Seconds(achievement.LastReportedDate());
        }
        ScriptingArguments arguments;
        arguments.AddObject(hold->Get());
        arguments.AddArray(array);
        GameCenterInvokeNow("AchievementCallbackWrapper", arguments);
    };
    if (GetGameKitClass(kGKAchievement) == nullptr)
    {
        answer({}, nullptr); // an empty array, as for a failed load
        return;
    }
    GKAchievement::LoadAchievements(answer);
}

namespace
{
void ReportSingleAchievement(const GKAchievementPtr& achievement, std::function<void(GKErrorPtr)> completion)
{
    GKAchievement::Report({achievement}, std::move(completion));
}

void ReportProgressWithCache(const std::string& identifier, double progress, GameCenterScriptHoldPtr hold)
{
    GKAchievementPtr achievement;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        auto found = s_Cache != nullptr ? s_Cache->find(identifier) : AchievementCache::iterator();
        if (s_Cache != nullptr && found != s_Cache->end())
        {
            const double current = found->second->PercentComplete();
            if (current >= 100.0 || !(progress > current))
            {
                QueueResult("ProgressCallbackWrapper", hold->Get(), 0);
                return;
            }
            achievement = found->second;
            achievement->SetShowsCompletionBanner(s_ShowCompletionBanner);
            achievement->SetPercentComplete(progress);
        }
        else
        {
            achievement = std::make_shared<GKAchievement>(identifier);
            achievement->SetPercentComplete(progress);
            achievement->SetShowsCompletionBanner(s_ShowCompletionBanner);
            if (s_Cache == nullptr)
                s_Cache = std::make_shared<AchievementCache>();
            (*s_Cache)[identifier] = achievement;
        }
    }
    ReportSingleAchievement(achievement, [hold](GKErrorPtr error) {
        QueueResult("ProgressCallbackWrapper", hold->Get(), error == nullptr ? 1 : 0);
    });
}
} // namespace

void GameCenterReportProgress(const char* identifier, double progress, ScriptingObjectPtr callbackObject)
{
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    std::string id = TextOrEmpty(identifier);
    if (GetGameKitClass(kGKAchievement) == nullptr)
    {
        // Without the service nothing can be reported.
        QueueResult("ProgressCallbackWrapper", hold->Get(), 0);
        return;
    }
    bool cached;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        cached = s_Cache != nullptr;
    }
    if (cached)
    {
        ReportProgressWithCache(id, progress, hold);
        return;
    }
    GKAchievement::LoadAchievements([id, progress, hold](std::vector<GKAchievementPtr> achievements, GKErrorPtr error) {
        if (error != nullptr)
        {
            QueueResult("ProgressCallbackWrapper", hold->Get(), 0);
            return;
        }
        ReplaceCache(achievements, true);
        ReportProgressWithCache(id, progress, hold);
    });
}

bool GameCenterCachedAchievementProgress(const char* identifier, double& percent)
{
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    if (s_Cache == nullptr)
        return false;
    auto found = s_Cache->find(TextOrEmpty(identifier));
    if (found == s_Cache->end())
        return false;
    percent = found->second->PercentComplete();
    return true;
}

void GameCenterResetAllAchievements()
{
    if (GetGameKitClass(kGKAchievement) == nullptr)
    {
        QueueResult("TriggerResetAchievementCallback", nullptr, 0);
        return;
    }
    GKAchievement::ResetAll([](GKErrorPtr error) { QueueResult("TriggerResetAchievementCallback", nullptr, error == nullptr ? 1 : 0); });
}

void GameCenterShowDefaultAchievementBanner(bool show)
{
    s_ShowCompletionBanner = show;
}

bool GameCenterDefaultAchievementBanner()
{
    return s_ShowCompletionBanner;
}

// ---- scores ----

void GameCenterReportScore(int64_t score, const char* leaderboardIdentifier, ScriptingObjectPtr callbackObject)
{
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    if (GetGameKitClass(kGKScore) == nullptr)
    {
        QueueResult("ScoreCallbackWrapper", hold->Get(), 0);
        return;
    }
    GKScore report;
    report.leaderboardIdentifier = TextOrEmpty(leaderboardIdentifier);
    report.value = score;
    GKScore::Report({report}, [hold](GKErrorPtr error) { QueueResult("ScoreCallbackWrapper", hold->Get(), error == nullptr ? 1 : 0); });
}

namespace
{
// Loads the leaderboard's scores and hands them to the owner (GcLeaderboard form) or to the
// simple form's callback.
void GameCenterLoadScoresOf(const std::shared_ptr<GKLeaderboard>& leaderboard, GameCenterScriptHoldPtr owner, GameCenterScriptHoldPtr hold)
{
    leaderboard->LoadScores([leaderboard, owner, hold](std::vector<GKScore> scores, GKErrorPtr error) {
        ScopedScriptingThreadAttach attach;
        const int32_t count = static_cast<int32_t>(scores.size());
        ScriptingObjectPtr array = ScriptingArrayNew(RecordClass("GcScoreData"), sizeof(GcScoreData), count);
        ScriptingObjectPtr target = owner != nullptr ? owner->Get() : nullptr;
        if (error != nullptr)
        {
            LogString(FormatString("Failed to load scores %s\n", error->localizedDescription.c_str()));
            if (owner != nullptr)
                QueueResult("LeaderboardCallbackWrapper", hold->Get(), 0);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const GKScore& score = scores[i];
                LogString(FormatString("Nr %d: %s - %s - %s\n", i, score.playerID.c_str(), score.formattedValue.c_str(),
                                       score.DateDescription().c_str()));
                if (array != nullptr)
                    FillScore(*static_cast<GcScoreData*>(ScriptingArrayElementAddress(array, i, sizeof(GcScoreData))), score);
            }
            if (owner != nullptr)
            {
                ScriptingArguments setScores;
                setScores.AddArray(array);
                GameCenterInvokeOnObject(target, "SetScores", setScores);
                if (std::shared_ptr<const GKScore> local = leaderboard->LocalPlayerScore())
                {
                    GcScoreData localData;
                    FillScore(localData, *local);
                    ScriptingArguments setLocal;
                    setLocal.AddStruct(&localData);
                    GameCenterInvokeOnObject(target, "SetLocalScore", setLocal);
                }
                uint32_t maxRange = leaderboard->MaxRange();
                ScriptingObjectPtr boxed = ScriptingObjectNew(GetCommonScriptingClasses().uInt32);
                if (boxed != nullptr)
                    *static_cast<uint32_t*>(ScriptingObjectUnbox(boxed)) = maxRange;
                ScriptingArguments setMaxRange;
                setMaxRange.AddObject(boxed);
                GameCenterInvokeOnObject(target, "SetMaxRange", setMaxRange);
                ScriptingArguments setTitle;
                setTitle.AddStringObject(GameCenterStringOrNull(leaderboard->Title()));
                GameCenterInvokeOnObject(target, "SetTitle", setTitle);
                QueueResult("LeaderboardCallbackWrapper", hold->Get(), 1);
            }
        }
        if (owner == nullptr)
        {
            ScriptingArguments arguments;
            arguments.AddObject(hold->Get());
            arguments.AddArray(array);
            GameCenterInvokeNow("ScoreLoaderCallbackWrapper", arguments);
        }
    });
}
} // namespace

void GameCenterLoadScores(const char* leaderboardIdentifier, ScriptingObjectPtr callbackObject)
{
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    if (GetGameKitClass(kGKLeaderboard) == nullptr)
    {
        ScriptingArguments arguments;
        arguments.AddObject(hold->Get());
        arguments.AddArray(ScriptingArrayNew(RecordClass("GcScoreData"), sizeof(GcScoreData), 0));
        GameCenterInvokeNow("ScoreLoaderCallbackWrapper", arguments);
        return;
    }
    auto leaderboard = std::make_shared<GKLeaderboard>();
    leaderboard->identifier = TextOrEmpty(leaderboardIdentifier);
    leaderboard->timeScope = kTimeScopeAllTime;
    leaderboard->range = GKRange{1, 1};
    GameCenterLoadScoresOf(leaderboard, nullptr, hold);
}

// ---- GcLeaderboard loads ----

namespace
{
// Keeps every record until it is disposed of; the scripts hold only its address.
std::mutex s_RecordsMutex;
std::map<GameCenterLeaderboardRecord*, GameCenterLeaderboardRecordPtr> s_Records;

GameCenterLeaderboardRecordPtr FindRecord(GameCenterLeaderboardRecord* record)
{
    std::lock_guard<std::mutex> lock(s_RecordsMutex);
    auto found = s_Records.find(record);
    return found != s_Records.end() ? found->second : nullptr;
}

struct LeaderboardRequest
{
    std::string identifier;
    int32_t firstRank;
    int32_t count;
    int32_t playerScope;
    int32_t timeScope;
};

void StartLeaderboardLoad(const GameCenterLeaderboardRecordPtr& record, std::shared_ptr<GKLeaderboard> leaderboard,
                          const LeaderboardRequest& request, GameCenterScriptHoldPtr hold)
{
    leaderboard->identifier = request.identifier;
    leaderboard->timeScope = request.timeScope;
    leaderboard->playerScope = request.playerScope;
    leaderboard->range = GKRange{static_cast<uint32_t>(request.firstRank), static_cast<uint32_t>(request.count)};
    std::lock_guard<std::mutex> lock(record->mutex);
    if (record->disposed)
        return;
    record->leaderboard = leaderboard;
    auto owner = std::make_shared<GameCenterScriptHold>(GetScriptingGCHandleTarget(record->owner));
    GameCenterLoadScoresOf(leaderboard, owner, hold);
}

// Creates the leaderboard (limited to the players when identifiers are given) and loads it.
void PerformCreateLeaderboard(const GameCenterLeaderboardRecordPtr& record, const std::vector<std::string>* playerIDs,
                              const LeaderboardRequest& request, GameCenterScriptHoldPtr hold)
{
    if (playerIDs == nullptr)
    {
        StartLeaderboardLoad(record, std::make_shared<GKLeaderboard>(), request, hold);
        return;
    }
    GameKit::LoadPlayersForIdentifiers(*playerIDs, [record, request, hold, ids = *playerIDs](std::vector<GKPlayerPtr> players, GKErrorPtr error) {
        if (error != nullptr)
        {
            std::string list;
            for (const std::string& id : ids)
                list += (list.empty() ? "" : ", ") + id;
            LogString(FormatString("Failed to init leaderboard with player ids (%s)\n", list.c_str()));
            StartLeaderboardLoad(record, std::make_shared<GKLeaderboard>(), request, hold);
            return;
        }
        StartLeaderboardLoad(record, std::make_shared<GKLeaderboard>(players), request, hold);
    });
}
} // namespace

GameCenterLeaderboardRecord* GcLeaderboardLoadScores(ScriptingObjectPtr owner, const char* leaderboardIdentifier,
                                                     int32_t firstRank, int32_t count, ScriptingObjectPtr playerIDs,
                                                     int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callbackObject)
{
    auto record = std::make_shared<GameCenterLeaderboardRecord>();
    record->owner = AcquireStrongScriptingGCHandle(owner);
    {
        std::lock_guard<std::mutex> lock(s_RecordsMutex);
        s_Records[record.get()] = record;
    }
    if (GetGameKitClass(kGKLeaderboard) == nullptr)
    {
        QueueResult("LeaderboardCallbackWrapper", callbackObject, 0);
        return record.get();
    }
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    LeaderboardRequest request{TextOrEmpty(leaderboardIdentifier), firstRank, count, playerScope, timeScope};
    std::vector<std::string> ids;
    if (playerIDs != nullptr)
    {
        const int32_t length = ScriptingArrayLength(playerIDs);
        for (int32_t i = 0; i < length; ++i)
            ids.push_back(ScriptingStringToCoreString(ScriptingArrayGetRef(playerIDs, i)).c_str());
    }
    PerformCreateLeaderboard(record, playerIDs != nullptr ? &ids : nullptr, request, hold);
    return record.get();
}

bool GcLeaderboardLoading(GameCenterLeaderboardRecord* record)
{
    GameCenterLeaderboardRecordPtr found = FindRecord(record);
    if (found == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(found->mutex);
    return found->leaderboard != nullptr && found->leaderboard->IsLoading();
}

void GcLeaderboardDispose(GameCenterLeaderboardRecord* record)
{
    GameCenterLeaderboardRecordPtr found;
    {
        std::lock_guard<std::mutex> lock(s_RecordsMutex);
        auto it = s_Records.find(record);
        if (it == s_Records.end())
            return;
        found = it->second;
        s_Records.erase(it);
    }
    std::lock_guard<std::mutex> lock(found->mutex);
    found->disposed = true;
    found->leaderboard.reset();
    ReleaseScriptingGCHandle(found->owner);
}

// ---- the service's screens ----

namespace
{
AchievementWrapper* s_AchievementWrapper = nullptr;
LeaderboardWrapper* s_LeaderboardWrapper = nullptr;

bool Present(UIKitViewController* presenter, GKGameCenterViewController* controller)
{
    if (!GameKit::PresentViewController(presenter, controller, true))
        return false;
    GameCenterApplyFocus(false);
    return true;
}

void Finish(GKGameCenterViewController* controller)
{
    GameKit::DismissViewController(controller, true);
    DAVOR_DELETE(controller, kMemManager);
    GameCenterApplyFocus(true);
}
} // namespace

bool AchievementWrapper::ShowAchievementsUI(UIKitViewController* presenter)
{
    if (GetGameKitClass(kGKGameCenterViewController) == nullptr)
        return false;
    auto* controller = DAVOR_NEW(GKGameCenterViewController, kMemManager)();
    controller->delegate = this;
    controller->viewState = kViewStateAchievements;
    if (!Present(presenter, controller))
    {
        DAVOR_DELETE(controller, kMemManager);
        return false;
    }
    m_AchievementsView = controller;
    return true;
}

void AchievementWrapper::GameCenterViewControllerDidFinish(GKGameCenterViewController* controller)
{
    if (s_AchievementWrapper == this)
        s_AchievementWrapper = nullptr;
    m_AchievementsView = nullptr;
    Finish(controller);
    DAVOR_DELETE(this, kMemManager);
}

bool LeaderboardWrapper::ShowLeaderboardUI(UIKitViewController* presenter, const char* leaderboardIdentifier, int32_t timeScope)
{
    if (GetGameKitClass(kGKGameCenterViewController) == nullptr)
        return false;
    auto* controller = DAVOR_NEW(GKGameCenterViewController, kMemManager)();
    controller->delegate = this;
    controller->viewState = kViewStateLeaderboards;
    if (leaderboardIdentifier != nullptr)
    {
        controller->leaderboardIdentifier = leaderboardIdentifier;
        controller->leaderboardTimeScope = timeScope;
    }
    if (!Present(presenter, controller))
    {
        DAVOR_DELETE(controller, kMemManager);
        return false;
    }
    m_LeaderboardController = controller;
    return true;
}

void LeaderboardWrapper::GameCenterViewControllerDidFinish(GKGameCenterViewController* controller)
{
    if (s_LeaderboardWrapper == this)
        s_LeaderboardWrapper = nullptr;
    m_LeaderboardController = nullptr;
    Finish(controller);
    DAVOR_DELETE(this, kMemManager);
}

void GameCenterShowAchievementsUI()
{
    if (s_AchievementWrapper == nullptr)
        s_AchievementWrapper = DAVOR_NEW(AchievementWrapper, kMemManager)();
    else if (s_AchievementWrapper->m_AchievementsView != nullptr)
        return; // already up
    if (!s_AchievementWrapper->ShowAchievementsUI(ShellRootViewController()))
    {
        DAVOR_DELETE(s_AchievementWrapper, kMemManager);
        s_AchievementWrapper = nullptr;
    }
}

namespace
{
void ShowLeaderboards(const char* leaderboardIdentifier, int32_t timeScope)
{
    if (s_LeaderboardWrapper == nullptr)
        s_LeaderboardWrapper = DAVOR_NEW(LeaderboardWrapper, kMemManager)();
    else if (s_LeaderboardWrapper->m_LeaderboardController != nullptr)
        return; // already up
    if (!s_LeaderboardWrapper->ShowLeaderboardUI(ShellRootViewController(), leaderboardIdentifier, timeScope))
    {
        DAVOR_DELETE(s_LeaderboardWrapper, kMemManager);
        s_LeaderboardWrapper = nullptr;
    }
}
} // namespace

void GameCenterShowLeaderboardUI()
{
    ShowLeaderboards(nullptr, kTimeScopeToday);
}

void GameCenterShowSpecificLeaderboardUI(const char* leaderboardIdentifier, int32_t timeScope)
{
    ShowLeaderboards(leaderboardIdentifier != nullptr ? leaderboardIdentifier : "", timeScope);
}

AchievementWrapper* GameCenterAchievementWrapper()
{
    return s_AchievementWrapper;
}

LeaderboardWrapper* GameCenterLeaderboardWrapper()
{
    return s_LeaderboardWrapper;
}
