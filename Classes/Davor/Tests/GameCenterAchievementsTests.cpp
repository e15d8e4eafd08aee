#include "Classes/Davor/GameCenterAchievements.h"

#include <gtest/gtest.h>

#include <future>

#include "Classes/Davor/Tests/GameCenterTestScripts.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPause.h"

namespace
{
using namespace GameCenterTestScripts;
using GameKit::LocalGameService;
using GameKit::ServiceRequest;

class GameCenterAchievementsTest : public GameCenterFixture
{
protected:

    void SetAchievement(const char* id, double percent)
    {
        GameKit::ServiceAchievement achievement;
        achievement.identifier = id;
        achievement.percentComplete = percent;
        achievement.lastReportedDate = 1700000000.75;
        Service().SetAchievement(achievement);
    }

    // Loads the player's achievements (which fills the cache) and forgets the calls.
    void LoadAchievements()
    {
        GameCenterLoadAchievements(NewCallback());
        Settle();
        ClearCalls();
    }

    // Reports and answers the result the scripts get.
    int64_t Report(const char* id, double progress)
    {
        ClearCalls();
        GameCenterReportProgress(id, progress, NewCallback());
        Settle();
        Frame();
        std::vector<Call> calls = Calls();
        EXPECT_EQ(calls.size(), 1u);
        if (calls.size() != 1 || calls[0].method != "ProgressCallbackWrapper")
            return -1;
        return calls[0].ints[0];
    }

    double Cached(const char* id)
    {
        double percent = -1.0;
        GameCenterCachedAchievementProgress(id, percent);
        return percent;
    }


    ScriptingObjectPtr NewLeaderboardOwner()
    {
        return reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<GcLeaderboardScript>());
    }

    void AddScore(const char* board, const char* player, int64_t value)
    {
        GameKit::GKScore score;
        score.leaderboardIdentifier = board;
        score.playerID = player;
        score.value = value;
        score.formattedValue = std::to_string(value);
        score.date = static_cast<double>(std::time(nullptr));
        Service().AddScore(score);
    }
};

TEST_F(GameCenterAchievementsTest, LoadedAchievementsReachTheScriptsAtOnceAndFillTheCache)
{
    SetAchievement("first-hit", 50);
    SetAchievement("home-run", 100);
    ScriptingObjectPtr callback = NewCallback();
    LogRecorder log;
    GameCenterLoadAchievements(callback);
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "AchievementCallbackWrapper");
    EXPECT_EQ(calls[0].arrayTexts, (std::vector<std::string>{"first-hit", "home-run"}));
    EXPECT_EQ(calls[0].arrayValues, (std::vector<double>{50, 100}));
    EXPECT_EQ(calls[0].ints, (std::vector<int64_t>{0, 1})); // completed
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Nr 0: first-hit - 0 - 2023-11-14 22:13:20 +0000\n",
                                                      "Nr 1: home-run - 1 - 2023-11-14 22:13:20 +0000\n"}));
    EXPECT_EQ(Cached("first-hit"), 50);
    EXPECT_EQ(Cached("home-run"), 100);
}

TEST_F(GameCenterAchievementsTest, AFailedLoadLogsAndAnswersAnEmptyArray)
{
    Service().FailRequests(ServiceRequest::LoadAchievements, 1, "offline");
    LogRecorder log;
    GameCenterLoadAchievements(NewCallback());
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].arrayTexts.empty());
    EXPECT_EQ(log.messages, std::vector<std::string>{"Failed to load achievements offline\n"});
}

TEST_F(GameCenterAchievementsTest, ProgressIsReportedOnlyAboveWhatTheCacheHolds)
{
    SetAchievement("first-hit", 50);
    SetAchievement("home-run", 100);
    LoadAchievements();

    EXPECT_EQ(Report("first-hit", 50), 0);
    EXPECT_TRUE(Service().AchievementReports().empty()); // refused without asking the service
    EXPECT_EQ(Report("first-hit", 60), 1);
    EXPECT_EQ(Cached("first-hit"), 60);
    EXPECT_EQ(Report("first-hit", 55), 0);
    EXPECT_EQ(Report("home-run", 100), 0);
    EXPECT_EQ(Report("home-run", 150), 0);
    EXPECT_EQ(Report("grand-slam", 30), 1); // unknown: created, cached and reported
    EXPECT_EQ(Cached("grand-slam"), 30);

    std::vector<LocalGameService::Report> reports = Service().AchievementReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].identifier, "first-hit");
    EXPECT_EQ(reports[0].percentComplete, 60);
    EXPECT_FALSE(reports[0].showsCompletionBanner);
    EXPECT_EQ(reports[1].identifier, "grand-slam");
}

