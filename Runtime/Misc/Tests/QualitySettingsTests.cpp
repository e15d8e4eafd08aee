#include "Runtime/Misc/QualitySettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"
#include "Runtime/Misc/Tests/SettingsTransferTestSupport.h"

namespace
{
// What applying a level told the other subsystems.
struct Applied
{
    static inline std::vector<std::string> calls;
    static void Aniso(int mode) { calls.push_back("aniso " + std::to_string(mode)); }
    static void MipLimit(int limit) { calls.push_back("mip " + std::to_string(limit)); }
    static void LOD(float bias, int maximum) { calls.push_back("lod " + std::to_string(bias).substr(0, 4) + " " + std::to_string(maximum)); }
    static void Streaming(bool active, float budget, int perFrame)
    {
        calls.push_back("stream " + std::to_string(active) + " " + std::to_string(static_cast<int>(budget)) + " " + std::to_string(perFrame));
    }
    static void Screen() { calls.push_back("screen"); }
    static void VR() { calls.push_back("vr"); }
    static bool Has(const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

class QualitySettingsTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        PlayerPrefs::UseInMemoryStore();
        Applied::calls.clear();
        static const QualityApplyTargets targets = {&Applied::Aniso, &Applied::MipLimit, &Applied::LOD,
                                                    &Applied::Streaming, &Applied::Screen, &Applied::VR};
        SetQualityApplyTargets(&targets);
    }
    void TearDown() override
    {
        SetQualityApplyTargets(nullptr);
        PlayerPrefs::UseInMemoryStore();
        ObjectModelFixture::TearDown();
    }
    QualitySettings* Create(bool reset = true)
    {
        auto* settings = static_cast<QualitySettings*>(Object::CreateByType(QualitySettings::GetTypeStatic(), QualitySettings::GetTypeStatic()));
        if (reset)
            settings->Reset();
        return settings;
    }
};

// Stored data with the current layout: a list of levels and a current index.
struct StoredQuality
{
    static constexpr const char* kStoredTypeName = "QualitySettings";
    int version = 5;
    int32_t current = 0;
    dynamic_array<QualitySetting> levels;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Align();
    }
};

TEST_F(QualitySettingsTest, ResetBuildsTheSixDefaultLevels)
{
    QualitySettings* settings = Create();
    ASSERT_EQ(settings->GetLevels().size(), 6u);
    EXPECT_EQ(settings->GetQualityLevel(), 5);
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    const int lights[] = {0, 0, 1, 2, 3, 4};
    const int budgets[] = {4, 16, 64, 256, 1024, 4096};
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& level = settings->GetLevels()[i];
        EXPECT_EQ(level.name, names[i]);
        EXPECT_EQ(level.pixelLightCount, lights[i]);
        EXPECT_EQ(level.particleRaycastBudget, budgets[i]);
        EXPECT_EQ(level.shadowProjection, 1);
        EXPECT_EQ(level.streamingMipmapsMemoryBudget, 512.0f);
    }
    const QualitySetting& high = settings->GetLevels()[3];
    EXPECT_TRUE(high.realtimeReflectionProbes);
    EXPECT_FALSE(high.softParticles);
    EXPECT_EQ(high.shadowCascades, 2);
    EXPECT_EQ(high.shadowDistance, 40.0f);
    EXPECT_EQ(settings->GetLevels()[0].textureQuality, 1);
    EXPECT_EQ(settings->GetLevels()[0].shadowCascade2Split, 0.33333334f);
    EXPECT_EQ(settings->GetLevels()[5].shadowCascade4Split.z, 0.46666667f);
}

