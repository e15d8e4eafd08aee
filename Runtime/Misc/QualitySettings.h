// QualitySettings: the named quality levels (rendering trade-offs: lights, shadows, texture
// resolution and filtering, anti-aliasing, vertical sync, level of detail, texture streaming)
// and the current one. A global manager (GetQualitySettings); renderers read the current level's
// fields directly, and applying a level pushes the few values other subsystems cache. The chosen
// level is kept across runs in the integer preference "DavorGraphicsQuality".
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

inline constexpr const char* kGraphicsQualityPreference = "DavorGraphicsQuality";

// One level. The defaults are those every level starts from (a new level).
struct QualitySetting
{
    core::string name{"Very Low", kMemString};
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 16;
    bool asyncUploadPersistentBuffer = true;
    float resolutionScalingFixedDPIFactor = 1.0f;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct SerializeTraits<QualitySetting> : SerializeTraitsBase<QualitySetting>
{
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    static void Transfer(QualitySetting& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// What applying a level changes in subsystems that cache those values. Each owner installs its
// entry when it starts; an entry left null is skipped (the subsystem is absent).
struct QualityApplyTargets
{
    // Textures: the global anisotropic filtering mode (0 to 2); on a change the texture code
    // sets the anisotropy limits and re-applies every texture's sampler settings.
    void (*setAnisotropicFiltering)(int mode);
    // Textures: the global mip limit, reloading textures when it changes.
    void (*setGlobalMipLimit)(int limit);
    // The level-of-detail manager, when one exists.
    void (*setLODSettings)(float bias, int maximumLevel);
    // Texture streaming: the renderers per frame are taken only when they differ from the current.
    void (*setTextureStreaming)(bool active, float memoryBudgetMB, int renderersPerFrame);
    // The screen manager re-applies its current resolution (anti-aliasing or vertical sync changed).
    void (*reapplyScreenResolution)();
    // The VR device, when one is present, is marked for refresh.
    void (*refreshVRDevice)();
};
void SetQualityApplyTargets(const QualityApplyTargets* targets);

// The process-wide anisotropy limits of texture sampling, initially (1, 16). Values outside
// [1, 16] are kept but reported.
void SetUserAnisoLimits(int minimum, int maximum);
void GetUserAnisoLimits(int& minimum, int& maximum);

class QualitySettings : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
public:
    static constexpr int kDefaultLevelCount = 6;

    QualitySettings(MemLabelId label, CreationMode mode);
    ~QualitySettings() override;

    // The six default levels, "Ultra" current.
    void Reset() override;
    void CheckConsistency() override;
    // Takes the preference's level (the stored one by default) and applies it.
    void AwakeAfterLoad(AwakeMode mode) override;

    // The list is never empty once Reset or CheckConsistency ran.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[static_cast<size_t>(ClampToLevels(m_CurrentQuality))]; }
    int GetQualityLevel() const { return m_CurrentQuality; }
    const dynamic_array<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    // Clamped into the levels; writes the preference, then applies the level.
    void SetQualityLevel(int index, bool applyExpensiveChanges);
    // previousIndex -1: no previous level (after loading).
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    void SetShadows(int kind);
    void SetShadowDistance(float distance);
    float GetShadowDistance() const { return m_QualitySettings.empty() ? 0.0f : GetCurrent().shadowDistance; }

    // The stored form, for every transfer visitor (version 5, older forms when reading).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

private:
    static void BuildDefaultLevels(dynamic_array<QualitySetting>& levels);
    int ClampToLevels(int index) const;
    void NameDefaultLevels();

    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

QualitySettings* GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kHideInEditorMask);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(asyncUploadPersistentBuffer, "asyncUploadPersistentBuffer");
    transfer.Align();
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
    // Version 1 kept a vertical-sync switch instead of a count.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    const bool reading = transfer.IsReading();
    // Version 3 and older stored the six levels as separate fields.
    if (reading && transfer.IsVersionSmallerOrEqual(3))
    {
        static const char* const kOldLevelFields[kDefaultLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        BuildDefaultLevels(m_QualitySettings);
        if (transfer.IsVersionSmallerOrEqual(2))
            for (QualitySetting& level : m_QualitySettings)
                level.shadowProjection = 0;
        for (int i = 0; i < kDefaultLevelCount; ++i)
            transfer.Transfer(m_QualitySettings[static_cast<size_t>(i)], kOldLevelFields[i]);
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Align();
    // Version 4 and older chose the level per platform family.
    if (reading && transfer.IsVersionSmallerOrEqual(4))
    {
        int32_t defaultStandaloneQuality = 3;
        int32_t defaultMobileQuality = 2;
        int32_t editorQuality = 0;
        transfer.Transfer(defaultStandaloneQuality, "m_DefaultStandaloneQuality");
        transfer.Transfer(defaultMobileQuality, "m_DefaultMobileQuality");
        transfer.Transfer(editorQuality, "m_EditorQuality");
        m_CurrentQuality = defaultMobileQuality;
        if (m_QualitySettings.size() == kDefaultLevelCount)
            NameDefaultLevels();
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
