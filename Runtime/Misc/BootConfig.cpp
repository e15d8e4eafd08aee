#include "Runtime/Misc/BootConfig.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"

namespace BootConfig
{
struct Data::ValueEntry
{
    ValueEntry* next;
    char text[1];
};

struct Data::KeyEntry
{
    KeyEntry* next;
    ValueEntry* values;
    char text[1];
};

namespace
{
// Key and value texts live in the same block as their entry.
template <typename Entry>
Entry* NewEntry(const char* text, size_t length)
{
    Entry* entry = static_cast<Entry*>(malloc(offsetof(Entry, text) + length + 1));
    if (entry == nullptr)
        return nullptr;
    memcpy(entry->text, text, length);
    entry->text[length] = '\0';
    return entry;
}

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWhiteSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsLineEnd(char c)
{
    return c == '\0' || (IsWhiteSpace(c) && !IsSpaceOrTab(c));
}

// '-' followed by anything but a digit or the end names a key; bytes at or above 0x80 count as letters.
bool IsKeyArgument(const char* arg)
{
    return arg[0] == '-' && arg[1] != '\0' && !isdigit(static_cast<unsigned char>(arg[1]));
}
}

Data::~Data()
{
    Clear();
}

void Data::FreeValues(KeyEntry* key)
{
    ValueEntry* value = key->values;
    while (value != nullptr)
    {
        ValueEntry* next = value->next;
        free(value);
        value = next;
    }
    key->values = nullptr;
}

void Data::Clear()
{
    KeyEntry* key = m_First;
    while (key != nullptr)
    {
        KeyEntry* next = key->next;
        FreeValues(key);
        free(key);
        key = next;
    }
    m_First = nullptr;
}

Data::KeyEntry* Data::FindKey(const char* key, size_t length) const
{
    for (KeyEntry* entry = m_First; entry != nullptr; entry = entry->next)
    {
        if (strncmp(entry->text, key, length) == 0 && entry->text[length] == '\0')
            return entry;
    }
    return nullptr;
}

Data::KeyEntry* Data::FindOrAddKey(const char* key, size_t length)
{
    KeyEntry** link = &m_First;
    for (KeyEntry* entry = m_First; entry != nullptr; entry = entry->next)
    {
        if (strncmp(entry->text, key, length) == 0 && entry->text[length] == '\0')
            return entry;
        link = &entry->next;
    }
    KeyEntry* entry = NewEntry<KeyEntry>(key, length);
    if (entry == nullptr)
        return nullptr;
    entry->next = nullptr;
    entry->values = nullptr;
    *link = entry;
    return entry;
}

void Data::AppendValue(KeyEntry* key, const char* value, size_t length)
{
    ValueEntry* entry = NewEntry<ValueEntry>(value, length);
    if (entry == nullptr)
        return;
    entry->next = nullptr;
    ValueEntry** link = &key->values;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
}

void Data::Append(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    KeyEntry* entry = FindOrAddKey(key, strlen(key));
    if (entry != nullptr && value != nullptr)
        AppendValue(entry, value, strlen(value));
}

void Data::Set(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    KeyEntry* entry = FindOrAddKey(key, strlen(key));
    if (entry == nullptr)
        return;
    FreeValues(entry);
    if (value != nullptr)
        AppendValue(entry, value, strlen(value));
}

bool Data::HasKey(const char* key) const
{
    return key != nullptr && FindKey(key, strlen(key)) != nullptr;
}

const char* Data::GetValue(const char* key, size_t index) const
{
    if (key == nullptr)
        return nullptr;
    KeyEntry* entry = FindKey(key, strlen(key));
    if (entry == nullptr)
        return nullptr;
    ValueEntry* value = entry->values;
    for (size_t i = 0; value != nullptr && i < index; ++i)
        value = value->next;
    return value != nullptr ? value->text : nullptr;
}

void Data::ParseCommandLine(const char* const* argv, int argc)
{
    const char* currentKey = "";
    for (int i = 0; i < argc; ++i)
    {
        const char* arg = argv ? argv[i] : nullptr;
        if (arg == nullptr)
            FindOrAddKey(currentKey, strlen(currentKey));
        else if (IsKeyArgument(arg))
        {
            currentKey = arg + 1;
            Set(currentKey, nullptr);
        }
        else
            Append(currentKey, arg);
    }
}

void Data::ParseText(const char* text)
{
    const char* p = text;
    for (;;)
    {
        while (*p != '\0' && IsWhiteSpace(*p))
            ++p;
        if (*p == '\0')
            return;

        const char* keyStart = p;
        while (*p != '=' && !IsLineEnd(*p))
            ++p;
        const char* keyEnd = p;
        while (keyEnd > keyStart && IsSpaceOrTab(keyEnd[-1]))
            --keyEnd;
        KeyEntry* key = FindOrAddKey(keyStart, keyEnd - keyStart);
        if (*p != '=')
            continue;

        ++p;
        while (IsSpaceOrTab(*p))
            ++p;
        const char* valueStart = p;
        while (!IsLineEnd(*p))
            ++p;
        const char* valueEnd = p;
        while (valueEnd > valueStart && IsSpaceOrTab(valueEnd[-1]))
            --valueEnd;
        if (key != nullptr)
            AppendValue(key, valueStart, valueEnd - valueStart);
    }
}

void Data::InitFromCommandLine(const char* const* argv, int argc)
{
    Clear();
    ParseCommandLine(argv, argc);
}

void Data::Parse(const char* const* argv, int argc, const char* text)
{
    Clear();
    if (text != nullptr)
        ParseText(text);
    ParseCommandLine(argv, argc);
}

bool Data::ReadFile(const char* const* argv, int argc, const char* path)
{
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (file == nullptr)
        return false;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return false;
    }