TEST_F(QualitySettingsTest, ConsistencyRepairsLevels)
{
    QualitySettings* settings = Create(false);
    StoredQuality stored;
    stored.current = 9;
    QualitySetting bad;
    bad.shadowCascades = 3;
    bad.antiAliasing = 6;
    bad.blendWeights = 3;
    bad.lodBias = 0.0f;
    bad.shadows = 7;
    bad.shadowDistance = -2.0f;
    bad.maximumLODLevel = 12;
    bad.streamingMipmapsRenderersPerFrame = 0;
    bad.streamingMipmapsMaxLevelReduction = 0;
    bad.textureQuality = -4;
    stored.levels.push_back(bad);
    stored.levels.push_back(bad);
    stored.levels[1].antiAliasing = 1;
    stored.levels[1].shadowCascades = 9;
    stored.levels[1].blendWeights = 0;
    dynamic_array<uint8_t> bytes = settingstest::WriteBinary(stored);
    ASSERT_EQ(settingstest::ReadBinary(bytes, *settings), bytes.size());
    settings->CheckConsistency();

    const QualitySetting& a = settings->GetLevels()[0];
    EXPECT_EQ(a.shadowCascades, 2);
    EXPECT_EQ(a.antiAliasing, 4);
    EXPECT_EQ(a.blendWeights, 2);
    EXPECT_EQ(a.lodBias, 0.01f);
    EXPECT_EQ(a.shadows, 2);
    EXPECT_EQ(a.shadowDistance, 0.0f);
    EXPECT_EQ(a.maximumLODLevel, 7);
    EXPECT_EQ(a.streamingMipmapsRenderersPerFrame, 1);
    EXPECT_EQ(a.streamingMipmapsMaxLevelReduction, 1);
    EXPECT_EQ(a.textureQuality, 0);
    const QualitySetting& b = settings->GetLevels()[1];
    EXPECT_EQ(b.antiAliasing, 0);
    EXPECT_EQ(b.shadowCascades, 4);
    EXPECT_EQ(b.blendWeights, 1);
    EXPECT_EQ(settings->GetQualityLevel(), 1);
}

TEST_F(QualitySettingsTest, EmptyListBecomesTheHighLevel)
{
    QualitySettings* settings = Create(false);
    settings->CheckConsistency();
    ASSERT_EQ(settings->GetLevels().size(), 1u);
    EXPECT_EQ(settings->GetLevels()[0].name, "High");
    EXPECT_EQ(settings->GetQualityLevel(), 0);
}