TEST_F(GameCenterAchievementsTest, AReportBeforeAnyLoadLoadsTheAchievementsFirst)
{
    SetAchievement("first-hit", 70);
    EXPECT_EQ(Report("first-hit", 60), 0);
    EXPECT_EQ(Cached("first-hit"), 70);
    EXPECT_EQ(Report("first-hit", 80), 1);
}

TEST_F(GameCenterAchievementsTest, FailuresAnswerZero)
{
    Service().FailRequests(ServiceRequest::LoadAchievements, 1, "offline");
    EXPECT_EQ(Report("first-hit", 10), 0);
    EXPECT_EQ(Cached("first-hit"), -1); // no cache was made
    Service().FailRequests(ServiceRequest::ReportAchievements, 1, "offline");
    EXPECT_EQ(Report("first-hit", 10), 0);
}

TEST_F(GameCenterAchievementsTest, TheBannerFlagGoesWithEveryReportedAchievement)
{
    LoadAchievements();
    EXPECT_FALSE(GameCenterDefaultAchievementBanner());
    GameCenterShowDefaultAchievementBanner(true);
    EXPECT_EQ(Report("first-hit", 10), 1);
    EXPECT_EQ(Report("first-hit", 20), 1);
    std::vector<LocalGameService::Report> reports = Service().AchievementReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].showsCompletionBanner);
    EXPECT_TRUE(reports[1].showsCompletionBanner);
}

TEST_F(GameCenterAchievementsTest, ResetLeavesTheCacheUntilTheNextLoad)
{
    SetAchievement("first-hit", 60);
    LoadAchievements();
    GameCenterResetAllAchievements();
    Settle();
    Frame();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "TriggerResetAchievementCallback");
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{1});

    EXPECT_EQ(Report("first-hit", 40), 0); // the cache still holds 60
    LoadAchievements();
    EXPECT_EQ(Report("first-hit", 40), 1);

    Service().FailRequests(ServiceRequest::ResetAchievements, 1, "offline");
    ClearCalls();
    GameCenterResetAllAchievements();
    Settle();
    Frame();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].ints, std::vector<int64_t>{0});
}

TEST_F(GameCenterAchievementsTest, DescriptionsGoOutAtOnceAndTheTriggerIsQueuedAfterEveryImage)
{
    GameKit::GKAchievementDescription first;
    first.identifier = "first-hit";
    first.title = "First hit";
    first.achievedDescription = "You hit the ball.";
    first.unachievedDescription = ""; // missing: a null string
    first.maximumPoints = 10;
    GameKit::GKAchievementDescription second;
    second.identifier = "secret";
    second.title = "Secret";
    second.hidden = true;
    second.maximumPoints = 50;
    Service().AddAchievementDescription(first, Player("", "", 16));
    Service().AddAchievementDescription(second, Player("", "", 0)); // its image fails
    ScriptingObjectPtr callback = NewCallback();
    GameCenterLoadAchievementDescriptions(callback);
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "ClearAchievementDescriptions");
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{2});
    EXPECT_EQ(calls[1].method, "SetAchievementDescription");
    EXPECT_EQ(calls[1].texts, (std::vector<std::string>{"first-hit", "First hit", "You hit the ball.", "<null>"}));
    EXPECT_EQ(calls[1].ints, (std::vector<int64_t>{0, 0, 10}));
    EXPECT_EQ(calls[1].textureWidth, -1); // no image in the record
    EXPECT_EQ(calls[2].ints, (std::vector<int64_t>{1, 1, 50}));
    EXPECT_EQ(calls[3].method, "SetAchievementDescriptionImage");
    EXPECT_EQ(calls[3].ints, std::vector<int64_t>{0});
    EXPECT_EQ(calls[3].textureWidth, 16);
    EXPECT_EQ(GameCenterPendingCallbackCount(), 1);
    Frame();
    EXPECT_EQ(Calls().back().method, "TriggerAchievementDescriptionCallback");
    EXPECT_EQ(Calls().back().objects, std::vector<ScriptRuntime::Object*>{reinterpret_cast<ScriptRuntime::Object*>(callback)});
}

