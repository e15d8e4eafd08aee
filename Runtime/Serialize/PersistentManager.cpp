#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/PreloadManager/PreloadData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/PreloadManager/IntegrationQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/StoredTypeConverters.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Utilities/Word.h"

namespace
{
PersistentManager* s_PersistentManager = nullptr;
// Reads in progress on this thread; references dereferenced meanwhile are produced, not read.
thread_local int t_ReadDepth = 0;

core::string LowerKey(const char* path)
{
    core::string key(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLower(key[i]);
    return key;
}

// Holds the mutexes the caller does not already hold for one scope.
class ScopedManagerLock
{
public:
    ScopedManagerLock(PersistentManager& manager, int heldFlags, int wanted) : m_Manager(manager), m_Held(heldFlags), m_Wanted(wanted)
    {
        m_Manager.Lock(m_Held, m_Wanted);
    }
    ~ScopedManagerLock() { m_Manager.Unlock(m_Held, m_Wanted); }
    ScopedManagerLock(const ScopedManagerLock&) = delete;
    ScopedManagerLock& operator=(const ScopedManagerLock&) = delete;

private:
    PersistentManager& m_Manager;
    int m_Held;
    int m_Wanted;
};

bool IsBuiltinResourcesPath(const char* path)
{
    core::string key = LowerKey(path);
    return key == "library/davor default resources" || key == "library/davor editor resources";
}
} // namespace

PersistentManager::PersistentManager(MemLabelId label)
    : m_Label(label)
    , m_Files(kMemSerialization)
    , m_Maps(kMemSerialization)
{
}

PersistentManager::~PersistentManager()
{
    Mutex::AutoLock lock(m_Mutex);
    // Objects read but never integrated were never registered.
    for (auto entry : m_Pending)
        Object::DestroyUnregisteredObject(entry.second.object);
    m_Pending.clear();
    for (FileSlot& slot : m_Files)
        ReleaseSlot(slot, true);
    for (FileMaps* maps : m_Maps)
        DAVOR_DELETE(maps, kMemSerialization);
}

void PersistentManager::Lock(int heldFlags, int wanted)
{
    if ((wanted & kMutexLock) != 0 && (heldFlags & kMutexLock) == 0)
        m_Mutex.Lock();
    if ((wanted & kIntegrationMutexLock) != 0 && (heldFlags & kIntegrationMutexLock) == 0)
        m_IntegrationMutex.Lock();
}

void PersistentManager::Unlock(int heldFlags, int wanted)
{
    if ((wanted & kIntegrationMutexLock) != 0 && (heldFlags & kIntegrationMutexLock) == 0)
        m_IntegrationMutex.Unlock();
    if ((wanted & kMutexLock) != 0 && (heldFlags & kMutexLock) == 0)
        m_Mutex.Unlock();
}

ExternalReference PersistentManager::GetExternalReference(int32_t index) const
{
    ExternalReference reference;
    reference.pathName = core::string(GetPathName(index).c_str(), kMemString);
    return reference;
}

void PersistentManager::AddFileSlot()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Files.push_back(FileSlot());
    m_Maps.push_back(DAVOR_NEW(FileMaps, kMemSerialization)());
}

void PersistentManager::ReleaseSlot(FileSlot& slot, bool freeDestroyedList)
{
    if (slot.file != nullptr)
        slot.file->Release();
    slot.file = nullptr;
    if (freeDestroyedList && slot.destroyedPathIDs != nullptr)
    {
        DAVOR_DELETE(slot.destroyedPathIDs, kMemSerialization);
        slot.destroyedPathIDs = nullptr;
    }
}

void PersistentManager::SetPathRemap(const char* path, const char* target)
{
    Mutex::AutoLock lock(m_Mutex);
    core::string key = LowerKey(path);
    if (target == nullptr || target[0] == '\0')
        m_PathRemap.erase(key);
    else if (m_PathRemap.find(key) == m_PathRemap.end())
        m_PathRemap.insert(std::make_pair(key, core::string(target)));
}

core::string PersistentManager::ResolvePath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_PathRemap.find(LowerKey(path));
    return found != m_PathRemap.end() ? found->second : GetFileSystem().ResolvePath(path);
}

FileSlot& PersistentManager::LoadFileSlot(int32_t index)
{
    FileSlot& slot = m_Files[index];
    if (slot.file != nullptr)
        return slot;
    core::string path = GetPathName(index);
    if (path.empty())
        return slot;
    core::string resolved = ResolvePath(path.c_str());
    if (!IsFileCreated(resolved.c_str()))
        return slot;
    uint32_t options = IsBuiltinResourcesPath(path.c_str()) ? uint32_t(kSerializedFileSkipVersionCheck) : 0u;

    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    const char* const extensions[2] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        core::string companion = resolved + "." + extensions[i];
        if (IsFileCreated(companion.c_str()))
            images[i] = DAVOR_NEW(ResourceImage, kMemFile)(companion.c_str());
    }
    SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    slot.lastResult = file->InitializeRead(resolved.c_str(), images, kCacheBlockSize, false, options, 0, -1);
    if (slot.lastResult != kSerializedFileOK)
    {
        file->Release();
        return slot;
    }
    slot.file = file;
    BuildFileIDMaps(slot, index);
    return m_Files[index];
}

