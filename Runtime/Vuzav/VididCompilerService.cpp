#include "Runtime/Vuzav/VididCompilerService.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/RuntimeStatic.h"

namespace
{
RuntimeStatic<VididCompilerService> s_VididCompilerService(kMemManager, 16, "Managers", "VididCompilerService");
} // namespace

size_t VididCompilerService::NameHash::operator()(const core::string& name) const
{
    return XXH32(name.data(), name.size(), kSeed);
}

VididCompilerService::VididCompilerService()
{
    // Internal calls reach the service through OnInternalCallRegistered, which the script
    // runtime's registration calls for every internal call.
    RegisterFunction("vidid_abort", reinterpret_cast<void*>(&VididAbort));
    GlobalCallbacks::Get().beforeDomainUnload.Register(&VididCompilerService::OnBeforeDomainUnload);
}

VididCompilerService::~VididCompilerService()
{
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&VididCompilerService::OnBeforeDomainUnload);
}

void VididCompilerService::AddDomainName(const char* name)
{
    if (name == nullptr)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(m_DomainNamesLock);
    m_DomainNames.insert(core::string(name, kMemHashMap));
}

bool VididCompilerService::HasDomainName(const char* name)
{
    if (name == nullptr)
        return false;
    ReadWriteSpinLock::AutoReadLock lock(m_DomainNamesLock);
    return m_DomainNames.count(core::string(name, kMemHashMap)) != 0;
}

size_t VididCompilerService::GetDomainNameCount()
{
    ReadWriteSpinLock::AutoReadLock lock(m_DomainNamesLock);
    return m_DomainNames.size();
}

void VididCompilerService::OnBeforeDomainUnload()
{
    VididCompilerService* service = GetVididCompilerService();
    if (service == nullptr)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(service->m_DomainNamesLock);
    NameSet().swap(service->m_DomainNames);
}

void VididCompilerService::RegisterFunction(const char* name, void* function)
{
    if (name == nullptr)
        return;
    auto it = m_Functions.find(core::string(name, kMemHashMap));
    if (it == m_Functions.end())
        it = m_Functions.emplace(core::string(name, kMemHashMap), nullptr).first;
    it->second = function;
}

void* VididCompilerService::FindFunction(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto it = m_Functions.find(core::string(name, kMemHashMap));
    return it == m_Functions.end() ? nullptr : it->second;
}

void VididCompilerService::OnInternalCallRegistered(const char* name, void* function)
{
    if (VididCompilerService* service = GetVididCompilerService())
        service->RegisterFunction(name, function);
}

VididCompilerService* GetVididCompilerService()
{
    return s_VididCompilerService.Get();
}
