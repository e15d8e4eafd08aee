#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"

// File format, one entry per line: a type letter ('i' for a 32-bit integer), a space, the key's
// length in bytes, a space, the key's bytes, a space and the value in decimal. The length lets
// keys hold any byte, spaces and newlines included. The store outlives the engine's allocators
// (it may be read at any time, and lives until the process ends), so it uses the C++ library's.
namespace
{
struct Entry
{
    std::string key;
    int32_t value;
};

struct Store
{
    std::mutex mutex;
    bool loaded = false;
    bool inMemory = false;
    bool dirty = false;
    std::string path;
    std::vector<Entry> entries;
};

Store& GetStore()
{
    static Store s_Store;
    return s_Store;
}

Entry* Find(Store& store, const std::string& key)
{
    for (Entry& entry : store.entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// False on a malformed entry; the entries read before it are kept.
bool Parse(Store& store, const char* text, size_t size)
{
    const char* cursor = text;
    const char* end = text + size;
    while (cursor < end)
    {
        if (end - cursor < 2 || cursor[0] != 'i' || cursor[1] != ' ')
            return false;
        cursor += 2;
        char* after = nullptr;
        errno = 0;
        unsigned long length = std::strtoul(cursor, &after, 10);
        if (after == cursor || errno != 0 || after >= end || *after != ' ')
            return false;
        cursor = after + 1;
        if (length > static_cast<unsigned long>(end - cursor) || static_cast<unsigned long>(end - cursor) - length < 1 ||
            cursor[length] != ' ')
            return false;
        std::string key(cursor, length);
        cursor += length + 1;
        const char* lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineEnd == nullptr)
            return false;
        std::string number(cursor, static_cast<size_t>(lineEnd - cursor));
        errno = 0;
        long value = std::strtol(number.c_str(), &after, 10);
        if (number.empty() || *after != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
            return false;
        cursor = lineEnd + 1;
        if (Entry* existing = Find(store, key))
            existing->value = static_cast<int32_t>(value);
        else
            store.entries.push_back(Entry{key, static_cast<int32_t>(value)});
    }
    return true;
}

void Load(Store& store)
{
    store.loaded = true;
    store.entries.clear();
    if (store.inMemory || !FileOrDirectoryExists(store.path.c_str()))
        return;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!ReadBytesFromFile(bytes, store.path.c_str()))
    {
        ErrorString(FormatString("Could not read the preferences file '%s'.", store.path.c_str()).c_str());
        return;
    }
    if (!Parse(store, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    {
        ErrorString(FormatString("The preferences file '%s' is damaged; its remaining entries were ignored.", store.path.c_str()).c_str());
    }
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool Save(Store& store)
{
    if (store.inMemory)
    {
        store.dirty = false;
        return true;
    }
    std::string text;
    for (const Entry& entry : store.entries)
    {
        text += "i " + std::to_string(entry.key.size()) + " ";
        text += entry.key;
        text += " " + std::to_string(entry.value) + "\n";
    }

    const core::string folderPath = DeleteLastPathNameComponent(core::string_ref(store.path.data(), store.path.size()));
    CreateDirectoryRecursive(folderPath.c_str());
    const std::string temporary = store.path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok)
    {
        ok = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        ok = ok && rename(temporary.c_str(), store.path.c_str()) == 0;
        if (!ok)
            unlink(temporary.c_str());
    }
    if (!ok)
    {
        ErrorString(FormatString("Could not write the preferences file '%s'.", store.path.c_str()).c_str());
        store.dirty = true;
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        fsync(folder);
        close(folder);
    }
    store.dirty = false;
    return true;
}

void EnsureLoaded(Store& store)
{
    if (store.loaded)
        return;
    char path[1024];
    if (PlayerPrefs::GetDefaultStorePath(path, sizeof(path)))
        store.path = path;
    else
        store.inMemory = true;
    Load(store);
}
}

bool PlayerPrefs::GetDefaultStorePath(char* path, size_t size)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return std::snprintf(path, size, "%s/davor/playerprefs", dataHome) < static_cast<int>(size);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return false;
    return std::snprintf(path, size, "%s/.local/share/davor/playerprefs", home) < static_cast<int>(size);
}

int32_t PlayerPrefs::GetInt(const char* key, int32_t defaultValue)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    const Entry* entry = Find(store, std::string(key));
    return entry != nullptr ? entry->value : defaultValue;
}

void PlayerPrefs::SetInt(const char* key, int32_t value)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    if (Entry* entry = Find(store, std::string(key)))
    {
        if (entry->value == value && !store.dirty)
            return;
        entry->value = value;
    }
    else
        store.entries.push_back(Entry{std::string(key), value});
    Save(store);
}

bool PlayerPrefs::Sync()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return !store.dirty || Save(store);
}

void PlayerPrefs::UseInMemoryStore()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.inMemory = true;
    store.dirty = false;
    store.path.clear();
    Load(store);
}

void PlayerPrefs::UseFileStore(const char* path)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.inMemory = false;
    store.dirty = false;
    store.path = path;
    Load(store);
}
