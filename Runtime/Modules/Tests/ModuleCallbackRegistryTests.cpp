#include "Runtime/Modules/ModuleCallbackRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/ScriptingGenerated/ModuleRegistrations.h"

namespace
{
int s_InitializeCalls = 0;
int s_SelfRemovingCalls = 0;
int s_AfterCalls = 0;
ModuleCallbackRegistry* s_Seen = nullptr;

void CountInitialize(void* argument)
{
    ++s_InitializeCalls;
    s_Seen = static_cast<ModuleCallbackRegistry*>(argument);
}

void RemovesItself(void*)
{
    ++s_SelfRemovingCalls;
    ModuleCallbackRegistry::Get().GetSecondCallbacks().Unregister(&RemovesItself);
}

void CountAfter(void*)
{
    ++s_AfterCalls;
}
}

TEST(ModuleCallbackRegistry, SecondInitializationRegistersAndInitializesNothingAgain)
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.GetModuleInitializeCallbacks().Register(&CountInitialize);
    InitializeModules(registry);
    size_t modules = registry.GetModules().size();
    uint32_t shutdownCallbacks = registry.GetShutdownCallbacks().GetNumRegistered();
    // The core's own entry, then the 57 modules of the table (its first position registers nothing).
    EXPECT_EQ(58u, modules);
    EXPECT_EQ(1, s_InitializeCalls);
    EXPECT_EQ(&registry, s_Seen);
    EXPECT_TRUE(registry.AreModulesInitialized());

    ModuleCallbackRegistry::Initialize(registry);
    EXPECT_EQ(modules, registry.GetModules().size());
    EXPECT_EQ(shutdownCallbacks, registry.GetShutdownCallbacks().GetNumRegistered());
    EXPECT_EQ(1, s_InitializeCalls);
}

TEST(ModuleCallbackRegistry, CallbackRemovingItselfRunsOnceAndTheListCloses)
{
    ModuleCallbackRegistry::CallbackList& list = ModuleCallbackRegistry::Get().GetSecondCallbacks();
    list.Clear();
    list.Register(&RemovesItself);
    list.Register(&CountAfter);
    InvokeModuleCallbacks(list, nullptr);
    EXPECT_EQ(1, s_SelfRemovingCalls);
    EXPECT_EQ(1, s_AfterCalls);
    EXPECT_EQ(1u, list.GetNumRegistered());
    InvokeModuleCallbacks(list, nullptr);
    EXPECT_EQ(1, s_SelfRemovingCalls);
    EXPECT_EQ(2, s_AfterCalls);
}

TEST(ModuleCallbackRegistry, HttpFileSystemModuleIsPresentBetweenStartAndShutdown)
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    InitializeModules(registry);
    EXPECT_FALSE(IsHttpFileSystemModulePresent());
    InvokeModuleCallbacks(registry.GetAfterStartCallbacks(), nullptr);
    EXPECT_TRUE(IsHttpFileSystemModulePresent());
    InvokeModuleCallbacks(registry.GetShutdownCallbacks(), nullptr);
    EXPECT_FALSE(IsHttpFileSystemModulePresent());
}

TEST(ModuleCallbackRegistry, CoreOwnEntryComesFirstAndCoreSecond)
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    ModuleCallbackRegistry::Initialize(registry);
    ModuleCallbackRegistry::Initialize(registry);
    const dynamic_array<const ModuleDescription*>& modules = registry.GetModules();
    ASSERT_EQ(58u, modules.size());
    EXPECT_EQ(0u, modules[0]->pairCount);
    EXPECT_NE(&GetCoreModuleDescription(), modules[0]);
    EXPECT_EQ(&GetCoreModuleDescription(), modules[1]);
    for (size_t i = 0; i < modules.size(); ++i)
        for (size_t j = i + 1; j < modules.size(); ++j)
            EXPECT_NE(modules[i], modules[j]) << i << " " << j;
}

