// One global slot per optional module interface, through which the core reaches modules
// (physics, audio, animation, VR...) without depending on them. A module stores its
// implementation when it initialises and null when it shuts down; every getter returns null
// while the module is absent, so every caller tests for null. Each interface's operations are
// declared by its module.
#pragma once

class IIMGUI;
class IPhysics;
namespace TextRendering
{
class ITextRendering;
}
class IUISystem;
class IVehicles;
class IVideo;
class IAnimation;
class ICaptureScreenshot;
class ITerrainManager;
class IWind;
class IParticleSystem;
class IPhysics2D;
class IRaycast;
class IUmbra;
class IAnalytics;
class IAnimationStateNetworkProvider;
class IAssetBundle;
class IAudio;
class ICloth;
class IEnlighten;
class IInput;
class INetworkTransport;
class ITerrainPhysics;
class IVRDevice;

#define DAVOR_MODULE_INTERFACE(Type, Getter, Setter) \
    Type* Getter();                                  \
    void Setter(Type* implementation);
#include "Runtime/BaseClasses/ModuleInterfaceList.h"
#undef DAVOR_MODULE_INTERFACE
