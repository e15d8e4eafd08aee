#include "Runtime/Misc/PlayerSettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(PlayerSettings, kPlayerSettingsClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(PlayerSettings)

namespace
{
// Former stored name, current field. preloadShaders names a field this player does not have;
// the rename is kept so data carrying it reads the same everywhere.
struct RenamedField
{
    const char* former;
    const char* current;
};
constexpr RenamedField kRenamedFields[] = {
    {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"iPhoneBundleVersion", "bundleVersion"},
    {"enableHWStatistics", "submitAnalytics"},
    {"preloadShaders", "keepLoadedShadersAlive"},
    {"Override IPod Music", "muteOtherAudioSources"},
    {"singlePassStereoRendering", "m_StereoRenderingPath"},
};
}

void SplashScreenSettings::Reset()
{
    m_SplashScreenBackgroundColor = kSplashScreenBackgroundColor;
    m_ShowDavorSplashScreen = true;
    m_ShowDavorSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenLogos.clear_dealloc();
    m_SplashScreenBackgroundLandscape = Texture2DRef();
    m_SplashScreenBackgroundPortrait = Texture2DRef();
    m_VirtualRealitySplashScreen = Texture2DRef();
}

PlayerSettingsData::PlayerSettingsData(PlayerSettings* owner)
    : companyName(kMemString)
    , productName(kMemString)
    , splashScreen(owner)
    , m_StackTraceTypes(kMemDynamicArray)
    , macAppStoreCategory(kMemString)
    , bundleVersion(kMemString)
    , preloadedAssets(kMemDynamicArray)
    , m_ColorGamuts(kMemDynamicArray)
    , cloudProjectId(kMemString)
    , projectName(kMemString)
    , organizationId(kMemString)
{
}

PlayerSettings::PlayerSettings(MemLabelId label, CreationMode mode) : Super(label, mode), m_Data(this)
{
    // Stored data or Reset gives every value; starting from the defaults leaves nothing undefined.
    Reset();
}

PlayerSettings::~PlayerSettings() = default;

