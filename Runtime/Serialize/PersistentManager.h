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
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeAfterLoadQueue;
class CacheReaderBase;
class Object;
struct TypeRecord;
template <class T>
class IntegrationQueue;

// Which of the manager's mutexes the caller already holds.
enum LockFlags
{
    kLockFlagNone = 0,
    kMutexLock = 1 << 0,
    kIntegrationMutexLock = 1 << 1,
};

// What a load reports while it reads: the progress value (done x scale / total) and a call per
// object read.
struct LoadProgress
{
    typedef void ObjectCallback(Object& object, void* userData);
    struct Listener
    {
        ObjectCallback* callback;
        void* userData;
    };

    float* output = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<Listener> listeners{kMemTempAlloc};

    void Step();
    void ObjectRead(Object& object);
};

// Whole-file load flags.
enum LoadFileFlags
{
    // One pre-allocated instance ID range for the file; objects are read as not persistent (scenes).
    kLoadFileSceneRange = 1 << 0,
    // Objects referenced by what is read are produced at once (read later in the same call).
    kLoadFileReferencesNow = 1 << 1,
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
    static constexpr size_t kWholeFileBlockSize = 1048576;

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
    // The remapping target of the path, else the path as the file system resolves it.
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
    // The stored class of each listed ID (null where there is none), and optionally its key
    // ((-1, 0) when the ID names no stored object), under one hold of the file-table mutex.
    void GetStoredClasses(const InstanceID* ids, size_t count, dynamic_array<const TypeRecord*>& classes,
                          dynamic_array<GlobalObjectKey>* keys = nullptr);
    bool IsObjectAvailable(InstanceID id);
    void ListFileObjects(const char* path, dynamic_array<int64_t>& pathIDs);
    void ListFileObjectClasses(const char* path, dynamic_array<int64_t>& pathIDs, dynamic_array<const TypeRecord*>& classes);
    bool ForgetFileInstanceIDs(const char* path);
    void CollectLoadedInstanceIDs(const char* path, std::set<InstanceID>& out);
    // mode 1: the object was destroyed, mode 0: unloaded.
    void ForgetObject(InstanceID id, int mode);
    bool HasStoredObject(InstanceID id) { return GetStoredClass(id) != nullptr; }

    // Reading. Objects are produced unregistered, read, and wait in the pending table until they
    // are integrated: registered and awoken in class order.

    // The live object of an ID, read from its file when it is not live yet, together with
    // everything still pending; null when the ID names no readable stored object.
    Object* ReadObject(InstanceID id);
    // Reads a list of objects and what they reference; they stay pending.
    void LoadObjectsByInstanceID(const InstanceID* ids, size_t count, LoadProgress* progress, bool sortByFile, int lockFlags = kLockFlagNone);
    // The same, integrated at once.
    void LoadInstanceIDList(const InstanceID* ids, size_t count);
    void LoadObjects(const dynamic_array<InstanceID>& ids) { LoadInstanceIDList(ids.data(), ids.size()); }
    // Reads all objects of a file (pathIDs null) or the listed ones; ids receives their instance
    // IDs (0 for one skipped). Flags: LoadFileFlags. They stay pending. Returns true when the path
    // has no loadable file, false when it was loaded.
    bool LoadFileCompletely(const char* path, const dynamic_array<int64_t>* pathIDs, dynamic_array<InstanceID>* ids, int flags,
                            LoadProgress* progress, int lockFlags = kLockFlagNone);
    // Reads every object of the file not yet live or pending and integrates; false when the file
    // cannot be opened.
    bool LoadRemainingObjects(const char* path);
    bool LoadAllObjectsOfFile(const char* path) { return LoadRemainingObjects(path); }
    // Loads what pending objects still reference, then registers and awakes everything pending.
    void IntegratePending(int lockFlags = kLockFlagNone);
    // Reads the object's stored bytes into it again and awakes it as loaded; false (with an error)
    // when the object is not stored or its row is gone.
    bool ReloadObject(Object& object);

    // Time-sliced integration: the IDs of every pending object in awake order go to the queue;
    // then per ID, after TryLockIntegration succeeded, TakePendingAndAwake takes the ready
    // object out, releases the integration mutex and registers and awakes the object.
    void QueuePendingForIntegration(IntegrationQueue<InstanceID>& queue, int lockFlags = kLockFlagNone);
    void TakePendingAndAwake(InstanceID id);
    // The listed pending objects leave the table for the given queue (their caller integrates them).
    void MovePendingToQueue(const InstanceID* ids, size_t count, AwakeAfterLoadQueue& queue, int lockFlags = kLockFlagNone);
    // The object of a ready pending entry, or null.
    Object* FindPendingObject(InstanceID id);
    // The live object, else the pending one, else a new unread object entered as pending.
    Object* FindOrProduceUnread(InstanceID id, int lockFlags = kLockFlagNone);
    size_t GetPendingCount();
    // Loops that read objects stop before the next one while set; what was read stays pending.
    void SetAbortLoading(bool abort) { __atomic_store_n(&m_AbortLoading, abort, __ATOMIC_RELEASE); }
    bool IsLoadingAborted() const { return __atomic_load_n(&m_AbortLoading, __ATOMIC_ACQUIRE); }
    // Set by the scripting side: called for every object produced for loading, it may hand a
    // script object for it (bound to the object; for a script host only when of its script's class).
    typedef ScriptingObjectPtr (*ObjectCreationHook)(void* userData, InstanceID id, const TypeRecord* type, Object* object);
    void SetObjectCreationHook(ObjectCreationHook hook, void* userData)
    {
        m_CreationHook = hook;
        m_CreationHookUserData = userData;
    }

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
    bool GetLoadReferencesNow() const { return m_LoadReferencesNow; }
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
    // The stored class of the object at the key, or null (m_Mutex held).
    const TypeRecord* FindStoredClass(const GlobalObjectKey& key);
    struct PendingEntry
    {
        Object* object;
        bool ready; // reading finished
        bool read;  // to be read or read; false for objects produced only as references
    };
    struct KeyedID
    {
        InstanceID id;
        GlobalObjectKey key;
    };
    // File-table mutex held by these.
    Object* ReadAndProduce(InstanceID id, const GlobalObjectKey& key, bool persistent);
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, const ObjectTableEntry& row, InstanceID id);
    void LoadReferencedObjects();
    void DropKnownInstanceIDs(InstanceID* ids, size_t count);
    void MapIDsToKeys(const InstanceID* ids, size_t count, bool sort, dynamic_array<KeyedID>& out);
    void ReadListed(const dynamic_array<KeyedID>& records, bool persistent, LoadProgress* progress);
    // Integration mutex held.
    Object* TakePendingObject(InstanceID id);
    // The row's stored bytes; false (a big-endian row without a stored layout is reported) when unreadable.
    bool ReadRowBytes(const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row, dynamic_array<uint8_t>& bytes);
    // Reads one row into the object (binary or converting read), then AwakeAfterLoadThreaded.
    void ReadStoredData(Object& object, const GlobalObjectKey& key, SerializedFile& file, const ObjectTableEntry& row, const dynamic_array<uint8_t>& bytes,
                        bool persistent);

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
    bool m_AbortLoading = false;
    ObjectCreationHook m_CreationHook = nullptr;
    void* m_CreationHookUserData = nullptr;
    // While a whole file loads, its rows are read through this large-block reader.
    SerializedFile* m_BulkFile = nullptr;
    CacheReaderBase* m_BulkReader = nullptr;
    core::hash_map<InstanceID, PendingEntry> m_Pending{kMemSerialization};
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
