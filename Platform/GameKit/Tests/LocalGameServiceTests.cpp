#include "Platform/GameKit/LocalGameService.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <thread>

namespace
{
using namespace GameKit;

class LocalGameServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Service().Reset();
        ServicePlayer me;
        me.playerID = "G:0";
        Service().SetLocalPlayer(me, false);
        Service().AddFriend("G:1");
        const double now = static_cast<double>(std::time(nullptr));
        Add("G:0", 50, now);
        Add("G:1", 40, now - 3 * 86400.0); // three days old
        Add("G:2", 30, now);
        Add("G:3", 20, now - 30 * 86400.0); // a month old
    }
    static LocalGameService& Service() { return LocalGameService::Get(); }
    static void Add(const char* player, int64_t value, double date)
    {
        GKScore score;
        score.leaderboardIdentifier = "runs";
        score.playerID = player;
        score.value = value;
        score.date = date;
        Service().AddScore(score);
    }
};

TEST_F(LocalGameServiceTest, LeaderboardsFilterByScopeAndTimeAndCutTheRange)
{
    struct Case
    {
        const char* name;
        int32_t playerScope;
        int32_t timeScope;
        GKRange range;
        std::vector<int64_t> values;
        uint32_t maxRange;
    };
    const Case cases[] = {
        {"all time", kPlayerScopeGlobal, kTimeScopeAllTime, {1, 25}, {50, 40, 30, 20}, 4},
        {"week", kPlayerScopeGlobal, kTimeScopeWeek, {1, 25}, {50, 40, 30}, 3},
        {"today", kPlayerScopeGlobal, kTimeScopeToday, {1, 25}, {50, 30}, 2},
        {"friends", kPlayerScopeFriendsOnly, kTimeScopeAllTime, {1, 25}, {50, 40}, 2},
        {"middle of the range", kPlayerScopeGlobal, kTimeScopeAllTime, {2, 2}, {40, 30}, 4},
        {"past the end", kPlayerScopeGlobal, kTimeScopeAllTime, {9, 5}, {}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto board = std::make_shared<GKLeaderboard>();
        board->identifier = "runs";
        board->playerScope = c.playerScope;
        board->timeScope = c.timeScope;
        board->range = c.range;
        std::promise<std::vector<GKScore>> answer;
        board->LoadScores([&answer](std::vector<GKScore> scores, GKErrorPtr) { answer.set_value(scores); });
        std::vector<GKScore> scores = answer.get_future().get();
        std::vector<int64_t> values;
        for (const GKScore& score : scores)
            values.push_back(score.value);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(board->MaxRange(), c.maxRange);
        ASSERT_NE(board->LocalPlayerScore(), nullptr);
        EXPECT_EQ(board->LocalPlayerScore()->rank, 1);
        EXPECT_FALSE(board->IsLoading());
    }
}

TEST_F(LocalGameServiceTest, AnswersComeOnTheWorkerThreadAndPlannedFailuresAreUsedUp)
{
    Service().FailRequests(ServiceRequest::ReportScores, 1, "offline");
    std::thread::id answeredOn;
    std::vector<std::string> errors;
    for (int i = 0; i < 2; ++i)
        GKScore::Report({GKScore{"runs", 7, 0.0, "", "", 0}}, [&](GKErrorPtr error) {
            answeredOn = std::this_thread::get_id();
            errors.push_back(error != nullptr ? error->localizedDescription : "none");
        });
    Service().WaitUntilIdle();
    EXPECT_NE(answeredOn, std::this_thread::get_id());
    EXPECT_EQ(errors, (std::vector<std::string>{"offline", "none"}));
}

TEST_F(LocalGameServiceTest, WithoutTheFrameworkNothingLoadsAndNoClassIsFound)
{
    EXPECT_TRUE(LoadFramework(kFrameworkPath));
    EXPECT_NE(LookUpClass("GKLocalPlayer"), nullptr);
    EXPECT_EQ(LookUpClass("GKNoSuchClass"), nullptr);
    EXPECT_FALSE(LoadFramework("/System/Library/Frameworks/Other.framework"));
    Service().SetFrameworkPresent(false);
    EXPECT_FALSE(LoadFramework(kFrameworkPath));
    EXPECT_EQ(LookUpClass("GKLocalPlayer"), nullptr);
}
} // namespace
