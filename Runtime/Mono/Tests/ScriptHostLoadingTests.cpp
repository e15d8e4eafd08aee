// Script behaviours loaded from a serialized file: the instance is made from the stored script
// when the behaviour is produced, before its fields are read; the manager's creation hook may
// hand that instance; a behaviour whose script is not loaded reports its layout mismatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

using namespace monotest;

namespace
{
constexpr int64_t kScriptPathID = 1;
constexpr int64_t kHostPathID = 2;

struct HookCall
{
    InstanceID id;
    const TypeRecord* type;
};

struct HookState
{
    ScriptingObjectPtr answer = nullptr;
    std::vector<HookCall> calls;
};

ScriptingObjectPtr RecordingHook(void* userData, InstanceID id, const TypeRecord* type, ::Object*)
{
    HookState& state = *static_cast<HookState*>(userData);
    state.calls.push_back(HookCall{id, type});
    return state.answer;
}

class ScriptHostLoadingTest : public MonoFixture
{
protected:
    void SetUp() override
    {
        MonoFixture::SetUp();
        CreatePersistentManager();
        m_Path = ::testing::TempDir() + "scripthost_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".assets";
    }
    void TearDown() override
    {
        for (InstanceID id : {HostID(), ScriptID()})
            if (::Object* object = ::Object::FindRegisteredObject(id))
                DeleteObjectImmediately(object);
        CleanupPersistentManager();
        remove(m_Path.c_str());
        MonoFixture::TearDown();
    }

    // A FieldScript asset at path 1 and a behaviour at path 2 whose stored type names that
    // script, with m_Count 7 in its fields and `extra` bytes after them.
    void WriteFile(size_t extra = 0)
    {
        if (m_Source == nullptr)
        {
            m_Script = m_Mono->RegisterRuntimeScript(TestClass("FieldScript"));
            m_Source = &AddScript(Make("source"), "FieldScript");
            reinterpret_cast<FieldScript*>(m_Source->GetInstance())->m_Count = 7;
        }
        MonoScript* script = m_Script;
        MonoBehaviour& source = *m_Source;
        dynamic_array<uint8_t> bytes;
        {
            MemoryCacheWriter cache(bytes);
            BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
            transfer.GetCachedWriter().Start(cache);
            source.TransferWrite(transfer);
            transfer.GetCachedWriter().Finish();
        }
        // The run-time script has no file key: its reference is stored as (0, 0). Point it at
        // the script stored in this file.
        const size_t scriptAt = 16; // after m_GameObject (12 bytes) and m_Enabled (aligned)
        ASSERT_GT(bytes.size(), scriptAt + 12);
        for (size_t i = 0; i < 12; ++i)
            ASSERT_EQ(bytes[scriptAt + i], 0u) << i;
        std::memcpy(bytes.data() + scriptAt + 4, &kScriptPathID, sizeof(kScriptPathID));
        m_FieldBytes = bytes.size();
        bytes.resize(bytes.size() + extra);

        SerializedFileWriter writer;
        writer.SetTypeTreesEnabled(false);
        writer.AddObject(kScriptPathID, *script);
        writer.AddScriptType(0, kScriptPathID);
        SerializedFileWriter::Type type;
        type.classID = MonoBehaviour::GetTypeStatic()->GetClassID();
        type.scriptTypeIndex = 0;
        const uint32_t typeIndex = writer.AddType(type);
        writer.AddObject(kHostPathID, typeIndex, bytes.data(), bytes.size());
        dynamic_array<uint8_t> file;
        writer.Write(file);
        FILE* out = fopen(m_Path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(file.data(), 1, file.size(), out);
        fclose(out);
    }

    InstanceID ScriptID() { return GetPersistentManager().GetInstanceIDForPath(m_Path.c_str(), kScriptPathID); }
    InstanceID HostID() { return GetPersistentManager().GetInstanceIDForPath(m_Path.c_str(), kHostPathID); }
    MonoBehaviour* LoadHost() { return static_cast<MonoBehaviour*>(GetPersistentManager().ReadObject(HostID())); }

    std::string m_Path;
    size_t m_FieldBytes = 0;
    MonoScript* m_Script = nullptr;
    MonoBehaviour* m_Source = nullptr;
};

TEST_F(ScriptHostLoadingTest, TheStoredScriptsInstanceIsMadeBeforeTheFieldsAreRead)
{
    WriteFile();
    MonoScript* script = static_cast<MonoScript*>(GetPersistentManager().ReadObject(ScriptID()));
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->GetClass(), TestClass("FieldScript"));