TEST_F(GameCenterAchievementsTest, DescriptionLoadsWithNothingOrAFailure)
{
    GameCenterLoadAchievementDescriptions(NewCallback());
    Settle();
    EXPECT_EQ(Names(), std::vector<std::string>{"ClearAchievementDescriptions"});
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ClearAchievementDescriptions", "TriggerAchievementDescriptionCallback"}));

    ClearCalls();
    Service().FailRequests(ServiceRequest::LoadAchievementDescriptions, 1, "offline");
    LogRecorder log;
    GameCenterLoadAchievementDescriptions(NewCallback());
    Settle();
    EXPECT_TRUE(Calls().empty());
    Frame();
    Frame();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "ClearAchievementDescriptions");
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{0});
    EXPECT_EQ(calls[1].method, "TriggerAchievementDescriptionCallback");
    EXPECT_EQ(log.messages, std::vector<std::string>{"Failed to load achievement descriptions offline\n"});
}

TEST_F(GameCenterAchievementsTest, ReportedScoresAnswerThroughTheQueue)
{
    GameCenterReportScore(int64_t(5) << 33, "runs", NewCallback());
    Settle();
    Frame();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].method, "ScoreCallbackWrapper");
    EXPECT_EQ(Calls()[0].ints, std::vector<int64_t>{1});
    ASSERT_EQ(Service().Scores("runs").size(), 1u);
    EXPECT_EQ(Service().Scores("runs")[0].value, int64_t(5) << 33);

    ClearCalls();
    Service().FailRequests(ServiceRequest::ReportScores, 1, "offline");
    GameCenterReportScore(1, "runs", NewCallback());
    Settle();
    Frame();
    EXPECT_EQ(Calls()[0].ints, std::vector<int64_t>{0});
}

TEST_F(GameCenterAchievementsTest, TheSimpleScoreLoadGivesAtMostTheTopScore)
{
    AddScore("runs", "G:1", 7);
    AddScore("runs", "G:2", (int64_t(1) << 32) + 9);
    AddScore("runs", "G:3", 3);
    AddScore("hits", "G:1", 100);
    GameCenterLoadScores("runs", NewCallback());
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ScoreLoaderCallbackWrapper");
    EXPECT_EQ(calls[0].ints, (std::vector<int64_t>{1, 1})); // one score, rank 1
    EXPECT_EQ(calls[0].arrayTexts, std::vector<std::string>{"runs|G:2|4294967305"});
    EXPECT_EQ(calls[0].arrayValues, std::vector<double>{4294967305.0}); // both halves

    ClearCalls();
    Service().FailRequests(ServiceRequest::LoadScores, 1, "offline");
    LogRecorder log;
    GameCenterLoadScores("runs", NewCallback());
    Settle();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].ints, std::vector<int64_t>{0}); // an empty array
    EXPECT_EQ(log.messages, std::vector<std::string>{"Failed to load scores offline\n"});
}

TEST_F(GameCenterAchievementsTest, ALeaderboardLoadFillsItsOwnerThenQueuesTheResult)
{
    Service().SetLocalPlayer(Player("Me", "G:0", 0), false);
    Service().SetLeaderboardTitle("runs", "Most runs");
    for (int32_t i = 1; i <= 5; ++i)
        AddScore("runs", ("G:" + std::to_string(i)).c_str(), i * 10);
    AddScore("runs", "G:0", 25);
    ScriptingObjectPtr owner = NewLeaderboardOwner();
    GameCenterLeaderboardRecord* record = GcLeaderboardLoadScores(owner, "runs", 2, 3, nullptr, 0, 2, NewCallback());
    ASSERT_NE(record, nullptr);
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "SetScores");
    EXPECT_EQ(calls[0].ints, (std::vector<int64_t>{3, 2, 3, 4})); // count, then ranks 2..4
    EXPECT_EQ(calls[0].arrayValues, (std::vector<double>{40, 30, 25}));
    EXPECT_EQ(calls[1].method, "SetLocalScore");
    EXPECT_EQ(calls[1].texts, std::vector<std::string>{"G:0"});
    EXPECT_EQ(calls[1].ints, (std::vector<int64_t>{4, 25}));
    EXPECT_EQ(calls[2].method, "SetMaxRange");
    EXPECT_EQ(calls[2].ints, std::vector<int64_t>{6});
    EXPECT_EQ(calls[3].method, "SetTitle");
    EXPECT_EQ(calls[3].texts, std::vector<std::string>{"Most runs"});
    EXPECT_FALSE(GcLeaderboardLoading(record));
    Frame();
    EXPECT_EQ(Calls().back().method, "LeaderboardCallbackWrapper");
    EXPECT_EQ(Calls().back().ints, std::vector<int64_t>{1});
    GcLeaderboardDispose(record);
}

