#include "Runtime/Misc/PlayerSettings.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"
#include "Runtime/Misc/Tests/SettingsTransferTestSupport.h"

namespace
{
// Data as an older player wrote it: a handful of fields, some under their former names.
struct OldPlayerSettings
{
    static constexpr const char* kStoredTypeName = "PlayerSettings";
    int version = 12;
    ColorRGBAf splashColor = kOldSplashScreenBackgroundColor;
    core::string iPhoneBundleVersion = "3.2.1";
    int32_t defaultWebScreenWidth = 640;
    dynamic_array<int32_t> stackTraceTypes;
    int32_t targetPixelDensity = 5000;
    bool writeClamp = false;
    bool legacyClampBlendShapeWeights = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(splashColor, "m_SplashScreenBackgroundColor");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(stackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(targetPixelDensity, "targetPixelDensity");
        if (writeClamp)
            transfer.Transfer(legacyClampBlendShapeWeights, "legacyClampBlendShapeWeights");
    }
};

bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class PlayerSettingsTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        PlayerSettings::RegisterRenamedFields();
    }
    void TearDown() override
    {
        ClearRenamedSerializedFields();
        ObjectModelFixture::TearDown();
    }
    PlayerSettings* Create()
    {
        return static_cast<PlayerSettings*>(Object::CreateByType(PlayerSettings::GetTypeStatic(), PlayerSettings::GetTypeStatic()));
    }
};

TEST_F(PlayerSettingsTest, ResetValues)
{
    PlayerSettings* settings = Create();
    const PlayerSettingsData& d = settings->GetData();
    EXPECT_EQ(d.defaultScreenOrientation, 4);
    EXPECT_EQ(d.accelerometerFrequency, 60);
    EXPECT_EQ(d.defaultScreenWidth, 1024);
    EXPECT_EQ(d.defaultScreenHeightWeb, 600);
    EXPECT_EQ(d.m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(d.macAppStoreCategory, "public.app-category.games");
    EXPECT_EQ(d.bundleVersion, "1.0");
    ASSERT_EQ(d.m_ColorGamuts.size(), 1u);
    EXPECT_EQ(d.m_ColorGamuts[0], 0);
    uint32_t bits;
    std::memcpy(&bits, &d.androidMaxAspectRatio, 4);
    EXPECT_EQ(bits, 0x40066666u);
    EXPECT_EQ(d.xboxOneXResolution, 3);
    EXPECT_EQ(d.switchNVNShaderPoolsGranularity, 33554432);
    EXPECT_TRUE(d.m_SupportedAspectRatios.others);
    EXPECT_EQ(d.vrSettings.daydream.maximumSupportedHeadTracking, 1);
    EXPECT_TRUE(d.vrSettings.hololens.depthBufferSharingEnabled);
    EXPECT_TRUE(d.vrSettings.oculus.dashSupport);
    EXPECT_TRUE(SameColor(d.splashScreen.m_SplashScreenBackgroundColor, kSplashScreenBackgroundColor));
    EXPECT_EQ(d.splashScreen.GetBackgroundPortraitUvs()->width, 1.0f);
    EXPECT_EQ(d.splashScreen.GetOwner(), settings);
}

TEST_F(PlayerSettingsTest, OrientationQuery)
{
    PlayerSettings* settings = Create();
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_TRUE(settings->IsOrientationAllowed(orientation));
    for (int bad : {4, -1})
    {
        LogRecorder log;
        EXPECT_FALSE(settings->IsOrientationAllowed(bad));
        EXPECT_EQ(log.messages, (std::vector<std::string>{"orientation out of range"}));
    }
}

TEST_F(PlayerSettingsTest, ActiveColorSpaceWithAndWithoutSettings)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    PlayerSettings* settings = Create();
    SetGlobalManager(kPlayerSettingsIndex, settings);
    EXPECT_EQ(GetPlayerSettings(), settings);
    EXPECT_EQ(GetActiveColorSpace(), 0);
}