TEST_F(QualitySettingsTest, AwakeTakesTheClampedPreference)
{
    struct Case
    {
        int storedCurrent;
        size_t levels;
        bool hasPreference;
        int preference;
        int expected;
    };
    const Case cases[] = {
        {9, 6, false, 0, 5},
        {2, 6, true, -3, 0},
        {0, 4, true, 7, 3},
        {1, 6, true, 4, 4},
        {1, 6, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        PlayerPrefs::UseInMemoryStore();
        if (c.hasPreference)
            PlayerPrefs::SetInt("DavorGraphicsQuality", c.preference);
        StoredQuality stored;
        stored.current = c.storedCurrent;
        stored.levels.resize_initialized(c.levels);
        QualitySettings* settings = Create(false);
        dynamic_array<uint8_t> bytes = settingstest::WriteBinary(stored);
        settingstest::ReadBinary(bytes, *settings);
        settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        EXPECT_EQ(settings->GetQualityLevel(), c.expected) << c.storedCurrent << " " << c.preference;
        DeleteObjectImmediately(settings);
    }
}

TEST_F(QualitySettingsTest, SetQualityLevelClampsStoresAndApplies)
{
    QualitySettings* settings = Create();
    settings->SetQualityLevel(2, false);
    EXPECT_EQ(settings->GetQualityLevel(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", -1), 2);
    EXPECT_TRUE(Applied::Has("aniso 1"));
    EXPECT_TRUE(Applied::Has("mip 0"));
    EXPECT_TRUE(Applied::Has("lod 0.70 0"));
    EXPECT_TRUE(Applied::Has("stream 0 512 512"));

    settings->SetQualityLevel(40, false);
    EXPECT_EQ(settings->GetQualityLevel(), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", -1), 5);
    settings->SetQualityLevel(-2, false);
    EXPECT_EQ(settings->GetQualityLevel(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", -1), 0);
}

TEST_F(QualitySettingsTest, ExpensiveChangesOnlyWhenScreenSettingsDiffer)
{
    struct Case
    {
        int from;
        int to;
        bool expensive;
        bool screen;
    };
    const Case cases[] = {
        {3, 4, true, true},   // anti-aliasing differs
        {4, 5, true, false},  // same anti-aliasing and vertical sync
        {1, 2, true, true},   // vertical sync differs
        {3, 4, false, false}, // flag off
    };
    for (const Case& c : cases)
    {
        QualitySettings* settings = Create();
        settings->SetQualityLevel(c.from, false);
        Applied::calls.clear();
        settings->SetQualityLevel(c.to, c.expensive);
        EXPECT_EQ(Applied::Has("screen"), c.screen) << c.from << "->" << c.to;
        EXPECT_EQ(Applied::Has("vr"), c.screen) << c.from << "->" << c.to;
        DeleteObjectImmediately(settings);
    }
}

TEST_F(QualitySettingsTest, ShadowSettersActOnTheCurrentLevel)
{
    QualitySettings* settings = Create();
    settings->SetQualityLevel(1, false);
    const std::pair<int, int> kinds[] = {{5, 2}, {-1, 0}, {1, 1}};
    for (auto& k : kinds)
    {
        settings->SetShadows(k.first);
        EXPECT_EQ(settings->GetLevels()[1].shadows, k.second);
    }
    settings->SetShadowDistance(-5.0f);
    EXPECT_EQ(settings->GetShadowDistance(), 0.0f);
    settings->SetShadowDistance(33.0f);
    EXPECT_EQ(settings->GetLevels()[1].shadowDistance, 33.0f);
    EXPECT_EQ(settings->GetLevels()[2].shadowDistance, 20.0f);
}

TEST_F(QualitySettingsTest, AnisotropyLimitsOutsideTheRangeAreKeptButReported)
{
    struct Case
    {
        int minimum;
        int maximum;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {1, 16, {}},
        {0, 16, {"gUserMinAniso < 1"}},
        {9, 17, {"gUserMaxAniso > 16"}},
        {-1, 20, {"gUserMinAniso < 1", "gUserMaxAniso > 16"}},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        SetUserAnisoLimits(c.minimum, c.maximum);
        int minimum = 0;
        int maximum = 0;
        GetUserAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(log.messages, c.errors);
    }
    SetUserAnisoLimits(1, 16);
}

TEST_F(QualitySettingsTest, StoredFormRoundTripsThroughTheEngineVisitors)
{
    QualitySettings* source = Create();
    source->SetQualityLevel(3, false);
    source->SetShadowDistance(41.5f);
    dynamic_array<uint8_t> bytes = settingstest::WriteBinary(*source);
    transfertest::Writer layout;
    source->Transfer(layout);
    EXPECT_EQ(settingstest::ToVector(bytes), layout.bytes);

    QualitySettings* copy = Create(false);
    bool outOfRange = true;
    EXPECT_EQ(settingstest::ReadBinary(bytes, *copy, &outOfRange), bytes.size());
    EXPECT_FALSE(outOfRange);
    ASSERT_EQ(copy->GetLevels().size(), 6u);
    EXPECT_EQ(copy->GetQualityLevel(), 3);
    EXPECT_EQ(copy->GetLevels()[3].shadowDistance, 41.5f);
    EXPECT_EQ(copy->GetLevels()[4].name, "Very High");
    EXPECT_EQ(copy->GetLevels()[5].streamingMipmapsMaxFileIORequests, 1024);

    TypeTree tree;
    settingstest::BuildTree(tree, *source);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    EXPECT_STREQ(tree.Root().FirstChild().Name(), "m_CurrentQuality");
    EXPECT_STREQ(tree.Root().LastChild().Name(), "m_StrippedMaximumLODLevel");
    TypeTreeIterator level = tree.Root().FindChildByPath("m_QualitySettings.Array.data");
    ASSERT_FALSE(level.IsNull());
    EXPECT_STREQ(level.TypeName(), "QualitySetting");
    EXPECT_EQ(level.GetNode().m_Version, 2);
    EXPECT_EQ(level.FindChildByPath("softVegetation").GetNode().m_MetaFlag & 1u, 1u);
    EXPECT_EQ(level.FindChildByPath("shadowCascade4Split").GetNode().m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_STREQ(level.LastChild().Name(), "resolutionScalingFixedDPIFactor");
}

// A level as version 1 stored it: a vertical-sync switch.
struct OldLevel
{
    core::string name{"Old", kMemString};
    bool syncToVBL = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(syncToVBL, "syncToVBL");
    }
};
}

template <>
struct SerializeTraits<OldLevel> : SerializeTraitsBase<OldLevel>
{
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    static void Transfer(OldLevel& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

namespace
{
struct StoredVersion4
{
    static constexpr const char* kStoredTypeName = "QualitySettings";
    dynamic_array<OldLevel> levels;
    int32_t mobile = 1;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Align();
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
    }
};

struct StoredVersion3
{
    static constexpr const char* kStoredTypeName = "QualitySettings";
    int version = 3;
    QualitySetting good;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(good, "Good");
    }
};

TEST_F(QualitySettingsTest, VersionFourTakesTheMobileDefaultAndNamesSixLevels)
{
    for (size_t count : {size_t(6), size_t(5)})
    {
        StoredVersion4 stored;
        stored.levels.resize_initialized(count);
        stored.levels[0].syncToVBL = true;
        QualitySettings* settings = Create(false);
        settingstest::ReadConverting(stored, *settings);
        ASSERT_EQ(settings->GetLevels().size(), count);
        EXPECT_EQ(settings->GetQualityLevel(), 1);
        EXPECT_EQ(settings->GetLevels()[0].vSyncCount, 1);
        EXPECT_EQ(settings->GetLevels()[1].vSyncCount, 0);
        EXPECT_EQ(settings->GetLevels()[count - 1].name, count == 6 ? "Ultra" : "Old");
        DeleteObjectImmediately(settings);
    }
}

TEST_F(QualitySettingsTest, VersionThreeReadsTheNamedLevelsOverTheDefaults)
{
    for (int version : {3, 2})
    {
        StoredVersion3 stored;
        stored.version = version;
        stored.good.name = "Mine";
        stored.good.pixelLightCount = 9;
        QualitySettings* settings = Create(false);
        settingstest::ReadConverting(stored, *settings);
        ASSERT_EQ(settings->GetLevels().size(), 6u);
        EXPECT_EQ(settings->GetLevels()[3].pixelLightCount, 9);
        EXPECT_EQ(settings->GetLevels()[3].name, "High") << "six stored levels get the default names";
        EXPECT_EQ(settings->GetLevels()[5].particleRaycastBudget, 4096);
        EXPECT_EQ(settings->GetLevels()[0].shadowProjection, version == 2 ? 0 : 1);
        EXPECT_EQ(settings->GetQualityLevel(), 2) << "the mobile default";
        DeleteObjectImmediately(settings);
    }
}
}

namespace
{
TEST_F(QualitySettingsTest, ObjectSlotsRoundTripTheLevels)
{
    QualitySettings* source = Create();
    source->SetQualityLevel(4, false);
    dynamic_array<uint8_t> bytes = settingstest::WriteObject(*source);
    QualitySettings* copy = Create(false);
    EXPECT_EQ(settingstest::ReadObject(bytes, *copy), bytes.size());
    ASSERT_EQ(copy->GetLevels().size(), 6u);
    EXPECT_EQ(copy->GetQualityLevel(), 4);
    EXPECT_EQ(copy->GetLevels()[2].name, "Medium");
}
}