void PersistentManager::BuildFileIDMaps(FileSlot& slot, int32_t index)
{
    const dynamic_array<ObjectTableEntry>& objects = slot.file->GetObjects();
    int64_t last = objects.empty() ? 0 : objects.back().pathID;
    if (last > slot.highestPathID)
        slot.highestPathID = last;
    SerializedFile* file = slot.file; // the slot may move while the path table grows
    for (size_t n = 1; n <= file->GetExternalCount(); ++n)
    {
        const ExternalReference& external = file->GetExternal(n - 1);
        int32_t global = InsertPathNameWithExternal(external.pathName.c_str(), 1, external.guid, external.type);
        m_Maps[index]->globalToLocal[global] = static_cast<int32_t>(n);
        m_Maps[index]->localToGlobal[static_cast<int32_t>(n)] = global;
    }
    m_Maps[index]->globalToLocal[index] = 0;
    m_Maps[index]->localToGlobal[0] = index;
}

SerializedFile* PersistentManager::GetLoadedFile(int32_t index, int lockFlags)
{
    if (index < 0)
        return nullptr;
    ScopedManagerLock lock(*this, lockFlags, kMutexLock);
    if (index >= GetFileCount())
        return nullptr;
    return LoadFileSlot(index).file;
}

SerializedFile* PersistentManager::GetLoadedFileByPath(const char* path, int lockFlags)
{
    ScopedManagerLock lock(*this, lockFlags, kMutexLock);
    return GetLoadedFile(InsertPathName(path, true), lockFlags | kMutexLock);
}

bool PersistentManager::LoadFileFromStream(const char* pathName, const char* filePath, uint32_t options, uint64_t start, int64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(pathName, true);
    if (m_Files[index].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(filePath))
        return false;
    SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    int result = file->InitializeRead(filePath, nullptr, kCacheBlockSize, false, options, start, size);
    m_Files[index].lastResult = result;
    if (result != kSerializedFileOK)
    {
        file->Release();
        return false;
    }
    file->SetLoadedFromStream(true);
    m_Files[index].file = file;
    BuildFileIDMaps(m_Files[index], index);
    Mutex::AutoLock streamLock(m_StreamPathMutex);
    m_StreamLoadedPaths.insert(core::string(pathName));
    return true;
}

bool PersistentManager::IsFileLoaded(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    return index >= 0 && m_Files[index].file != nullptr;
}

bool PersistentManager::IsStreamLoaded(const char* path)
{
    Mutex::AutoLock lock(m_StreamPathMutex);
    return m_StreamLoadedPaths.find(core::string(path)) != m_StreamLoadedPaths.end();
}

void PersistentManager::UnloadFile(const char* path, bool freeDestroyedList)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    if (index < 0 || m_Files[index].file == nullptr)
        return;
    ReleaseSlot(m_Files[index], freeDestroyedList);
    m_Maps[index]->globalToLocal.clear();
    m_Maps[index]->localToGlobal.clear();
    Mutex::AutoLock streamLock(m_StreamPathMutex);
    m_StreamLoadedPaths.erase(core::string(path));
}

void PersistentManager::UnloadUnusedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    int released = 0, kept = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        FileSlot& slot = m_Files[i];
        if (slot.file == nullptr)
            continue;
        if (slot.file->IsLoadedFromStream() || (slot.destroyedPathIDs != nullptr && !slot.destroyedPathIDs->empty()))
        {
            ++kept;
            continue;
        }
        ReleaseSlot(slot, true);
        m_Maps[i]->globalToLocal.clear();
        m_Maps[i]->localToGlobal.clear();
        ++released;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", released, kept);
}

bool PersistentManager::InstanceIDToKey(InstanceID id, GlobalObjectKey& key)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToKey(id, key);
}

InstanceID PersistentManager::KeyToInstanceID(const GlobalObjectKey& key)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.KeyToInstanceID(key);
}

InstanceID PersistentManager::GetInstanceIDForPath(const char* path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.KeyToInstanceID(GlobalObjectKey{InsertPathName(path, true), pathID});
}

InstanceID PersistentManager::LocalKeyToInstanceID(int32_t readingFileIndex, const LocalObjectKey& key, int lockFlags)
{
    if (key.localIdentifierInFile == 0)
        return 0;
    ScopedManagerLock lock(*this, lockFlags, kMutexLock);
    if (readingFileIndex == -1)
        readingFileIndex = m_ReadingFileIndex;
    if (readingFileIndex < 0 || readingFileIndex >= GetFileCount())
        return 0;
    int32_t global = readingFileIndex;
    if (key.localSerializedFileIndex != 0)
    {
        const IndexMap& map = m_Maps[readingFileIndex]->localToGlobal;
        auto found = map.find(key.localSerializedFileIndex);
        if (found == map.end())
            return 0;
        global = found->second;
    }
    return m_Remapper.KeyToInstanceID(GlobalObjectKey{global, key.localIdentifierInFile});
}

