// Test support for the Game Center glue: the script side (GameCenterPlatform's static methods and
// GcLeaderboard's instance methods) recording every call it receives, the record value types,
// PNG photos, and a fixture over the scripting bridge with a fresh local game service.
#pragma once

#include <png.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Davor/GameCenterAchievements.h"
#include "Classes/Davor/GameCenterPlatform.h"
#include "Platform/GameKit/LocalGameService.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace GameCenterTestScripts
{
using ScriptRuntime::Object;
using ScriptRuntime::String;

// One call as the scripts saw it.
struct Call
{
    std::string method;
    std::vector<int64_t> ints;
    std::vector<std::string> texts; // "<null>" for a null string
    std::vector<Object*> objects;
    int32_t textureWidth = -1; // of the texture argument or record image, when any
    int32_t textureHeight = -1;
    std::vector<std::string> arrayTexts; // per element of an array argument
    std::vector<double> arrayValues;
    bool mainThread = false;
};

inline std::mutex s_CallsMutex;
inline std::vector<Call> s_Calls;
inline std::thread::id s_MainThread;

inline std::string Text(ScriptingObjectPtr text)
{
    return text == nullptr ? std::string("<null>") : std::string(ScriptingStringToCoreString(text).c_str());
}
inline std::string Text(String* text) { return Text(reinterpret_cast<ScriptingObjectPtr>(text)); }

inline void TextureSize(Call& call, ScriptingObjectPtr texture)
{
    if (texture == nullptr)
        return;
    auto* native = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(texture));
    if (native == nullptr)
        return;
    call.textureWidth = native->GetDataWidth();
    call.textureHeight = native->GetDataHeight();
}

inline void Record(Call call)
{
    call.mainThread = std::this_thread::get_id() == s_MainThread;
    std::lock_guard<std::mutex> lock(s_CallsMutex);
    s_Calls.push_back(std::move(call));
}

inline std::vector<Call> Calls()
{
    std::lock_guard<std::mutex> lock(s_CallsMutex);
    return s_Calls;
}

inline std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const Call& call : Calls())
        names.push_back(call.method);
    return names;
}

inline void ClearCalls()
{
    std::lock_guard<std::mutex> lock(s_CallsMutex);
    s_Calls.clear();
}

inline ScriptingObjectPtr P(Object* object) { return reinterpret_cast<ScriptingObjectPtr>(object); }

