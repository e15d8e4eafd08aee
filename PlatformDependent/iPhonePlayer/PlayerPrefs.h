// The player's preferences: small typed values kept across runs under text keys. Backed by a file
// in the user's data folder, rewritten atomically (temporary file, flush to disk, rename) on every
// change so that a crash never leaves a half-written store; tests use the in-memory store.
#pragma once

#include <cstddef>
#include <cstdint>

class PlayerPrefs
{
public:
    // The default when the key is absent or holds no integer.
    static int32_t GetInt(const char* key, int32_t defaultValue = 0);
    static void SetInt(const char* key, int32_t value);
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
