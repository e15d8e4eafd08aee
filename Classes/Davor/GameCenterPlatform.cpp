#include "Classes/Davor/GameCenterPlatform.h"

#include <mutex>
#include <set>

#include "Classes/DavorAppController.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Scripting/ScriptingUtility.h"

using namespace GameKit;

// ---- framework classes ----

namespace
{
constexpr const char* kGameKitClassNames[kGameKitClassCount] = {
    "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};

const void* s_GameKitClasses[kGameKitClassCount] = {};
std::once_flag s_GameKitLoaded;

void LoadGameKitClasses()
{
    if (!GameKit::LoadFramework(GameKit::kFrameworkPath))
        return;
    for (int i = 0; i < kGameKitClassCount; ++i)
        s_GameKitClasses[i] = GameKit::LookUpClass(kGameKitClassNames[i]);
}
} // namespace

const void* GetGameKitClass(GameKitClass which)
{
    std::call_once(s_GameKitLoaded, &LoadGameKitClasses);
    return which >= 0 && which < kGameKitClassCount ? s_GameKitClasses[which] : nullptr;
}

// ---- state ----

namespace
{
void* s_CallbackDomain = nullptr;

void RecordCallbackDomain()
{
    static std::once_flag s_Recorded;
    std::call_once(s_Recorded, [] { s_CallbackDomain = ScriptingDomainGet(); });
}
} // namespace

GameCenterState& GetGameCenterState()
{
    static GameCenterState* s_State = [] {
        GameCenterState* state = DAVOR_NEW(GameCenterState, kMemManager)();
        state->available = GetGameKitClass(kGKLocalPlayer) != nullptr;
        RecordCallbackDomain();
        return state;
    }();
    return *s_State;
}

// ---- script holds ----

GameCenterScriptHold::GameCenterScriptHold(ScriptingObjectPtr object)
{
    if (object != nullptr)
        m_Handle = AcquireStrongScriptingGCHandle(object);
}

GameCenterScriptHold::~GameCenterScriptHold()
{
    ReleaseScriptingGCHandle(m_Handle);
}

ScriptingObjectPtr GameCenterScriptHold::Get() const
{
    return GetScriptingGCHandleTarget(m_Handle);
}

// ---- invocation ----

namespace
{
ScriptingClassPtr GameCenterPlatformClass()
{
    static std::atomic<ScriptingClassPtr> s_Class{nullptr};
    ScriptingClassPtr klass = s_Class.load();
    if (klass == nullptr)
    {
        klass = FindScriptingClass(kGameCenterAssembly, kGameCenterNamespace, "GameCenterPlatform");
        s_Class.store(klass);
    }
    return klass;
}

void InvokeWithArguments(ScriptingInvocation& invocation, const ScriptingArguments& arguments)
{
    static_cast<ScriptingArguments&>(invocation) = arguments;
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
}
} // namespace

void GameCenterInvokeNow(const char* methodName, const ScriptingArguments& arguments)
{
    ScopedScriptingThreadAttach attach;
    ScriptingInvocation invocation(GameCenterPlatformClass(), methodName);
    InvokeWithArguments(invocation, arguments);
}

void GameCenterInvokeOnObject(ScriptingObjectPtr target, const char* methodName, const ScriptingArguments& arguments)
{
    if (target == nullptr)
        return;
    ScopedScriptingThreadAttach attach;
    ScriptingInvocation invocation(target, methodName);
    InvokeWithArguments(invocation, arguments);
}

// ---- the pending callback queue ----

namespace
{
bool IsReferenceArgument(int32_t type)
{
    return type == kScriptingArgString || type == kScriptingArgObject || type == kScriptingArgArray;
}

struct QueuedCall
{
    core::string methodName;
    std::function<void()> work; // main-thread work instead of a call when set
    ScriptingGCHandle callback;
    ScriptingArguments arguments;
    // Script references among the arguments: the queue's memory is not scanned by the collector.
    ScriptingGCHandle holds[ScriptingArguments::kMaxArgs];
    QueuedCall* next = nullptr;

