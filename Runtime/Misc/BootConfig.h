// Start-up options: the "boot.config" file of the bundle and the command line merged into one
// table of keys, each with an ordered list of text values, read through typed parameters that
// fall back to a default.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BootConfig
{
// Entries are made with the system malloc: the table is filled before the memory manager is
// set up and lives until process exit.
class Data
{
public:
    Data() = default;
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    void Clear();
    // Finds or adds the key; a non-null value is appended to its values. A null key does nothing.
    void Append(const char* key, const char* value);
    // Finds or adds the key, drops its values, then stores the value when it is not null.
    void Set(const char* key, const char* value);
    bool HasKey(const char* key) const;
    // The index-th value of the key, or null when the key or that value is missing.
    const char* GetValue(const char* key, size_t index = 0) const;

    // Arguments exclude the program name.
    void InitFromCommandLine(const char* const* argv, int argc);
    // The file text first, then the command line (whose values come after the file's).
    void Parse(const char* const* argv, int argc, const char* text);
    // False when the file cannot be opened or its size cannot be determined.
    bool ReadFile(const char* const* argv, int argc, const char* path);

private:
    struct ValueEntry;
    struct KeyEntry;

    KeyEntry* FindKey(const char* key, size_t length) const;
    KeyEntry* FindOrAddKey(const char* key, size_t length);
    void AppendValue(KeyEntry* key, const char* value, size_t length);
    static void FreeValues(KeyEntry* key);
    void ParseCommandLine(const char* const* argv, int argc);
    void ParseText(const char* text);

    KeyEntry* m_First = nullptr;
};

Data& GetGlobalConfig();

bool HasKey(const Data& data, const char* key);
bool HasKey(const char* key);

// Formats the path and reads it into the global table.
bool ReadFileFormatted(const char* const* argv, int argc, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A typed option: the default when the key is absent, else the index-th value parsed by type
// (bool, int32_t, uint32_t or const char*).
template <typename T>
class Parameter
{
public:
    Parameter(const char* key, T defaultValue) : m_Data(GetGlobalConfig()), m_Key(key), m_Default(defaultValue) {}
    Parameter(Data& data, const char* key, T defaultValue) : m_Data(data), m_Key(key), m_Default(defaultValue) {}

    T Get(size_t index = 0) const;
    T operator()() const { return Get(0); }

private:
    Data& m_Data;
    const char* m_Key;
    T m_Default;
};

template <> bool Parameter<bool>::Get(size_t index) const;
template <> int32_t Parameter<int32_t>::Get(size_t index) const;
template <> uint32_t Parameter<uint32_t>::Get(size_t index) const;
template <> const char* Parameter<const char*>::Get(size_t index) const;
}