LocalObjectKey PersistentManager::InstanceIDToLocalKey(InstanceID id)
{
    Mutex::AutoLock lock(m_Mutex);
    GlobalObjectKey key;
    if (id == 0 || !m_Remapper.InstanceIDToKey(id, key))
        return LocalObjectKey();
    // Without an active file there is no external list to extend.
    int32_t active = m_ActiveLocalKeyFile;
    if (active < 0 || active >= GetFileCount())
        return LocalObjectKey();
    FileMaps& maps = *m_Maps[active];
    auto found = maps.globalToLocal.find(key.serializedFileIndex);
    if (found != maps.globalToLocal.end())
        return LocalObjectKey{found->second, key.localIdentifierInFile};
    SerializedFile* file = m_Files[active].file;
    if (file == nullptr)
        return LocalObjectKey();
    ExternalReference reference = GetExternalReference(key.serializedFileIndex);
    ExternalReference& added = file->AddExternal();
    added = reference;
    int32_t local = static_cast<int32_t>(file->GetExternalCount());
    maps.globalToLocal[key.serializedFileIndex] = local;
    maps.localToGlobal[local] = key.serializedFileIndex;
    return LocalObjectKey{local, key.localIdentifierInFile};
}

core::string PersistentManager::GetPathOfInstanceID(InstanceID id)
{
    Mutex::AutoLock lock(m_Mutex);
    GlobalObjectKey key;
    if (!m_Remapper.InstanceIDToKey(id, key))
        return core::string();
    return GetPathName(key.serializedFileIndex);
}

bool PersistentManager::IsDestroyed(const FileSlot& slot, int64_t pathID) const
{
    if (slot.destroyedPathIDs == nullptr)
        return false;
    for (int64_t destroyed : *slot.destroyedPathIDs)
    {
        if (destroyed == pathID)
            return true;
    }
    return false;
}

const ObjectTableEntry* PersistentManager::FindRow(const GlobalObjectKey& key, SerializedFile*& file)
{
    file = nullptr;
    if (key.serializedFileIndex < 0 || key.serializedFileIndex >= GetFileCount())
        return nullptr;
    FileSlot& slot = LoadFileSlot(key.serializedFileIndex);
    if (slot.file == nullptr || IsDestroyed(slot, key.localIdentifierInFile))
        return nullptr;
    file = slot.file;
    return file->FindObject(key.localIdentifierInFile);
}

const TypeRecord* PersistentManager::FindStoredClass(const GlobalObjectKey& key)
{
    SerializedFile* file = nullptr;
    const ObjectTableEntry* row = FindRow(key, file);
    return row != nullptr ? file->GetTypes()[row->typeIndex].m_Type : nullptr;
}

const TypeRecord* PersistentManager::GetStoredClass(InstanceID id)
{
    Mutex::AutoLock lock(m_Mutex);
    GlobalObjectKey key;
    return m_Remapper.InstanceIDToKey(id, key) ? FindStoredClass(key) : nullptr;
}

const TypeRecord* PersistentManager::GetStoredClass(const char* path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindStoredClass(GlobalObjectKey{InsertPathName(path, true), pathID});
}

void PersistentManager::GetStoredClasses(const InstanceID* ids, size_t count, dynamic_array<const TypeRecord*>& classes,
                                         dynamic_array<GlobalObjectKey>* keys)
{
    Mutex::AutoLock lock(m_Mutex);
    classes.resize_initialized(count, nullptr);
    if (keys != nullptr)
        keys->resize_initialized(count, GlobalObjectKey());
    for (size_t i = 0; i < count; ++i)
    {
        GlobalObjectKey key;
        classes[i] = m_Remapper.InstanceIDToKey(ids[i], key) ? FindStoredClass(key) : nullptr;
        if (keys != nullptr)
            (*keys)[i] = key;
    }
}

bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    const TypeRecord* type = GetStoredClass(id);
    return type != nullptr && !type->IsAbstract();
}

void PersistentManager::ListFileObjectClasses(const char* path, dynamic_array<int64_t>& pathIDs, dynamic_array<const TypeRecord*>& classes)
{
    Mutex::AutoLock lock(m_Mutex);
    pathIDs.clear();
    classes.clear();
    int32_t index = InsertPathName(path, true);
    FileSlot& slot = LoadFileSlot(index);
    if (slot.file == nullptr)
        return;
    for (const ObjectTableEntry& row : slot.file->GetObjects())
    {
        const TypeRecord* type = slot.file->GetTypes()[row.typeIndex].m_Type;
        if (type == nullptr || TypeRegistry::FindTypeByClassID(type->GetClassID()) != type || IsDestroyed(slot, row.pathID))
            continue;
        pathIDs.push_back(row.pathID);
        classes.push_back(type);
    }
}

void PersistentManager::ListFileObjects(const char* path, dynamic_array<int64_t>& pathIDs)
{
    dynamic_array<const TypeRecord*> classes(kMemSerialization);
    ListFileObjectClasses(path, pathIDs, classes);
}

bool PersistentManager::ForgetFileInstanceIDs(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    if (index < 0)
        return false;
    m_Remapper.RemoveFile(index);
    return true;
}

void PersistentManager::CollectLoadedInstanceIDs(const char* path, std::set<InstanceID>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    if (index < 0)
        return;
    m_Remapper.ForEachOfFile(index, [&out](const GlobalObjectKey&, InstanceID id) {
        if (Object::FindRegisteredObject(id) != nullptr)
            out.insert(id);
    });
}

