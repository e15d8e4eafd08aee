#include "Classes/Davor/GameCenterPlatform.h"

#include <gtest/gtest.h>

#include "Classes/Davor/GameCenterModule.h"
#include "Classes/Davor/Tests/GameCenterTestScripts.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"

namespace
{
using namespace GameCenterTestScripts;
using GameKit::LocalGameService;

class GameCenterPlayersTest : public GameCenterFixture
{
protected:

};

TEST_F(GameCenterPlayersTest, AuthenticateWithoutTheFrameworkAnswersAtOnceThatItIsNotSupported)
{
    Service().SetFrameworkPresent(false);
    GameCenterAuthenticate();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "AuthenticateCallbackWrapper");
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{0});
    EXPECT_EQ(calls[0].texts, std::vector<std::string>{"GameCenter is not supported"});
    EXPECT_EQ(GameCenterPendingCallbackCount(), 0);

    // The other player operations answer false, empty texts and a placeholder.
    EXPECT_FALSE(GameCenterGetAuthenticated());
    EXPECT_FALSE(GameCenterGetIsUnderage());
    EXPECT_EQ(Text(GameCenterUserName()), "");
    EXPECT_EQ(Text(GameCenterUserID()), "");
    ClearCalls();
    GameCenterLoadFriends(NewCallback());
    Frame();
    EXPECT_EQ(Names(), std::vector<std::string>{"TriggerFriendsCallbackWrapper"});
}

TEST_F(GameCenterPlayersTest, AuthenticateWhenAlreadyAuthenticatedAnswersOnceAtOnceWithNoText)
{
    Service().SetLocalPlayer(Player("Me", "G:1", 0), false);
    Service().SetAuthenticated(true);
    GameCenterAuthenticate();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{1});
    EXPECT_EQ(calls[0].texts, std::vector<std::string>{"<null>"});
    Settle();
    EXPECT_EQ(GameCenterPendingCallbackCount(), 0); // no handler was installed
}

TEST_F(GameCenterPlayersTest, AuthenticationResultIsQueuedWithThePhotoAsTheLocalUserImage)
{
    Service().SetLocalPlayer(Player("Slugger", "G:42", 12), true);
    GameCenterAuthenticate();
    Settle();
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(GameCenterPendingCallbackCount(), 1);
    Frame();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{1});
    EXPECT_TRUE(calls[0].mainThread);

    EXPECT_TRUE(GameCenterGetAuthenticated());
    EXPECT_TRUE(GameCenterGetIsUnderage());
    EXPECT_EQ(Text(GameCenterUserName()), "Slugger");
    EXPECT_EQ(Text(GameCenterUserID()), "G:42");
    Call image;
    TextureSize(image, GameCenterGetUserImage());
    EXPECT_EQ(image.textureWidth, 12);
    EXPECT_EQ(image.textureHeight, 12);
}

TEST_F(GameCenterPlayersTest, AuthenticationThatShowsItsViewAnswersAfterThePlayerFinishes)
{
    Service().SetLocalPlayer(Player("Slugger", "G:42", 0), false);
    Service().SetAuthentication(true, false, "The player cancelled.");
    GameCenterAuthenticate();
    Settle();
    Frame(); // the view goes up: no script call
    EXPECT_TRUE(Calls().empty());
    Service().ResolveAuthentication();
    Settle();
    Frame();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{0});
    EXPECT_EQ(calls[0].texts, std::vector<std::string>{"The player cancelled."});
    EXPECT_FALSE(GameCenterGetAuthenticated());
}

TEST_F(GameCenterPlayersTest, QueuedResultsReachTheScriptsOnePerFrameInOrder)
{
    for (int32_t i = 1; i <= 3; ++i)
    {
        ScriptingArguments arguments;
        arguments.AddInt(i);
        GameCenterQueueCallback("ClearUsers", nullptr, arguments);
    }
    for (int32_t frame = 1; frame <= 3; ++frame)
    {
        Frame();
        std::vector<Call> calls = Calls();
        ASSERT_EQ(calls.size(), static_cast<size_t>(frame));
        EXPECT_EQ(calls.back().ints, std::vector<int64_t>{frame});
    }
    Frame();
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(GameCenterPlayersTest, QueuedArgumentsAndCallbackObjectsSurviveCollections)
{
    ScriptingObjectPtr callback = NewCallback();
    {
        ScriptingArguments arguments;
        arguments.AddInt(1);
        GameCenterQueueCallback("TriggerFriendsCallbackWrapper", callback, arguments);
        ScriptingArguments text;
        text.AddInt(0);
        text.AddString("kept alive by the queue");
        GameCenterQueueCallback("AuthenticateCallbackWrapper", nullptr, text);
    }
    ScriptingGCCollect();
    ScriptingGCCollect();
    Frame();
    Frame();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].objects, std::vector<ScriptRuntime::Object*>{reinterpret_cast<ScriptRuntime::Object*>(callback)});
    EXPECT_EQ(calls[1].texts, std::vector<std::string>{"kept alive by the queue"});
}

