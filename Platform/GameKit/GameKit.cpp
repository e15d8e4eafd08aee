#include "Platform/GameKit/GameKit.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <thread>

#include "Platform/GameKit/LocalGameService.h"

namespace GameKit
{
namespace
{
constexpr const char* kClassNames[] = {"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
                                       "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};

GKErrorPtr MakeError(int32_t code, const char* text)
{
    auto error = std::make_shared<GKError>();
    error->code = code;
    error->localizedDescription = text != nullptr ? text : "";
    return error;
}

std::string DescribeDate(double seconds)
{
    const time_t whole = static_cast<time_t>(seconds);
    struct tm parts;
    gmtime_r(&whole, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

double Now()
{
    return static_cast<double>(std::time(nullptr));
}

// The worker: one thread, started on first use and kept to process exit (it may be attached to
// the script runtime by the handlers it runs, so it never ends under the collector).
class Worker
{
public:
    void Post(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Started)
        {
            m_Started = true;
            std::thread([this] { Run(); }).detach();
        }
        m_Queue.push_back(std::move(work));
        m_Wake.notify_all();
    }

    void WaitUntilIdle()
    {
        if (IsWorkerThread())
            return;
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Idle.wait(lock, [this] { return m_Queue.empty() && !m_Busy; });
    }

    bool IsWorkerThread() const { return std::this_thread::get_id() == m_ThreadId; }

private:
    void Run()
    {
        m_ThreadId = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return !m_Queue.empty(); });
            std::function<void()> work = std::move(m_Queue.front());
            m_Queue.pop_front();
            m_Busy = true;
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            m_Busy = false;
            if (m_Queue.empty())
                m_Idle.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Queue;
    bool m_Started = false;
    bool m_Busy = false;
    std::thread::id m_ThreadId;
};

Worker& TheWorker()
{
    // Never destroyed: the detached thread uses it until the process ends.
    static Worker* s_Worker = new Worker();
    return *s_Worker;
}

struct Presentation
{
    UIKitViewController* presenter;
    UIKitViewController* presented;
};
std::mutex s_PresentationMutex;
std::vector<Presentation> s_Presentations;
} // namespace

// ---- the local service ----

struct LocalGameService::Impl
{
    mutable std::mutex mutex;
    bool frameworkPresent = true;
    ServicePlayer local;
    bool underage = false;
    bool authenticated = false;
    bool asksForViewController = false;
    bool authSucceeds = true;
    std::string authErrorText;
    GKLocalPlayer::AuthenticateHandler pendingHandler;
    GKGameCenterViewController authController;
    std::map<std::string, ServicePlayer> players;
    std::vector<std::string> friends;
    bool offersFriendPlayers = true;
    std::vector<std::shared_ptr<const GKAchievementDescription>> descriptions;
    std::map<std::string, ServicePlayer> descriptionImages;
    std::map<std::string, ServiceAchievement> achievements;
    std::vector<Report> reports;
    std::vector<GKScore> scores;
    std::map<std::string, std::string> titles;
    struct Failure
    {
        int32_t count = 0;
        std::string text;
    };
    Failure failures[static_cast<int>(ServiceRequest::Count)];
};

LocalGameService::LocalGameService() : m_Impl(new Impl())
{
}

LocalGameService& LocalGameService::Get()
{
    static LocalGameService* s_Service = new LocalGameService();
    return *s_Service;
}

void LocalGameService::Reset()
{
    WaitUntilIdle();
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl& s = *m_Impl;
    s.frameworkPresent = true;
    s.local = ServicePlayer();
    s.underage = false;
    s.authenticated = false;
    s.asksForViewController = false;
    s.authSucceeds = true;
    s.authErrorText.clear();
    s.pendingHandler = nullptr;
    s.players.clear();
    s.friends.clear();
    s.offersFriendPlayers = true;
    s.descriptions.clear();
    s.descriptionImages.clear();
    s.achievements.clear();
    s.reports.clear();
    s.scores.clear();
    s.titles.clear();
    for (Impl::Failure& failure : s.failures)
        failure = Impl::Failure();
}

void LocalGameService::SetFrameworkPresent(bool present)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->frameworkPresent = present;
}

bool LocalGameService::IsFrameworkPresent() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->frameworkPresent;
}

void LocalGameService::SetLocalPlayer(const ServicePlayer& player, bool underage)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->local = player;
    m_Impl->underage = underage;
}