void PersistentManager::ForgetObject(InstanceID id, int mode)
{
    Mutex::AutoLock lock(m_Mutex);
    Object* live = Object::IsRegistryInitialized() ? Object::FindRegisteredObjectLockHeld(id) : nullptr;
    if (live != nullptr && !live->IsPersistent())
        return;
    GlobalObjectKey key;
    if (!m_Remapper.InstanceIDToKey(id, key))
    {
        if (live != nullptr)
            live->SetIsPersistent(false);
        return;
    }
    if (mode == 1 && key.serializedFileIndex >= 0 && key.serializedFileIndex < GetFileCount())
    {
        FileSlot& slot = LoadFileSlot(key.serializedFileIndex);
        if (slot.destroyedPathIDs == nullptr)
            slot.destroyedPathIDs = DAVOR_NEW(dynamic_array<int64_t>, kMemSerialization)(kMemSerialization);
        slot.destroyedPathIDs->push_back(key.localIdentifierInFile);
    }
    m_Remapper.Remove(id);
    if (live != nullptr)
        live->SetIsPersistent(false);
}

bool PersistentManager::PreallocateInstanceIDs(int32_t fileIndex, const dynamic_array<int64_t>& pathIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    int64_t largest = 0;
    for (int64_t pathID : pathIDs)
        largest = pathID > largest ? pathID : largest;
    return m_Remapper.PreallocateRange(fileIndex, largest);
}

void PersistentManager::ClearPreallocatedInstanceIDs()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Remapper.ClearPreallocatedRange();
}

namespace
{
void ReportLayoutMismatch(Object& object, const TypeRecord* type, size_t expected, size_t read)
{
    const int readBytes = static_cast<int>(read);
    const int expectedBytes = static_cast<int>(expected);
    if (type == nullptr)
    {
        ErrorString(FormatString("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", readBytes, expectedBytes));
        return;
    }
    if (type->HasAttribute(ManagedObjectHostAttribute))
    {
        SerializableManagedRef* reference = GetManagedReference(&object);
        MonoScript* script = reference != nullptr ? reference->GetLoadedScript() : nullptr;
        const core::string guess =
            script != nullptr ? FormatString("probably %s?", script->GetScriptClassName()) : core::string("script unknown or not yet loaded");
        ErrorString(FormatString("A scripted object (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                                 "Did you #ifdef DAVOR_EDITOR a section of your serialized properties in any of your scripts?",
                                 guess.c_str(), readBytes, expectedBytes));
        return;
    }
    if (TypeRegistry::FindTypeByClassID(type->GetClassID()) != type)
    {
        ErrorString(FormatString("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)",
                                 static_cast<int>(type->GetClassID()), readBytes, expectedBytes));
        return;
    }
    ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", type->GetName(), readBytes,
                             expectedBytes));
}
} // namespace

namespace
{
// Copies a range through the reader's blocks (one read per block instead of one per row).
bool ReadThroughBlocks(CacheReaderBase& reader, size_t position, size_t size, dynamic_array<uint8_t>& out)
{
    out.resize_uninitialized(size);
    const size_t blockSize = reader.GetBlockSize();
    size_t done = 0;
    while (done < size)
    {
        const size_t at = position + done;
        const size_t index = at / blockSize;
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        if (!reader.AcquireBlock(index, start, end))
            return false;
        const size_t offset = at - index * blockSize;
        const size_t held = static_cast<size_t>(end - start);
        if (held <= offset)
        {
            reader.ReleaseBlock(index);
            return false;
        }
        const size_t count = std::min(held - offset, size - done);
        std::memcpy(out.data() + done, start + offset, count);
        reader.ReleaseBlock(index);
        done += count;
    }
    return true;
}
} // namespace

