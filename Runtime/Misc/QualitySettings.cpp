#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Logging/LogAssert.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(QualitySettings, kQualitySettingsClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(QualitySettings)

namespace
{
// The six default levels; fields not listed keep the new-level values.
struct DefaultLevel
{
    const char* name;
    int32_t pixelLightCount;
    int32_t shadows;
    int32_t shadowResolution;
    int32_t shadowCascades;
    float shadowDistance;
    int32_t shadowmaskMode;
    int32_t blendWeights;
    int32_t textureQuality;
    int32_t anisotropicTextures;
    int32_t antiAliasing;
    int32_t vSyncCount;
    bool softParticles;
    bool highEndEffects; // soft vegetation, realtime reflection probes, camera-facing billboards
    float lodBias;
    int32_t particleRaycastBudget;
};

constexpr DefaultLevel kDefaultLevels[QualitySettings::kDefaultLevelCount] = {
    // name        lights shadows res cascades dist mask blend tex aniso aa vsync softP highEnd lod particles
    {"Very Low",   0,     0,      0,  1,       15,  0,   1,    1,  0,    0, 0,    false, false, 0.3f, 4},
    {"Low",        0,     0,      0,  1,       20,  0,   2,    0,  0,    0, 0,    false, false, 0.4f, 16},
    {"Medium",     1,     1,      0,  1,       20,  0,   2,    0,  1,    0, 1,    false, false, 0.7f, 64},
    {"High",       2,     2,      1,  2,       40,  1,   2,    0,  1,    0, 1,    false, true,  1.0f, 256},
    {"Very High",  3,     2,      2,  2,       70,  1,   4,    0,  2,    2, 1,    true,  true,  1.5f, 1024},
    {"Ultra",      4,     2,      2,  4,       150, 1,   4,    0,  2,    2, 1,    true,  true,  2.0f, 4096},
};

constexpr int kHighLevel = 3;

const QualityApplyTargets* s_ApplyTargets = nullptr;
int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;

template <class T>
void ClampInto(T& value, T low, T high)
{
    value = std::max(low, std::min(value, high));
}
}

void SetQualityApplyTargets(const QualityApplyTargets* targets)
{
    s_ApplyTargets = targets;
}

void SetUserAnisoLimits(int minimum, int maximum)
{
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum >= 17)
        ErrorString("gUserMaxAniso > 16");
}

void GetUserAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}

QualitySettings::QualitySettings(MemLabelId label, CreationMode mode) : Super(label, mode), m_QualitySettings(kMemDynamicArray) {}

QualitySettings::~QualitySettings() = default;

void QualitySettings::BuildDefaultLevels(dynamic_array<QualitySetting>& levels)
{
    levels.clear();
    levels.resize_initialized(kDefaultLevelCount);
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        const DefaultLevel& d = kDefaultLevels[i];
        QualitySetting& level = levels[static_cast<size_t>(i)];
        level.name = d.name;
        level.pixelLightCount = d.pixelLightCount;
        level.shadows = d.shadows;
        level.shadowResolution = d.shadowResolution;
        level.shadowCascades = d.shadowCascades;
        level.shadowDistance = d.shadowDistance;
        level.shadowmaskMode = d.shadowmaskMode;
        level.blendWeights = d.blendWeights;
        level.textureQuality = d.textureQuality;
        level.anisotropicTextures = d.anisotropicTextures;
        level.antiAliasing = d.antiAliasing;
        level.vSyncCount = d.vSyncCount;
        level.softParticles = d.softParticles;
        level.softVegetation = d.highEndEffects;
        level.realtimeReflectionProbes = d.highEndEffects;
        level.billboardsFaceCameraPosition = d.highEndEffects;
        level.lodBias = d.lodBias;
        level.particleRaycastBudget = d.particleRaycastBudget;
    }
}

void QualitySettings::NameDefaultLevels()
{
    for (int i = 0; i < kDefaultLevelCount && static_cast<size_t>(i) < m_QualitySettings.size(); ++i)
        m_QualitySettings[static_cast<size_t>(i)].name = kDefaultLevels[i].name;
}

void QualitySettings::Reset()
{
    Super::Reset();
    BuildDefaultLevels(m_QualitySettings);
    m_CurrentQuality = kDefaultLevelCount - 1;
}

