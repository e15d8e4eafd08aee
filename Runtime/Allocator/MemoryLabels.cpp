#include "Runtime/Allocator/MemoryLabels.h"

namespace
{
constexpr const char* kLabelNames[kMemLabelCount] = {
#define DAVOR_MEMORY_LABEL(number, Name) #Name,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DAVOR_MEMORY_LABEL
};
}

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier < 0 || label.identifier >= kMemLabelCount)
        return "Custom";
    return kLabelNames[label.identifier];
}