void LocalGameService::SetAuthentication(bool asksForViewController, bool succeeds, const char* errorText)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->asksForViewController = asksForViewController;
    m_Impl->authSucceeds = succeeds;
    m_Impl->authErrorText = errorText != nullptr ? errorText : "";
}

void LocalGameService::SetAuthenticated(bool authenticated)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->authenticated = authenticated;
}

UIKitViewController* LocalGameService::AuthenticationViewController()
{
    return &m_Impl->authController;
}

void LocalGameService::StartAuthentication(GKLocalPlayer::AuthenticateHandler handler)
{
    bool asks;
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->pendingHandler = handler;
        asks = m_Impl->asksForViewController;
    }
    if (asks)
        Post([this, handler] { handler(&m_Impl->authController, nullptr); });
    else
        ResolveAuthentication();
}

void LocalGameService::ResolveAuthentication()
{
    GKLocalPlayer::AuthenticateHandler handler;
    GKErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        handler = m_Impl->pendingHandler;
        if (!handler)
            return;
        m_Impl->authenticated = m_Impl->authSucceeds;
        if (!m_Impl->authSucceeds && !m_Impl->authErrorText.empty())
            error = MakeError(2, m_Impl->authErrorText.c_str());
    }
    Post([handler, error] { handler(nullptr, error); });
}

void LocalGameService::AddPlayer(const ServicePlayer& player)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->players[player.playerID] = player;
}

void LocalGameService::AddFriend(const std::string& playerID)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->friends.push_back(playerID);
}

void LocalGameService::SetOffersFriendPlayers(bool offers)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->offersFriendPlayers = offers;
}

void LocalGameService::AddAchievementDescription(const GKAchievementDescription& description, const ServicePlayer& imageSource)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->descriptions.push_back(std::make_shared<GKAchievementDescription>(description));
    m_Impl->descriptionImages[description.identifier] = imageSource;
}

void LocalGameService::SetAchievement(const ServiceAchievement& achievement)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->achievements[achievement.identifier] = achievement;
}

bool LocalGameService::FindAchievement(const std::string& identifier, ServiceAchievement& out) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto it = m_Impl->achievements.find(identifier);
    if (it == m_Impl->achievements.end())
        return false;
    out = it->second;
    return true;
}

std::vector<LocalGameService::Report> LocalGameService::AchievementReports() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->reports;
}

void LocalGameService::AddScore(const GKScore& score)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->scores.push_back(score);
}

std::vector<GKScore> LocalGameService::Scores(const std::string& leaderboardIdentifier) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::vector<GKScore> out;
    for (const GKScore& score : m_Impl->scores)
        if (score.leaderboardIdentifier == leaderboardIdentifier)
            out.push_back(score);
    return out;
}

void LocalGameService::SetLeaderboardTitle(const std::string& leaderboardIdentifier, const std::string& title)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->titles[leaderboardIdentifier] = title;
}

void LocalGameService::FailRequests(ServiceRequest request, int32_t count, const char* errorText)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl::Failure& failure = m_Impl->failures[static_cast<int>(request)];
    failure.count = count;
    failure.text = errorText != nullptr ? errorText : "";
}

GKErrorPtr LocalGameService::TakeFailure(ServiceRequest request)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl::Failure& failure = m_Impl->failures[static_cast<int>(request)];
    if (failure.count <= 0)
        return nullptr;
    --failure.count;
    return MakeError(1, failure.text.c_str());
}

void LocalGameService::Post(std::function<void()> work)
{
    TheWorker().Post(std::move(work));
}

void LocalGameService::WaitUntilIdle()
{
    TheWorker().WaitUntilIdle();
}

bool LocalGameService::IsWorkerThread() const
{
    return TheWorker().IsWorkerThread();
}

bool LocalGameService::LocalAuthenticated() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->authenticated;
}

bool LocalGameService::LocalUnderage() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->underage;
}

ServicePlayer LocalGameService::LocalPlayer() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->local;
}

bool LocalGameService::OffersFriendPlayers() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->offersFriendPlayers;
}

GKPlayerPtr LocalGameService::FindPlayer(const std::string& playerID) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto it = m_Impl->players.find(playerID);
    if (it == m_Impl->players.end())
        return nullptr;
    auto player = std::make_shared<GKPlayer>();
    player->alias = it->second.alias;
    player->playerID = it->second.playerID;
    player->isFriend = std::find(m_Impl->friends.begin(), m_Impl->friends.end(), playerID) != m_Impl->friends.end();
    return player;
}

