// Ordered creation and destruction of the engine's global objects. A unit's static
// initialiser only registers a node here; the engine runs the initialise callbacks in
// ascending order at start-up and the clean-ups in exactly the reverse order at shutdown.
#pragma once

#include <cstdint>

struct StaticInitNode
{
    using Callback = void (*)(void* userData);

    int32_t order = 0;
    void* userData = nullptr;
    Callback initialize = nullptr;
    Callback cleanup = nullptr;
    bool done = false;
    StaticInitNode* next = nullptr;
    StaticInitNode* previous = nullptr;
};

class StaticInitRegistry
{
public:
    // Fills the node (not done) and links it at the front of the list. Called from static
    // initialisers, before the engine starts.
    static void Register(StaticInitNode& node, StaticInitNode::Callback initialize, StaticInitNode::Callback cleanup,
                         int32_t order, void* userData);
    static void Unregister(StaticInitNode& node);

    // Runs, by ascending order (equal orders by node address), the initialise callback of
    // every node that is not done, and marks every node done.
    static void InitializeAll();
    // Runs, in reverse initialisation order, the clean-up callback of every done node, and
    // marks every node not done.
    static void CleanupAll();
};

// A registration owned by a static object: registers on construction, unregisters at exit.
class StaticInitRegistration
{
public:
    StaticInitRegistration(StaticInitNode::Callback initialize, StaticInitNode::Callback cleanup, int32_t order = 0,
                           void* userData = nullptr)
    {
        StaticInitRegistry::Register(m_Node, initialize, cleanup, order, userData);
    }
    ~StaticInitRegistration() { StaticInitRegistry::Unregister(m_Node); }
    StaticInitRegistration(const StaticInitRegistration&) = delete;
    StaticInitRegistration& operator=(const StaticInitRegistration&) = delete;

    bool IsDone() const { return m_Node.done; }

private:
    StaticInitNode m_Node{};
};
