// Invokers: one typed call of one script method held in a module's class record, for the engine
// code that calls script-side callbacks (quit requests, focus, GUI dispatch, analytics, XR events).
// Each takes the script arguments, then an optional exception slot: given, a script exception lands
// there unlogged; not given, it is logged and dropped. A method missing from the loaded assemblies
// is never called: the invoker answers null, false or 0.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

namespace Scripting
{
// ---- Core module ----
namespace ApplicationProxy
{
bool Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr Internal_ApplicationQuit(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeFocusChanged(bool focus, ScriptingExceptionPtr* exception = nullptr);
} // namespace ApplicationProxy
namespace BuiltinRuntimeReflectionSystemProxy
{
ScriptingObjectPtr Internal_BuiltinRuntimeReflectionSystem_New(ScriptingExceptionPtr* exception = nullptr);
}
namespace ScriptableRuntimeReflectionSystemSettingsProxy
{
ScriptingObjectPtr set_Internal_ScriptableRuntimeReflectionSystemSettings_system(ScriptingObjectPtr system,
                                                                                 ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr get_Internal_ScriptableRuntimeReflectionSystemSettings_instance(ScriptingExceptionPtr* exception = nullptr);
} // namespace ScriptableRuntimeReflectionSystemSettingsProxy
namespace ScriptableRuntimeReflectionSystemWrapperProxy
{
ScriptingObjectPtr Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ScriptingObjectPtr wrapper, intptr_t result,
                                                                                        ScriptingExceptionPtr* exception = nullptr);
}
namespace SupportedRenderingFeaturesProxy
{
ScriptingObjectPtr IsLightmapBakeTypeSupportedByRef(int32_t bakeType, intptr_t result, ScriptingExceptionPtr* exception = nullptr);
}
namespace SendMouseEventsProxy
{
ScriptingObjectPtr SetMouseMoved(ScriptingExceptionPtr* exception = nullptr);
}
namespace DavorSynchronizationContextProxy
{
ScriptingObjectPtr ExecuteTasks(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InitializeSynchronizationContext(ScriptingExceptionPtr* exception = nullptr);
} // namespace DavorSynchronizationContextProxy

// ---- Feature modules ----
namespace TerrainUtilityProxy
{
ScriptingObjectPtr AutoConnect(ScriptingExceptionPtr* exception = nullptr);
}
namespace AudioSettingsProxy
{
ScriptingObjectPtr InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception = nullptr);
} // namespace AudioSettingsProxy
namespace EventProxy
{
ScriptingObjectPtr Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
}
namespace GUIProxy
{
ScriptingObjectPtr CallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                                      int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                                      ScriptingExceptionPtr* exception = nullptr);
}
namespace GUITargetAttributeProxy
{
int32_t GetGUITargetAttrValue(ScriptingObjectPtr type, const char* methodName, ScriptingExceptionPtr* exception = nullptr);
}
namespace GUIUtilityProxy
{
bool EndContainerGUIFromException(ScriptingObjectPtr raised, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr MarkGUIChanged(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoveCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr TakeCapture(ScriptingExceptionPtr* exception = nullptr);
} // namespace GUIUtilityProxy
namespace VFXManagerProxy
{
ScriptingObjectPtr RegisterPerCameraCallback(ScriptingExceptionPtr* exception = nullptr);
}

// ---- Analytics and XR ----
namespace AnalyticsSessionInfoProxy
{
ScriptingObjectPtr CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t elapsed, bool newSession,
                                           ScriptingExceptionPtr* exception = nullptr);
}
namespace RemoteSettingsProxy
{
ScriptingObjectPtr RemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoteSettingsUpdateCompleted(bool fromServer, bool changed, int32_t response, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoteSettingsUpdated(bool fromServer, ScriptingExceptionPtr* exception = nullptr);
} // namespace RemoteSettingsProxy
namespace Internal_SubsystemDescriptorsProxy
{
ScriptingObjectPtr Internal_ClearManagedDescriptors(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr Internal_InitializeManagedDescriptor(intptr_t descriptor, ScriptingObjectPtr scriptDescriptor,
                                                        ScriptingExceptionPtr* exception = nullptr);
} // namespace Internal_SubsystemDescriptorsProxy
namespace Internal_SubsystemInstancesProxy
{
ScriptingObjectPtr Internal_ClearManagedInstances(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr Internal_InitializeManagedInstance(intptr_t subsystem, ScriptingObjectPtr scriptSubsystem,
                                                      ScriptingExceptionPtr* exception = nullptr);
} // namespace Internal_SubsystemInstancesProxy
namespace XRCameraSubsystemProxy
{
ScriptingObjectPtr InvokeFrameReceivedEvent(ScriptingObjectPtr target, ScriptingExceptionPtr* exception = nullptr);
}
namespace XRDepthSubsystemProxy
{
ScriptingObjectPtr InvokePointCloudUpdatedEvent(ScriptingObjectPtr target, ScriptingExceptionPtr* exception = nullptr);
}
namespace XRPlaneSubsystemProxy
{
ScriptingObjectPtr InvokePlaneAddedEvent(ScriptingObjectPtr target, void* plane, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokePlaneRemovedEvent(ScriptingObjectPtr target, void* plane, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokePlaneUpdatedEvent(ScriptingObjectPtr target, void* plane, ScriptingExceptionPtr* exception = nullptr);
} // namespace XRPlaneSubsystemProxy
namespace XRReferencePointSubsystemProxy
{
ScriptingObjectPtr InvokeReferencePointUpdatedEvent(ScriptingObjectPtr target, void* referencePoint, int32_t previousTrackingState,
                                                    void* previousPose, ScriptingExceptionPtr* exception = nullptr);
}
namespace XRSessionSubsystemProxy
{
ScriptingObjectPtr InvokeTrackingStateChangedEvent(ScriptingObjectPtr target, int32_t trackingState,
                                                   ScriptingExceptionPtr* exception = nullptr);
}
} // namespace Scripting
