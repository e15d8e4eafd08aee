#include "Platform/Foundation/NotificationCenter.h"

#include <cstring>

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter* s_Center = new NotificationCenter();
    return *s_Center;
}

void NotificationCenter::AddObserver(void* observer, const char* name, NotificationHandler handler)
{
    if (observer == nullptr || name == nullptr || handler == nullptr)
        return;
    for (Entry& entry : m_Entries)
    {
        if (entry.observer == observer && entry.name == name)
        {
            entry.handler = handler;
            return;
        }
    }
    m_Entries.push_back(Entry{observer, core::string(name), handler});
}

void NotificationCenter::RemoveObserver(void* observer)
{
    for (size_t i = m_Entries.size(); i-- > 0;)
    {
        if (m_Entries[i].observer == observer)
            m_Entries.erase(m_Entries.begin() + i);
    }
}

void NotificationCenter::Post(const char* name, const void* object, const void* userInfo)
{
    if (name == nullptr)
        return;
    // Handlers may change the list: deliver to a copy of the matching entries, skipping any that
    // were removed meanwhile.
    dynamic_array<Entry> matching(kMemTempAlloc);
    for (const Entry& entry : m_Entries)
    {
        if (entry.name == name)
            matching.push_back(entry);
    }
    Notification notification{name, object, userInfo};
    for (const Entry& entry : matching)
    {
        bool stillObserving = false;
        for (const Entry& current : m_Entries)
            stillObserving |= current.observer == entry.observer && current.name == name;
        if (stillObserving)
            entry.handler(entry.observer, notification);
    }
}
