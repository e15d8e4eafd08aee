#include "Runtime/Modules/ModuleCallbackRegistry.h"

#include <gtest/gtest.h>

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
    EXPECT_GE(modules, 1u);
    EXPECT_EQ(1, s_InitializeCalls);
    EXPECT_EQ(&registry, s_Seen);
    EXPECT_TRUE(registry.AreModulesInitialized());

    InitializeModules(registry);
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