std::vector<GKPlayerPtr> LocalGameService::FriendPlayers() const
{
    std::vector<std::string> ids;
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        ids = m_Impl->friends;
    }
    std::vector<GKPlayerPtr> out;
    for (const std::string& id : ids)
        if (GKPlayerPtr player = FindPlayer(id))
            out.push_back(player);
    return out;
}

bool LocalGameService::FindPhoto(const std::string& playerID, ServicePlayer& out) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (playerID == m_Impl->local.playerID && !playerID.empty())
    {
        out = m_Impl->local;
        return true;
    }
    auto it = m_Impl->players.find(playerID);
    if (it == m_Impl->players.end())
        return false;
    out = it->second;
    return true;
}

std::vector<std::shared_ptr<const GKAchievementDescription>> LocalGameService::Descriptions() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->descriptions;
}

bool LocalGameService::FindDescriptionImage(const std::string& identifier, ServicePlayer& out) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto it = m_Impl->descriptionImages.find(identifier);
    if (it == m_Impl->descriptionImages.end())
        return false;
    out = it->second;
    return true;
}

std::vector<ServiceAchievement> LocalGameService::Achievements() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::vector<ServiceAchievement> out;
    for (const auto& entry : m_Impl->achievements)
        out.push_back(entry.second);
    return out;
}

void LocalGameService::StoreReports(const std::vector<GKAchievementPtr>& achievements)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (const GKAchievementPtr& achievement : achievements)
    {
        if (achievement == nullptr)
            continue;
        ServiceAchievement& stored = m_Impl->achievements[achievement->identifier];
        stored.identifier = achievement->identifier;
        stored.percentComplete = achievement->PercentComplete();
        stored.lastReportedDate = Now();
        m_Impl->reports.push_back({achievement->identifier, stored.percentComplete, achievement->ShowsCompletionBanner()});
    }
}

void LocalGameService::ResetAchievements()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->achievements.clear();
}

void LocalGameService::StoreScores(const std::vector<GKScore>& scores)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (GKScore score : scores)
    {
        score.date = Now();
        score.playerID = m_Impl->local.playerID;
        score.formattedValue = std::to_string(score.value);
        m_Impl->scores.push_back(score);
    }
}

void LocalGameService::FillLeaderboard(GKLeaderboard& leaderboard, std::vector<GKScore>& out)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    const double now = Now();
    const double window = leaderboard.timeScope == kTimeScopeToday ? 86400.0 : leaderboard.timeScope == kTimeScopeWeek ? 7 * 86400.0 : -1.0;
    std::vector<GKScore> all;
    for (const GKScore& score : m_Impl->scores)
    {
        if (score.leaderboardIdentifier != leaderboard.identifier)
            continue;
        if (window >= 0.0 && now - score.date > window)
            continue;
        if (leaderboard.m_HasPlayers)
        {
            bool chosen = false;
            for (const GKPlayerPtr& player : leaderboard.m_Players)
                chosen = chosen || (player != nullptr && player->playerID == score.playerID);
            if (!chosen)
                continue;
        }
        else if (leaderboard.playerScope == kPlayerScopeFriendsOnly && score.playerID != m_Impl->local.playerID &&
                 std::find(m_Impl->friends.begin(), m_Impl->friends.end(), score.playerID) == m_Impl->friends.end())
            continue;
        all.push_back(score);
    }
    std::stable_sort(all.begin(), all.end(), [](const GKScore& a, const GKScore& b) { return a.value > b.value; });
    std::shared_ptr<const GKScore> localScore;
    for (size_t i = 0; i < all.size(); ++i)
    {
        all[i].rank = static_cast<int32_t>(i + 1);
        if (localScore == nullptr && !m_Impl->local.playerID.empty() && all[i].playerID == m_Impl->local.playerID)
            localScore = std::make_shared<GKScore>(all[i]);
    }
    // Ranks start at 1; a range outside the ranked scores gives none.
    const uint64_t first = leaderboard.range.location == 0 ? 1 : leaderboard.range.location;
    for (uint64_t rank = first; rank < first + leaderboard.range.length && rank <= all.size(); ++rank)
        out.push_back(all[rank - 1]);
    auto title = m_Impl->titles.find(leaderboard.identifier);
    std::lock_guard<std::mutex> boardLock(leaderboard.m_Mutex);
    leaderboard.m_LocalScore = localScore;
    leaderboard.m_MaxRange = static_cast<uint32_t>(all.size());
    leaderboard.m_Title = title != m_Impl->titles.end() ? title->second : std::string();
}