bool PersistentManager::ReadRowBytes(const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row, dynamic_array<uint8_t>& bytes)
{
    // Without a stored layout there is no way to swap the bytes of the other byte order.
    if (file.IsSwapped() && file.GetTypes()[row.typeIndex].m_TypeTree == nullptr)
    {
        ErrorString(FormatString("Could not read object %lld of '%s': the file is big-endian and has no type trees.",
                                 static_cast<long long>(row.pathID), GetPathName(key.serializedFileIndex).c_str()));
        return false;
    }
    if (&file == m_BulkFile && m_BulkReader != nullptr)
        return ReadThroughBlocks(*m_BulkReader, static_cast<size_t>(file.GetStartOffset() + row.byteStart), row.byteSize, bytes);
    return file.ReadObjectBytes(row, bytes);
}

Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, const ObjectTableEntry& row, InstanceID id)
{
    const FileTypeEntry& stored = file.GetTypes()[row.typeIndex];
    const TypeRecord* type = stored.m_Type;
    if (type == nullptr)
    {
        ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    // A placeholder record (a class this build does not have) or an abstract class cannot be made.
    const bool creatable = TypeRegistry::FindTypeByClassID(type->GetClassID()) == type && !type->IsAbstract();
    Object* object = creatable ? Object::CreateByType(Object::GetTypeStatic(), type, id, file.GetObjectMemLabel(), CreationMode::FromLoadingThread)
                               : nullptr;
    if (object == nullptr)
    {
        ErrorString(FormatString("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it "
                                 "is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                                 static_cast<int>(type->GetClassID())));
        return nullptr;
    }

    LocalObjectKey scriptKey{-1, 0};
    if (stored.m_ScriptTypeIndex >= 0 && static_cast<size_t>(stored.m_ScriptTypeIndex) < file.GetScriptTypes().size())
    {
        const ScriptTypeReference& reference = file.GetScriptTypes()[stored.m_ScriptTypeIndex];
        scriptKey = LocalObjectKey{reference.localSerializedFileIndex, reference.localIdentifierInFile};
    }
    if (scriptKey.localIdentifierInFile == 0)
    {
        if (m_CreationHook != nullptr)
            if (ScriptingObjectPtr managed = m_CreationHook(m_CreationHookUserData, id, type, object))
                BindScriptingWrapper(managed, object);
        return object;
    }

    SerializableManagedRef* reference = GetManagedReference(object);
    if (reference == nullptr)
        return object;
    // The script's instance is made now, before the host's fields are read into it; reading the
    // same script back from the host's header then keeps it.
    const InstanceID scriptID = LocalKeyToInstanceID(fileIndex, scriptKey, kMutexLock);
    Object* scriptObject = nullptr;
    auto pending = m_Pending.find(scriptID);
    if (pending != m_Pending.end())
        scriptObject = pending->second.object;
    else
        scriptObject = Object::FindRegisteredObject(scriptID);
    MonoScript* script = scriptObject != nullptr && scriptObject->Is<MonoScript>() ? static_cast<MonoScript*>(scriptObject) : nullptr;
    ScriptingClassPtr scriptClass = script != nullptr ? script->GetClass() : nullptr;
    reference->StoreScriptID(scriptID);
    ScriptingObjectPtr existing = nullptr;
    if (m_CreationHook != nullptr)
    {
        existing = m_CreationHook(m_CreationHookUserData, id, type, object);
        if (existing != nullptr && (scriptClass == nullptr || ScriptingObjectGetClass(existing) != scriptClass))
            existing = nullptr;
    }
    reference->RebuildInstance(*object, scriptClass, existing, script);
    return object;
}

Object* PersistentManager::ReadAndProduce(InstanceID id, const GlobalObjectKey& key, bool persistent)
{
    SerializedFile* file = nullptr;
    const ObjectTableEntry* found = FindRow(key, file);
    if (found == nullptr)
        return nullptr;
    const ObjectTableEntry row = *found;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!ReadRowBytes(key, *file, row, bytes))
        return nullptr;
    Object* object = nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto entry = m_Pending.find(id);
        if (entry != m_Pending.end())
        {
            entry->second.read = true;
            object = entry->second.object;
        }
        else
        {
            object = ProduceObject(*file, key.serializedFileIndex, row, id);
            if (object == nullptr)
                return nullptr;
            m_Pending.insert(id, PendingEntry{object, false, true});
        }
    }
    // The file stays alive while its row is read even if a reference unloads it meanwhile.
    file->Retain();
    ReadStoredData(*object, key, *file, row, bytes, persistent);
    file->Release();
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto entry = m_Pending.find(id);
    if (entry != m_Pending.end())
        entry->second.ready = true;
    return object;
}

void PersistentManager::ReadStoredData(Object& object, const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row,
                                       const dynamic_array<uint8_t>& bytes, bool persistent)
{
    const uint32_t typeIndex = row.typeIndex;
    const TypeRecord* type = file.GetTypes()[typeIndex].m_Type;
    object.SetIsPersistent(persistent);

    if (file.HasTypeTrees() && file.GetTypes()[typeIndex].m_EqualState == -1)
    {
        TypeTree live(kMemTypeTree);
        BuildObjectTypeTree(object, live, kReadWriteFromSerializedFile);
        file.CompareTypeTrees(typeIndex, &live);
    }
    const FileTypeEntry& entry = file.GetTypes()[typeIndex];
    int32_t previousReading = m_ReadingFileIndex;
    m_ReadingFileIndex = key.serializedFileIndex;
    ++t_ReadDepth;
    MemoryCacheReader cache(bytes);
    // A stored layout other than the live one, or the other byte order, goes through the stored
    // tree; without a stored tree the bytes are the live layout.
    if (entry.m_TypeTree == nullptr || (entry.m_EqualState == 0 && !file.IsSwapped()))
    {
        BinaryReadTransfer transfer(kReadWriteFromSerializedFile);
        transfer.GetCachedReader().Start(cache, 0, bytes.size());
        object.TransferRead(transfer);
        size_t read = transfer.GetCachedReader().Finish();
        if (read != bytes.size())
            ReportLayoutMismatch(object, type, bytes.size(), read);
    }
    else
    {
        object.Reset();
        ConvertingReadTransfer transfer(kReadWriteFromSerializedFile | (file.IsSwapped() ? uint32_t(kSwapEndianess) : 0u));
        transfer.SetupConvertingRead(entry.m_TypeTree->Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
        object.TransferConvertingRead(transfer);
        // Reading fewer bytes than stored is expected when members were removed.
        size_t read = transfer.GetCachedReader().Finish();
        if (read > bytes.size())
            ReportLayoutMismatch(object, type, bytes.size(), read);
    }
    --t_ReadDepth;
    m_ReadingFileIndex = previousReading;
    if ((file.GetOptions() & kSerializedFileSkipVersionCheck) != 0)
        object.SetHideFlags(63);
    object.AwakeAfterLoadThreaded();
}

bool PersistentManager::ReloadObject(Object& object)
{
    Mutex::AutoLock lock(m_Mutex);
    GlobalObjectKey key;
    if (!m_Remapper.InstanceIDToKey(object.GetInstanceID(), key))
    {
        ErrorStringObjectID("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* file = nullptr;
    const ObjectTableEntry* row = FindRow(key, file);
    if (row == nullptr)
    {
        ErrorStringObjectID("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!ReadRowBytes(key, *file, *row, bytes))
        return false;
    ReadStoredData(object, key, *file, *row, bytes, true);
    AwakeObjectAfterLoad(object, kAwakeLoadedFromFile);
    IntegratePending(kMutexLock);
    return true;
}

Object* PersistentManager::TakePendingObject(InstanceID id)
{
    auto entry = m_Pending.find(id);
    if (entry == m_Pending.end() || !entry->second.ready)
        return nullptr;
    Object* object = entry->second.object;
    m_Pending.erase(entry);
    return object;
}

namespace
{
void RegisterLoadedObject(Object& object)
{
    ObjectRegistryLock lock;
    Object::RegisterWithType(&object);
}
} // namespace

Object* PersistentManager::ReadObject(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* live = Object::FindRegisteredObject(id))
        return live;
    Object* taken = nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        taken = TakePendingObject(id);
    }
    if (taken != nullptr)
    {
        RegisterLoadedObject(*taken);
        AwakeObjectAfterLoad(*taken, kAwakeLoadedFromFile);
        return taken;
    }

    Mutex::AutoLock lock(m_Mutex);
    if (m_ReadingFileIndex != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load "
                    "objects either. See stacktrace.)");
        return nullptr;
    }
    // Another caller may have integrated it while this one waited for the file table.
    if (Object* live = Object::FindRegisteredObject(id))
        return live;
    Object* object = nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto entry = m_Pending.find(id);
        if (entry != m_Pending.end() && entry->second.read)
            object = entry->second.object;
    }
    if (object == nullptr)
    {
        GlobalObjectKey key;
        if (!m_Remapper.InstanceIDToKey(id, key))
            return nullptr;
        object = ReadAndProduce(id, key, true);
    }
    if (object != nullptr)
        IntegratePending(kMutexLock);
    return object;
}

void PersistentManager::DropKnownInstanceIDs(InstanceID* ids, size_t count)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (size_t i = 0; i < count; ++i)
            if (ids[i] != 0 && m_Pending.contains(ids[i]))
                ids[i] = 0;
    }
    Object::DropLoadedInstanceIDs(ids, count);
}

