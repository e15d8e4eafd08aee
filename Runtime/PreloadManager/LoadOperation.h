// A background load of a list of stored objects: the preload thread reads them (and what they
// reference) into the persistent manager's pending table, and the main thread takes them out one
// by one, registering and awaking each, within each frame's time budget.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct LoadProgress;
struct TypeRecord;
template <class T>
class IntegrationQueue;

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    // Filled before the operation is queued.
    dynamic_array<InstanceID>& GetInstanceIDs() { return m_InstanceIDs; }
    // False: the objects are read sorted by file and local identifier.
    void SetKeepOrder(bool keepOrder) { m_KeepOrder = keepOrder; }
    const core::string& GetName() const { return m_Name; }

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

protected:
    // The progress record of a read that reports into this operation (scale 0.9). Its listener
    // queues animation clips, textures, audio clips and meshes for integration as soon as they
    // are read, ahead of the rest of the load (this build has no asynchronous GPU upload for
    // them to wait for).
    void SetupProgress(LoadProgress& progress, float total);
    // Takes queued objects out while the budget lasts; true when the queue is empty.
    bool DrainIntegrationQueue(int budgetMs);
    void FreeIntegrationQueue();
    IntegrationQueue<InstanceID>& GetIntegrationQueue() { return *m_IDQueue; }

    dynamic_array<InstanceID> m_InstanceIDs;
    bool m_KeepOrder;
    core::string m_Name;

private:
    static void RouteLoadedObject(Object& object, void* userData);

    IntegrationQueue<InstanceID>* m_IDQueue;
    const TypeRecord* m_RoutedTypes[4] = {};
};

// Resources are read in file order.
class LoadResourceOperation : public LoadOperation
{
public:
    explicit LoadResourceOperation(MemLabelId label) : LoadOperation(label) { m_KeepOrder = false; }
};

// Loads the resource-folder assets whose path equals path (ASCII case ignored; every asset when
// empty) with everything they depend on, in file order. Queued; the caller owns the returned
// reference.
LoadResourceOperation* CreateLoadResourceOperation(const char* path);