    QueuedCall() : methodName(kMemString) {}
    ~QueuedCall()
    {
        ReleaseScriptingGCHandle(callback);
        for (ScriptingGCHandle& hold : holds)
            ReleaseScriptingGCHandle(hold);
    }
};

class GameCenterCallbackQueue
{
public:
    ~GameCenterCallbackQueue()
    {
        while (QueuedCall* call = PopFront())
            DAVOR_DELETE(call, kMemManager);
    }

    void Push(QueuedCall* call)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Tail != nullptr)
            m_Tail->next = call;
        else
            m_Head = call;
        m_Tail = call;
        if (!call->work)
            ++m_Calls;
    }

    QueuedCall* PopFront()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        QueuedCall* call = m_Head;
        if (call == nullptr)
            return nullptr;
        m_Head = call->next;
        if (m_Head == nullptr)
            m_Tail = nullptr;
        call->next = nullptr;
        if (!call->work)
            --m_Calls;
        return call;
    }

    int32_t Calls()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return m_Calls;
    }

private:
    std::recursive_mutex m_Mutex;
    QueuedCall* m_Head = nullptr;
    QueuedCall* m_Tail = nullptr;
    int32_t m_Calls = 0;
};

GameCenterCallbackQueue s_CallbackQueue;
} // namespace

void GameCenterQueueCallback(const char* methodName, ScriptingObjectPtr callbackObject, const ScriptingArguments& arguments)
{
    QueuedCall* call = DAVOR_NEW(QueuedCall, kMemManager)();
    call->methodName = methodName;
    if (callbackObject != nullptr)
    {
        call->callback = AcquireStrongScriptingGCHandle(callbackObject);
        call->arguments.AddObject(callbackObject);
    }
    ScriptingArguments copy = arguments;
    for (int32_t i = 0; i < copy.count && call->arguments.count < ScriptingArguments::kMaxArgs; ++i)
    {
        const int32_t slot = call->arguments.count;
        switch (copy.types[i])
        {
            case kScriptingArgBoolean: call->arguments.AddBoolean(copy.values[i].boolean != 0); break;
            case kScriptingArgInt: call->arguments.AddInt(copy.values[i].int32); break;
            case kScriptingArgEnum: call->arguments.AddEnum(copy.values[i].int32); break;
            case kScriptingArgFloat: call->arguments.AddFloat(copy.values[i].float32); break;
            case kScriptingArgDouble: call->arguments.AddDouble(copy.values[i].float64); break;
            case kScriptingArgInt64: call->arguments.AddInt64(copy.values[i].int64); break;
            case kScriptingArgIntPtr: call->arguments.AddIntPtr(copy.values[i].intPtr); break;
            case kScriptingArgString: call->arguments.AddStringObject(static_cast<ScriptingObjectPtr>(copy.arguments[i])); break;
            case kScriptingArgArray: call->arguments.AddArray(static_cast<ScriptingObjectPtr>(copy.arguments[i])); break;
            default: call->arguments.AddObject(static_cast<ScriptingObjectPtr>(copy.arguments[i])); break;
        }
        if (IsReferenceArgument(copy.types[i]) && copy.arguments[i] != nullptr)
            call->holds[slot] = AcquireStrongScriptingGCHandle(static_cast<ScriptingObjectPtr>(copy.arguments[i]));
    }
    s_CallbackQueue.Push(call);
}

void GameCenterQueueMainThreadWork(std::function<void()> work)
{
    QueuedCall* call = DAVOR_NEW(QueuedCall, kMemManager)();
    call->work = std::move(work);
    s_CallbackQueue.Push(call);
}

void GameCenterExecuteQueuedCallback()
{
    // The call runs outside the queue's lock: answers arriving meanwhile on other threads queue
    // without waiting for the script, and a script may queue further calls.
    while (QueuedCall* call = s_CallbackQueue.PopFront())
    {
        if (call->work)
        {
            call->work();
            DAVOR_DELETE(call, kMemManager);
            continue;
        }
        ScriptingArguments arguments = call->arguments;
        GameCenterInvokeNow(call->methodName.c_str(), arguments);
        DAVOR_DELETE(call, kMemManager);
        return;
    }
}

