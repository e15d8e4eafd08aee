// Test support for the object model: a fixture that starts the runtime statics (object registry
// and type registry), registers the core classes plus the test's own, numbers them, and shuts
// everything down again; and a recorder of logged messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitRegistry.h"

class ObjectModelFixture : public ::testing::Test
{
protected:
    // Registers the test's classes; runs between the core registration and the numbering.
    virtual void RegisterTestClasses() {}

    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        RegisterTestClasses();
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    }

    // The registry's clean-up frees its tables, not the objects: the test deletes what it left.
    void TearDown() override
    {
        if (Object::IsRegistryInitialized() && TypeRegistry::GetRuntimeTypes().count > 0)
        {
            dynamic_array<Object*> live;
            Object::FindObjectsOfType(Object::GetTypeStatic(), live);
            for (Object* object : live)
                DeleteObjectImmediately(object);
        }
        StaticInitRegistry::CleanupAll();
    }
};

// Collects the messages logged while it exists.
class LogRecorder
{
public:
    LogRecorder() { RegisterLogCallback(&Record, this); }
    ~LogRecorder() { UnregisterLogCallback(&Record, this); }

    std::vector<std::string> messages;

private:
    static void Record(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogRecorder*>(self)->messages.emplace_back(entry.message);
    }
};
