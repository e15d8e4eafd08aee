// PersistentManager: the owner of every open serialized file and the authority tying a stored
// object's instance ID to its file and path ID. Files are addressed by index in a path table,
// opened on first use and closed when unloaded; references stored in files (file ID, path ID)
// translate to instance IDs through the per-file maps and the Remapper.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct TypeRecord;

// Which of the manager's mutexes the caller already holds.
enum LockFlags
{
    kLockFlagNone = 0,
    kMutexLock = 1 << 0,
    kIntegrationMutexLock = 1 << 1,
};

struct FileSlot
{
    SerializedFile* file = nullptr;
    int64_t highestPathID = 0;
    dynamic_array<int64_t>* destroyedPathIDs = nullptr;
    int32_t lastResult = 0;
};

class PersistentManager
{
public:
    static constexpr size_t kCacheBlockSize = 7168;

    explicit PersistentManager(MemLabelId label);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The path table, kept by the derived manager.
    virtual int32_t InsertPathNameWithExternal(const char* path, uint32_t createFlags, const uint32_t guid[4], int32_t type)
    {
        (void)guid;
        (void)type;
        return InsertPathName(path, (createFlags & 1) != 0);
    }
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual core::string GetPathName(int32_t index) const = 0;
    virtual ExternalReference GetExternalReference(int32_t index) const;

    // Files. LoadFileSlot needs the file-table mutex held.
    FileSlot& LoadFileSlot(int32_t index);
    SerializedFile* GetLoadedFile(int32_t index, int lockFlags = kLockFlagNone);
    SerializedFile* GetLoadedFileByPath(const char* path, int lockFlags = kLockFlagNone);
    bool LoadFileFromStream(const char* pathName, const char* filePath, uint32_t options, uint64_t start, int64_t size = -1);
    bool IsFileLoaded(const char* path);
    bool IsStreamLoaded(const char* path);
    void UnloadFile(const char* path, bool freeDestroyedList);
    void UnloadUnusedFiles();
    void SetPathRemap(const char* path, const char* target);
    core::string ResolvePath(const char* path);

    // Identifiers.
    bool InstanceIDToKey(InstanceID id, GlobalObjectKey& key);
    InstanceID KeyToInstanceID(const GlobalObjectKey& key);
    InstanceID GetInstanceIDForPath(const char* path, int64_t pathID);
    InstanceID LocalKeyToInstanceID(int32_t readingFileIndex, const LocalObjectKey& key, int lockFlags = kLockFlagNone);
    LocalObjectKey InstanceIDToLocalKey(InstanceID id);
    core::string GetPathOfInstanceID(InstanceID id);
    const TypeRecord* GetStoredClass(InstanceID id);
    const TypeRecord* GetStoredClass(const char* path, int64_t pathID);
    bool IsObjectAvailable(InstanceID id);
    void ListFileObjects(const char* path, dynamic_array<int64_t>& pathIDs);
    void ListFileObjectClasses(const char* path, dynamic_array<int64_t>& pathIDs, dynamic_array<const TypeRecord*>& classes);
    bool ForgetFileInstanceIDs(const char* path);
    void CollectLoadedInstanceIDs(const char* path, std::set<InstanceID>& out);
    // mode 1: the object was destroyed, mode 0: unloaded.
    void ForgetObject(InstanceID id, int mode);
    bool HasStoredObject(InstanceID id) { return GetStoredClass(id) != nullptr; }

    // Reading. The live object of an ID, read from its file when it is not live yet (awoken as
    // loaded from file); null when the ID names no readable stored object.
    Object* ReadObject(InstanceID id);
    void LoadObjects(const dynamic_array<InstanceID>& ids);
    // Reads the object's stored bytes into it again and awakes it as loaded; false (with an error)
    // when the object is not stored or its row is gone.
    bool ReloadObject(Object& object);
    // Reads every object of the file not yet live, under one instance ID range; false when the
    // file cannot be opened.
    bool LoadRemainingObjects(const char* path);

