// The script reference of a behaviour: assigning scripts by ID and by class, the kind rules, the
// class checks and their messages, the work before destruction and the script header and fields
// in the behaviour's transfers.
#include <gtest/gtest.h>

#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class ManagedRefTest : public MonoFixture
{
protected:
    MonoBehaviour* NewHost()
    {
        return static_cast<MonoBehaviour*>(
            ::Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic()));
    }
    MonoScript* Script(const char* className) { return m_Mono->RegisterRuntimeScript(TestClass(className)); }
};

class SwapFunctor : public GenerateIDFunctor
{
public:
    SwapFunctor(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        return oldID == m_From ? m_To : oldID;
    }

private:
    InstanceID m_From;
    InstanceID m_To;
};

TEST_F(ManagedRefTest, TheBehaviourHandsOutItsReferenceThroughTheHostAttribute)
{
    GameObject& go = Make("host");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    EXPECT_EQ(GetManagedReference(&behaviour), &behaviour.GetManagedRef());
    EXPECT_EQ(GetManagedObjectHost(&behaviour), static_cast<IManagedObjectHost*>(&behaviour));
    EXPECT_EQ(GetManagedObjectHost(&go), nullptr);
    EXPECT_EQ(GetManagedObjectHost(nullptr), nullptr);
    EXPECT_EQ(behaviour.GetManagedRef().GetSerializableManagedRef(), &behaviour.GetManagedRef());
}

TEST_F(ManagedRefTest, AssigningTheSameScriptKeepsTheInstanceAndAMissingOneIsReported)
{
    GameObject& go = Make("keeper");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    ManagedMonoBehaviourRef& ref = behaviour.GetManagedRef();
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ASSERT_NE(instance, nullptr);
    ref.SetScript(behaviour, ref.GetScriptID());
    EXPECT_EQ(behaviour.GetInstance(), instance);

    // A behaviour without a script class: assigning "no script" again reports it missing.
    GameObject& empty = Make("empty");
    MonoBehaviour* bare = NewHost();
    empty.AddComponentToList(*bare);
    LogRecorder log;
    bare->GetManagedRef().SetScript(*bare, kInstanceIDNone);
    EXPECT_EQ(log.messages, (Strings{"The referenced script on this Behaviour (Game Object 'empty') is missing!"}));
    log.messages.clear();
    bare->GetManagedRef().SetScriptClass(*bare, nullptr);
    EXPECT_EQ(log.messages, (Strings{"The referenced script on this Behaviour (Game Object 'empty') is missing!"}));
}

TEST_F(ManagedRefTest, ANewScriptReplacesTheInstanceWithOneOfItsClass)
{
    MonoBehaviour* host = NewHost();
    ManagedMonoBehaviourRef& ref = host->GetManagedRef();
    MonoScript* first = Script("FieldScript");
    MonoScript* second = Script("OrderedScript");
    ref.SetScript(*host, first->GetInstanceID());
    ScriptingObjectPtr old = host->GetInstance();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(ref.GetScriptCacheClass(), TestClass("FieldScript"));
    ref.SetScript(*host, second->GetInstanceID());
    EXPECT_EQ(ref.GetScriptID(), second->GetInstanceID());
    EXPECT_EQ(ref.GetScriptCacheClass(), TestClass("OrderedScript"));
    EXPECT_NE(host->GetInstance(), nullptr);
    EXPECT_NE(host->GetInstance(), old);
    EXPECT_EQ(ref.GetName(host), std::string(host->GetName()).c_str());
    EXPECT_EQ(ref.GetName(nullptr), core::string("(null)"));
    DeleteObjectImmediately(host);
}