void PersistentManager::MapIDsToKeys(const InstanceID* ids, size_t count, bool sort, dynamic_array<KeyedID>& out)
{
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        out[i].id = ids[i];
        if (ids[i] == 0 || !m_Remapper.InstanceIDToKey(ids[i], out[i].key))
        {
            out[i].id = 0;
            out[i].key = GlobalObjectKey{-1, 0};
        }
    }
    if (sort)
        std::stable_sort(out.begin(), out.end(), [](const KeyedID& a, const KeyedID& b) {
            if (a.key.serializedFileIndex != b.key.serializedFileIndex)
                return a.key.serializedFileIndex < b.key.serializedFileIndex;
            return a.key.localIdentifierInFile < b.key.localIdentifierInFile;
        });
}

void LoadProgress::Step()
{
    done = done + 1.0f < total ? done + 1.0f : total;
    if (output != nullptr)
    {
        float value = total == 0.0f ? 1.0f : done * scale / total;
        __atomic_store(output, &value, __ATOMIC_RELEASE);
    }
}

void LoadProgress::ObjectRead(Object& object)
{
    for (const Listener& listener : listeners)
        listener.callback(object, listener.userData);
}

void PersistentManager::ReadListed(const dynamic_array<KeyedID>& records, bool persistent, LoadProgress* progress)
{
    for (const KeyedID& record : records)
    {
        if (IsLoadingAborted())
            break;
        if (progress != nullptr)
            progress->Step();
        if (record.id == 0)
            continue;
        Object* object = ReadAndProduce(record.id, record.key, persistent);
        if (object != nullptr && progress != nullptr)
            progress->ObjectRead(*object);
    }
}

void PersistentManager::LoadReferencedObjects()
{
    dynamic_array<InstanceID> unread(kMemTempAlloc);
    dynamic_array<KeyedID> records(kMemTempAlloc);
    while (!IsLoadingAborted())
    {
        unread.clear();
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            for (auto entry : m_Pending)
                if (!entry.second.read)
                    unread.push_back(entry.first);
        }
        if (unread.empty())
            break;
        MapIDsToKeys(unread.data(), unread.size(), true, records);
        ReadListed(records, true, nullptr);
        // An object whose row could not be read keeps its produced state instead of being
        // picked up again forever.
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (InstanceID id : unread)
        {
            auto entry = m_Pending.find(id);
            if (entry != m_Pending.end() && !entry->second.read)
            {
                entry->second.read = true;
                entry->second.ready = true;
            }
        }
    }
}