class GameCenterPlatformScript : public Object
{
public:
    static void Ints(const char* name, std::initializer_list<int64_t> values, Object* object = nullptr)
    {
        Call call;
        call.method = name;
        call.ints = values;
        if (object != nullptr)
            call.objects.push_back(object);
        Record(call);
    }
    static void AuthenticateCallbackWrapper(int32_t result, String* error)
    {
        Call call;
        call.method = "AuthenticateCallbackWrapper";
        call.ints = {result};
        call.texts = {Text(error)};
        Record(call);
    }
    static void User(const char* name, GcUserProfileData data, int32_t index)
    {
        Call call;
        call.method = name;
        call.ints = {data.isFriend, index};
        call.texts = {Text(data.userName), Text(data.userID)};
        TextureSize(call, data.image);
        Record(call);
    }
    static void Image(const char* name, Object* texture, int32_t index)
    {
        Call call;
        call.method = name;
        call.ints = {index};
        TextureSize(call, P(texture));
        Record(call);
    }
    static void ClearUsers(int32_t count) { Ints("ClearUsers", {count}); }
    static void ClearFriends(int32_t count) { Ints("ClearFriends", {count}); }
    static void SetUser(GcUserProfileData data, int32_t index) { User("SetUser", data, index); }
    static void SetFriends(GcUserProfileData data, int32_t index) { User("SetFriends", data, index); }
    static void SetUserImage(Object* texture, int32_t index) { Image("SetUserImage", texture, index); }
    static void SetFriendImage(Object* texture, int32_t index) { Image("SetFriendImage", texture, index); }
    static void TriggerUsersCallbackWrapper(Object* callback) { Ints("TriggerUsersCallbackWrapper", {}, callback); }
    static void TriggerFriendsCallbackWrapper(Object* callback, int32_t result)
    {
        Ints("TriggerFriendsCallbackWrapper", {result}, callback);
    }
    static void ClearAchievementDescriptions(int32_t count) { Ints("ClearAchievementDescriptions", {count}); }
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
    {
        Call call;
        call.method = "SetAchievementDescription";
        call.ints = {index, data.hidden, data.points};
        call.texts = {Text(data.identifier), Text(data.title), Text(data.achievedDescription), Text(data.unachievedDescription)};
        TextureSize(call, data.image);
        Record(call);
    }
    static void SetAchievementDescriptionImage(Object* texture, int32_t index) { Image("SetAchievementDescriptionImage", texture, index); }
    static void TriggerAchievementDescriptionCallback(Object* callback) { Ints("TriggerAchievementDescriptionCallback", {}, callback); }
    static void AchievementCallbackWrapper(Object* callback, Object* array)
    {
        Call call;
        call.method = "AchievementCallbackWrapper";
        call.objects.push_back(callback);
        const int32_t count = ScriptingArrayLength(P(array));
        for (int32_t i = 0; i < count; ++i)
        {
            const auto& data = *static_cast<GcAchievementData*>(ScriptingArrayElementAddress(P(array), i, sizeof(GcAchievementData)));
            call.arrayTexts.push_back(Text(data.identifier));
            call.arrayValues.push_back(data.percentComplete);
            call.ints.push_back(data.completed);
        }
        Record(call);
    }
    static void ProgressCallbackWrapper(Object* callback, int32_t result) { Ints("ProgressCallbackWrapper", {result}, callback); }
    static void TriggerResetAchievementCallback(int32_t result) { Ints("TriggerResetAchievementCallback", {result}); }
    static void ScoreCallbackWrapper(Object* callback, int32_t result) { Ints("ScoreCallbackWrapper", {result}, callback); }
    static void LeaderboardCallbackWrapper(Object* callback, int32_t result) { Ints("LeaderboardCallbackWrapper", {result}, callback); }
    static void Scores(const char* name, Object* array, Object* callback)
    {
        Call call;
        call.method = name;
        if (callback != nullptr)
            call.objects.push_back(callback);
        const int32_t count = array != nullptr ? ScriptingArrayLength(P(array)) : -1;
        call.ints.push_back(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const auto& data = *static_cast<GcScoreData*>(ScriptingArrayElementAddress(P(array), i, sizeof(GcScoreData)));
            call.arrayTexts.push_back(Text(data.category) + "|" + Text(data.playerID) + "|" + Text(data.formattedValue));
            const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(data.valueHigh)) << 32) |
                                                       static_cast<uint32_t>(data.valueLow));
            call.arrayValues.push_back(static_cast<double>(value));
            call.ints.push_back(data.rank);
        }
        Record(call);
    }
    static void ScoreLoaderCallbackWrapper(Object* callback, Object* array) { Scores("ScoreLoaderCallbackWrapper", array, callback); }
};

class GcLeaderboardScript : public Object
{
public:
    void SetScores(Object* array) { GameCenterPlatformScript::Scores("SetScores", array, nullptr); }
    void SetLocalScore(GcScoreData data)
    {
        Call call;
        call.method = "SetLocalScore";
        call.texts = {Text(data.playerID)};
        call.ints = {data.rank, data.valueLow};
        Record(call);
    }
    void SetMaxRange(Object* boxed)
    {
        Call call;
        call.method = "SetMaxRange";
        call.ints = {boxed != nullptr ? *static_cast<uint32_t*>(ScriptingObjectUnbox(P(boxed))) : -1};
        Record(call);
    }
    void SetTitle(String* title)
    {
        Call call;
        call.method = "SetTitle";
        call.texts = {Text(title)};
        Record(call);
    }
};

class Callback : public Object
{
};