TEST_F(PlayerSettingsTest, ConsistencyCheckRepairsStoredValues)
{
    struct Case
    {
        std::vector<int32_t> stackTraces;
        int32_t density;
        std::vector<int32_t> expectedStackTraces;
        int32_t expectedDensity;
    };
    const Case cases[] = {
        {{0, 1, 2, 0, 1, 2, 9, 9}, 0, {0, 1, 2, 0, 1, 2}, 30},
        {{2, 0}, 5000, {2, 0, 1, 1, 1, 1}, 1000},
        {{}, 300, {1, 1, 1, 1, 1, 1}, 300},
    };
    for (const Case& c : cases)
    {
        OldPlayerSettings stored;
        stored.version = 18;
        for (int32_t v : c.stackTraces)
            stored.stackTraceTypes.push_back(v);
        stored.targetPixelDensity = c.density;
        PlayerSettings* settings = Create();
        settingstest::ReadConverting(stored, *settings);
        settings->CheckConsistency();
        const PlayerSettingsData& d = settings->GetData();
        EXPECT_EQ(std::vector<int32_t>(d.m_StackTraceTypes.begin(), d.m_StackTraceTypes.end()), c.expectedStackTraces);
        EXPECT_EQ(d.targetPixelDensity, c.expectedDensity);
        DeleteObjectImmediately(settings);
    }
}

TEST_F(PlayerSettingsTest, OldSplashColourIsReplacedOnlyInOldData)
{
    ColorRGBAf nearlyOld = kOldSplashScreenBackgroundColor;
    nearlyOld.b = 0.5f;
    struct Case
    {
        int version;
        ColorRGBAf stored;
        ColorRGBAf expected;
    };
    const Case cases[] = {
        {12, kOldSplashScreenBackgroundColor, kSplashScreenBackgroundColor},
        {12, nearlyOld, nearlyOld},
        {13, kOldSplashScreenBackgroundColor, kOldSplashScreenBackgroundColor},
    };
    for (const Case& c : cases)
    {
        OldPlayerSettings stored;
        stored.version = c.version;
        stored.splashColor = c.stored;
        PlayerSettings* settings = Create();
        settingstest::ReadConverting(stored, *settings);
        EXPECT_TRUE(SameColor(settings->GetSplashScreen().m_SplashScreenBackgroundColor, c.expected)) << c.version;
        DeleteObjectImmediately(settings);
    }
}

TEST_F(PlayerSettingsTest, FormerFieldNamesAndMissingFieldsInOldData)
{
    OldPlayerSettings stored;
    PlayerSettings* settings = Create();
    settingstest::ReadConverting(stored, *settings);
    const PlayerSettingsData& d = settings->GetData();
    EXPECT_EQ(d.bundleVersion, "3.2.1");
    EXPECT_EQ(d.defaultScreenWidthWeb, 640);
    EXPECT_TRUE(d.legacyClampBlendShapeWeights);
    EXPECT_EQ(d.defaultScreenWidth, 1024) << "absent fields keep their values";

    stored.writeClamp = true;
    PlayerSettings* withField = Create();
    settingstest::ReadConverting(stored, *withField);
    EXPECT_FALSE(withField->GetData().legacyClampBlendShapeWeights);
}