void PersistentManager::LoadObjectsByInstanceID(const InstanceID* ids, size_t count, LoadProgress* progress, bool sortByFile, int lockFlags)
{
    if (count == 0)
        return;
    ScopedManagerLock lock(*this, lockFlags, kMutexLock);
    dynamic_array<InstanceID> copy(kMemTempAlloc);
    copy.assign(ids, ids + count);
    DropKnownInstanceIDs(copy.data(), copy.size());
    dynamic_array<KeyedID> records(kMemTempAlloc);
    MapIDsToKeys(copy.data(), copy.size(), sortByFile, records);
    ReadListed(records, true, progress);
    LoadReferencedObjects();
}

void PersistentManager::LoadInstanceIDList(const InstanceID* ids, size_t count)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadObjectsByInstanceID(ids, count, nullptr, true, kMutexLock);
    IntegratePending(kMutexLock);
}

bool PersistentManager::LoadFileCompletely(const char* path, const dynamic_array<int64_t>* pathIDs, dynamic_array<InstanceID>* ids, int flags,
                                           LoadProgress* progress, int lockFlags)
{
    ScopedManagerLock lock(*this, lockFlags, kMutexLock);
    const bool previousReferencesNow = m_LoadReferencesNow;
    if ((flags & kLoadFileReferencesNow) != 0)
        m_LoadReferencesNow = true;
    const int32_t index = InsertPathName(path, true);
    SerializedFile* file = LoadFileSlot(index).file;
    if (file == nullptr)
    {
        m_LoadReferencesNow = previousReferencesNow;
        return true;
    }
    file->Retain();
    // Whole files are read through 1 MiB blocks with the next block prefetched.
    SerializedFile* previousBulkFile = m_BulkFile;
    CacheReaderBase* previousBulkReader = m_BulkReader;
    FileCacherRead* bulk = nullptr;
    if (!file->IsLoadedFromStream())
    {
        core::string resolved = ResolvePath(GetPathName(index).c_str());
        bulk = DAVOR_NEW(FileCacherRead, kMemFile)(kMemFile, resolved.c_str(), kWholeFileBlockSize, true);
        m_BulkFile = file;
        m_BulkReader = bulk;
    }
    dynamic_array<int64_t> listed(kMemTempAlloc);
    if (pathIDs == nullptr)
    {
        ListFileObjects(path, listed);
        if (progress != nullptr)
            progress->total += static_cast<float>(listed.size());
    }
    else
    {
        listed.assign(pathIDs->begin(), pathIDs->end());
    }
    const bool sceneRange = (flags & kLoadFileSceneRange) != 0 && PreallocateInstanceIDs(index, listed);
    dynamic_array<KeyedID> records(kMemTempAlloc);
    records.resize(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
    {
        records[i].key = GlobalObjectKey{index, listed[i]};
        records[i].id = m_Remapper.KeyToInstanceID(records[i].key);
    }
    if (!sceneRange)
    {
        dynamic_array<InstanceID> known(kMemTempAlloc);
        known.resize_uninitialized(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            known[i] = records[i].id;
        DropKnownInstanceIDs(known.data(), known.size());
        for (size_t i = 0; i < records.size(); ++i)
            records[i].id = known[i];
    }
    ReadListed(records, !sceneRange, progress);
    LoadReferencedObjects();
    if (sceneRange)
        ClearPreallocatedInstanceIDs();
    if (ids != nullptr)
    {
        ids->resize_uninitialized(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            (*ids)[i] = records[i].id;
    }
    m_BulkFile = previousBulkFile;
    m_BulkReader = previousBulkReader;
    if (bulk != nullptr)
        DAVOR_DELETE(bulk, kMemFile);
    file->Release();
    m_LoadReferencesNow = previousReferencesNow;
    return false;
}

bool PersistentManager::LoadRemainingObjects(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    if (LoadFileCompletely(path, nullptr, nullptr, 0, nullptr, kMutexLock))
        return false;
    IntegratePending(kMutexLock);
    return true;
}

void PersistentManager::IntegratePending(int lockFlags)
{
    ScopedManagerLock lock(*this, lockFlags, kMutexLock);
    for (;;)
    {
        LoadReferencedObjects();
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            if (m_Pending.empty())
                break;
            for (auto entry : m_Pending)
                queue.Add(*entry.second.object);
            m_Pending.clear();
        }
        queue.RegisterAll();
        queue.AwakeAll();
    }
}

void PersistentManager::QueuePendingForIntegration(IntegrationQueue<InstanceID>& queue, int lockFlags)
{
    ScopedManagerLock lock(*this, lockFlags, kIntegrationMutexLock);
    AwakeAfterLoadQueue ordered(kMemTempAlloc);
    for (auto entry : m_Pending)
        ordered.Add(*entry.second.object);
    for (int list = 0; list < AwakeAfterLoadQueue::kListCount; ++list)
        for (size_t i = 0; i < ordered.GetItemCount(list); ++i)
            queue.Push(ordered.GetItem(list, i).instanceID);
}

void PersistentManager::TakePendingAndAwake(InstanceID id)
{
    Object* object = TakePendingObject(id);
    m_IntegrationMutex.Unlock();
    if (object == nullptr)
        return;
    RegisterLoadedObject(*object);
    AwakeObjectAfterLoad(*object, kAwakeLoadedFromFile);
}

void PersistentManager::MovePendingToQueue(const InstanceID* ids, size_t count, AwakeAfterLoadQueue& queue, int lockFlags)
{
    ScopedManagerLock lock(*this, lockFlags, kIntegrationMutexLock);
    for (size_t i = 0; i < count; ++i)
    {
        auto entry = m_Pending.find(ids[i]);
        if (entry == m_Pending.end())
            continue;
        Object* object = entry->second.object;
        m_Pending.erase(entry);
        if (object != nullptr)
            queue.Add(*object);
    }
}

Object* PersistentManager::FindPendingObject(InstanceID id)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto entry = m_Pending.find(id);
    return entry != m_Pending.end() && entry->second.ready ? entry->second.object : nullptr;
}

size_t PersistentManager::GetPendingCount()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_Pending.size();
}