void PlayerSettings::Reset()
{
    Super::Reset();
    PlayerSettingsData& d = m_Data;
    d.AndroidProfiler = false;
    d.AndroidFilterTouchesWhenObscured = false;
    d.AndroidEnableSustainedPerformanceMode = false;
    d.defaultScreenOrientation = 4;
    d.targetDevice = 2;
    d.useOnDemandResources = false;
    d.accelerometerFrequency = 60;
    d.defaultCursor = Texture2DRef();
    d.cursorHotspot = Vector2f(0.0f, 0.0f);
    d.splashScreen.Reset();
    d.m_HolographicTrackingLossScreen = Texture2DRef();
    d.defaultScreenWidth = 1024;
    d.defaultScreenHeight = 768;
    d.defaultScreenWidthWeb = 960;
    d.defaultScreenHeightWeb = 600;
    d.m_StereoRenderingPath = 0;
    d.m_ActiveColorSpace = 0;
    d.m_MTRendering = true;
    d.mobileMTRenderingBaked = false;
    d.m_StackTraceTypes.clear();
    d.m_StackTraceTypes.resize_initialized(kStackTraceTypeCount, 1);
    d.iosShowActivityIndicatorOnLoading = -1;
    d.androidShowActivityIndicatorOnLoading = -1;
    d.displayResolutionDialog = 1;
    d.iosUseCustomAppBackgroundBehavior = false;
    d.iosAllowHTTPDownload = true;
    d.allowedAutorotateToPortrait = true;
    d.allowedAutorotateToPortraitUpsideDown = true;
    d.allowedAutorotateToLandscapeRight = true;
    d.allowedAutorotateToLandscapeLeft = true;
    d.useOSAutorotation = true;
    d.use32BitDisplayBuffer = true;
    d.preserveFramebufferAlpha = false;
    d.disableDepthAndStencilBuffers = false;
    d.androidStartInFullscreen = true;
    d.androidRenderOutsideSafeArea = false;
    d.androidBlitType = 0;
    d.defaultIsNativeResolution = true;
    d.macRetinaSupport = true;
    d.runInBackground = false;
    d.captureSingleScreen = false;
    d.muteOtherAudioSources = false;
    d.prepareIOSForRecording = false;
    d.forceIOSSpeakersWhenRecording = false;
    d.deferSystemGesturesMode = 0;
    d.hideHomeButton = false;
    d.submitAnalytics = true;
    d.usePlayerLog = true;
    d.bakeCollisionMeshes = false;
    d.forceSingleInstance = false;
    d.resizableWindow = false;
    d.macAppStoreCategory = "public.app-category.games";
    d.gpuSkinning = false;
    d.graphicsJobs = false;
    d.xboxPIXTextureCapture = false;
    d.xboxEnableAvatar = false;
    d.xboxEnableKinect = false;
    d.xboxEnableKinectAutoTracking = false;
    d.xboxEnableFitness = false;
    d.visibleInBackground = true;
    d.allowFullscreenSwitch = true;
    d.graphicsJobMode = 0;
    d.fullscreenMode = 1;
    d.xboxSpeechDB = 0;
    d.xboxEnableHeadOrientation = false;
    d.xboxEnableGuest = false;
    d.xboxEnablePIXSampling = false;
    d.metalFramebufferOnly = false;
    d.xboxOneResolution = 0;
    d.xboxOneSResolution = 0;
    d.xboxOneXResolution = 3;
    d.xboxOneMonoLoggingLevel = 0;
    d.xboxOneLoggingLevel = 1;
    d.xboxOneDisableEsram = false;
    d.xboxOnePresentImmediateThreshold = 0;
    d.switchQueueCommandMemory = 1048576;
    d.switchQueueControlMemory = 16384;
    d.switchQueueComputeMemory = 262144;
    d.switchNVNShaderPoolsGranularity = 33554432;
    d.switchNVNDefaultPoolsGranularity = 16777216;
    d.switchNVNOtherPoolsGranularity = 16777216;
    d.vulkanEnableSetSRGBWrite = false;
    d.m_SupportedAspectRatios = AspectRatios();
    d.bundleVersion = "1.0";
    d.preloadedAssets.clear_dealloc();
    d.metroInputSource = 0;
    d.wsaTransparentSwapchain = false;
    d.m_HolographicPauseOnTrackingLoss = true;
    d.xboxOneDisableKinectGpuReservation = false;
    d.xboxOneEnable7thCore = true;
    d.isWsaHolographicRemotingEnabled = false;
    d.vrSettings = VRSettings();
    d.protectGraphicsMemory = false;
    d.enableFrameTimingStats = false;
    d.useHDRDisplay = false;
    d.m_ColorGamuts.clear();
    d.m_ColorGamuts.push_back(0);
    d.targetPixelDensity = 0;
    d.resolutionScalingMode = 0;
    d.androidSupportedAspectRatio = 1;
    d.androidMaxAspectRatio = 2.1f;
    d.framebufferDepthMemorylessMode = 0;
    d.cloudEnabled = false;
    d.enableNativePlatformBackendsForNewInputSystem = false;
    d.disableOldInputManagerSupport = false;
    d.legacyClampBlendShapeWeights = false;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    PlayerSettingsData& d = m_Data;
    d.m_ActiveColorSpace = std::clamp(d.m_ActiveColorSpace, 0, 1);
    d.targetPixelDensity = std::clamp(d.targetPixelDensity, 30, 1000);
    if (d.m_StackTraceTypes.size() != kStackTraceTypeCount)
        d.m_StackTraceTypes.resize_initialized(kStackTraceTypeCount, 1);
    d.xboxOnePresentImmediateThreshold = std::min<uint32_t>(d.xboxOnePresentImmediateThreshold, 100u);
}

void PlayerSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    const size_t count = std::min<size_t>(m_Data.m_StackTraceTypes.size(), kStackTraceTypeCount);
    for (size_t i = 0; i < count; ++i)
        SetStackTraceLogTypeFromSettings(static_cast<LogType>(i), static_cast<StackTraceLogType>(m_Data.m_StackTraceTypes[i]));
}

bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return m_Data.allowedAutorotateToPortrait;
        case 1: return m_Data.allowedAutorotateToPortraitUpsideDown;
        case 2: return m_Data.allowedAutorotateToLandscapeRight;
        case 3: return m_Data.allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

void PlayerSettings::RegisterRenamedFields()
{
    for (const RenamedField& rename : kRenamedFields)
        RegisterRenamedSerializedField("PlayerSettings", rename.former, rename.current);
}

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GetGlobalManager(kPlayerSettingsIndex));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return GetPlayerSettings();
}

int GetActiveColorSpace()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetActiveColorSpace() : -1;
}