int32_t GameCenterPendingCallbackCount()
{
    return s_CallbackQueue.Calls();
}

// ---- images ----

namespace
{
ScriptingObjectPtr MakeTexture(int32_t width, int32_t height, const std::vector<uint8_t>* png)
{
    Texture2D* texture = CreateTexture2DObject();
    if (texture == nullptr)
        return nullptr;
    if (texture->InitTexture(width, height, kTexFormatARGB32, Texture2D::kNoMipmaps, 1, -1) && png != nullptr && !png->empty())
        ImageDecodeIntoTexture(*texture, png->data(), png->size(), 0);
    return GetOrCreateScriptingWrapper(texture);
}
} // namespace

ScriptingObjectPtr GameCenterPlaceholderImage()
{
    return MakeTexture(76, 76, nullptr);
}

ScriptingObjectPtr GameCenterTextureFromImage(const GKImage* image)
{
    if (image == nullptr)
        return MakeTexture(0, 0, nullptr);
    return MakeTexture(static_cast<int32_t>(image->width), static_cast<int32_t>(image->height), &image->png);
}

ScriptingObjectPtr GameCenterImageFromPhoto(const GKImage* photo, const GKError* error)
{
    if (error == nullptr || photo != nullptr)
        return GameCenterTextureFromImage(photo);
    return GameCenterPlaceholderImage();
}

ScriptingObjectPtr GameCenterStringOrNull(const std::string& text)
{
    return text.empty() ? nullptr : ScriptingStringNew(text.c_str());
}

void GameCenterApplyFocus(bool focused)
{
    SetPlayerFocus(focused, false);
}

// ---- authentication and the local player ----

namespace
{
std::atomic<bool> s_AuthenticationViewShown{false};
// The image is stored by the service's thread and read by the scripts'.
std::mutex s_LocalUserImageMutex;

void StoreLocalUserImage(ScriptingObjectPtr image)
{
    ScriptingGCHandle handle = AcquireStrongScriptingGCHandle(image);
    std::lock_guard<std::mutex> lock(s_LocalUserImageMutex);
    std::swap(GetGameCenterState().localUserImage, handle);
    ReleaseScriptingGCHandle(handle);
}

void QueueAuthenticateResult(int32_t result, const char* text)
{
    ScriptingArguments arguments;
    arguments.AddInt(result);
    if (text != nullptr)
        arguments.AddString(text);
    else
        arguments.AddStringObject(nullptr);
    GameCenterQueueCallback("AuthenticateCallbackWrapper", nullptr, arguments);
}

void AuthenticateAnswered(UIKitViewController* viewController, GKErrorPtr error)
{
    // The service answers on its own thread; the view and the engine's focus belong to the main
    // thread, so they change there, in order with the queued results.
    if (viewController != nullptr)
    {
        GameCenterQueueMainThreadWork([viewController] {
            // Focus is lost only while the view is really up.
            if (!GameKit::PresentViewController(ShellRootViewController(), viewController, true))
                return;
            s_AuthenticationViewShown = true;
            GameCenterApplyFocus(false);
        });
        return;
    }
    GameCenterQueueMainThreadWork([] {
        if (!s_AuthenticationViewShown.exchange(false))
            return;
        GameKit::DismissViewController(GameKit::PresentedViewController(ShellRootViewController()), true);
        GameCenterApplyFocus(true);
    });
    GKLocalPlayer& player = GKLocalPlayer::Local();
    if (player.IsAuthenticated())
    {
        player.LoadPhoto([](GKImagePtr photo, GKErrorPtr photoError) {
            ScopedScriptingThreadAttach attach;
            StoreLocalUserImage(GameCenterImageFromPhoto(photo.get(), photoError.get()));
            QueueAuthenticateResult(1, nullptr);
        });
        return;
    }
    ScopedScriptingThreadAttach attach;
    QueueAuthenticateResult(0, error != nullptr ? error->localizedDescription.c_str() : nullptr);
}
} // namespace