TEST(ModuleCallbackRegistry, DescriptionsCarryEachModulesRequirementPairs)
{
    const struct
    {
        const char* module;
        uint64_t pairs;
    } kCases[] = {
        {"Core", 18}, {"AI", 0}, {"Audio", 9}, {"Cloth", 2}, {"Director", 0}, {"Grid", 3}, {"Localization", 0},
        {"Physics", 14}, {"Physics2D", 32}, {"SpriteMask", 1}, {"SpriteShape", 1}, {"Streaming", 1},
        {"Substance", 0}, {"Terrain", 0}, {"TerrainPhysics", 1}, {"TextRendering", 3}, {"Tilemap", 6}, {"UI", 1},
        {"Umbra", 0}, {"DavorConnect", 0}, {"VFX", 2}, {"Vehicles", 1}, {"Video", 1}, {"Wind", 0},
    };
    for (const auto& c : kCases)
    {
        const ModuleTableEntry* entry = FindModuleTableEntry(c.module);
        ASSERT_NE(nullptr, entry) << c.module;
        ASSERT_NE(nullptr, entry->description) << c.module;
        EXPECT_EQ(c.pairs, entry->description->pairCount) << c.module;
    }
    const ModuleDescription& core = GetCoreModuleDescription();
    EXPECT_STREQ("BillboardRenderer", core.pairs[0].className);
    EXPECT_STREQ("Transform", core.pairs[0].requiredClassName);
    EXPECT_STREQ("SortingGroup", core.pairs[17].className);
    const ModuleDescription& physics2D = *FindModuleTableEntry("Physics2D")->description;
    EXPECT_STREQ("Rigidbody2D", physics2D.pairs[0].className);
    EXPECT_STREQ("ConstantForce2D", physics2D.pairs[31].className);
}

TEST(ModuleCallbackRegistry, ModuleTableKeepsItsOrderAndItsNamelessModules)
{
    EXPECT_EQ(nullptr, GetModuleTableEntry(0));
    EXPECT_EQ(nullptr, GetModuleTableEntry(kModuleTableSize + 1));
    const ModuleTableEntry* empty = GetModuleTableEntry(1);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->registration);
    EXPECT_STREQ("Core", GetModuleTableEntry(2)->name);

    // After "Core", the named modules stand in ascending byte order; the renamed ones ("Davor...")
    // keep the places of their former names.
    const char* previous = nullptr;
    int nameless = 0;
    for (int position = 3; position <= kModuleTableSize; ++position)
    {
        const ModuleTableEntry* entry = GetModuleTableEntry(position);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(position, entry->position);
        EXPECT_NE(nullptr, entry->registration);
        if (entry->description != nullptr && entry->name == nullptr)
        {
            ++nameless;
            EXPECT_EQ(0u, entry->description->pairCount) << position;
        }
        if (entry->name == nullptr || std::strncmp(entry->name, "Davor", 5) == 0)
            continue;
        if (previous != nullptr)
        {
            EXPECT_LT(std::strcmp(previous, entry->name), 0) << previous << " " << entry->name;
        }
        previous = entry->name;
    }
    // The modules without classes that this build has no registration of its own for.
    EXPECT_EQ(26, nameless);
    EXPECT_LT(FindModuleTableEntry("AI")->position, FindModuleTableEntry("Animation")->position);
    EXPECT_LT(FindModuleTableEntry("VFX")->position, FindModuleTableEntry("Vehicles")->position);
}

TEST(ModuleCallbackRegistry, LoadHooksSetEveryLoadedFlagAndUnloadHooksClearThem)
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    ModuleCallbackRegistry::Initialize(registry);
    EXPECT_FALSE(IsEngineCoreEntryLoaded());
    EXPECT_FALSE(FindModuleTableEntry("Physics")->isLoaded());

    InvokeModuleCallbacks(registry.GetAfterStartCallbacks(), nullptr);
    InvokeModuleCallbacks(registry.GetAfterStartCallbacks(), nullptr);
    EXPECT_TRUE(IsEngineCoreEntryLoaded());
    int withFlag = 0;
    for (int position = 2; position <= kModuleTableSize; ++position)
    {
        const ModuleTableEntry* entry = GetModuleTableEntry(position);
        if (entry->isLoaded == nullptr)
            continue;
        ++withFlag;
        EXPECT_TRUE(entry->isLoaded()) << position;
    }
    EXPECT_GE(withFlag, 56);

    // The clean-up: the one-time initialisation again (nothing happens), then the unload hooks.
    ModuleCallbackRegistry::Initialize(registry);
    InvokeModuleCallbacks(registry.GetShutdownCallbacks(), nullptr);
    EXPECT_FALSE(IsEngineCoreEntryLoaded());
    for (int position = 2; position <= kModuleTableSize; ++position)
    {
        if (GetModuleTableEntry(position)->isLoaded != nullptr)
        {
            EXPECT_FALSE(GetModuleTableEntry(position)->isLoaded()) << position;
        }
    }
}
