#include "Runtime/Allocator/LowLevelAllocator.h"

#include <cstdint>

#include "Runtime/Logging/LogAssert.h"

void* MemCallocSystem(size_t count, size_t size)
{
    if (count != 0 && SIZE_MAX / count < size)
    {
        DebugStringToFile("Overflow in memory allocator.", "", __LINE__, kLogModeError | kLogModeBreak);
        return nullptr;
    }
    return calloc(count, size);
}
