#include "Runtime/ScriptingGenerated/ScriptingClassInvokers.h"

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"

namespace
{
// The common frame: no call for a missing method; the caller's slot receives the exception
// unlogged, otherwise a local slot and the invocation logs it.
ScriptingObjectPtr Run(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (invocation.method == nullptr)
        return nullptr;
    if (exception != nullptr)
    {
        invocation.logException = false;
        return invocation.Invoke(exception);
    }
    ScriptingExceptionPtr local = nullptr;
    return invocation.Invoke(&local);
}

// After an exception the result is null, so these answer false and 0.
bool RunBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Run(invocation, exception);
    return result != nullptr && *static_cast<const bool*>(ScriptingObjectUnbox(result));
}

int32_t RunInt(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Run(invocation, exception);
    return result != nullptr ? *static_cast<const int32_t*>(ScriptingObjectUnbox(result)) : 0;
}
} // namespace

#define DAVOR_INVOKER_STATIC(Record, Member) ScriptingInvocation invocation(Get##Record()->Member)
#define DAVOR_INVOKER_ON(Record, Member, Target) ScriptingInvocation invocation(Target, Get##Record()->Member)

namespace Scripting
{
bool ApplicationProxy::Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, Application_Internal_ApplicationWantsToQuit);
    return RunBool(invocation, exception);
}
ScriptingObjectPtr ApplicationProxy::Internal_ApplicationQuit(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, Application_Internal_ApplicationQuit);
    return Run(invocation, exception);
}
ScriptingObjectPtr ApplicationProxy::InvokeFocusChanged(bool focus, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, Application_InvokeFocusChanged);
    invocation.AddBoolean(focus);
    return Run(invocation, exception);
}
ScriptingObjectPtr BuiltinRuntimeReflectionSystemProxy::Internal_BuiltinRuntimeReflectionSystem_New(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New);
    return Run(invocation, exception);
}
ScriptingObjectPtr ScriptableRuntimeReflectionSystemSettingsProxy::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(
    ScriptingObjectPtr system, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses,
                         ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system);
    invocation.AddObject(system);
    return Run(invocation, exception);
}
ScriptingObjectPtr ScriptableRuntimeReflectionSystemSettingsProxy::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance(
    ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses,
                         ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance);
    return Run(invocation, exception);
}
ScriptingObjectPtr ScriptableRuntimeReflectionSystemWrapperProxy::Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(
    ScriptingObjectPtr wrapper, intptr_t result, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(CoreScriptingClasses,
                     ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes,
                     wrapper);
    invocation.AddIntPtr(result);
    return Run(invocation, exception);
}
ScriptingObjectPtr SupportedRenderingFeaturesProxy::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, intptr_t result,
                                                                                     ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef);
    invocation.AddEnum(bakeType);
    invocation.AddIntPtr(result);
    return Run(invocation, exception);
}
ScriptingObjectPtr SendMouseEventsProxy::SetMouseMoved(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, SendMouseEvents_SetMouseMoved);
    return Run(invocation, exception);
}
ScriptingObjectPtr DavorSynchronizationContextProxy::ExecuteTasks(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, DavorSynchronizationContext_ExecuteTasks);
    return Run(invocation, exception);
}
ScriptingObjectPtr DavorSynchronizationContextProxy::InitializeSynchronizationContext(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(CoreScriptingClasses, DavorSynchronizationContext_InitializeSynchronizationContext);
    return Run(invocation, exception);
}

ScriptingObjectPtr TerrainUtilityProxy::AutoConnect(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(TerrainScriptingClasses, TerrainUtility_AutoConnect);
    return Run(invocation, exception);
}
ScriptingObjectPtr AudioSettingsProxy::InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(AudioScriptingClasses, AudioSettings_InvokeOnAudioManagerUpdate);
    return Run(invocation, exception);
}
ScriptingObjectPtr AudioSettingsProxy::InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(AudioScriptingClasses, AudioSettings_InvokeOnAudioSourcePlay);
    invocation.AddObject(source);
    return Run(invocation, exception);
}
ScriptingObjectPtr EventProxy::Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, Event_Internal_MakeMasterEventCurrent);
    invocation.AddInt(displayIndex);
    return Run(invocation, exception);
}
ScriptingObjectPtr GUIProxy::CallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                                                int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                                                ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUI_CallWindowDelegate);
    invocation.AddObject(callback);
    invocation.AddInt(id);
    invocation.AddInt(instanceID);
    invocation.AddObject(skin);
    invocation.AddInt(forceRect);
    invocation.AddFloat(width);
    invocation.AddFloat(height);
    invocation.AddObject(style);
    return Run(invocation, exception);
}
int32_t GUITargetAttributeProxy::GetGUITargetAttrValue(ScriptingObjectPtr type, const char* methodName, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUITargetAttribute_GetGUITargetAttrValue);
    invocation.AddObject(type);
    invocation.AddString(methodName);
    return RunInt(invocation, exception);
}
bool GUIUtilityProxy::EndContainerGUIFromException(ScriptingObjectPtr raised, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUIUtility_EndContainerGUIFromException);
    invocation.AddObject(raised);
    return RunBool(invocation, exception);
}
ScriptingObjectPtr GUIUtilityProxy::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUIUtility_BeginGUI);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(useGUILayout);
    return Run(invocation, exception);
}
ScriptingObjectPtr GUIUtilityProxy::EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUIUtility_EndGUI);
    invocation.AddInt(layoutType);
    return Run(invocation, exception);
}
ScriptingObjectPtr GUIUtilityProxy::MarkGUIChanged(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUIUtility_MarkGUIChanged);
    return Run(invocation, exception);
}
ScriptingObjectPtr GUIUtilityProxy::RemoveCapture(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUIUtility_RemoveCapture);
    return Run(invocation, exception);
}
ScriptingObjectPtr GUIUtilityProxy::TakeCapture(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(IMGUIScriptingClasses, GUIUtility_TakeCapture);
    return Run(invocation, exception);
}
ScriptingObjectPtr VFXManagerProxy::RegisterPerCameraCallback(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(VFXScriptingClasses, VFXManager_RegisterPerCameraCallback);
    return Run(invocation, exception);
}