TEST_F(GameCenterPlayersTest, LoadingThreeUsersHandsThemToScriptsWithPlaceholdersThenPhotos)
{
    Service().SetLocalPlayer(Player("Me", "G:0", 0), false);
    Service().AddPlayer(Player("Ann", "G:1", 8));
    Service().AddPlayer(Player("Bob", "G:2", 8));
    Service().AddPlayer(Player("", "G:3", 0)); // no alias, no photo
    Service().AddFriend("G:2");
    ScriptingObjectPtr callback = NewCallback();
    GameCenterLoadUsers(Ids({"G:1", "G:2", "G:3"}), callback);
    Settle();

    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].method, "ClearUsers");
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{3});
    const char* names[] = {"Ann", "Bob", ""};
    const char* ids[] = {"G:1", "G:2", "G:3"};
    for (int32_t i = 0; i < 3; ++i)
    {
        const Call& set = calls[1 + i];
        EXPECT_EQ(set.method, "SetUser");
        EXPECT_EQ(set.texts, (std::vector<std::string>{names[i], ids[i]}));
        EXPECT_EQ(set.ints, (std::vector<int64_t>{i == 1 ? 1 : 0, i})); // isFriend, index
        EXPECT_EQ(set.textureWidth, 76);
        EXPECT_EQ(set.textureHeight, 76);
    }
    std::vector<int64_t> imageIndices;
    for (int32_t i = 4; i < 7; ++i)
    {
        EXPECT_EQ(calls[i].method, "SetUserImage");
        imageIndices.push_back(calls[i].ints[0]);
        // A photo that failed gives a placeholder.
        EXPECT_EQ(calls[i].textureWidth, calls[i].ints[0] == 2 ? 76 : 8);
    }
    std::sort(imageIndices.begin(), imageIndices.end());
    EXPECT_EQ(imageIndices, (std::vector<int64_t>{0, 1, 2}));

    EXPECT_EQ(GameCenterPendingCallbackCount(), 1);
    Frame();
    calls = Calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[7].method, "TriggerUsersCallbackWrapper");
    EXPECT_EQ(calls[7].objects, std::vector<ScriptRuntime::Object*>{reinterpret_cast<ScriptRuntime::Object*>(callback)});
}

TEST_F(GameCenterPlayersTest, UsersWithoutTheFriendPlayersRequestAskEachPlayerWhetherItIsAFriend)
{
    Service().SetOffersFriendPlayers(false);
    Service().AddPlayer(Player("Ann", "G:1", 4));
    Service().AddPlayer(Player("Bob", "G:2", 4));
    Service().AddFriend("G:1");
    GameCenterLoadUsers(Ids({"G:1", "G:2"}), NewCallback());
    Settle();
    std::vector<Call> calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1].ints, (std::vector<int64_t>{1, 0}));
    EXPECT_EQ(calls[2].ints, (std::vector<int64_t>{0, 1}));
}

TEST_F(GameCenterPlayersTest, LoadsWithNothingToHandOverOnlyQueueTheTrigger)
{
    struct Case
    {
        const char* name;
        bool nullList;
        bool failLookup;
    };
    const Case cases[] = {{"empty list", false, false}, {"null list", true, false}, {"lookup fails", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearCalls();
        Service().AddPlayer(Player("Ann", "G:1", 4));
        if (c.failLookup)
            Service().FailRequests(GameKit::ServiceRequest::LoadPlayers, 1, "offline");
        ScriptingObjectPtr ids = c.nullList ? nullptr : c.failLookup ? Ids({"G:1"}) : Ids({});
        GameCenterLoadUsers(ids, NewCallback());
        Settle();
        EXPECT_TRUE(Calls().empty());
        Frame();
        EXPECT_EQ(Names(), std::vector<std::string>{"TriggerUsersCallbackWrapper"});
    }
}

TEST_F(GameCenterPlayersTest, FriendsAreHandedOverAsFriendsAndTheTriggerAlwaysCarriesOne)
{
    for (bool offersFriendPlayers : {true, false})
    {
        SCOPED_TRACE(offersFriendPlayers ? "friend players" : "friend identifiers");
        Service().Reset();
        ClearCalls();
        Service().SetOffersFriendPlayers(offersFriendPlayers);
        Service().AddPlayer(Player("Ann", "G:1", 4));
        Service().AddPlayer(Player("Bob", "G:2", 4));
        Service().AddFriend("G:1");
        Service().AddFriend("G:2");
        GameCenterLoadFriends(NewCallback());
        Settle();
        Frame();
        EXPECT_EQ(Names(), (std::vector<std::string>{"ClearFriends", "SetFriends", "SetFriends", "SetFriendImage",
                                                     "SetFriendImage", "TriggerFriendsCallbackWrapper"}));
        std::vector<Call> calls = Calls();
        EXPECT_EQ(calls[1].ints, (std::vector<int64_t>{1, 0}));
        EXPECT_EQ(calls[5].ints, std::vector<int64_t>{1});
    }

    // A failed friends load hands nothing over and still answers 1.
    Service().Reset();
    ClearCalls();
    Service().FailRequests(GameKit::ServiceRequest::LoadFriends, 1, "offline");
    GameCenterLoadFriends(NewCallback());
    Settle();
    Frame();
    std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "TriggerFriendsCallbackWrapper");
    EXPECT_EQ(calls[0].ints, std::vector<int64_t>{1});
}

