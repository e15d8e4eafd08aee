#include "Runtime/Mono/ClassOrderTable.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct OrderPair
{
    int32_t priority;
    int32_t executionOrder;
};

dynamic_array<OrderPair>* s_Table = nullptr;

const OrderPair* FindPair(const TypeRecord* type)
{
    if (s_Table == nullptr || type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned ||
        type->runtimeTypeIndex >= s_Table->size())
        return nullptr;
    return &(*s_Table)[type->runtimeTypeIndex];
}
} // namespace

namespace ClassOrderTable
{
void Create()
{
    Destroy();
    s_Table = DAVOR_NEW(dynamic_array<OrderPair>, kMemBaseObject)(kMemBaseObject);
    s_Table->resize_initialized(TypeRegistry::GetRuntimeTypes().count, OrderPair{kNoPriority, 0});
}

void Destroy()
{
    DAVOR_DELETE(s_Table, kMemBaseObject);
    s_Table = nullptr;
}

bool IsCreated()
{
    return s_Table != nullptr;
}

void Set(const TypeRecord* type, int32_t priority, int32_t executionOrder)
{
    if (s_Table == nullptr || type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    if (type->runtimeTypeIndex >= s_Table->size())
        s_Table->resize_initialized(type->runtimeTypeIndex + 1, OrderPair{0, 0});
    (*s_Table)[type->runtimeTypeIndex] = OrderPair{priority, executionOrder};
}

int32_t GetPriority(const TypeRecord* type)
{
    const OrderPair* pair = FindPair(type);
    return pair != nullptr ? pair->priority : kNoPriority;
}

int32_t GetExecutionOrder(InstanceID id, const TypeRecord* typeForNonScripts)
{
    Object* object = Object::FindRegisteredObject(id);
    if (object == nullptr)
        return 0;
    if (object->Is<MonoBehaviour>())
    {
        const MonoScriptCache* cache = static_cast<MonoBehaviour*>(object)->GetScriptCache();
        return cache != nullptr ? cache->executionOrder : 0;
    }
    const OrderPair* pair = FindPair(typeForNonScripts != nullptr ? typeForNonScripts : object->GetTypeRecord());
    return pair != nullptr ? pair->executionOrder : 0;
}

bool IsExecutedBefore(InstanceID a, InstanceID b)
{
    return GetExecutionOrder(a) < GetExecutionOrder(b);
}
} // namespace ClassOrderTable
