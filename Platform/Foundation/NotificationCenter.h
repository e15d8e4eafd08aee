// Named notifications on the main thread: the shell posts application and view events under fixed
// names, and plug-ins observe the ones they care about. Observers are called in the order they
// were added; an observer may add or remove observers while a notification is delivered.
#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Notification
{
    const char* name;
    const void* object;   // who posted it
    const void* userInfo; // what the name's poster documents; may be null
};

using NotificationHandler = void (*)(void* observer, const Notification& notification);

class NotificationCenter
{
public:
    static NotificationCenter& Default();

    // One entry per (observer, name); adding it again replaces the handler.
    void AddObserver(void* observer, const char* name, NotificationHandler handler);
    // Removes the observer from every name.
    void RemoveObserver(void* observer);
    void Post(const char* name, const void* object, const void* userInfo);
    size_t GetObserverCount() const { return m_Entries.size(); }
    void RemoveAll() { m_Entries.clear_dealloc(); }

private:
    struct Entry
    {
        void* observer;
        core::string name;
        NotificationHandler handler;
    };
    dynamic_array<Entry> m_Entries;
};