inline void RegisterScripts()
{
    using ScriptRuntime::ClassBuilder;
    using S = GameCenterPlatformScript;
    constexpr const char* kNs = kGameCenterNamespace;
    ClassBuilder<GcUserProfileData>(kGameCenterAssembly, kNs, "GcUserProfileData").Register();
    ClassBuilder<GcAchievementDescriptionData>(kGameCenterAssembly, kNs, "GcAchievementDescriptionData").Register();
    ClassBuilder<GcAchievementData>(kGameCenterAssembly, kNs, "GcAchievementData").Register();
    ClassBuilder<GcScoreData>(kGameCenterAssembly, kNs, "GcScoreData").Register();
    ClassBuilder<S>(kGameCenterAssembly, kNs, "GameCenterPlatform")
        .Base<Object>()
        .Method("AuthenticateCallbackWrapper", &S::AuthenticateCallbackWrapper)
        .Method("ClearUsers", &S::ClearUsers)
        .Method("ClearFriends", &S::ClearFriends)
        .Method("SetUser", &S::SetUser)
        .Method("SetFriends", &S::SetFriends)
        .Method("SetUserImage", &S::SetUserImage)
        .Method("SetFriendImage", &S::SetFriendImage)
        .Method("TriggerUsersCallbackWrapper", &S::TriggerUsersCallbackWrapper)
        .Method("TriggerFriendsCallbackWrapper", &S::TriggerFriendsCallbackWrapper)
        .Method("ClearAchievementDescriptions", &S::ClearAchievementDescriptions)
        .Method("SetAchievementDescription", &S::SetAchievementDescription)
        .Method("SetAchievementDescriptionImage", &S::SetAchievementDescriptionImage)
        .Method("TriggerAchievementDescriptionCallback", &S::TriggerAchievementDescriptionCallback)
        .Method("AchievementCallbackWrapper", &S::AchievementCallbackWrapper)
        .Method("ProgressCallbackWrapper", &S::ProgressCallbackWrapper)
        .Method("TriggerResetAchievementCallback", &S::TriggerResetAchievementCallback)
        .Method("ScoreCallbackWrapper", &S::ScoreCallbackWrapper)
        .Method("ScoreLoaderCallbackWrapper", &S::ScoreLoaderCallbackWrapper)
        .Method("LeaderboardCallbackWrapper", &S::LeaderboardCallbackWrapper)
        .Register();
    ClassBuilder<GcLeaderboardScript>(kGameCenterAssembly, kNs, "GcLeaderboard")
        .Base<Object>()
        .Method("SetScores", &GcLeaderboardScript::SetScores)
        .Method("SetLocalScore", &GcLeaderboardScript::SetLocalScore)
        .Method("SetMaxRange", &GcLeaderboardScript::SetMaxRange)
        .Method("SetTitle", &GcLeaderboardScript::SetTitle)
        .Register();
    ClassBuilder<Callback>(kGameCenterAssembly, kNs, "TestCallback").Base<Object>().Register();
}

// A PNG of the size with every pixel the colour (RGBA).
inline std::vector<uint8_t> MakePng(int32_t width, int32_t height, uint32_t rgba)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = static_cast<uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

inline GameKit::ServicePlayer Player(const char* alias, const char* id, int32_t photoSize)
{
    GameKit::ServicePlayer player;
    player.alias = alias;
    player.playerID = id;
    if (photoSize > 0)
    {
        player.photoPng = MakePng(photoSize, photoSize, 0x336699ffu);
        player.photoWidth = photoSize;
        player.photoHeight = photoSize;
    }
    return player;
}
} // namespace GameCenterTestScripts

class GameCenterFixture : public ScriptingBridgeFixture
{
protected:
    void RegisterBridgeTestClasses() override { ASSERT_TRUE(RegisterTexture2DClass()); }
    void RegisterScriptClasses() override
    {
        ASSERT_TRUE(RegisterTexture2DScriptClass());
        GameCenterTestScripts::RegisterScripts();
    }

    void SetUp() override
    {
        ScriptingBridgeFixture::SetUp();
        GameCenterTestScripts::s_MainThread = std::this_thread::get_id();
        GameKit::LocalGameService::Get().Reset();
        GameCenterTestScripts::ClearCalls();
    }

    void TearDown() override
    {
        GameKit::LocalGameService::Get().WaitUntilIdle();
        // Delivers what is left so no script hold outlives the fixture.
        while (GameCenterPendingCallbackCount() > 0)
            GameCenterExecuteQueuedCallback();
        ScriptingBridgeFixture::TearDown();
    }

    static void Settle() { GameKit::LocalGameService::Get().WaitUntilIdle(); }
    // One frame's delivery step.
    static void Frame() { GameCenterExecuteQueuedCallback(); }

    static GameKit::LocalGameService& Service() { return GameKit::LocalGameService::Get(); }

    // A script array of the identifiers.
    static ScriptingObjectPtr Ids(std::initializer_list<const char*> ids)
    {
        ScriptingObjectPtr array = ScriptingArrayNew(GetCommonScriptingClasses().string, sizeof(void*), static_cast<int32_t>(ids.size()));
        int32_t i = 0;
        for (const char* id : ids)
            ScriptingArraySetRef(array, i++, ScriptingStringNew(id));
        return array;
    }

    ScriptingObjectPtr NewCallback()
    {
        return reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<GameCenterTestScripts::Callback>());
    }
};
