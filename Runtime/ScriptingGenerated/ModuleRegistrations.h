// The module table and the class list of this build: which modules register with the module
// registry, in which order, with which description and loaded flag, and the order in which the
// modules' native classes are registered with the type registry.
#pragma once

#include <cstdint>

struct ModuleDescription;

constexpr int kModuleTableSize = 58;

struct ModuleTableEntry
{
    int position; // 1 to kModuleTableSize
    const char* name; // null for the empty entry and the modules known only by position
    void (*registration)(); // null for the empty entry
    // Null for the empty entry and for a module of this build that keeps no loaded state.
    bool (*isLoaded)();
    // Null for the empty entry and for a module whose own unit registers its description.
    const ModuleDescription* description;
};

// Null outside 1..kModuleTableSize.
const ModuleTableEntry* GetModuleTableEntry(int position);
// The named module's entry, or null.
const ModuleTableEntry* FindModuleTableEntry(const char* name);
// The description of "Core", the first the required-component table reads.
const ModuleDescription& GetCoreModuleDescription();

// The engine's base classes and core managers under "Core", then RegisterAllModuleClasses. Stops
// at the first failing step and names it in failedStep.
bool RegisterAllClasses(const char** failedStep = nullptr);
// The native classes of every module of this build, in the module class order ("Core" last).
bool RegisterAllModuleClasses(const char** failedStep = nullptr);
