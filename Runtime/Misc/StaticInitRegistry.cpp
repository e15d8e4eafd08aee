#include "Runtime/Misc/StaticInitRegistry.h"

#include <algorithm>
#include <functional>

#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Constant-initialised, so registrations from any unit's static initialiser find it ready.
constinit StaticInitNode* s_FirstNode = nullptr;

void CollectSorted(dynamic_array<StaticInitNode*>& nodes)
{
    for (StaticInitNode* n = s_FirstNode; n != nullptr; n = n->next)
        nodes.push_back(n);
    std::sort(nodes.begin(), nodes.end(), [](const StaticInitNode* a, const StaticInitNode* b) {
        if (a->order != b->order)
            return a->order < b->order;
        return std::less<const StaticInitNode*>()(a, b);
    });
}
} // namespace

void StaticInitRegistry::Register(StaticInitNode& node, StaticInitNode::Callback initialize, StaticInitNode::Callback cleanup,
                                  int32_t order, void* userData)
{
    // A node registered twice would link into the list twice and loop it.
    Unregister(node);
    node.order = order;
    node.userData = userData;
    node.initialize = initialize;
    node.cleanup = cleanup;
    node.done = false;
    node.previous = nullptr;
    node.next = s_FirstNode;
    if (s_FirstNode != nullptr)
        s_FirstNode->previous = &node;
    s_FirstNode = &node;
}

void StaticInitRegistry::Unregister(StaticInitNode& node)
{
    bool linked = s_FirstNode == &node || node.previous != nullptr;
    if (!linked)
        return;
    if (node.previous != nullptr)
        node.previous->next = node.next;
    else
        s_FirstNode = node.next;
    if (node.next != nullptr)
        node.next->previous = node.previous;
    node.next = nullptr;
    node.previous = nullptr;
}

void StaticInitRegistry::InitializeAll()
{
    dynamic_array<StaticInitNode*> nodes(kMemTempAlloc);
    CollectSorted(nodes);
    for (StaticInitNode* node : nodes)
    {
        if (node->initialize != nullptr && !node->done)
            node->initialize(node->userData);
        node->done = true;
    }
}

void StaticInitRegistry::CleanupAll()
{
    dynamic_array<StaticInitNode*> nodes(kMemManager);
    CollectSorted(nodes);
    for (size_t i = nodes.size(); i-- > 0;)
    {
        StaticInitNode* node = nodes[i];
        if (node->cleanup != nullptr && node->done)
            node->cleanup(node->userData);
        node->done = false;
    }
}
