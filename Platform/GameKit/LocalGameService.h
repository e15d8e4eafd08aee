// The in-process game service behind the GameKit stand-in: what it knows (the local player,
// other players, achievements, scores), how authentication goes, which requests fail, and the
// worker thread on which every answer is delivered. Headless runs and tests set it up here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKit.h"

namespace GameKit
{
enum class ServiceRequest : int32_t
{
    Authenticate,
    LoadPlayers,
    LoadFriends,
    LoadPhoto,
    LoadAchievementDescriptions,
    LoadAchievementImage,
    LoadAchievements,
    ReportAchievements,
    ResetAchievements,
    ReportScores,
    LoadScores,
    Count
};

struct ServicePlayer
{
    std::string alias;
    std::string playerID;
    // Empty: the photo request answers with an error.
    std::vector<uint8_t> photoPng;
    double photoWidth = 0.0;
    double photoHeight = 0.0;
};

struct ServiceAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    double lastReportedDate = 0.0;
};

class LocalGameService
{
public:
    static LocalGameService& Get();

    // Back to an empty service: framework present, no player authenticated, nothing known, no
    // failures planned. Waits for the worker to be idle first.
    void Reset();

    // Whether the framework bundle is installed at all.
    void SetFrameworkPresent(bool present);
    bool IsFrameworkPresent() const;

    // The local player and how authentication goes: with `asksForViewController`, the first
    // answer hands a view controller to show and the result comes once ResolveAuthentication is
    // called (the player finishing with the view); otherwise the result comes at once.
    void SetLocalPlayer(const ServicePlayer& player, bool underage);
    void SetAuthentication(bool asksForViewController, bool succeeds, const char* errorText);
    void SetAuthenticated(bool authenticated);
    // Delivers the pending result of an authentication that asked for its view controller.
    void ResolveAuthentication();
    // The view controller handed out by the last authentication that asked for one.
    UIKitViewController* AuthenticationViewController();

    void AddPlayer(const ServicePlayer& player);
    void AddFriend(const std::string& playerID);
    void SetOffersFriendPlayers(bool offers);

    void AddAchievementDescription(const GKAchievementDescription& description, const ServicePlayer& imageSource);
    void SetAchievement(const ServiceAchievement& achievement);
    bool FindAchievement(const std::string& identifier, ServiceAchievement& out) const;
    // Reports received so far: one entry per achievement reported, with the banner flag it had.
    struct Report
    {
        std::string identifier;
        double percentComplete;
        bool showsCompletionBanner;
    };
    std::vector<Report> AchievementReports() const;

    void AddScore(const GKScore& score);
    std::vector<GKScore> Scores(const std::string& leaderboardIdentifier) const;
    void SetLeaderboardTitle(const std::string& leaderboardIdentifier, const std::string& title);

    // The next `count` requests of that kind fail with the text.
    void FailRequests(ServiceRequest request, int32_t count, const char* errorText);

    // Runs the work on the worker thread, after everything posted before it.
    void Post(std::function<void()> work);
    // Returns once every posted piece of work, and everything it posted, has run.
    void WaitUntilIdle();
    // True on the worker thread.
    bool IsWorkerThread() const;

    // ---- used by the GameKit classes ----
    GKErrorPtr TakeFailure(ServiceRequest request);
    void StartAuthentication(GKLocalPlayer::AuthenticateHandler handler);
    bool LocalAuthenticated() const;
    bool LocalUnderage() const;
    ServicePlayer LocalPlayer() const;
    bool OffersFriendPlayers() const;
    std::vector<GKPlayerPtr> FriendPlayers() const;
    GKPlayerPtr FindPlayer(const std::string& playerID) const;
    bool FindPhoto(const std::string& playerID, ServicePlayer& out) const;
    std::vector<std::shared_ptr<const GKAchievementDescription>> Descriptions() const;
    bool FindDescriptionImage(const std::string& identifier, ServicePlayer& out) const;
    std::vector<ServiceAchievement> Achievements() const;
    void StoreReports(const std::vector<GKAchievementPtr>& achievements);
    void ResetAchievements();
    void StoreScores(const std::vector<GKScore>& scores);
    void FillLeaderboard(GKLeaderboard& leaderboard, std::vector<GKScore>& out);

private:
    LocalGameService();
    struct Impl;
    Impl* m_Impl;
};
} // namespace GameKit
