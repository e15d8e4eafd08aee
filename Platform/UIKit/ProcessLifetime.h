// Objects of the platform layer that live for the whole process (screens, displays and their
// surface records): they outlive the engine's memory manager, which is shut down at engine cleanup
// while the shell still holds them, so they come from the system allocator.
#pragma once

#include <cstdlib>
#include <new>
#include <utility>

template <class T, class... Args> T* NewProcessLifetime(Args&&... args)
{
    void* memory = std::malloc(sizeof(T));
    if (memory == nullptr)
        std::abort();
    return ::new (memory) T(std::forward<Args>(args)...);
}

template <class T> void DeleteProcessLifetime(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    std::free(object);
}