Object* PersistentManager::FindOrProduceUnread(InstanceID id, int lockFlags)
{
    if (id == 0)
        return nullptr;
    if (Object* live = Object::FindRegisteredObject(id))
        return live;
    ScopedManagerLock lock(*this, lockFlags, kMutexLock | kIntegrationMutexLock);
    auto entry = m_Pending.find(id);
    if (entry != m_Pending.end())
        return entry->second.object;
    GlobalObjectKey key;
    if (!m_Remapper.InstanceIDToKey(id, key))
        return nullptr;
    SerializedFile* file = nullptr;
    const ObjectTableEntry* row = FindRow(key, file);
    if (row == nullptr)
        return nullptr;
    Object* object = ProduceObject(*file, key.serializedFileIndex, *row, id);
    if (object != nullptr)
        m_Pending.insert(id, PendingEntry{object, false, false});
    return object;
}

Object* PersistentManagerLoader::LoadObject(const char* path, int64_t localIdentifier)
{
    return m_Manager.ReadObject(m_Manager.GetInstanceIDForPath(path, localIdentifier));
}

void PersistentManagerLoader::GetPreloadAssets(Object* preloadData, dynamic_array<InstanceID>& out)
{
    out.clear();
    if (preloadData == nullptr || !preloadData->Is<PreloadData>())
        return;
    const PreloadData* data = static_cast<const PreloadData*>(preloadData);
    out.reserve(data->m_Assets.size());
    for (const PPtr<Object>& asset : data->m_Assets)
        out.push_back(asset.GetInstanceID());
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    for (core::string* path : m_Paths)
        DAVOR_DELETE(path, kMemSerialization);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    core::string key = LowerKey(path);
    auto found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    int32_t index = static_cast<int32_t>(m_Paths.size());
    m_PathToIndex.insert(std::make_pair(key, index));
    m_Paths.push_back(DAVOR_NEW(core::string, kMemSerialization)(path));
    AddFileSlot();
    return index;
}

core::string PathNamePersistentManager::GetPathName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return core::string();
    return *m_Paths[index];
}

namespace
{
void TranslateToLocalKey(InstanceID id, int32_t& fileID, int64_t& pathID)
{
    LocalObjectKey key = GetPersistentManager().InstanceIDToLocalKey(id);
    fileID = key.localSerializedFileIndex;
    pathID = key.localIdentifierInFile;
}

InstanceID TranslateFromLocalKey(int32_t fileID, int64_t pathID)
{
    PersistentManager& manager = GetPersistentManager();
    InstanceID id = manager.LocalKeyToInstanceID(-1, LocalObjectKey{fileID, pathID});
    // Referenced objects are produced now and read by the same load.
    if (id != 0 && manager.GetLoadReferencesNow())
        manager.FindOrProduceUnread(id, kMutexLock);
    return id;
}

Object* LoadPersistentObject(InstanceID id)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // A reference met while reading: the object is produced now and read later by the same load.
    if (t_ReadDepth > 0)
        return manager->FindOrProduceUnread(id);
    if (Object* pending = manager->FindPendingObject(id))
        return pending;
    return manager->ReadObject(id);
}
} // namespace

void CreatePersistentManager()
{
    s_PersistentManager = DAVOR_NEW(PathNamePersistentManager, kMemManager)(kMemManager);
    // Once per process: the table is emptied when the player shuts down and never filled again.
    RegisterStoredTypeConverters();
    CallbackArray<>& shutdown = GlobalCallbacks::Get().engineShutdown;
    if (!shutdown.IsRegistered(&ClearStoredTypeConverters))
        shutdown.Register(&ClearStoredTypeConverters);
    PersistentReferenceTranslation translation;
    translation.instanceIDToLocalKey = &TranslateToLocalKey;
    translation.localKeyToInstanceID = &TranslateFromLocalKey;
    SetPersistentReferenceTranslation(translation);
    Object::SetPersistentObjectLoader(&LoadPersistentObject);
}

void CleanupPersistentManager()
{
    if (s_PersistentManager == nullptr)
        return;
    SetPersistentReferenceTranslation(PersistentReferenceTranslation());
    Object::SetPersistentObjectLoader(nullptr);
    DAVOR_DELETE(s_PersistentManager, kMemManager);
    s_PersistentManager = nullptr;
}

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}
