#include "Platform/Foundation/PluginClasses.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<std::string, PluginClass> classes;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

void RegisterPluginClass(const PluginClass& pluginClass)
{
    if (pluginClass.name == nullptr)
        return;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.classes[pluginClass.name] = pluginClass;
}

void UnregisterPluginClass(const char* name)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.classes.erase(name);
}

bool FindPluginClass(const char* name, PluginClass& pluginClass)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.classes.find(name);
    if (found == registry.classes.end())
        return false;
    pluginClass = found->second;
    return true;
}
