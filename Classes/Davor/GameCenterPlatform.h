// The native side of the scripts' Game Center platform: the game-service framework found at run
// time, the process-wide state, the two ways results reach the scripts' static methods (at once on
// the answering thread, or queued and delivered one per frame on the main thread), images, and
// the player operations (authentication, the local player, friends, users by identifier).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKit.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypes.h"

inline constexpr const char* kGameCenterAssembly = "DavorEngine.GameCenterModule.dll";
inline constexpr const char* kGameCenterNamespace = "DavorEngine.SocialPlatforms.GameCenter";

// ---- the framework's classes, found once by name ----

enum GameKitClass : int32_t
{
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKGameCenterViewController,
    kGKLocalPlayer,
    kGameKitClassCount
};

// Loads the framework on first use (once, whatever the outcome) and answers the class, or null
// when it is missing.
const void* GetGameKitClass(GameKitClass which);

// ---- state ----

struct GameCenterState
{
    bool available = false;
    // The local user's image (a script Texture2D), held strongly; empty when none.
    ScriptingGCHandle localUserImage;
};

// Created by the first player operation, on the scripting thread; never freed.
GameCenterState& GetGameCenterState();

// The record handed to scripts for one player.
struct GcUserProfileData
{
    ScriptingObjectPtr userName;
    ScriptingObjectPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};

// ---- delivering results to scripts ----

// Calls the static method of GameCenterPlatform now, on this thread (attached to the script
// runtime for the call).
void GameCenterInvokeNow(const char* methodName, const ScriptingArguments& arguments);
// Calls the method of that name on the script object (a GcLeaderboard) now.
void GameCenterInvokeOnObject(ScriptingObjectPtr target, const char* methodName, const ScriptingArguments& arguments);
// Queues a call of the static method; the callback object, when there is one, is held strongly
// and becomes the first argument. Script references among the arguments are held until the call.
// Any thread.
void GameCenterQueueCallback(const char* methodName, ScriptingObjectPtr callbackObject, const ScriptingArguments& arguments);
// Queues native work for the main thread (view presentation, focus) in order with the calls.
void GameCenterQueueMainThreadWork(std::function<void()> work);
// The player-loop step: runs queued main-thread work up to the oldest queued call and delivers
// that one call. Main thread.
void GameCenterExecuteQueuedCallback();
// Pending queued calls (not main-thread work).
int32_t GameCenterPendingCallbackCount();

// A strong hold on a script object shared by the closures that answer for it; released when the
// last one goes.
class GameCenterScriptHold
{
public:
    explicit GameCenterScriptHold(ScriptingObjectPtr object);
    ~GameCenterScriptHold();
    GameCenterScriptHold(const GameCenterScriptHold&) = delete;
    GameCenterScriptHold& operator=(const GameCenterScriptHold&) = delete;
    ScriptingObjectPtr Get() const;

private:
    ScriptingGCHandle m_Handle;
};
using GameCenterScriptHoldPtr = std::shared_ptr<GameCenterScriptHold>;

// ---- images ----

// A new 76 × 76 ARGB32 texture's script object (contents not filled).
ScriptingObjectPtr GameCenterPlaceholderImage();
// A texture of the image's size in points filled from its PNG data; null image: an empty texture.
ScriptingObjectPtr GameCenterTextureFromImage(const GameKit::GKImage* image);
ScriptingObjectPtr GameCenterImageFromPhoto(const GameKit::GKImage* photo, const GameKit::GKError* error);

// A script string from UTF-8, or null for an empty text (texts the service leaves missing).
ScriptingObjectPtr GameCenterStringOrNull(const std::string& text);

// ---- player operations ----

void GameCenterAuthenticate();
bool GameCenterGetAuthenticated();
bool GameCenterGetIsUnderage();
// New script strings; empty when missing.
ScriptingObjectPtr GameCenterUserName();
ScriptingObjectPtr GameCenterUserID();
ScriptingObjectPtr GameCenterGetUserImage();
void GameCenterLoadFriends(ScriptingObjectPtr callbackObject);
// `identifiers`: a script array of strings, or null.
void GameCenterLoadUsers(ScriptingObjectPtr identifiers, ScriptingObjectPtr callbackObject);

// The player-list steps the operations above share.
namespace PlayerWrapper
{
using Completion = std::function<void()>;
using IsFriendTest = std::function<int32_t(const GameKit::GKPlayer&)>;

void LoadFriends(Completion completion);
void LoadUserIds(const std::vector<std::string>* identifiers, bool friends, Completion completion);
void ProcessUsers(const std::vector<GameKit::GKPlayerPtr>& players, bool friends, Completion completion, IsFriendTest isFriend);
void ProcessNonFriendUsersUsingNewAPI(const std::vector<GameKit::GKPlayerPtr>& players, Completion completion,
                                      const std::vector<GameKit::GKPlayerPtr>& friends);
} // namespace PlayerWrapper

// Tells the engine the application lost (false) or regained (true) focus. Main thread.
void GameCenterApplyFocus(bool focused);