    constexpr size_t kStackBufferSize = 2000;
    char stackBuffer[kStackBufferSize];
    size_t bufferSize = static_cast<size_t>(size) + 1;
    char* buffer = bufferSize < kStackBufferSize ? stackBuffer : static_cast<char*>(DAVOR_MALLOC(kMemTempAlloc, bufferSize));
    size_t read = fread(buffer, 1, static_cast<size_t>(size), file);
    fclose(file);
    buffer[read] = '\0';
    Parse(argv, argc, buffer);
    if (buffer != stackBuffer)
        DAVOR_FREE(kMemTempAlloc, buffer);
    return true;
}

Data& GetGlobalConfig()
{
    // Emptied by its destructor at process exit.
    static Data s_Global;
    return s_Global;
}

bool HasKey(const Data& data, const char* key)
{
    return data.HasKey(key);
}

bool HasKey(const char* key)
{
    return GetGlobalConfig().HasKey(key);
}

bool ReadFileFormatted(const char* const* argv, int argc, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measureArgs;
    va_copy(measureArgs, args);
    int length = vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);
    if (length < 0)
    {
        va_end(args);
        return false;
    }
    char* path = static_cast<char*>(alloca(static_cast<size_t>(length) + 1));
    int written = vsnprintf(path, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    if (written != length)
        return false;
    return GetGlobalConfig().ReadFile(argv, argc, path);
}

template <>
bool Parameter<bool>::Get(size_t index) const
{
    if (!m_Data.HasKey(m_Key))
        return m_Default;
    const char* value = m_Data.GetValue(m_Key, index);
    if (value == nullptr || value[0] == '\0')
        return true;
    for (const char* yes : {"true", "yes", "1", "on"})
        if (StrICmp(value, yes) == 0)
            return true;
    for (const char* no : {"false", "no", "0", "off"})
        if (StrICmp(value, no) == 0)
            return false;
    return m_Default;
}

template <>
int32_t Parameter<int32_t>::Get(size_t index) const
{
    if (!m_Data.HasKey(m_Key))
        return m_Default;
    const char* value = m_Data.GetValue(m_Key, index);
    int parsed = 0;
    if (value == nullptr || sscanf(value, "%d", &parsed) != 1)
        return m_Default;
    return parsed;
}

template <>
uint32_t Parameter<uint32_t>::Get(size_t index) const
{
    if (!m_Data.HasKey(m_Key))
        return m_Default;
    const char* value = m_Data.GetValue(m_Key, index);
    unsigned parsed = 0;
    if (value == nullptr || sscanf(value, "%u", &parsed) != 1)
        return m_Default;
    return parsed;
}

template <>
const char* Parameter<const char*>::Get(size_t index) const
{
    if (!m_Data.HasKey(m_Key))
        return m_Default;
    return m_Data.GetValue(m_Key, index);
}
}