TEST_F(GameCenterAchievementsTest, ALeaderboardForChosenPlayersIsNotLoadingBeforeThePlayersAreResolved)
{
    Service().AddPlayer(Player("Ann", "G:1", 0));
    Service().AddPlayer(Player("Bob", "G:2", 0));
    AddScore("runs", "G:1", 10);
    AddScore("runs", "G:2", 20);
    AddScore("runs", "G:3", 30);
    // Hold the service's worker so the players are not resolved yet.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Service().Post([released] { released.wait(); });
    GameCenterLeaderboardRecord* record =
        GcLeaderboardLoadScores(NewLeaderboardOwner(), "runs", 1, 10, Ids({"G:1", "G:2"}), 0, 2, NewCallback());
    EXPECT_FALSE(GcLeaderboardLoading(record));
    release.set_value();
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].arrayValues, (std::vector<double>{20, 10})); // only the chosen players
    GcLeaderboardDispose(record);
    GcLeaderboardDispose(nullptr);
}

TEST_F(GameCenterAchievementsTest, DisposingOfALeaderboardBeforeItsPlayersAreResolvedStopsTheLoad)
{
    Service().AddPlayer(Player("Ann", "G:1", 0));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Service().Post([released] { released.wait(); });
    GameCenterLeaderboardRecord* record =
        GcLeaderboardLoadScores(NewLeaderboardOwner(), "runs", 1, 10, Ids({"G:1"}), 0, 2, NewCallback());
    GcLeaderboardDispose(record);
    release.set_value();
    Settle();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GameCenterPendingCallbackCount(), 0);
}

TEST_F(GameCenterAchievementsTest, AFailedPlayerLookupFallsBackToAPlainLeaderboard)
{
    AddScore("runs", "G:1", 10);
    AddScore("runs", "G:9", 20);
    Service().FailRequests(ServiceRequest::LoadPlayers, 1, "offline");
    LogRecorder log;
    GameCenterLeaderboardRecord* record =
        GcLeaderboardLoadScores(NewLeaderboardOwner(), "runs", 1, 10, Ids({"G:1"}), 0, 2, NewCallback());
    Settle();
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0].arrayValues, (std::vector<double>{20, 10}));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages[0], "Failed to init leaderboard with player ids (G:1)\n");
    GcLeaderboardDispose(record);
}

TEST_F(GameCenterAchievementsTest, AFailedLeaderboardLoadQueuesZero)
{
    Service().FailRequests(ServiceRequest::LoadScores, 1, "offline");
    GameCenterLeaderboardRecord* record = GcLeaderboardLoadScores(NewLeaderboardOwner(), "runs", 1, 10, nullptr, 0, 2, NewCallback());
    Settle();
    EXPECT_TRUE(Calls().empty());
    Frame();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].method, "LeaderboardCallbackWrapper");
    EXPECT_EQ(Calls()[0].ints, std::vector<int64_t>{0});
    GcLeaderboardDispose(record);
}

TEST_F(GameCenterAchievementsTest, ViewsAreNotShownWithoutAnApplicationController)
{
    GameCenterShowAchievementsUI();
    EXPECT_EQ(GameCenterAchievementWrapper(), nullptr);
    GameCenterShowLeaderboardUI();
    GameCenterShowSpecificLeaderboardUI("runs", 1);
    EXPECT_EQ(GameCenterLeaderboardWrapper(), nullptr);
}
} // namespace

namespace
{
class GameCenterViewsTest : public GameCenterFixture
{
protected:
    void SetUp() override
    {
        GameCenterFixture::SetUp();
        // The engine's focus follows the build settings manager.
        ::Object* settings = ::Object::CreateByType(BuildSettings::GetTypeStatic(), BuildSettings::GetTypeStatic());
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        SetGlobalManager(kBuildSettingsIndex, settings);
        SetPlayerFocus(true, true);
    }
    void TearDown() override
    {
        SetGlobalManager(kBuildSettingsIndex, nullptr);
        GameCenterFixture::TearDown();
    }

