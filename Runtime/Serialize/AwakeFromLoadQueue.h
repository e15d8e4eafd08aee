// Orders a batch of freshly loaded objects for their AwakeAfterLoad: 21 lists by class (game
// objects before components, textures and shaders before materials, bodies before colliders,
// script components last in script execution order), each sorted, awoken list after list.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct TypeRecord;

class AwakeAfterLoadQueue
{
public:
    static constexpr int kListCount = 21;
    // No registered index: the class is placed by its base class.
    static constexpr int kNoRegisteredIndex = 21;
    static constexpr int kGameObjectList = 1;
    static constexpr int kTransformList = 2;
    static constexpr int kScriptList = 20;

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        const TypeRecord* type;
    };

    explicit AwakeAfterLoadQueue(MemLabelId label);
    AwakeAfterLoadQueue(const AwakeAfterLoadQueue&) = delete;
    AwakeAfterLoadQueue& operator=(const AwakeAfterLoadQueue&) = delete;

    // Fills the order table for the classes this build registered; after the types are numbered.
    static void RegisterOrder();
    // Sets one class's list and execution order (modules registering their own classes).
    static void SetClassOrder(const TypeRecord* type, int queueIndex, int32_t executionOrder);
    static void ResetOrderTable();
    static int GetQueueIndex(const TypeRecord* type);
    static int32_t GetClassExecutionOrder(const TypeRecord* type);

    // The scripting side answers the execution order of a script host's script; false when the
    // object has no script, which then takes its class's order.
    typedef bool (*ScriptExecutionOrderFunction)(Object* object, int32_t* order);
    static void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);

    void Add(Object& object);
    void Reserve(size_t count);
    bool IsEmpty() const;
    size_t GetItemCount(int list) const { return m_Lists[list].size(); }
    const Item& GetItem(int list, size_t index) const { return m_Lists[list][index]; }

    // Under the object mutex: type index from each object's class, then into the registry.
    void RegisterAll();
    void AwakeList(int list, AwakeMode mode);
    // Every list in order with mode 3.
    void AwakeAll();
    // Lists 0 to 20 with the mode; only the script list is sorted.
    void AwakeAllInOrder(AwakeMode mode);
    // Builds the hierarchy of each live transform's root that has none yet.
    void BuildTransformHierarchies();

private:
    void SortList(int list);
    void AwakeItems(int list, AwakeMode mode);

    dynamic_array<Item> m_Lists[kListCount];
};

// Awakes a single loaded object.
void AwakeObjectAfterLoad(Object& object, AwakeMode mode);
