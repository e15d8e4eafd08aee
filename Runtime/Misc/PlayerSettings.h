// PlayerSettings: the player's configuration as the build wrote it — identity, screen sizes and
// orientation, rendering options, every target platform's options the stored format knows, the
// splash screen, VR options and the stack-trace mode of each log type. A global manager
// (GetPlayerSettings) read at start-up; other subsystems read its fields and never write them.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

// A reference stored under the type name of a class this build does not define yet (textures,
// sprites): the instance ID, transferred exactly like a PPtr of that class.
template <const char* TypeName>
struct StoredObjectRef
{
    PPtr<Object> ref;
    InstanceID GetInstanceID() const { return ref.GetInstanceID(); }
};

template <const char* TypeName>
struct SerializeTraits<StoredObjectRef<TypeName>> : SerializeTraitsBase<StoredObjectRef<TypeName>>
{
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction>
    static void Transfer(StoredObjectRef<TypeName>& data, TransferFunction& transfer)
    {
        SerializeTraits<PPtr<Object>>::Transfer(data.ref, transfer);
    }
};

inline constexpr char kPPtrTexture2DTypeName[] = "PPtr<Texture2D>";
inline constexpr char kPPtrSpriteTypeName[] = "PPtr<Sprite>";
using Texture2DRef = StoredObjectRef<kPPtrTexture2DTypeName>;
using SpriteRef = StoredObjectRef<kPPtrSpriteTypeName>;

struct SplashScreenLogo
{
    SpriteRef logo;
    float duration = 0.0f;
};

template <>
struct SerializeTraits<SplashScreenLogo> : SerializeTraitsBase<SplashScreenLogo>
{
    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction>
    static void Transfer(SplashScreenLogo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.logo, "logo");
        transfer.Transfer(data.duration, "duration");
        transfer.Align();
    }
};

struct AspectRatios
{
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;
};

template <>
struct SerializeTraits<AspectRatios> : SerializeTraitsBase<AspectRatios>
{
    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    static void Transfer(AspectRatios& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.ratio4x3, "4:3");
        transfer.Transfer(data.ratio5x4, "5:4");
        transfer.Transfer(data.ratio16x10, "16:10");
        transfer.Transfer(data.ratio16x9, "16:9");
        transfer.Transfer(data.others, "Others");
        transfer.Align();
    }
};

// The VR device options. Cardboard and Daydream share the stored type name "Google".
struct VRSettings
{
    struct DeviceNone
    {
    };
    struct Cardboard
    {
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
    };
    struct Daydream
    {
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        bool enableVideoLayer = false;
        bool useProtectedVideoMemory = false;
        int32_t minimumSupportedHeadTracking = 0;
        int32_t maximumSupportedHeadTracking = 1;
    };
    struct HoloLens
    {
        int32_t depthFormat = 1;
        bool depthBufferSharingEnabled = true;
    };
    struct Oculus
    {
        bool sharedDepthBuffer = true;
        bool dashSupport = true;
        bool lowOverheadMode = false;
        bool protectedContext = false;
        bool v2Signing = false;
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    Oculus oculus;
    bool enable360StereoCapture = false;
};

template <>
struct SerializeTraits<VRSettings::DeviceNone> : SerializeTraitsBase<VRSettings::DeviceNone>
{
    static const char* GetTypeString() { return "DeviceNone"; }
    template <class TransferFunction>
    static void Transfer(VRSettings::DeviceNone&, TransferFunction&) {}
};

template <>
struct SerializeTraits<VRSettings::Cardboard> : SerializeTraitsBase<VRSettings::Cardboard>
{
    static const char* GetTypeString() { return "Google"; }
    template <class TransferFunction>
    static void Transfer(VRSettings::Cardboard& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.depthFormat, "depthFormat");
        transfer.Align();
        transfer.Transfer(data.enableTransitionView, "enableTransitionView");
    }
};

template <>
struct SerializeTraits<VRSettings::Daydream> : SerializeTraitsBase<VRSettings::Daydream>
{
    static const char* GetTypeString() { return "Google"; }
    template <class TransferFunction>
    static void Transfer(VRSettings::Daydream& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.depthFormat, "depthFormat");
        transfer.Transfer(data.useSustainedPerformanceMode, "useSustainedPerformanceMode");
        transfer.Transfer(data.enableVideoLayer, "enableVideoLayer");
        transfer.Transfer(data.useProtectedVideoMemory, "useProtectedVideoMemory");
        transfer.Align();
        transfer.Transfer(data.minimumSupportedHeadTracking, "minimumSupportedHeadTracking");
        transfer.Transfer(data.maximumSupportedHeadTracking, "maximumSupportedHeadTracking");
    }
};