TEST_F(PlayerSettingsTest, OwnStreamReadsBackWithTheUnwrittenFlagFalse)
{
    OldPlayerSettings stored;
    stored.version = 18;
    stored.iPhoneBundleVersion = "7.7";
    PlayerSettings* source = Create();
    settingstest::ReadConverting(stored, *source);

    dynamic_array<uint8_t> bytes = settingstest::WriteBinary(*source);
    PlayerSettings* copy = Create();
    bool outOfRange = true;
    EXPECT_EQ(settingstest::ReadBinary(bytes, *copy, &outOfRange), bytes.size());
    EXPECT_FALSE(outOfRange);
    EXPECT_FALSE(copy->GetData().mobileMTRenderingBaked);
    EXPECT_EQ(copy->GetData().bundleVersion, "7.7");
    EXPECT_EQ(copy->GetData().defaultScreenWidthWeb, 640);
    EXPECT_EQ(copy->GetData().legacyClampBlendShapeWeights, source->GetData().legacyClampBlendShapeWeights);

    // The byte after m_MTRendering is read as the flag: a stream with it set reads it.
    TypeTree tree;
    settingstest::BuildTree(tree, *source);
    EXPECT_TRUE(tree.Root().FindChildByPath("mobileMTRenderingBaked").IsNull());
    transfertest::Writer layout;
    source->Transfer(layout);
    size_t mt = layout.OffsetOf("m_MTRendering");
    ASSERT_NE(mt, std::string::npos);
    bytes[mt + 1] = 1;
    PlayerSettings* flagged = Create();
    settingstest::ReadBinary(bytes, *flagged);
    EXPECT_TRUE(flagged->GetData().mobileMTRenderingBaked);
}

TEST_F(PlayerSettingsTest, StoredLayoutVersionAndAlignment)
{
    PlayerSettings* settings = Create();
    TypeTree tree;
    settingstest::BuildTree(tree, *settings);
    EXPECT_STREQ(tree.Root().TypeName(), "PlayerSettings");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 18);
    const std::pair<const char*, const char*> fields[] = {
        {"productGUID", "GUID"},
        {"defaultCursor", "PPtr<Texture2D>"},
        {"m_SplashScreenBackgroundColor", "ColorRGBA"},
        {"m_SplashScreenLogos", "vector"},
        {"m_SupportedAspectRatios", "AspectRatios"},
        {"Prepare IOS For Recording", "bool"},
        {"vrSettings", "VRSettings"},
        {"vrSettings.cardboard", "Google"},
        {"vrSettings.daydream", "Google"},
        {"xboxSpeechDB", "unsigned int"},
        {"preloadedAssets", "vector"},
        {"legacyClampBlendShapeWeights", "bool"},
    };
    for (auto& f : fields)
    {
        TypeTreeIterator it = tree.Root().FindChildByPath(f.first);
        ASSERT_FALSE(it.IsNull()) << f.first;
        EXPECT_STREQ(it.TypeName(), f.second) << f.first;
    }
    EXPECT_EQ(tree.Root().LastChild().Name(), std::string("legacyClampBlendShapeWeights"));
    // 4 bytes of default values per int, one per bool, aligned where the layout says.
    dynamic_array<uint8_t> bytes = settingstest::WriteBinary(*settings);
    transfertest::Writer layout;
    settings->Transfer(layout);
    EXPECT_EQ(settingstest::ToVector(bytes), layout.bytes);
    const std::pair<const char*, size_t> offsets[] = {
        {"defaultScreenOrientation", 20},
        {"accelerometerFrequency", 32},
        {"companyName", 36},
    };
    for (auto& o : offsets)
        EXPECT_EQ(layout.OffsetOf(o.first), o.second) << o.first;
    int32_t storedWidth;
    std::memcpy(&storedWidth, bytes.data() + layout.OffsetOf("defaultScreenWidth"), 4);
    EXPECT_EQ(storedWidth, 1024);
}

TEST_F(PlayerSettingsTest, AwakeHandsStackTraceModesToLogging)
{
    OldPlayerSettings stored;
    stored.version = 18;
    for (int32_t v : {0, 2, 1, 0, 2, 1})
        stored.stackTraceTypes.push_back(v);
    PlayerSettings* settings = Create();
    settingstest::ReadConverting(stored, *settings);
    settings->CheckConsistency();
    settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeAssert), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceLogScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeException), kStackTraceLogFull);

    ForceStackTraceLogType(kLogTypeError, kStackTraceLogFull);
    settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogFull);
    ForceStackTraceLogType(kLogTypeError, kStackTraceLogNotForced);
}
}