void GameCenterAuthenticate()
{
    GameCenterState& state = GetGameCenterState();
    ScriptingArguments arguments;
    if (!state.available)
    {
        arguments.AddInt(0);
        arguments.AddString("GameCenter is not supported");
        GameCenterInvokeNow("AuthenticateCallbackWrapper", arguments);
        return;
    }
    GKLocalPlayer& player = GKLocalPlayer::Local();
    if (player.IsAuthenticated())
    {
        arguments.AddInt(1);
        arguments.AddStringObject(nullptr);
        GameCenterInvokeNow("AuthenticateCallbackWrapper", arguments);
        return;
    }
    // The handler keeps nothing of the player: the service hands it back through Local().
    player.SetAuthenticateHandler(&AuthenticateAnswered);
}

bool GameCenterGetAuthenticated()
{
    return GetGameCenterState().available && GKLocalPlayer::Local().IsAuthenticated();
}

bool GameCenterGetIsUnderage()
{
    return GetGameCenterState().available && GKLocalPlayer::Local().IsUnderage();
}

ScriptingObjectPtr GameCenterUserName()
{
    return ScriptingStringNew(GetGameCenterState().available ? GKLocalPlayer::Local().Alias().c_str() : "");
}

ScriptingObjectPtr GameCenterUserID()
{
    return ScriptingStringNew(GetGameCenterState().available ? GKLocalPlayer::Local().PlayerID().c_str() : "");
}

ScriptingObjectPtr GameCenterGetUserImage()
{
    GameCenterState& state = GetGameCenterState();
    if (GameCenterGetAuthenticated())
    {
        std::lock_guard<std::mutex> lock(s_LocalUserImageMutex);
        if (ScriptingObjectPtr image = GetScriptingGCHandleTarget(state.localUserImage))
            return image;
    }
    ScriptingObjectPtr placeholder = GameCenterPlaceholderImage();
    StoreLocalUserImage(placeholder);
    return placeholder;
}

// ---- friends and users ----

namespace
{
PlayerWrapper::Completion QueueOnCompletion(const char* methodName, ScriptingObjectPtr callbackObject, bool withResult)
{
    GameCenterScriptHoldPtr hold = std::make_shared<GameCenterScriptHold>(callbackObject);
    return [methodName, hold, withResult] {
        ScriptingArguments arguments;
        if (withResult)
            arguments.AddInt(1);
        GameCenterQueueCallback(methodName, hold->Get(), arguments);
    };
}
} // namespace

void GameCenterLoadFriends(ScriptingObjectPtr callbackObject)
{
    GetGameCenterState();
    PlayerWrapper::LoadFriends(QueueOnCompletion("TriggerFriendsCallbackWrapper", callbackObject, true));
}

void GameCenterLoadUsers(ScriptingObjectPtr identifiers, ScriptingObjectPtr callbackObject)
{
    RecordCallbackDomain();
    std::vector<std::string> ids;
    const int32_t count = identifiers != nullptr ? ScriptingArrayLength(identifiers) : 0;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(ScriptingStringToCoreString(ScriptingArrayGetRef(identifiers, i)).c_str());
    PlayerWrapper::Completion completion = QueueOnCompletion("TriggerUsersCallbackWrapper", callbackObject, false);
    PlayerWrapper::LoadUserIds(identifiers != nullptr ? &ids : nullptr, false, completion);
}

namespace PlayerWrapper
{
namespace
{
int32_t AnswerOne(const GKPlayer&)
{
    return 1;
}

// One count of photos per list handed to scripts, so overlapping loads do not finish each other.
using PhotoCounter = std::shared_ptr<std::atomic<int32_t>>;

void LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const GKPlayerPtr& player, bool friends, int32_t index, int32_t total, Completion completion,
               PhotoCounter counter)
{
    player->LoadPhoto([friends, index, total, completion, counter](GKImagePtr photo, GKErrorPtr error) {
        ScopedScriptingThreadAttach attach;
        ScriptingArguments arguments;
        arguments.AddObject(GameCenterImageFromPhoto(photo.get(), error.get()));
        arguments.AddInt(index);
        GameCenterInvokeNow(friends ? "SetFriendImage" : "SetUserImage", arguments);
        if (counter->fetch_add(1) + 1 == total)
            completion();
    });
}
} // namespace