template <>
struct SerializeTraits<VRSettings::HoloLens> : SerializeTraitsBase<VRSettings::HoloLens>
{
    static const char* GetTypeString() { return "HoloLens"; }
    template <class TransferFunction>
    static void Transfer(VRSettings::HoloLens& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.depthFormat, "depthFormat");
        transfer.Transfer(data.depthBufferSharingEnabled, "depthBufferSharingEnabled");
    }
};

template <>
struct SerializeTraits<VRSettings::Oculus> : SerializeTraitsBase<VRSettings::Oculus>
{
    static const char* GetTypeString() { return "Oculus"; }
    template <class TransferFunction>
    static void Transfer(VRSettings::Oculus& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.sharedDepthBuffer, "sharedDepthBuffer");
        transfer.Transfer(data.dashSupport, "dashSupport");
        transfer.Transfer(data.lowOverheadMode, "lowOverheadMode");
        transfer.Transfer(data.protectedContext, "protectedContext");
        transfer.Transfer(data.v2Signing, "v2Signing");
    }
};

template <>
struct SerializeTraits<VRSettings> : SerializeTraitsBase<VRSettings>
{
    static const char* GetTypeString() { return "VRSettings"; }
    template <class TransferFunction>
    static void Transfer(VRSettings& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.none, "none");
        transfer.Align();
        transfer.Transfer(data.cardboard, "cardboard");
        transfer.Align();
        transfer.Transfer(data.daydream, "daydream");
        transfer.Align();
        transfer.Transfer(data.hololens, "hololens");
        transfer.Align();
        transfer.Transfer(data.oculus, "oculus");
        transfer.Align();
        transfer.Transfer(data.enable360StereoCapture, "enable360StereoCapture");
        transfer.Align();
    }
};

class PlayerSettings;

// The splash screen description; its fields are stored inline in PlayerSettings' stream.
struct SplashScreenSettings
{
    explicit SplashScreenSettings(PlayerSettings* owner) : m_Owner(owner), m_SplashScreenLogos(kMemDynamicArray) {}