TEST_F(ManagedRefTest, AScriptOfTheWrongKindIsStoredAsNoScript)
{
    GameObject& go = Make("slot");
    MonoBehaviour& component = AddScript(go, "LifecycleScript");
    MonoScript* scriptable = Script("TestScriptable");
    component.GetManagedRef().SetScript(component, scriptable->GetInstanceID());
    EXPECT_EQ(component.GetManagedRef().GetScriptID(), kInstanceIDNone);
    EXPECT_FALSE(component.HasInstance());

    // A scriptable-object host refuses a component script; an unresolved ID is taken as it is.
    MonoBehaviour* host = NewHost();
    ManagedMonoBehaviourRef& ref = host->GetManagedRef();
    ref.SetScript(*host, scriptable->GetInstanceID());
    EXPECT_FALSE(ref.CanUseScript(*host, Script("LifecycleScript")->GetInstanceID()));
    EXPECT_TRUE(ref.CanUseScript(*host, scriptable->GetInstanceID()));
    EXPECT_TRUE(ref.CanUseScript(*host, 987654));
    DeleteObjectImmediately(host);
}

TEST_F(ManagedRefTest, AssigningByClassFindsTheScriptOrUsesTheClassItself)
{
    MonoBehaviour* host = NewHost();
    ManagedMonoBehaviourRef& ref = host->GetManagedRef();
    MonoScript* script = Script("TestScriptable");
    ref.SetScriptClass(*host, TestClass("TestScriptable"));
    EXPECT_EQ(ref.GetScriptID(), script->GetInstanceID());
    EXPECT_TRUE(host->HasInstance());

    // A class no script names: the instance is made from the class and the script stays empty.
    MonoBehaviour* other = NewHost();
    other->GetManagedRef().SetScriptClass(*other, TestClass("DerivedLifecycleScript"));
    EXPECT_EQ(other->GetManagedRef().GetScriptID(), kInstanceIDNone);
    EXPECT_EQ(other->GetManagedRef().GetScriptCacheClass(), TestClass("DerivedLifecycleScript"));
    EXPECT_TRUE(other->HasInstance());
    EXPECT_EQ(other->GetScriptFullClassName(), core::string("MonoTests.DerivedLifecycleScript"));
    // Methods are found in the class and its bases.
    EXPECT_NE(other->GetManagedRef().FindMethod(*other, "Ping"), nullptr);
    EXPECT_EQ(other->GetManagedRef().FindMethod(*other, "NoSuchMethod"), nullptr);

    // Cloning: by script when there is one, else by class.
    MonoBehaviour* byScript = NewHost();
    byScript->GetManagedRef().CopyScriptFrom(*byScript, ref);
    EXPECT_EQ(byScript->GetManagedRef().GetScriptID(), script->GetInstanceID());
    MonoBehaviour* byClass = NewHost();
    byClass->GetManagedRef().CopyScriptFrom(*byClass, other->GetManagedRef());
    EXPECT_EQ(byClass->GetManagedRef().GetScriptCacheClass(), TestClass("DerivedLifecycleScript"));
    EXPECT_TRUE(byClass->HasInstance());
    for (MonoBehaviour* each : {host, other, byScript, byClass})
        DeleteObjectImmediately(each);
}

TEST_F(ManagedRefTest, FindingTheScriptOfAClassChecksTheClass)
{
    MonoBehaviour* host = NewHost();
    const ManagedMonoBehaviourRef& ref = host->GetManagedRef();
    LogRecorder log;
    EXPECT_EQ(ref.FindScriptForClass(nullptr), nullptr);
    EXPECT_EQ(log.messages, (Strings{"Instance couldn't be created because type was null."}));
    log.messages.clear();
    Script("AbstractScript");
    EXPECT_EQ(ref.FindScriptForClass(TestClass("AbstractScript")), nullptr);
    EXPECT_EQ(log.messages, (Strings{"Can not create instance of abstract class 'MonoTests.AbstractScript'."}));
    log.messages.clear();
    Script("NotAComponent");
    EXPECT_EQ(ref.FindScriptForClass(TestClass("NotAComponent")), nullptr);
    EXPECT_EQ(log.messages,
              (Strings{"Instance of MonoTests.NotAComponent couldn't be created. The the script class needs to "
                       "derive from ScriptableObject."}));
    log.messages.clear();
    // A class with no script is not an error.
    EXPECT_EQ(ref.FindScriptForClass(TestClass("SignalScript")), nullptr);
    EXPECT_TRUE(log.messages.empty());
    DeleteObjectImmediately(host);
}

