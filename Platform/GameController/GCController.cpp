#include "Platform/GameController/GCController.h"

#include <mutex>
#include <vector>

namespace
{
struct Observers
{
    std::mutex mutex;
    struct Entry
    {
        int token;
        GCControllerObserver observer;
        void* user;
    };
    std::vector<Entry> entries;
    int nextToken = 1;
};

Observers& GetObservers()
{
    static Observers s_Observers;
    return s_Observers;
}

const GCControllerList* s_Current = nullptr;
} // namespace

void GCSetCurrentControllers(const GCControllerList* list)
{
    s_Current = list;
}

const GCControllerList* GCCurrentControllers()
{
    return s_Current;
}

int GCAddControllerObserver(GCControllerObserver observer, void* user)
{
    Observers& observers = GetObservers();
    std::lock_guard<std::mutex> lock(observers.mutex);
    int token = observers.nextToken++;
    observers.entries.push_back({token, observer, user});
    return token;
}

void GCRemoveControllerObserver(int token)
{
    Observers& observers = GetObservers();
    std::lock_guard<std::mutex> lock(observers.mutex);
    for (size_t i = 0; i < observers.entries.size(); ++i)
    {
        if (observers.entries[i].token == token)
        {
            observers.entries.erase(observers.entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void GCPostControllersChanged()
{
    std::vector<Observers::Entry> entries;
    {
        Observers& observers = GetObservers();
        std::lock_guard<std::mutex> lock(observers.mutex);
        entries = observers.entries;
    }
    for (const Observers::Entry& entry : entries)
        entry.observer(entry.user);
}