    UIKitViewController m_Root;
};

TEST_F(GameCenterViewsTest, TheAchievementsViewTakesFocusUntilThePlayerClosesIt)
{
    auto* wrapper = DAVOR_NEW(AchievementWrapper, kMemManager)();
    ASSERT_TRUE(wrapper->ShowAchievementsUI(&m_Root));
    auto* view = static_cast<GameKit::GKGameCenterViewController*>(GameKit::PresentedViewController(&m_Root));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, wrapper->m_AchievementsView);
    EXPECT_EQ(view->viewState, GameKit::kViewStateAchievements);
    EXPECT_EQ(view->delegate, wrapper);
    EXPECT_FALSE(GetPlayerFocus());
    view->Finish(); // the wrapper goes with its view
    EXPECT_EQ(GameKit::PresentedViewController(&m_Root), nullptr);
    EXPECT_TRUE(GetPlayerFocus());
}

TEST_F(GameCenterViewsTest, TheLeaderboardViewShowsAllOrTheChosenLeaderboard)
{
    struct Case
    {
        const char* name;
        const char* identifier;
        int32_t timeScope;
        const char* shownIdentifier;
        int32_t shownTimeScope;
    };
    const Case cases[] = {{"all", nullptr, 1, "", GameKit::kTimeScopeToday}, {"chosen", "runs", 1, "runs", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* wrapper = DAVOR_NEW(LeaderboardWrapper, kMemManager)();
        ASSERT_TRUE(wrapper->ShowLeaderboardUI(&m_Root, c.identifier, c.timeScope));
        auto* view = static_cast<GameKit::GKGameCenterViewController*>(GameKit::PresentedViewController(&m_Root));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->viewState, GameKit::kViewStateLeaderboards);
        EXPECT_EQ(view->leaderboardIdentifier, c.shownIdentifier);
        EXPECT_EQ(view->leaderboardTimeScope, c.shownTimeScope);
        EXPECT_FALSE(GetPlayerFocus());
        view->Finish();
        EXPECT_TRUE(GetPlayerFocus());
    }
}

TEST_F(GameCenterViewsTest, AViewThatCannotBeShownLeavesFocusAlone)
{
    auto* wrapper = DAVOR_NEW(AchievementWrapper, kMemManager)();
    EXPECT_FALSE(wrapper->ShowAchievementsUI(nullptr));
    EXPECT_EQ(wrapper->m_AchievementsView, nullptr);
    EXPECT_TRUE(GetPlayerFocus());
    DAVOR_DELETE(wrapper, kMemManager);
}
} // namespace

namespace
{
TEST_F(GameCenterAchievementsTest, WithoutTheFrameworkEveryOperationAnswersItsFailure)
{
    Service().SetFrameworkPresent(false);
    GameCenterLoadAchievements(NewCallback());
    GameCenterLoadScores("runs", NewCallback());
    EXPECT_EQ(Names(), (std::vector<std::string>{"AchievementCallbackWrapper", "ScoreLoaderCallbackWrapper"}));
    EXPECT_TRUE(Calls()[0].arrayTexts.empty());
    EXPECT_EQ(Calls()[1].ints, std::vector<int64_t>{0});

    ClearCalls();
    GameCenterLoadAchievementDescriptions(NewCallback());
    GameCenterReportProgress("first-hit", 10, NewCallback());
    GameCenterResetAllAchievements();
    GameCenterReportScore(5, "runs", NewCallback());
    GameCenterLeaderboardRecord* record = GcLeaderboardLoadScores(NewLeaderboardOwner(), "runs", 1, 10, nullptr, 0, 2, NewCallback());
    EXPECT_FALSE(GcLeaderboardLoading(record));
    EXPECT_TRUE(Calls().empty());
    for (int frame = 0; frame < 6; ++frame)
        Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ClearAchievementDescriptions", "TriggerAchievementDescriptionCallback",
                                                 "ProgressCallbackWrapper", "TriggerResetAchievementCallback",
                                                 "ScoreCallbackWrapper", "LeaderboardCallbackWrapper"}));
    for (const Call& call : Calls())
    {
        if (!call.ints.empty())
        {
            EXPECT_EQ(call.ints, std::vector<int64_t>{0}) << call.method;
        }
    }
    GcLeaderboardDispose(record);
}
} // namespace