    // Whole-file loads map the file's path IDs arithmetically; false keeps the table mapping.
    bool PreallocateInstanceIDs(int32_t fileIndex, const dynamic_array<int64_t>& pathIDs);
    void ClearPreallocatedInstanceIDs();

    bool TryLockIntegration() { return m_IntegrationMutex.TryLock(); }
    void Lock(int heldFlags, int wanted);
    void Unlock(int heldFlags, int wanted);
    Mutex& GetFileTableMutex() { return m_Mutex; }
    // The file whose external list InstanceIDToLocalKey extends (-1: none, references stay bare).
    void SetActiveLocalKeyFile(int32_t index) { m_ActiveLocalKeyFile = index; }
    void SetLoadReferencesNow(bool value) { m_LoadReferencesNow = value; }
    // The file whose objects are being read; references with file ID 0 name it.
    int32_t GetReadingFileIndex() const { return m_ReadingFileIndex; }
    void SetReadingFileIndex(int32_t index) { m_ReadingFileIndex = index; }
    Remapper& GetRemapper() { return m_Remapper; }
    int32_t GetFileCount() const { return static_cast<int32_t>(m_Files.size()); }

protected:
    // Appends the empty slot and maps of a new path; called by the derived path table.
    void AddFileSlot();

private:
    using IndexMap = std::map<int32_t, int32_t, std::less<int32_t>, stl_allocator<std::pair<const int32_t, int32_t>, kMemSerializationId>>;
    struct FileMaps
    {
        IndexMap globalToLocal;
        IndexMap localToGlobal;
    };
    void BuildFileIDMaps(FileSlot& slot, int32_t index);
    void ReleaseSlot(FileSlot& slot, bool freeDestroyedList);
    bool IsDestroyed(const FileSlot& slot, int64_t pathID) const;
    const ObjectTableEntry* FindRow(const GlobalObjectKey& key, SerializedFile*& file);
    Object* ProduceAndRead(InstanceID id, const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row);
    // The row's stored bytes; false (a big-endian row without a stored layout is reported) when unreadable.
    bool ReadRowBytes(const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row, dynamic_array<uint8_t>& bytes);
    // Reads one row into the object (binary or converting read), then AwakeAfterLoadThreaded.
    void ReadStoredData(Object& object, const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row, const dynamic_array<uint8_t>& bytes);

    MemLabelId m_Label;
    dynamic_array<FileSlot> m_Files;
    dynamic_array<FileMaps*> m_Maps;
    Remapper m_Remapper;
    std::map<core::string, core::string, std::less<core::string>, stl_allocator<std::pair<const core::string, core::string>, kMemSerializationId>> m_PathRemap; // keys lower-cased
    std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSerializationId>> m_StreamLoadedPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamPathMutex;
    int32_t m_ActiveLocalKeyFile = -1;
    int32_t m_ReadingFileIndex = -1;
    bool m_LoadReferencesNow = false;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label) : PersistentManager(label) {}
    ~PathNamePersistentManager() override;

    int32_t InsertPathName(const char* path, bool create) override;
    core::string GetPathName(int32_t index) const override;

private:
    std::map<core::string, int32_t, std::less<core::string>, stl_allocator<std::pair<const core::string, int32_t>, kMemSerializationId>> m_PathToIndex;
    dynamic_array<core::string*> m_Paths;
};

// Global managers load through the persistent manager.
class PersistentManagerLoader : public GlobalManagerLoader
{
public:
    explicit PersistentManagerLoader(PersistentManager& manager) : m_Manager(manager) {}
    Object* LoadObject(const char* path, int64_t localIdentifier) override;
    // The instance IDs listed by a PreloadData; nothing for any other object.
    void GetPreloadAssets(Object* preloadData, dynamic_array<InstanceID>& out) override;
    void LoadObjects(const dynamic_array<InstanceID>& ids) override { m_Manager.LoadObjects(ids); }
    bool LoadRemainingObjects(const char* path) override { return m_Manager.LoadRemainingObjects(path); }

private:
    PersistentManager& m_Manager;
};

// The process's manager: created during start-up, destroyed at shutdown.
void CreatePersistentManager();
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