void LoadFriends(Completion completion)
{
    if (GetGameKitClass(kGKLocalPlayer) == nullptr)
    {
        completion();
        return;
    }
    GKLocalPlayer& local = GKLocalPlayer::Local();
    if (local.OffersFriendPlayers())
    {
        local.LoadFriendPlayers([completion](std::vector<GKPlayerPtr> players, GKErrorPtr error) {
            if (error != nullptr)
                players.clear();
            ProcessUsers(players, true, completion, &AnswerOne);
        });
        return;
    }
    local.LoadFriendIdentifiers([completion](std::vector<std::string> ids, GKErrorPtr) {
        LoadUserIds(&ids, true, completion);
    });
}

void LoadUserIds(const std::vector<std::string>* identifiers, bool friends, Completion completion)
{
    if (identifiers == nullptr || identifiers->empty() || GetGameKitClass(kGKPlayer) == nullptr)
    {
        completion();
        return;
    }
    GameKit::LoadPlayersForIdentifiers(*identifiers, [friends, completion](std::vector<GKPlayerPtr> players, GKErrorPtr error) {
        if (players.empty() || error != nullptr)
        {
            completion();
            return;
        }
        if (friends)
        {
            ProcessUsers(players, true, completion, &AnswerOne);
            return;
        }
        GKLocalPlayer& local = GKLocalPlayer::Local();
        if (local.OffersFriendPlayers())
        {
            local.LoadFriendPlayers([players, completion](std::vector<GKPlayerPtr> friendPlayers, GKErrorPtr friendsError) {
                if (friendsError != nullptr)
                    friendPlayers.clear();
                ProcessNonFriendUsersUsingNewAPI(players, completion, friendPlayers);
            });
            return;
        }
        ProcessUsers(players, false, completion, [](const GKPlayer& player) { return player.isFriend ? 1 : 0; });
    });
}

void ProcessNonFriendUsersUsingNewAPI(const std::vector<GKPlayerPtr>& players, Completion completion,
                                      const std::vector<GKPlayerPtr>& friends)
{
    auto friendIds = std::make_shared<std::set<std::string>>();
    for (const GKPlayerPtr& player : friends)
        if (player != nullptr && !player->playerID.empty())
            friendIds->insert(player->playerID);
    ProcessUsers(players, false, completion, [friendIds](const GKPlayer& player) {
        return !player.playerID.empty() && friendIds->count(player.playerID) != 0 ? 1 : 0;
    });
}

void ProcessUsers(const std::vector<GKPlayerPtr>& players, bool friends, Completion completion, IsFriendTest isFriend)
{
    const int32_t total = static_cast<int32_t>(players.size());
    if (total == 0)
    {
        completion();
        return;
    }
    ScopedScriptingThreadAttach attach;
    ScriptingArguments clear;
    clear.AddInt(total);
    GameCenterInvokeNow(friends ? "ClearFriends" : "ClearUsers", clear);
    PhotoCounter counter = std::make_shared<std::atomic<int32_t>>(0);
    for (int32_t i = 0; i < total; ++i)
    {
        const GKPlayer& player = *players[i];
        GcUserProfileData data;
        data.userName = ScriptingStringNew(player.alias.c_str());
        data.userID = ScriptingStringNew(player.playerID.c_str());
        data.isFriend = isFriend(player);
        data.image = GameCenterPlaceholderImage();
        ScriptingArguments set;
        set.AddStruct(&data);
        set.AddInt(i);
        GameCenterInvokeNow(friends ? "SetFriends" : "SetUser", set);
        LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(players[i], friends, i, total, completion, counter);
    }
}

} // namespace PlayerWrapper
