// The load of one scene: on the preload thread the scene's preload list, shared-assets file and
// level-file objects are read; on the main thread the heavy assets are finished in time slices,
// then the scene is activated in one step (single: replaces the loaded scenes, additive: joins
// them, first scene: starts the player).
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

struct SceneLoadTimes
{
    int32_t buildIndex;
    float performMs;
    float integrateMainThreadMs;
    float timeSlicedMs;
    float totalMs;
};

class LoadSceneOperation : public LoadOperation
{
public:
    explicit LoadSceneOperation(MemLabelId label);
    ~LoadSceneOperation() override;

    // Takes a reference on the scene.
    void Setup(LoadedScene& scene, const char* levelFile, SceneLoadMode mode, bool mustCompleteNextFrame);
    LoadedScene* GetScene() const { return m_Scene; }
    SceneLoadMode GetMode() const { return m_Mode; }

    bool GetAllowSceneActivation() override { return __atomic_load_n(&m_AllowSceneActivation, __ATOMIC_ACQUIRE); }
    void SetAllowSceneActivation(bool allow) override { __atomic_store_n(&m_AllowSceneActivation, allow, __ATOMIC_RELEASE); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    void ReportLoadTimes(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs) override;
    const char* GetDebugName() override { return "LoadScene"; }

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    // "OnLevelWasLoaded" (the build index): sent to every active game object after a single load.
    static MessageIdentifier kLevelWasLoaded;

    // Every completed scene load reports its stage times with the scene name.
    static CallbackArray<const SceneLoadTimes&, const char*>& GetTimingCallbacks();

private:
    void ActivateSingle(bool sendLevelLoaded);
    void ActivateAdditive();
    void AwakeSceneObjects();
    void ReleaseLoadedFiles();

    LoadedScene* m_Scene;
    core::string m_LevelFile;
    AwakeAfterLoadQueue m_AwakeQueue;
    SceneLoadMode m_Mode;
    bool m_AllowSceneActivation;
    bool m_DrainedOnce;
    bool m_MustCompleteNextFrame;
};

// Per-level resets after the objects of a single-mode or first scene have woken.
void AfterLevelLoadedHousekeeping();