int QualitySettings::ClampToLevels(int index) const
{
    const int last = static_cast<int>(m_QualitySettings.size()) - 1;
    return std::max(0, std::min(index, last));
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
    {
        dynamic_array<QualitySetting> defaults(kMemTempAlloc);
        BuildDefaultLevels(defaults);
        m_QualitySettings.push_back(defaults[kHighLevel]);
    }
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        ClampInto(level.shadows, 0, 2);
        ClampInto(level.shadowResolution, 0, 3);
        ClampInto(level.shadowProjection, 0, 1);
        ClampInto(level.shadowCascades, 1, 4);
        if (level.shadowCascades == 3)
            level.shadowCascades = 2;
        if (level.antiAliasing <= 1)
            level.antiAliasing = 0;
        else if (level.antiAliasing <= 3)
            level.antiAliasing = 2;
        else if (level.antiAliasing <= 7)
            level.antiAliasing = 4;
        else
            level.antiAliasing = 8;
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.shadowNearPlaneOffset = std::max(level.shadowNearPlaneOffset, 0.0f);
        ClampInto(level.blendWeights, 1, 4);
        if (level.blendWeights == 3)
            level.blendWeights = 2;
        ClampInto(level.textureQuality, 0, 10);
        ClampInto(level.anisotropicTextures, 0, 2);
        ClampInto(level.vSyncCount, 0, 4);
        // Written so that a stored NaN becomes the minimum too.
        if (!(level.lodBias > 0.01f))
            level.lodBias = 0.01f;
        ClampInto(level.maximumLODLevel, 0, 7);
        if (level.streamingMipmapsRenderersPerFrame < 2)
            level.streamingMipmapsRenderersPerFrame = 1;
        ClampInto(level.streamingMipmapsMaxLevelReduction, 1, 7);
        if (level.streamingMipmapsMaxFileIORequests < 2)
            level.streamingMipmapsMaxFileIORequests = 1;
    }
    m_CurrentQuality = ClampToLevels(m_CurrentQuality);
}

void QualitySettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_CurrentQuality = ClampToLevels(PlayerPrefs::GetInt(kGraphicsQualityPreference, m_CurrentQuality));
    ApplySettings(-1, false);
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges)
{
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampToLevels(index);
    PlayerPrefs::SetInt(kGraphicsQualityPreference, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    const QualityApplyTargets* targets = s_ApplyTargets;
    if (targets == nullptr)
        return;
    if (targets->setAnisotropicFiltering != nullptr)
        targets->setAnisotropicFiltering(level.anisotropicTextures);
    if (targets->setGlobalMipLimit != nullptr)
        targets->setGlobalMipLimit(level.textureQuality);
    if (targets->setLODSettings != nullptr)
        targets->setLODSettings(level.lodBias, std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel));
    if (targets->setTextureStreaming != nullptr)
        targets->setTextureStreaming(level.streamingMipmapsActive, level.streamingMipmapsMemoryBudget,
                                     level.streamingMipmapsRenderersPerFrame);

    if (!applyExpensiveChanges || previousIndex < 0 || static_cast<size_t>(previousIndex) >= m_QualitySettings.size())
        return;
    const QualitySetting& previous = m_QualitySettings[static_cast<size_t>(previousIndex)];
    if (previous.antiAliasing == level.antiAliasing && previous.vSyncCount == level.vSyncCount)
        return;
    if (targets->reapplyScreenResolution != nullptr)
        targets->reapplyScreenResolution();
    if (targets->refreshVRDevice != nullptr)
        targets->refreshVRDevice();
}

void QualitySettings::SetShadows(int kind)
{
    if (!m_QualitySettings.empty())
        m_QualitySettings[static_cast<size_t>(ClampToLevels(m_CurrentQuality))].shadows = std::max(0, std::min(kind, 2));
}

void QualitySettings::SetShadowDistance(float distance)
{
    if (!m_QualitySettings.empty())
        m_QualitySettings[static_cast<size_t>(ClampToLevels(m_CurrentQuality))].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

QualitySettings* GetQualitySettings()
{
    return static_cast<QualitySettings*>(GetGlobalManager(kQualitySettingsIndex));
}

QualitySettings* GetQualitySettingsPtr()
{
    return GetQualitySettings();
}
