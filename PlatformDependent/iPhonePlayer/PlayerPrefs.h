// The player's preferences: integers, floats and texts kept across runs under text keys. Backed by a file
// in the user's data folder, rewritten atomically (temporary file, flush to disk, rename) on every
// change so that a crash never leaves a half-written store; tests use the in-memory store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class PlayerPrefs
{
public:
    // Keys keep '@' as '_'. A read answers the default when the key is absent or holds a value of
    // another type (an integer does not read as a float, nor a float as an integer).
    static int32_t GetInt(const char* key, int32_t defaultValue = 0);
    static float GetFloat(const char* key, float defaultValue = 0.0f);
    static core::string GetString(const char* key, const char* defaultValue = "");
    static bool HasKey(const char* key);
    // Writes answer false when the store could not be written out; the value is kept in memory
    // and written by the next successful write or Sync.
    static bool SetInt(const char* key, int32_t value);
    static bool SetFloat(const char* key, float value);
    static bool SetString(const char* key, const char* value);
    static bool DeleteKey(const char* key);
    static bool DeleteAll();
    // Writes out a change that could not be written when it was made. False when that fails.
    static bool Sync();

    // Forgets every value and keeps new ones in memory only.
    static void UseInMemoryStore();
    // Loads the store kept at that path and writes changes there. An unreadable or damaged file
    // is reported and starts an empty store.
    static void UseFileStore(const char* path);
    // The store's file in the user's data folder ("<data folder>/playerprefs"); false when the
    // environment names no such folder.
    static bool GetDefaultStorePath(char* path, size_t size);
};