    void Reset();
    const Rectf* GetBackgroundLandscapeUvs() const { return &m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf* GetBackgroundPortraitUvs() const { return &m_SplashScreenBackgroundPortraitUvs; }
    PlayerSettings* GetOwner() const { return m_Owner; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PlayerSettings* m_Owner;
    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowDavorSplashScreen = true;
    bool m_ShowDavorSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    int32_t m_SplashScreenAnimation = 1;
    int32_t m_SplashScreenLogoStyle = 1;
    int32_t m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    Texture2DRef m_SplashScreenBackgroundLandscape;
    Texture2DRef m_SplashScreenBackgroundPortrait;
    Texture2DRef m_VirtualRealitySplashScreen;
};

// The splash colours of the current and of older data, each fraction the nearest float.
inline constexpr ColorRGBAf kSplashScreenBackgroundColor(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
inline constexpr ColorRGBAf kOldSplashScreenBackgroundColor(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);

// Every stored field, named as stored (two names with spaces excepted).
struct PlayerSettingsData
{
    PlayerSettingsData(PlayerSettings* owner);

    GUID productGUID;
    bool AndroidProfiler;
    bool AndroidFilterTouchesWhenObscured;
    bool AndroidEnableSustainedPerformanceMode;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    core::string companyName;
    core::string productName;
    Texture2DRef defaultCursor;
    Vector2f cursorHotspot;
    SplashScreenSettings splashScreen;
    Texture2DRef m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool mobileMTRenderingBaked; // read, never written
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t displayResolutionDialog;
    bool iosUseCustomAppBackgroundBehavior;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool preserveFramebufferAlpha;
    bool disableDepthAndStencilBuffers;
    bool androidStartInFullscreen;
    bool androidRenderOutsideSafeArea;
    int32_t androidBlitType;
    bool defaultIsNativeResolution;
    bool macRetinaSupport;
    bool runInBackground;
    bool captureSingleScreen;
    bool muteOtherAudioSources;
    bool prepareIOSForRecording;        // "Prepare IOS For Recording"
    bool forceIOSSpeakersWhenRecording; // "Force IOS Speakers When Recording"
    int32_t deferSystemGesturesMode;
    bool hideHomeButton;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    core::string macAppStoreCategory;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t graphicsJobMode;
    int32_t fullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool metalFramebufferOnly;
    int32_t xboxOneResolution;
    int32_t xboxOneSResolution;
    int32_t xboxOneXResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    bool xboxOneDisableEsram;
    uint32_t xboxOnePresentImmediateThreshold;
    int32_t switchQueueCommandMemory;
    int32_t switchQueueControlMemory;
    int32_t switchQueueComputeMemory;
    int32_t switchNVNShaderPoolsGranularity;
    int32_t switchNVNDefaultPoolsGranularity;
    int32_t switchNVNOtherPoolsGranularity;
    bool vulkanEnableSetSRGBWrite;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets;
    int32_t metroInputSource;
    bool wsaTransparentSwapchain;
    bool m_HolographicPauseOnTrackingLoss;
    bool xboxOneDisableKinectGpuReservation;
    bool xboxOneEnable7thCore;
    bool isWsaHolographicRemotingEnabled;
    VRSettings vrSettings;
    bool protectGraphicsMemory;
    bool enableFrameTimingStats;
    bool useHDRDisplay;
    dynamic_array<int32_t> m_ColorGamuts;
    int32_t targetPixelDensity;
    int32_t resolutionScalingMode;
    int32_t androidSupportedAspectRatio;
    float androidMaxAspectRatio;
    core::string cloudProjectId;
    int32_t framebufferDepthMemorylessMode;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled;
    bool enableNativePlatformBackendsForNewInputSystem;
    bool disableOldInputManagerSupport;
    bool legacyClampBlendShapeWeights;
};

class PlayerSettings : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
public:
    // Version of the stored form.
    static constexpr int kStoredVersion = 18;
    static constexpr int kStackTraceTypeCount = 6;

    PlayerSettings(MemLabelId label, CreationMode mode);
    ~PlayerSettings() override;

    // Every field to its default; identity fields (GUID, names, cloud and organization IDs) stay.
    void Reset() override;
    void CheckConsistency() override;
    // Hands the stack-trace mode of each log type to logging (a forced mode still wins).
    void AwakeAfterLoad(AwakeMode mode) override;

    // Orientations 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left.
    bool IsOrientationAllowed(int orientation) const;
    int GetActiveColorSpace() const { return m_Data.m_ActiveColorSpace; }
    const PlayerSettingsData& GetData() const { return m_Data; }
    const SplashScreenSettings& GetSplashScreen() const { return m_Data.splashScreen; }

    // Class start-up: the field names older data stored.
    static void RegisterRenamedFields();

    // The stored form, for every transfer visitor.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

private:
    PlayerSettingsData m_Data;
};

PlayerSettings* GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
// The active colour space, -1 when there are no player settings.
int GetActiveColorSpace();

template <class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    // Older data kept the former default colour; it becomes the current default.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(12))
    {
        const ColorRGBAf& c = m_SplashScreenBackgroundColor;
        const ColorRGBAf& old = kOldSplashScreenBackgroundColor;
        if (c.r == old.r && c.g == old.g && c.b == old.b && c.a == old.a)
            m_SplashScreenBackgroundColor = kSplashScreenBackgroundColor;
    }
    transfer.Transfer(m_ShowDavorSplashScreen, "m_ShowDavorSplashScreen");
    transfer.Transfer(m_ShowDavorSplashLogo, "m_ShowDavorSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    PlayerSettingsData& d = m_Data;
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(d.productGUID, "productGUID");
    transfer.Transfer(d.AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(d.AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Transfer(d.AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode");
    transfer.Align();
    transfer.Transfer(d.defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(d.targetDevice, "targetDevice");
    transfer.Transfer(d.useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(d.accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(d.companyName, "companyName");
    transfer.Align();
    transfer.Transfer(d.productName, "productName");
    transfer.Align();
    transfer.Transfer(d.defaultCursor, "defaultCursor");
    transfer.Transfer(d.cursorHotspot, "cursorHotspot");
    d.splashScreen.Transfer(transfer);
    transfer.Transfer(d.m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(d.defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(d.defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(d.defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(d.defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(d.m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(d.m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(d.m_MTRendering, "m_MTRendering");
    // Readers take the byte after m_MTRendering as this flag; writers leave it as padding.
    if (transfer.IsReading())
        transfer.Transfer(d.mobileMTRenderingBaked, "mobileMTRenderingBaked");
    transfer.Align();
    transfer.Transfer(d.m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Align();
    transfer.Transfer(d.iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(d.androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(d.displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(d.iosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior");
    transfer.Transfer(d.iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(d.allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(d.allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(d.allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(d.allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(d.useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(d.use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(d.preserveFramebufferAlpha, "preserveFramebufferAlpha");
    transfer.Transfer(d.disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Transfer(d.androidStartInFullscreen, "androidStartInFullscreen");
    transfer.Transfer(d.androidRenderOutsideSafeArea, "androidRenderOutsideSafeArea");
    transfer.Align();
    transfer.Transfer(d.androidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(d.defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(d.macRetinaSupport, "macRetinaSupport");
    transfer.Transfer(d.runInBackground, "runInBackground");
    transfer.Transfer(d.captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(d.muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(d.prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(d.forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    transfer.Transfer(d.deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(d.hideHomeButton, "hideHomeButton");
    transfer.Transfer(d.submitAnalytics, "submitAnalytics");
    transfer.Transfer(d.usePlayerLog, "usePlayerLog");
    transfer.Transfer(d.bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(d.forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(d.resizableWindow, "resizableWindow");
    transfer.Align();
    transfer.Transfer(d.macAppStoreCategory, "macAppStoreCategory");
    transfer.Align();
    transfer.Transfer(d.gpuSkinning, "gpuSkinning");
    transfer.Transfer(d.graphicsJobs, "graphicsJobs");
    transfer.Transfer(d.xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(d.xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(d.xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(d.xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(d.xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(d.visibleInBackground, "visibleInBackground");
    transfer.Transfer(d.allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(d.graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(d.fullscreenMode, "fullscreenMode");
    transfer.Align();
    transfer.Transfer(d.xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(d.xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(d.xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(d.xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(d.metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Align();
    transfer.Transfer(d.xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(d.xboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(d.xboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(d.xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(d.xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(d.xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(d.xboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(d.switchQueueCommandMemory, "switchQueueCommandMemory");
    transfer.Transfer(d.switchQueueControlMemory, "switchQueueControlMemory");
    transfer.Transfer(d.switchQueueComputeMemory, "switchQueueComputeMemory");
    transfer.Transfer(d.switchNVNShaderPoolsGranularity, "switchNVNShaderPoolsGranularity");
    transfer.Transfer(d.switchNVNDefaultPoolsGranularity, "switchNVNDefaultPoolsGranularity");
    transfer.Transfer(d.switchNVNOtherPoolsGranularity, "switchNVNOtherPoolsGranularity");
    transfer.Align();
    transfer.Transfer(d.vulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite");
    transfer.Align();
    transfer.Transfer(d.m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Align();
    transfer.Transfer(d.bundleVersion, "bundleVersion");
    transfer.Align();
    transfer.Transfer(d.preloadedAssets, "preloadedAssets");
    transfer.Align();
    transfer.Transfer(d.metroInputSource, "metroInputSource");
    transfer.Transfer(d.wsaTransparentSwapchain, "wsaTransparentSwapchain");
    transfer.Align();
    transfer.Transfer(d.m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(d.xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(d.xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(d.isWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled");
    transfer.Align();
    transfer.Transfer(d.vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(d.protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Transfer(d.enableFrameTimingStats, "enableFrameTimingStats");
    transfer.Align();
    transfer.Transfer(d.useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(d.m_ColorGamuts, "m_ColorGamuts");
    transfer.Align();
    transfer.Transfer(d.targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(d.resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(d.androidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(d.androidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(d.cloudProjectId, "cloudProjectId");
    transfer.Align();
    transfer.Transfer(d.framebufferDepthMemorylessMode, "framebufferDepthMemorylessMode");
    transfer.Transfer(d.projectName, "projectName");
    transfer.Align();
    transfer.Transfer(d.organizationId, "organizationId");
    transfer.Align();
    transfer.Transfer(d.cloudEnabled, "cloudEnabled");
    transfer.Transfer(d.enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(d.disableOldInputManagerSupport, "disableOldInputManagerSupport");
    // Data from before the field existed clamped blend-shape weights; a reader that does not
    // find the field leaves this value.
    if (transfer.IsReading())
        d.legacyClampBlendShapeWeights = true;
    transfer.Transfer(d.legacyClampBlendShapeWeights, "legacyClampBlendShapeWeights");
}
