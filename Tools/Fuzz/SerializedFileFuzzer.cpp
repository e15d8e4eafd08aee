// Feeds arbitrary bytes to the serialized-file reader: header, metadata and every object's bytes.
// Any crash, hang or huge allocation is a fault; refusals are expected.
#include <cstdarg>
#include <cstdint>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
bool Silence(int, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    SetConsolePrintHook(Silence);
    StaticInitRegistry::InitializeAll();
    RegisterCoreModuleClasses();
    TypeRegistry::InitializeAllTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data, data + size);
    SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // The first byte picks a start offset so files inside a host are reached too.
    uint64_t start = size > 0 ? data[0] % 4 : 0;
    if (file->InitializeRead(DAVOR_NEW(MemoryCacheReader, kMemSerialization)(bytes), nullptr, 0, start, -1) == kSerializedFileOK)
    {
        dynamic_array<uint8_t> object(kMemSerialization);
        for (const ObjectTableEntry& row : file->GetObjects())
        {
            if (!file->ReadObjectBytes(row, object))
                __builtin_trap(); // the table promised these bytes
            file->FindObject(row.pathID);
        }
        for (uint32_t i = 0; i < file->GetTypes().size(); ++i)
            file->CompareTypeTrees(i, file->GetTypes()[i].m_TypeTree);
    }
    file->Release();
    return 0;
}