TEST_F(GameCenterPlayersTest, OverlappingUserAndFriendLoadsEachFinishOnce)
{
    Service().AddPlayer(Player("Ann", "G:1", 4));
    Service().AddPlayer(Player("Bob", "G:2", 4));
    Service().AddFriend("G:2");
    GameCenterLoadUsers(Ids({"G:1", "G:2"}), NewCallback());
    GameCenterLoadFriends(NewCallback());
    Settle();
    EXPECT_EQ(GameCenterPendingCallbackCount(), 2);
    Frame();
    Frame();
    std::vector<std::string> triggers;
    for (const std::string& name : Names())
        if (name.rfind("Trigger", 0) == 0)
            triggers.push_back(name);
    std::sort(triggers.begin(), triggers.end());
    EXPECT_EQ(triggers, (std::vector<std::string>{"TriggerFriendsCallbackWrapper", "TriggerUsersCallbackWrapper"}));
}

TEST_F(GameCenterPlayersTest, UserImageBeforeAuthenticationIsAPlaceholder)
{
    Call image;
    TextureSize(image, GameCenterGetUserImage());
    EXPECT_EQ(image.textureWidth, 76);
    EXPECT_EQ(image.textureHeight, 76);
    auto* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(GameCenterGetUserImage()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_FALSE(texture->HasMipMap());
}

TEST_F(GameCenterPlayersTest, ImagesFollowThePhotoAndItsError)
{
    GameKit::GKImage photo;
    photo.width = 10.9; // points are truncated
    photo.height = 5.2;
    photo.png = MakePng(10, 5, 0xff000080u);
    GameKit::GKError error;
    struct Case
    {
        const char* name;
        const GameKit::GKImage* photo;
        const GameKit::GKError* error;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"photo", &photo, nullptr, 10, 5},
        {"photo with an error", &photo, &error, 10, 5},
        {"error only", nullptr, &error, 76, 76},
        {"neither", nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Call image;
        TextureSize(image, GameCenterImageFromPhoto(c.photo, c.error));
        EXPECT_EQ(image.textureWidth, c.width);
        EXPECT_EQ(image.textureHeight, c.height);
    }
    auto* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(GameCenterTextureFromImage(&photo)));
    ASSERT_NE(texture, nullptr);
    // ARGB: alpha first.
    EXPECT_EQ(texture->GetRawImageData()[0], 0x80);
    EXPECT_EQ(texture->GetRawImageData()[1], 0xff);
}

TEST_F(GameCenterPlayersTest, TheModuleRegistersItsInternalCallsAndItsPlayerLoopStep)
{
    RegisterModule_GameCenter();
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.GetAfterStartCallbacks().Invoke(&registry);
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.ExecuteGameCenterCallbacks, &GameCenterExecuteQueuedCallback);

    static bool (*s_GetAuthenticated)() = nullptr;
    EXPECT_FALSE(ScriptRuntime::CallSlot(s_GetAuthenticated,
                                         "DavorEngine.SocialPlatforms.GameCenter.GameCenterPlatform::GetAuthenticated()")());
    static ScriptingObjectPtr (*s_UserImage)() = nullptr;
    Call image;
    TextureSize(image, ScriptRuntime::CallSlot(s_UserImage, "DavorEngine.SocialPlatforms.GameCenter.GameCenterPlatform::GetUserImage()")());
    EXPECT_EQ(image.textureWidth, 76);
    static bool (*s_Loading)(GameCenterLeaderboardRecord*) = nullptr;
    EXPECT_FALSE(ScriptRuntime::CallSlot(s_Loading, "DavorEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Loading(System.IntPtr)")(nullptr));
}
} // namespace
