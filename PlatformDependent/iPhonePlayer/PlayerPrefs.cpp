#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <cerrno>
#include <cstdio>
#include <cctype>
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

// File format, one entry per line: a type letter, a space, the key's length in bytes, a space, the
// key's bytes, a space and the value: 'i' a 32-bit integer in decimal, 'f' a float in decimal with
// enough digits to read back exactly, 's' a text as its length in bytes, a space and the bytes.
// The lengths let keys and texts hold any byte, spaces and newlines included. The store outlives the engine's allocators
// (it may be read at any time, and lives until the process ends), so it uses the C++ library's.
namespace
{
enum EntryType : char
{
    kEntryInt = 'i',
    kEntryFloat = 'f',
    kEntryString = 's',
};

struct Entry
{
    std::string key;
    EntryType type = kEntryInt;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;

    bool operator==(const Entry& other) const
    {
        return type == other.type && intValue == other.intValue && floatValue == other.floatValue && text == other.text;
    }
};

// '@' cannot appear in a stored key: it is kept as '_', so "a@b" and "a_b" are one preference.
std::string PlayerPrefsKey(const char* key)
{
    std::string result(key != nullptr ? key : "");
    for (char& c : result)
        if (c == '@')
            c = '_';
    return result;
}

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

// Reads "<length> <bytes>" followed by the separator; false when malformed.
bool ParseCounted(const char*& cursor, const char* end, char separator, std::string& out)
{
    char* after = nullptr;
    errno = 0;
    unsigned long length = std::strtoul(cursor, &after, 10);
    if (after == cursor || errno != 0 || after >= end || *after != ' ' || *cursor == '-')
        return false;
    cursor = after + 1;
    if (length > static_cast<unsigned long>(end - cursor) || static_cast<unsigned long>(end - cursor) - length < 1 ||
        cursor[length] != separator)
        return false;
    out.assign(cursor, length);
    cursor += length + 1;
    return true;
}

// False on a malformed entry; the entries read before it are kept.
bool Parse(Store& store, const char* text, size_t size)
{
    const char* cursor = text;
    const char* end = text + size;
    while (cursor < end)
    {
        if (end - cursor < 2 || (cursor[0] != kEntryInt && cursor[0] != kEntryFloat && cursor[0] != kEntryString) ||
            cursor[1] != ' ')
            return false;
        Entry entry;
        entry.type = static_cast<EntryType>(cursor[0]);
        cursor += 2;
        if (!ParseCounted(cursor, end, ' ', entry.key))
            return false;
        if (entry.type == kEntryString)
        {
            if (!ParseCounted(cursor, end, '\n', entry.text))
                return false;
        }
        else
        {
            const char* lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
            if (lineEnd == nullptr)
                return false;
            std::string number(cursor, static_cast<size_t>(lineEnd - cursor));
            char* after = nullptr;
            errno = 0;
            if (entry.type == kEntryInt)
            {
                long value = std::strtol(number.c_str(), &after, 10);
                if (number.empty() || *after != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
                    return false;
                entry.intValue = static_cast<int32_t>(value);
            }
            else
            {
                float value = std::strtof(number.c_str(), &after);
                if (number.empty() || *after != '\0' || std::isspace(static_cast<unsigned char>(number[0])))
                    return false;
                entry.floatValue = value;
            }
            cursor = lineEnd + 1;
        }
        if (Entry* existing = Find(store, entry.key))
            *existing = entry;
        else
            store.entries.push_back(entry);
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
        text += static_cast<char>(entry.type);
        text += ' ';
        text += std::to_string(entry.key.size());
        text += ' ';
        text += entry.key;
        text += ' ';
        if (entry.type == kEntryInt)
            text += std::to_string(entry.intValue);
        else if (entry.type == kEntryFloat)
        {
            char number[32];
            std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(entry.floatValue));
            text += number;
        }
        else
        {
            text += std::to_string(entry.text.size()) + " ";
            text += entry.text;
        }
        text += '\n';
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
} // namespace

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

namespace
{
// Stores the entry and writes the store out; false when the write failed (the value is still
// kept in memory and written by the next successful write or Sync).
bool SetEntry(const char* key, const Entry& value)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    Entry entry = value;
    entry.key = PlayerPrefsKey(key);
    if (Entry* existing = Find(store, entry.key))
    {
        if (*existing == entry && !store.dirty)
            return true;
        *existing = entry;
    }
    else
        store.entries.push_back(entry);
    return Save(store);
}

// Calls read with the entry under the key (null when absent) while the store is locked.
template <class Read>
auto ReadEntry(const char* key, Read read)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    return read(Find(store, PlayerPrefsKey(key)));
}
}

int32_t PlayerPrefs::GetInt(const char* key, int32_t defaultValue)
{
    return ReadEntry(key, [&](const Entry* entry) { return entry != nullptr && entry->type == kEntryInt ? entry->intValue : defaultValue; });
}

float PlayerPrefs::GetFloat(const char* key, float defaultValue)
{
    return ReadEntry(key, [&](const Entry* entry) { return entry != nullptr && entry->type == kEntryFloat ? entry->floatValue : defaultValue; });
}

core::string PlayerPrefs::GetString(const char* key, const char* defaultValue)
{
    return ReadEntry(key, [&](const Entry* entry) {
        if (entry != nullptr && entry->type == kEntryString)
            return core::string(entry->text.data(), entry->text.size());
        return core::string(defaultValue != nullptr ? defaultValue : "");
    });
}

bool PlayerPrefs::HasKey(const char* key)
{
    return ReadEntry(key, [](const Entry* entry) { return entry != nullptr; });
}

bool PlayerPrefs::SetInt(const char* key, int32_t value)
{
    Entry entry;
    entry.type = kEntryInt;
    entry.intValue = value;
    return SetEntry(key, entry);
}

bool PlayerPrefs::SetFloat(const char* key, float value)
{
    Entry entry;
    entry.type = kEntryFloat;
    entry.floatValue = value;
    return SetEntry(key, entry);
}

bool PlayerPrefs::SetString(const char* key, const char* value)
{
    Entry entry;
    entry.type = kEntryString;
    entry.text = value != nullptr ? value : "";
    return SetEntry(key, entry);
}

bool PlayerPrefs::DeleteKey(const char* key)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    const std::string stored = PlayerPrefsKey(key);
    for (size_t i = 0; i < store.entries.size(); ++i)
    {
        if (store.entries[i].key == stored)
        {
            store.entries.erase(store.entries.begin() + static_cast<std::ptrdiff_t>(i));
            return Save(store);
        }
    }
    return !store.dirty || Save(store);
}

bool PlayerPrefs::DeleteAll()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    EnsureLoaded(store);
    if (store.entries.empty() && !store.dirty)
        return true;
    store.entries.clear();
    return Save(store);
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