// ---- framework ----

bool LoadFramework(const char* bundlePath)
{
    return bundlePath != nullptr && std::strcmp(bundlePath, kFrameworkPath) == 0 && LocalGameService::Get().IsFrameworkPresent();
}

const void* LookUpClass(const char* name)
{
    if (name == nullptr || !LocalGameService::Get().IsFrameworkPresent())
        return nullptr;
    for (const char* known : kClassNames)
        if (std::strcmp(known, name) == 0)
            return known;
    return nullptr;
}

// ---- players ----

namespace
{
void AnswerPhoto(const std::string& playerID, GKImageHandler handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, playerID, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadPhoto))
        {
            handler(nullptr, failure);
            return;
        }
        ServicePlayer player;
        if (!service.FindPhoto(playerID, player) || player.photoPng.empty())
        {
            handler(nullptr, MakeError(3, "The requested photo is not available."));
            return;
        }
        auto image = std::make_shared<GKImage>();
        image->width = player.photoWidth;
        image->height = player.photoHeight;
        image->png = player.photoPng;
        handler(image, nullptr);
    });
}
} // namespace

void GKPlayer::LoadPhoto(GKImageHandler handler) const
{
    AnswerPhoto(playerID, std::move(handler));
}

void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, GKPlayersHandler handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, identifiers, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadPlayers))
        {
            handler({}, failure);
            return;
        }
        std::vector<GKPlayerPtr> players;
        for (const std::string& id : identifiers)
            if (GKPlayerPtr player = service.FindPlayer(id))
                players.push_back(player);
        handler(players, nullptr);
    });
}

GKLocalPlayer& GKLocalPlayer::Local()
{
    static GKLocalPlayer s_Local;
    return s_Local;
}

bool GKLocalPlayer::IsAuthenticated() const { return LocalGameService::Get().LocalAuthenticated(); }
bool GKLocalPlayer::IsUnderage() const { return LocalGameService::Get().LocalUnderage(); }
std::string GKLocalPlayer::Alias() const { return LocalGameService::Get().LocalPlayer().alias; }
std::string GKLocalPlayer::PlayerID() const { return LocalGameService::Get().LocalPlayer().playerID; }

void GKLocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    LocalGameService& service = LocalGameService::Get();
    if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::Authenticate))
    {
        service.SetAuthenticated(false);
        service.Post([handler, failure] { handler(nullptr, failure); });
        return;
    }
    service.StartAuthentication(std::move(handler));
}

void GKLocalPlayer::LoadPhoto(GKImageHandler handler) const
{
    AnswerPhoto(PlayerID(), std::move(handler));
}

bool GKLocalPlayer::OffersFriendPlayers() const
{
    return LocalGameService::Get().OffersFriendPlayers();
}

void GKLocalPlayer::LoadFriendPlayers(GKPlayersHandler handler) const
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadFriends))
            handler({}, failure);
        else
            handler(service.FriendPlayers(), nullptr);
    });
}

void GKLocalPlayer::LoadFriendIdentifiers(std::function<void(std::vector<std::string>, GKErrorPtr)> handler) const
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadFriends))
        {
            handler({}, failure);
            return;
        }
        std::vector<std::string> ids;
        for (const GKPlayerPtr& player : service.FriendPlayers())
            ids.push_back(player->playerID);
        handler(ids, nullptr);
    });
}

// ---- achievements ----

void GKAchievementDescription::LoadImage(GKImageHandler handler) const
{
    LocalGameService& service = LocalGameService::Get();
    std::string id = identifier;
    service.Post([&service, id, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadAchievementImage))
        {
            handler(nullptr, failure);
            return;
        }
        ServicePlayer source;
        if (!service.FindDescriptionImage(id, source) || source.photoPng.empty())
        {
            handler(nullptr, MakeError(3, "The requested image is not available."));
            return;
        }
        auto image = std::make_shared<GKImage>();
        image->width = source.photoWidth;
        image->height = source.photoHeight;
        image->png = source.photoPng;
        handler(image, nullptr);
    });
}

void GKAchievementDescription::LoadAll(
    std::function<void(std::vector<std::shared_ptr<const GKAchievementDescription>>, GKErrorPtr)> handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadAchievementDescriptions))
            handler({}, failure);
        else
            handler(service.Descriptions(), nullptr);
    });
}

