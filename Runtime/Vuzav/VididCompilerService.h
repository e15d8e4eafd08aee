// The names by which code compiled ahead of time by the Vuzav compiler finds engine functions:
// "vidid_abort" and every internal call registered with the script runtime, each under its
// script-visible name. Registration runs on the main thread during start-up; the map has no lock.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class VididCompilerService
{
public:
    // The key hash of the name map: 32-bit xxHash of the name's bytes.
    struct NameHash
    {
        static constexpr unsigned kSeed = 0x8f37154bu;
        size_t operator()(const core::string& name) const;
    };

    typedef std::pair<const core::string, void*> Entry;
    typedef std::unordered_map<core::string, void*, NameHash, std::equal_to<core::string>, stl_allocator<Entry, kMemHashMapId>> FunctionMap;

    VididCompilerService();
    ~VididCompilerService();

    VididCompilerService(const VididCompilerService&) = delete;
    VididCompilerService& operator=(const VididCompilerService&) = delete;

    // Adds the name or replaces its function: the latest registration wins.
    void RegisterFunction(const char* name, void* function);
    // The function registered under a name, or null.
    void* FindFunction(const char* name) const;
    size_t GetFunctionCount() const { return m_Functions.size(); }

    // The observer of internal-call registration: registers on the service object, when it exists.
    static void OnInternalCallRegistered(const char* name, void* function);

    // Names recorded for the current script domain; emptied, storage freed, before the domain
    // unloads. Any thread may add; the set is guarded by its own lock.
    typedef std::unordered_set<core::string, NameHash, std::equal_to<core::string>, stl_allocator<core::string, kMemHashMapId>> NameSet;
    void AddDomainName(const char* name);
    bool HasDomainName(const char* name);
    size_t GetDomainNameCount();

private:
    static void OnBeforeDomainUnload();

    FunctionMap m_Functions;
    NameSet m_DomainNames;
    ReadWriteSpinLock m_DomainNamesLock;
};

// Null before the engine start has created it and after its clean-up.
VididCompilerService* GetVididCompilerService();
