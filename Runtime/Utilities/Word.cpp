#include "Runtime/Utilities/Word.h"

#include <cstring>

void strcpy_truncate(char* destination, const char* source, size_t destinationSize, size_t sourceLength)
{
    if (destinationSize == 0)
        return;
    size_t n = sourceLength < destinationSize - 1 ? sourceLength : destinationSize - 1;
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

void strcpy_truncate(char* destination, const char* source, size_t destinationSize)
{
    strcpy_truncate(destination, source, destinationSize, std::strlen(source));
}
