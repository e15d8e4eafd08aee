// Hooks for native rendering plug-ins: the shell tells the app controller's render delegate when
// the main display's surface is ready, around its recreation and when a frame is resolved; a
// delegate may also follow the application's lifecycle. The array delegate fans every call out.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

struct Notification;
struct SurfaceRequest;
struct DavorDisplaySurfaceBase;

class RenderPluginDelegate
{
public:
    // One bit per operation a delegate implements; the shell calls only those.
    enum Operation : uint32_t
    {
        kMainDisplayInited = 1u << 0,
        kBeforeSurfaceRecreate = 1u << 1,
        kAfterSurfaceRecreate = 1u << 2,
        kFrameResolved = 1u << 3,
        kDidFinishLaunching = 1u << 4,
        kDidBecomeActive = 1u << 5,
        kWillResignActive = 1u << 6,
        kDidEnterBackground = 1u << 7,
        kWillEnterForeground = 1u << 8,
        kWillTerminate = 1u << 9,
    };

    virtual ~RenderPluginDelegate();
    // The base implements only MainDisplayInited.
    virtual uint32_t ImplementedOperations() const { return kMainDisplayInited; }
    bool Answers(Operation operation) const { return (ImplementedOperations() & operation) != 0; }

    // Stores the surface, then observes the lifecycle notifications this delegate answers.
    virtual void MainDisplayInited(DavorDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(const SurfaceRequest*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const Notification&) {}
    virtual void DidBecomeActive(const Notification&) {}
    virtual void WillResignActive(const Notification&) {}
    virtual void DidEnterBackground(const Notification&) {}
    virtual void WillEnterForeground(const Notification&) {}
    virtual void WillTerminate(const Notification&) {}

    DavorDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    DavorDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    uint32_t ImplementedOperations() const override { return ~static_cast<uint32_t>(kDidFinishLaunching); }
    void SetDelegateArray(const dynamic_array<RenderPluginDelegate*>& delegates) { m_DelegateArray = delegates; }
    const dynamic_array<RenderPluginDelegate*>& GetDelegateArray() const { return m_DelegateArray; }

    void MainDisplayInited(DavorDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(const SurfaceRequest* request) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const Notification& n) override;
    void WillResignActive(const Notification& n) override;
    void DidEnterBackground(const Notification& n) override;
    void WillEnterForeground(const Notification& n) override;
    void WillTerminate(const Notification& n) override;

private:
    dynamic_array<RenderPluginDelegate*> m_DelegateArray;
};

// Adds the object as observer of each application notification whose operation it answers.
void ShellObserveApplicationLifecycle(RenderPluginDelegate* object);
