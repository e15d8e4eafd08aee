// The game-service framework as the shell's Game Center glue reaches it: a local player that
// authenticates, other players and friends with photos, achievement descriptions and achievements,
// scores and leaderboards, and the service's own view controller. Everything is served by an
// in-process local game service whose completion handlers run on a worker thread of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/UIKit/UIKitViewHierarchy.h"

namespace GameKit
{
// ---- framework presence and class lookup ----

inline constexpr const char* kFrameworkPath = "/System/Library/Frameworks/GameKit.framework";

// Opens and loads the framework bundle at the path: true when the framework is present and the
// path is its bundle.
bool LoadFramework(const char* bundlePath);
// A class of the loaded framework by name ("GKPlayer", "GKLocalPlayer", ...); null when the
// framework is not loaded or has no class of that name.
const void* LookUpClass(const char* name);

// ---- records ----

struct GKError
{
    int32_t code = 0;
    std::string localizedDescription;
};
using GKErrorPtr = std::shared_ptr<const GKError>;

// An image as the service hands it out: its size in points and its PNG encoding.
struct GKImage
{
    double width = 0.0;
    double height = 0.0;
    std::vector<uint8_t> png;
};
using GKImagePtr = std::shared_ptr<const GKImage>;
using GKImageHandler = std::function<void(GKImagePtr, GKErrorPtr)>;

class GKPlayer
{
public:
    // Empty alias or identifier means the service leaves it missing.
    std::string alias;
    std::string playerID;
    bool isFriend = false;

    // The small photo, answered on the worker thread.
    void LoadPhoto(GKImageHandler handler) const;
};
using GKPlayerPtr = std::shared_ptr<const GKPlayer>;
using GKPlayersHandler = std::function<void(std::vector<GKPlayerPtr>, GKErrorPtr)>;

// The players with those identifiers that the service knows, in the order asked.
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, GKPlayersHandler handler);

class GKLocalPlayer
{
public:
    using AuthenticateHandler = std::function<void(UIKitViewController*, GKErrorPtr)>;

    static GKLocalPlayer& Local();

    bool IsAuthenticated() const;
    bool IsUnderage() const;
    std::string Alias() const;
    std::string PlayerID() const;

    // Installing a handler starts authentication: the service calls it (on the worker thread)
    // with a view controller to show when it needs the player, and with no view controller once
    // it has a result. Installing another handler replaces the first.
    void SetAuthenticateHandler(AuthenticateHandler handler);
    void LoadPhoto(GKImageHandler handler) const;

    // The friend-players request; only where the service offers it.
    bool OffersFriendPlayers() const;
    void LoadFriendPlayers(GKPlayersHandler handler) const;
    // The older request: friends' identifiers.
    void LoadFriendIdentifiers(std::function<void(std::vector<std::string>, GKErrorPtr)> handler) const;
};

class GKAchievementDescription
{
public:
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;

    void LoadImage(GKImageHandler handler) const;
    static void LoadAll(std::function<void(std::vector<std::shared_ptr<const GKAchievementDescription>>, GKErrorPtr)> handler);
};

// Achievements are shared between the service's answers and the caller's cache.
class GKAchievement
{
public:
    explicit GKAchievement(std::string id) : identifier(std::move(id)) {}

    const std::string identifier;

    double PercentComplete() const;
    void SetPercentComplete(double percent);
    bool Completed() const { return PercentComplete() >= 100.0; }
    bool Hidden() const;
    // Seconds since 1970; 0 when never reported.
    double LastReportedDate() const;
    bool ShowsCompletionBanner() const;
    void SetShowsCompletionBanner(bool show);
    // "<date>" text the service gives for the last reported date.
    std::string LastReportedDateDescription() const;

    static void LoadAchievements(std::function<void(std::vector<std::shared_ptr<GKAchievement>>, GKErrorPtr)> handler);
    static void Report(const std::vector<std::shared_ptr<GKAchievement>>& achievements, std::function<void(GKErrorPtr)> handler);
    static void ResetAll(std::function<void(GKErrorPtr)> handler);

private:
    friend class LocalGameService;
    mutable std::mutex m_Mutex;
    double m_Percent = 0.0;
    bool m_Hidden = false;
    double m_Date = 0.0;
    bool m_Banner = false;
};
using GKAchievementPtr = std::shared_ptr<GKAchievement>;

struct GKScore
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    double date = 0.0;
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;

    std::string DateDescription() const;
    static void Report(const std::vector<GKScore>& scores, std::function<void(GKErrorPtr)> handler);
};

enum GKLeaderboardTimeScope : int32_t
{
    kTimeScopeToday = 0,
    kTimeScopeWeek = 1,
    kTimeScopeAllTime = 2,
};

enum GKLeaderboardPlayerScope : int32_t
{
    kPlayerScopeGlobal = 0,
    kPlayerScopeFriendsOnly = 1,
};

struct GKRange
{
    uint32_t location = 1;
    uint32_t length = 25;
};

class GKLeaderboard : public std::enable_shared_from_this<GKLeaderboard>
{
public:
    GKLeaderboard() = default;
    // A leaderboard limited to those players.
    explicit GKLeaderboard(std::vector<GKPlayerPtr> players) : m_Players(std::move(players)), m_HasPlayers(true) {}

    std::string identifier;
    int32_t timeScope = kTimeScopeAllTime;
    int32_t playerScope = kPlayerScopeGlobal;
    GKRange range;

    bool IsLoading() const;
    // Made with std::make_shared (the load keeps it alive). Answers on the worker thread; afterwards the local player's score, the maximum range and
    // the title describe the last load.
    void LoadScores(std::function<void(std::vector<GKScore>, GKErrorPtr)> handler);
    std::shared_ptr<const GKScore> LocalPlayerScore() const;
    uint32_t MaxRange() const;
    std::string Title() const;

private:
    friend class LocalGameService;
    mutable std::mutex m_Mutex;
    std::vector<GKPlayerPtr> m_Players;
    bool m_HasPlayers = false;
    bool m_Loading = false;
    std::shared_ptr<const GKScore> m_LocalScore;
    uint32_t m_MaxRange = 0;
    std::string m_Title;
};

class GKGameCenterViewController;

class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() = default;
    virtual void GameCenterViewControllerDidFinish(GKGameCenterViewController* controller) = 0;
};

enum GKGameCenterViewControllerState : int32_t
{
    kViewStateLeaderboards = 0,
    kViewStateAchievements = 1,
};

// The service's own screen of achievements or leaderboards. The player closing it tells the
// delegate (Finish).
class GKGameCenterViewController : public UIKitViewController
{
public:
    GKGameCenterControllerDelegate* delegate = nullptr;
    int32_t viewState = kViewStateLeaderboards;
    std::string leaderboardIdentifier;
    int32_t leaderboardTimeScope = kTimeScopeToday;

    void Finish() { if (delegate != nullptr) delegate->GameCenterViewControllerDidFinish(this); }
};

// ---- modal presentation over the application's controllers ----

// Shows the controller over the presenter; false (nothing shown) for a null presenter or
// controller, or when the presenter already shows one.
bool PresentViewController(UIKitViewController* presenter, UIKitViewController* controller, bool animated);
// The controller shown over the presenter, or null.
UIKitViewController* PresentedViewController(UIKitViewController* presenter);
// Takes the controller down from wherever it is shown; false when it is not shown.
bool DismissViewController(UIKitViewController* controller, bool animated);
} // namespace GameKit