double GKAchievement::PercentComplete() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Percent;
}

void GKAchievement::SetPercentComplete(double percent)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Percent = percent;
}

bool GKAchievement::Hidden() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Hidden;
}

double GKAchievement::LastReportedDate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Date;
}

bool GKAchievement::ShowsCompletionBanner() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Banner;
}

void GKAchievement::SetShowsCompletionBanner(bool show)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Banner = show;
}

std::string GKAchievement::LastReportedDateDescription() const
{
    return DescribeDate(LastReportedDate());
}

void GKAchievement::LoadAchievements(std::function<void(std::vector<std::shared_ptr<GKAchievement>>, GKErrorPtr)> handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadAchievements))
        {
            handler({}, failure);
            return;
        }
        std::vector<std::shared_ptr<GKAchievement>> out;
        for (const ServiceAchievement& stored : service.Achievements())
        {
            auto achievement = std::make_shared<GKAchievement>(stored.identifier);
            achievement->m_Percent = stored.percentComplete;
            achievement->m_Hidden = stored.hidden;
            achievement->m_Date = stored.lastReportedDate;
            out.push_back(achievement);
        }
        handler(out, nullptr);
    });
}

void GKAchievement::Report(const std::vector<std::shared_ptr<GKAchievement>>& achievements, std::function<void(GKErrorPtr)> handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, achievements, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::ReportAchievements))
        {
            handler(failure);
            return;
        }
        service.StoreReports(achievements);
        handler(nullptr);
    });
}

void GKAchievement::ResetAll(std::function<void(GKErrorPtr)> handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::ResetAchievements))
        {
            handler(failure);
            return;
        }
        service.ResetAchievements();
        handler(nullptr);
    });
}

// ---- scores and leaderboards ----

std::string GKScore::DateDescription() const
{
    return DescribeDate(date);
}

void GKScore::Report(const std::vector<GKScore>& scores, std::function<void(GKErrorPtr)> handler)
{
    LocalGameService& service = LocalGameService::Get();
    service.Post([&service, scores, handler] {
        if (GKErrorPtr failure = service.TakeFailure(ServiceRequest::ReportScores))
        {
            handler(failure);
            return;
        }
        service.StoreScores(scores);
        handler(nullptr);
    });
}

bool GKLeaderboard::IsLoading() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Loading;
}

void GKLeaderboard::LoadScores(std::function<void(std::vector<GKScore>, GKErrorPtr)> handler)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Loading = true;
    }
    LocalGameService& service = LocalGameService::Get();
    std::shared_ptr<GKLeaderboard> self = shared_from_this();
    service.Post([&service, self, handler] {
        std::vector<GKScore> scores;
        GKErrorPtr failure = service.TakeFailure(ServiceRequest::LoadScores);
        if (failure == nullptr)
            service.FillLeaderboard(*self, scores);
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Loading = false;
        }
        handler(scores, failure);
    });
}

std::shared_ptr<const GKScore> GKLeaderboard::LocalPlayerScore() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LocalScore;
}

uint32_t GKLeaderboard::MaxRange() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaxRange;
}

std::string GKLeaderboard::Title() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Title;
}

// ---- presentation ----

bool PresentViewController(UIKitViewController* presenter, UIKitViewController* controller, bool animated)
{
    if (presenter == nullptr || controller == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(s_PresentationMutex);
        for (const Presentation& p : s_Presentations)
            if (p.presenter == presenter || p.presented == controller)
                return false;
        s_Presentations.push_back({presenter, controller});
    }
    controller->ViewWillAppear(animated);
    controller->ViewDidAppear(animated);
    return true;
}

UIKitViewController* PresentedViewController(UIKitViewController* presenter)
{
    std::lock_guard<std::mutex> lock(s_PresentationMutex);
    for (const Presentation& p : s_Presentations)
        if (p.presenter == presenter)
            return p.presented;
    return nullptr;
}

bool DismissViewController(UIKitViewController* controller, bool animated)
{
    {
        std::lock_guard<std::mutex> lock(s_PresentationMutex);
        auto it = std::find_if(s_Presentations.begin(), s_Presentations.end(),
                               [controller](const Presentation& p) { return p.presented == controller; });
        if (it == s_Presentations.end())
            return false;
        s_Presentations.erase(it);
    }
    controller->ViewWillDisappear(animated);
    controller->ViewDidDisappear(animated);
    return true;
}
} // namespace GameKit