TEST_F(ManagedRefTest, AnUnusableClassGetsNoInstanceAndAWarningWithItsReason)
{
    MonoBehaviour* host = NewHost();
    ManagedMonoBehaviourRef& ref = host->GetManagedRef();
    LogRecorder log;
    ref.SetScript(*host, Script("NotAComponent")->GetInstanceID());
    EXPECT_FALSE(host->HasInstance());
    EXPECT_EQ(ref.GetScriptKind(), kScriptTypeNotInherited);
    EXPECT_EQ(
        log.messages,
        (Strings{"The class named 'MonoTests.NotAComponent' is not derived from MonoBehaviour or ScriptableObject!"}));
    EXPECT_FALSE(ref.IsValidClassKind(*host, kScriptTypeNotInherited));
    EXPECT_TRUE(ref.IsValidClassKind(*host, 2));
    EXPECT_EQ(ref.FindMethod(*host, "Ping"), nullptr);
    DeleteObjectImmediately(host);
}

TEST_F(ManagedRefTest, EveryClassKindHasItsMessage)
{
    struct Case
    {
        int32_t kind;
        const char* message;
    };
    const Case cases[] = {
        {-7, "The referenced script (Game.Bat) on this Behaviour is missing!"},
        {-6, "The class named 'Game.Bat' is generic. Generic MonoBehaviours are not supported!"},
        {-5, "The class named 'Game.Bat' is an interface. The script can't be an interface!"},
        {-4, "The class named 'Game.Bat' is abstract. The script class can't be abstract!"},
        {-3, "The class named 'Game.Bat' does not exist!"},
        {-2, "The class named 'Game.Bat' is not derived from MonoBehaviour or ScriptableObject!"},
        {-1, "The class named 'Game.Bat' is not yet initialized!"},
        {0, ""},
        {1, ""},
        {-8, ""},
    };
    for (const Case& c : cases)
    {
        core::string message;
        FormatScriptErrorMessage(c.kind, "Game.Bat", message);
        EXPECT_EQ(std::string(message.c_str()), c.message) << c.kind;
    }
}

TEST_F(ManagedRefTest, TheFullClassNameHasNoLeadingDotWithoutANamespace)
{
    MonoBehaviour* host = NewHost();
    ManagedMonoBehaviourRef& ref = host->GetManagedRef();
    EXPECT_EQ(ref.GetScriptFullClassName(), core::string());
    EXPECT_EQ(ref.GetScriptClassName(), core::string());
    EXPECT_EQ(ref.GetExecutionOrder(), 0);
    EXPECT_EQ(ref.GetScriptKind(), -1);
    MonoScript* script = Script("TestScriptable");
    ref.SetScript(*host, script->GetInstanceID());
    EXPECT_EQ(ref.GetScriptFullClassName(), core::string("MonoTests.TestScriptable"));
    script->SetClassIdentity("TestScriptable", "", script->GetAssemblyName());
    EXPECT_EQ(ref.GetScriptFullClassName(), core::string("TestScriptable"));
    EXPECT_EQ(ref.GetScriptClassName(), core::string("TestScriptable"));
    DeleteObjectImmediately(host);
}

TEST_F(ManagedRefTest, OnlyScriptableObjectsRunTheirDisableBeforeDestruction)
{
    MonoBehaviour* host = NewHost();
    host->SetScript(Script("TestScriptable"));
    host->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    Trace().clear();
    EXPECT_TRUE(host->GetManagedRef().PrepareForDestroy(*host));
    EXPECT_EQ(Trace(), (Strings{"so:OnDisable"}));
    DeleteObjectImmediately(host);

    GameObject& go = Make("plain");
    MonoBehaviour& component = AddScript(go, "LifecycleScript");
    Trace().clear();
    EXPECT_TRUE(component.GetManagedRef().PrepareForDestroy(component));
    EXPECT_TRUE(Trace().empty());

    MonoBehaviour* empty = NewHost();
    EXPECT_TRUE(empty->GetManagedRef().PrepareForDestroy(*empty));
    DeleteObjectImmediately(empty);
}