    LogRecorder log;
    MonoBehaviour* host = LoadHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    EXPECT_EQ(host->GetManagedRef().GetScriptID(), ScriptID());
    EXPECT_EQ(host->GetScript(), script);
    ASSERT_NE(host->GetInstance(), nullptr);
    EXPECT_EQ(host->GetClass(), TestClass("FieldScript"));
    EXPECT_EQ(reinterpret_cast<FieldScript*>(host->GetInstance())->m_Count, 7);
}

TEST_F(ScriptHostLoadingTest, TheCreationHookHandsTheInstanceOnlyWhenItIsOfTheScriptsClass)
{
    WriteFile();
    ASSERT_NE(GetPersistentManager().ReadObject(ScriptID()), nullptr);

    // An object of another class is not taken: the host makes its own.
    HookState state;
    state.answer = ScriptingObjectNew(TestClass("OrderedScript"));
    GetPersistentManager().SetObjectCreationHook(&RecordingHook, &state);
    MonoBehaviour* host = LoadHost();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(state.calls.size(), 1u);
    EXPECT_EQ(state.calls[0].id, HostID());
    EXPECT_EQ(state.calls[0].type, MonoBehaviour::GetTypeStatic());
    ASSERT_NE(host->GetInstance(), nullptr);
    EXPECT_NE(host->GetInstance(), state.answer);
    EXPECT_EQ(ScriptingObjectGetClass(host->GetInstance()), TestClass("FieldScript"));
    DeleteObjectImmediately(host);

    // One of the script's class becomes the instance and receives the stored fields.
    state.calls.clear();
    state.answer = ScriptingObjectNew(TestClass("FieldScript"));
    host = LoadHost();
    GetPersistentManager().SetObjectCreationHook(nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(state.calls.size(), 1u);
    EXPECT_EQ(host->GetInstance(), state.answer);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(state.answer), host->GetInstanceID());
    EXPECT_EQ(reinterpret_cast<FieldScript*>(host->GetInstance())->m_Count, 7);
}

TEST_F(ScriptHostLoadingTest, ALayoutMismatchOfAHostNamesItsScriptWhenItIsLoaded)
{
    const std::string tail = " bytes)\nDid you #ifdef DAVOR_EDITOR a section of your serialized properties in any of your scripts?";
    // Not loaded: no instance, so only the header is read.
    WriteFile();
    {
        LogRecorder log;
        MonoBehaviour* host = LoadHost();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetInstance(), nullptr);
        EXPECT_EQ(host->GetManagedRef().GetScriptID(), ScriptID());
        ASSERT_FALSE(log.messages.empty());
        const std::string& message = log.messages.back();
        EXPECT_EQ(message.rfind("A scripted object (script unknown or not yet loaded) has a different serialization layout when loading. (Read ", 0), 0u)
            << message;
        EXPECT_NE(message.find(" bytes but expected " + std::to_string(m_FieldBytes) + tail), std::string::npos) << message;
        DeleteObjectImmediately(host);
    }
    // Loaded: the fields are read and the bytes left over are blamed on the script.
    CleanupPersistentManager();
    CreatePersistentManager();
    WriteFile(4);
    ASSERT_NE(GetPersistentManager().ReadObject(ScriptID()), nullptr);
    LogRecorder log;
    MonoBehaviour* host = LoadHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(reinterpret_cast<FieldScript*>(host->GetInstance())->m_Count, 7);
    const std::string expected = "A scripted object (probably FieldScript?) has a different serialization layout when loading. (Read " +
                                 std::to_string(m_FieldBytes) + " bytes but expected " + std::to_string(m_FieldBytes + 4) + tail;
    EXPECT_EQ(log.messages, (std::vector<std::string>{expected}));
}

TEST_F(ScriptHostLoadingTest, ScriptBehavioursAwakeLastInTheirScriptsExecutionOrder)
{
    AwakeAfterLoadQueue::RegisterOrder();
    MonoScript* late = m_Mono->RegisterRuntimeScript(TestClass("LifecycleScript"));
    MonoScript* early = m_Mono->RegisterRuntimeScript(TestClass("OrderedScript"));
    late->SetExecutionOrder(0);
    early->SetExecutionOrder(-100);
    MonoBehaviour& first = AddScript(Make("a"), "LifecycleScript");
    MonoBehaviour& second = AddScript(Make("b"), "LifecycleScript");
    MonoBehaviour& ordered = AddScript(Make("c"), "OrderedScript");
    EXPECT_EQ(AwakeAfterLoadQueue::GetQueueIndex(MonoBehaviour::GetTypeStatic()), AwakeAfterLoadQueue::kScriptList);

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (MonoBehaviour* behaviour : {&first, &ordered, &second})
        queue.Add(*behaviour);
    ASSERT_EQ(queue.GetItemCount(AwakeAfterLoadQueue::kScriptList), 3u);
    queue.AwakeList(AwakeAfterLoadQueue::kScriptList, kAwakeLoadedFromFile);
    // The earlier order first; equal orders larger instance ID first.
    EXPECT_EQ(queue.GetItem(AwakeAfterLoadQueue::kScriptList, 0).object, &ordered);
    MonoBehaviour* larger = first.GetInstanceID() > second.GetInstanceID() ? &first : &second;
    MonoBehaviour* smaller = larger == &first ? &second : &first;
    EXPECT_EQ(queue.GetItem(AwakeAfterLoadQueue::kScriptList, 1).object, larger);
    EXPECT_EQ(queue.GetItem(AwakeAfterLoadQueue::kScriptList, 2).object, smaller);
    AwakeAfterLoadQueue::ResetOrderTable();
}
} // namespace