ScriptingObjectPtr AnalyticsSessionInfoProxy::CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t elapsed, bool newSession,
                                                                      ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(DavorAnalyticsScriptingClasses, AnalyticsSessionInfo_CallSessionStateChanged);
    invocation.AddEnum(state);
    invocation.AddInt64(sessionId);
    invocation.AddInt64(elapsed);
    invocation.AddBoolean(newSession);
    return Run(invocation, exception);
}
ScriptingObjectPtr RemoteSettingsProxy::RemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(DavorAnalyticsScriptingClasses, RemoteSettings_RemoteSettingsBeforeFetchFromServer);
    return Run(invocation, exception);
}
ScriptingObjectPtr RemoteSettingsProxy::RemoteSettingsUpdateCompleted(bool fromServer, bool changed, int32_t response,
                                                                      ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(DavorAnalyticsScriptingClasses, RemoteSettings_RemoteSettingsUpdateCompleted);
    invocation.AddBoolean(fromServer);
    invocation.AddBoolean(changed);
    invocation.AddInt(response);
    return Run(invocation, exception);
}
ScriptingObjectPtr RemoteSettingsProxy::RemoteSettingsUpdated(bool fromServer, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(DavorAnalyticsScriptingClasses, RemoteSettings_RemoteSettingsUpdated);
    invocation.AddBoolean(fromServer);
    return Run(invocation, exception);
}
ScriptingObjectPtr Internal_SubsystemDescriptorsProxy::Internal_ClearManagedDescriptors(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(XRScriptingClasses, Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors);
    return Run(invocation, exception);
}
ScriptingObjectPtr Internal_SubsystemDescriptorsProxy::Internal_InitializeManagedDescriptor(intptr_t descriptor,
                                                                                           ScriptingObjectPtr scriptDescriptor,
                                                                                           ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(XRScriptingClasses, Internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor);
    invocation.AddIntPtr(descriptor);
    invocation.AddObject(scriptDescriptor);
    return Run(invocation, exception);
}
ScriptingObjectPtr Internal_SubsystemInstancesProxy::Internal_ClearManagedInstances(ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(XRScriptingClasses, Internal_SubsystemInstances_Internal_ClearManagedInstances);
    return Run(invocation, exception);
}
ScriptingObjectPtr Internal_SubsystemInstancesProxy::Internal_InitializeManagedInstance(intptr_t subsystem, ScriptingObjectPtr scriptSubsystem,
                                                                                       ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_STATIC(XRScriptingClasses, Internal_SubsystemInstances_Internal_InitializeManagedInstance);
    invocation.AddIntPtr(subsystem);
    invocation.AddObject(scriptSubsystem);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRCameraSubsystemProxy::InvokeFrameReceivedEvent(ScriptingObjectPtr target, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRCameraSubsystem_InvokeFrameReceivedEvent, target);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRDepthSubsystemProxy::InvokePointCloudUpdatedEvent(ScriptingObjectPtr target, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRDepthSubsystem_InvokePointCloudUpdatedEvent, target);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRPlaneSubsystemProxy::InvokePlaneAddedEvent(ScriptingObjectPtr target, void* plane, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRPlaneSubsystem_InvokePlaneAddedEvent, target);
    invocation.AddStruct(plane);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRPlaneSubsystemProxy::InvokePlaneRemovedEvent(ScriptingObjectPtr target, void* plane, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRPlaneSubsystem_InvokePlaneRemovedEvent, target);
    invocation.AddStruct(plane);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRPlaneSubsystemProxy::InvokePlaneUpdatedEvent(ScriptingObjectPtr target, void* plane, ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRPlaneSubsystem_InvokePlaneUpdatedEvent, target);
    invocation.AddStruct(plane);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRReferencePointSubsystemProxy::InvokeReferencePointUpdatedEvent(ScriptingObjectPtr target, void* referencePoint,
                                                                                    int32_t previousTrackingState, void* previousPose,
                                                                                    ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRReferencePointSubsystem_InvokeReferencePointUpdatedEvent, target);
    invocation.AddStruct(referencePoint);
    invocation.AddEnum(previousTrackingState);
    invocation.AddStruct(previousPose);
    return Run(invocation, exception);
}
ScriptingObjectPtr XRSessionSubsystemProxy::InvokeTrackingStateChangedEvent(ScriptingObjectPtr target, int32_t trackingState,
                                                                           ScriptingExceptionPtr* exception)
{
    DAVOR_INVOKER_ON(XRScriptingClasses, XRSessionSubsystem_InvokeTrackingStateChangedEvent, target);
    invocation.AddEnum(trackingState);
    return Run(invocation, exception);
}
} // namespace Scripting