TEST_F(ManagedRefTest, RebuildingAnEnabledBehaviourKeepsItInTheUpdateListsOnce)
{
    GameObject& go = Make("rebuilt");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    Frame();
    ASSERT_TRUE(behaviour.IsAddedToManager());
    behaviour.GetManagedRef().RebuildInstance(behaviour, behaviour.GetClass(), nullptr);
    ASSERT_TRUE(behaviour.HasInstance());
    Trace().clear();
    Frame();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "rebuilt:Update"), 1);
}

TEST_F(ManagedRefTest, ReadingTheStoredFormAssignsTheScriptBeforeItsFields)
{
    GameObject& go = Make("stored");
    MonoBehaviour& source = AddScript(go, "FieldScript");
    reinterpret_cast<FieldScript*>(source.GetInstance())->m_Count = 17;
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetCachedWriter().Start(writer);
        source.TransferWrite(transfer);
        transfer.GetCachedWriter().Finish();
    }
    // A host with no script yet takes the stored one, makes its instance and fills it.
    MonoBehaviour* target = NewHost();
    {
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer transfer(0);
        transfer.GetCachedReader().Start(reader, 0, bytes.size());
        target->TransferRead(transfer);
        transfer.GetCachedReader().Finish();
    }
    EXPECT_EQ(target->GetScript(), source.GetScript());
    ASSERT_NE(target->GetInstance(), nullptr);
    EXPECT_EQ(reinterpret_cast<FieldScript*>(target->GetInstance())->m_Count, 17);

    // A remap that writes back moves the host to the returned script.
    MonoScript* other = Script("OrderedScript");
    SwapFunctor swap(source.GetScript()->GetInstanceID(), other->GetInstanceID());
    InstanceIDRemapTransfer readOnly(0, false);
    readOnly.SetGenerateIDFunctor(&swap);
    target->TransferRemap(readOnly);
    EXPECT_EQ(target->GetScript(), source.GetScript());
    InstanceIDRemapTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&swap);
    target->TransferRemap(writeBack);
    EXPECT_EQ(target->GetScript(), other);
    EXPECT_EQ(target->GetClass(), TestClass("OrderedScript"));
    DeleteObjectImmediately(target);
}

TEST_F(ManagedRefTest, TheTypeTreePutsTheScriptBeforeTheNameAndTheFieldsAfter)
{
    GameObject& go = Make("described");
    MonoBehaviour& behaviour = AddScript(go, "FieldScript");
    TypeTree tree;
    TypeTreeBuildTransfer builder(tree, 0, &behaviour, 0);
    behaviour.TransferTypeTree(builder);
    std::vector<std::string> top;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        top.push_back(std::string(it.Name()) + ":" + it.TypeName());
    const auto script = std::find(top.begin(), top.end(), "m_Script:PPtr<MonoScript>");
    const auto name = std::find(top.begin(), top.end(), "m_Name:string");
    const auto count = std::find(top.begin(), top.end(), "m_Count:int");
    ASSERT_NE(script, top.end());
    ASSERT_NE(name, top.end());
    ASSERT_NE(count, top.end());
    EXPECT_LT(script, name);
    EXPECT_LT(name, count);
    EXPECT_EQ(tree.Root().FindChildByPath("m_Script").GetNode().m_MetaFlag, 0u);

    // Without an instance the fields are left out.
    MonoBehaviour* bare = NewHost();
    TypeTree bareTree;
    TypeTreeBuildTransfer bareBuilder(bareTree, 0, bare, 0);
    bare->TransferTypeTree(bareBuilder);
    EXPECT_TRUE(bareTree.Root().FindChildByPath("m_Count").IsNull());
    EXPECT_FALSE(bareTree.Root().FindChildByPath("m_Script").IsNull());
    DeleteObjectImmediately(bare);
}
} // namespace
