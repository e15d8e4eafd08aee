// The per-phase update lists the player loop walks once per frame: BehaviourManager (update),
// FixedBehaviourManager (each fixed step) and LateBehaviourManager (late update). Members are
// grouped by execution order, lowest first; members added during a phase wait in a pending
// list and first run in the next phase call. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Utilities/LinkedList.h"

class Behaviour;

using BehaviourListNode = ListNode<Behaviour>;
using BehaviourList = List<Behaviour>;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Runs one phase.
    virtual void Update() = 0;

    // Appends the node to the pending list of the order (unlinking it first).
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    // Unlinks the node from whatever list holds it.
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }

    // Moves every order's pending members to the end of its active list.
    void IntegrateLists();

protected:
    // Merge, then per order: move the active list aside and call each member, putting it back
    // into the active list before the call, so removal during the phase is safe.
    template <typename Call>
    void CommonUpdate(Call call)
    {
        IntegrateLists();
        for (auto& entry : m_Lists)
        {
            BehaviourList& active = entry.second->active;
            BehaviourList iterating;
            iterating.append(active);
            while (BehaviourListNode* node = iterating.front())
            {
                active.push_back(*node);
                call(*node->GetData());
            }
        }
    }

private:
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    using ListMap = std::map<int32_t, Lists*, std::less<int32_t>, stl_allocator<std::pair<const int32_t, Lists*>, kMemBaseObjectId>>;
    ListMap m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

void CreateBehaviourManagers();
void DestroyBehaviourManagers();
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
