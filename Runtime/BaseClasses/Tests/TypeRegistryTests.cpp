#include "Runtime/BaseClasses/TypeRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
class RegistryTestBase : public EditorExtension
{
    DAVOR_DECLARE_OBJECT_CLASS(RegistryTestBase, EditorExtension)
public:
    RegistryTestBase(MemLabelId label, CreationMode mode) : EditorExtension(label, mode) {}
};

class Zeta : public RegistryTestBase
{
    DAVOR_DECLARE_OBJECT_CLASS(Zeta, RegistryTestBase)
public:
    Zeta(MemLabelId label, CreationMode mode) : RegistryTestBase(label, mode) {}
};

class Alpha : public RegistryTestBase
{
    DAVOR_DECLARE_OBJECT_CLASS(Alpha, RegistryTestBase)
public:
    Alpha(MemLabelId label, CreationMode mode) : RegistryTestBase(label, mode) {}
};

class Middle : public RegistryTestBase
{
    DAVOR_DECLARE_OBJECT_CLASS(Middle, RegistryTestBase)
public:
    Middle(MemLabelId label, CreationMode mode) : RegistryTestBase(label, mode) {}
};

class AlphaChild : public Alpha
{
    DAVOR_DECLARE_OBJECT_CLASS(AlphaChild, Alpha)
public:
    AlphaChild(MemLabelId label, CreationMode mode) : Alpha(label, mode) {}
};

// Same ClassID as Zeta.
class Impostor : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(Impostor, Object)
public:
    Impostor(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(RegistryTestBase, 91000, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS(Zeta, 91001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Alpha, 91002, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Middle, 91003, kTypeFinal)
DAVOR_IMPLEMENT_OBJECT_CLASS(AlphaChild, 91004, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Impostor, 91001, kTypeNoFlags)

namespace
{
std::vector<std::string> s_CallbackLog;

void ZetaStartUp() { s_CallbackLog.push_back("start Zeta"); }
void ZetaShutDown() { s_CallbackLog.push_back("shut Zeta"); }
void AlphaStartUp() { s_CallbackLog.push_back("start Alpha"); }
void AlphaPostStartUp() { s_CallbackLog.push_back("post Alpha"); }
void AlphaShutDown() { s_CallbackLog.push_back("shut Alpha"); }
void MiddlePostStartUp() { s_CallbackLog.push_back("post Middle"); }

// A kind no test class carries: the bits of one kind never show up under another.
TypeAttributeKind s_CarriedByNoClass("CarriedByNoClass");
const int kAttributeValue = 42;
const TypeAttribute kMiddleAttributes[] = {{&NoReferencesToScanAttribute, &kAttributeValue}};

class TypeRegistryTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override
    {
        s_CallbackLog.clear();
        // Registration order differs from name order on purpose.
        ASSERT_TRUE(RegisterObjectClass<AlphaChild>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Zeta>("Test", &ZetaStartUp, nullptr, &ZetaShutDown));
        ASSERT_TRUE(RegisterObjectClass<Middle>("Test", nullptr, &MiddlePostStartUp, nullptr, kMiddleAttributes, 1));
        ASSERT_TRUE(RegisterObjectClass<RegistryTestBase>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Alpha>("Test", &AlphaStartUp, &AlphaPostStartUp, &AlphaShutDown));
    }
};

bool DerivesByBaseChain(const TypeRecord* type, const TypeRecord* base)
{
    for (; type != nullptr; type = type->base)
    {
        if (type == base)
            return true;
    }
    return false;
}
} // namespace

TEST_F(TypeRegistryTest, ChildrenAreNumberedInNameOrderWhateverTheRegistrationOrder)
{
    const RuntimeTypeIndex base = RegistryTestBase::GetTypeStatic()->runtimeTypeIndex;
    EXPECT_EQ(Alpha::GetTypeStatic()->runtimeTypeIndex, base + 1);
    EXPECT_EQ(AlphaChild::GetTypeStatic()->runtimeTypeIndex, base + 2);
    EXPECT_EQ(Middle::GetTypeStatic()->runtimeTypeIndex, base + 3);
    EXPECT_EQ(Zeta::GetTypeStatic()->runtimeTypeIndex, base + 4);
    EXPECT_EQ(RegistryTestBase::GetTypeStatic()->descendantCount, 5u);
    EXPECT_EQ(Alpha::GetTypeStatic()->descendantCount, 2u);
    EXPECT_EQ(Zeta::GetTypeStatic()->descendantCount, 1u);
}

TEST_F(TypeRegistryTest, DerivedFromTestAgreesWithTheBaseChainForEveryPairOfClasses)
{
    const TypeRegistry::RuntimeTypeArray& table = TypeRegistry::GetRuntimeTypes();
    size_t objectClasses = 0;
    for (uint32_t i = 0; i < table.count; ++i)
    {
        ASSERT_NE(table.types[i], nullptr);
        EXPECT_EQ(table.types[i]->runtimeTypeIndex, i);
        if (DerivesByBaseChain(table.types[i], Object::GetTypeStatic()))
            ++objectClasses;
        for (uint32_t j = 0; j < table.count; ++j)
            EXPECT_EQ(table.types[i]->IsDerivedFrom(table.types[j]), DerivesByBaseChain(table.types[i], table.types[j]))
                << table.types[i]->className << " / " << table.types[j]->className;
    }
    EXPECT_EQ(Object::GetTypeStatic()->runtimeTypeIndex, 0u);
    EXPECT_EQ(Object::GetTypeStatic()->descendantCount, objectClasses);
}

TEST_F(TypeRegistryTest, MessageParameterTypesAreRootsOutsideTheObjectTree)
{
    const struct
    {
        int32_t classID;
        const char* name;
    } cases[] = {{100000, "int"}, {100001, "bool"}, {100005, "Vector3f"}, {100011, "void"}};
    for (const auto& c : cases)
    {
        const TypeRecord* type = TypeRegistry::FindTypeByClassID(c.classID);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_STREQ(type->className, c.name);
        EXPECT_EQ(type->base, nullptr);
        EXPECT_EQ(type->factory, nullptr);
        EXPECT_EQ(type->size, 0);
        EXPECT_STREQ(type->module, "undefined");
        EXPECT_EQ(type->descendantCount, 1u);
        EXPECT_FALSE(type->IsDerivedFrom(Object::GetTypeStatic()));
        EXPECT_EQ(TypeRegistry::FindTypeByName(c.name), type);
    }
}

TEST_F(TypeRegistryTest, CoreClassesCarryTheirModuleAndFlags)
{
    const TypeRecord* object = TypeRegistry::FindTypeByClassID(0);
    ASSERT_EQ(object, Object::GetTypeStatic());
    EXPECT_STREQ(object->module, "Core");
    EXPECT_TRUE(object->isAbstract);
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(18), EditorExtension::GetTypeStatic());
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(130), NamedObject::GetTypeStatic());
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(9), GameManager::GetTypeStatic());
    EXPECT_TRUE(GlobalGameManager::GetTypeStatic()->IsDerivedFrom(GameManager::GetTypeStatic()));
    EXPECT_FALSE(GameManager::GetTypeStatic()->IsDerivedFrom(EditorExtension::GetTypeStatic()));
    EXPECT_TRUE(Middle::GetTypeStatic()->isFinal);
    EXPECT_STREQ(Middle::GetTypeStatic()->module, "Test");
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(424242), nullptr);
}

TEST_F(TypeRegistryTest, FindAllDerivedTypesListsTheSubtreeAndCanDropAbstractClasses)
{
    dynamic_array<const TypeRecord*> all;
    TypeRegistry::FindAllDerivedTypes(RegistryTestBase::GetTypeStatic(), all, false);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], RegistryTestBase::GetTypeStatic());
    EXPECT_EQ(all[1], Alpha::GetTypeStatic());
    EXPECT_EQ(all[4], Zeta::GetTypeStatic());

    dynamic_array<const TypeRecord*> concrete;
    TypeRegistry::FindAllDerivedTypes(RegistryTestBase::GetTypeStatic(), concrete, true);
    ASSERT_EQ(concrete.size(), 4u);
    for (const TypeRecord* type : concrete)
        EXPECT_FALSE(type->isAbstract) << type->className;
}

TEST_F(TypeRegistryTest, NameLookupIsExactUnlessCaseInsensitiveIsAsked)
{
    const struct
    {
        const char* name;
        int mode;
        const TypeRecord* expected;
    } cases[] = {
        {"Middle", 0, Middle::GetTypeStatic()},       {"middle", 0, nullptr},
        {"middle", 1, Middle::GetTypeStatic()},       {"MIDDLE", 1, Middle::GetTypeStatic()},
        {"middle", 2, nullptr},                        {"GlobalGameManager", 0, GlobalGameManager::GetTypeStatic()},
        {"Nothing", 1, nullptr},                       {"", 0, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeRegistry::FindTypeByName(c.name, c.mode), c.expected) << c.name << " mode " << c.mode;
    EXPECT_EQ(TypeRegistry::FindTypeByName(nullptr), nullptr);
}

TEST_F(TypeRegistryTest, PlaceholderOfAnUnknownClassIDIsMadeOnceAndHasNoFactory)
{
    const TypeRecord* first = TypeRegistry::FindTypeOrPlaceholder(555);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeOrPlaceholder(555), first);
    EXPECT_STREQ(first->className, "[UNREGISTERED]");
    EXPECT_EQ(first->classID, 555);
    EXPECT_EQ(first->size, -1);
    EXPECT_EQ(first->factory, nullptr);
    EXPECT_EQ(first->runtimeTypeIndex, kRuntimeTypeIndexUnassigned);
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(555), nullptr);
    EXPECT_EQ(Object::CreateByType(Object::GetTypeStatic(), first), nullptr);
}

TEST_F(TypeRegistryTest, ConcurrentPlaceholderRequestsAgreeOnOneRecord)
{
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<const TypeRecord*> seen(kThreads * 64);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            while (!go.load())
            {
            }
            for (int i = 0; i < 64; ++i)
                seen[t * 64 + i] = TypeRegistry::FindTypeOrPlaceholder(7000 + i);
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(seen[t * 64 + i], TypeRegistry::FindTypeOrPlaceholder(7000 + i));
    }
}

TEST_F(TypeRegistryTest, ClassCallbacksRunInClassIDOrderAndShutDownInReverse)
{
    TypeRegistry::RunStartUpCallbacks();
    TypeRegistry::RunPostStartUpCallbacks();
    TypeRegistry::RunShutDownCallbacks();
    const std::vector<std::string> expected = {"start Zeta", "start Alpha", "post Alpha", "post Middle",
                                               "shut Alpha", "shut Zeta"};
    EXPECT_EQ(s_CallbackLog, expected);
}

TEST_F(TypeRegistryTest, AttributesAreSetForTheClassesThatCarryThem)
{
    EXPECT_TRUE(Middle::GetTypeStatic()->HasAttribute(NoReferencesToScanAttribute));
    EXPECT_FALSE(Middle::GetTypeStatic()->HasAttribute(s_CarriedByNoClass));
    EXPECT_FALSE(Zeta::GetTypeStatic()->HasAttribute(NoReferencesToScanAttribute));
    EXPECT_FALSE(RegistryTestBase::GetTypeStatic()->HasAttribute(NoReferencesToScanAttribute));
    EXPECT_EQ(Middle::GetTypeStatic()->FindAttributeValue(NoReferencesToScanAttribute), &kAttributeValue);
    EXPECT_EQ(Zeta::GetTypeStatic()->FindAttributeValue(NoReferencesToScanAttribute), nullptr);
}

TEST_F(TypeRegistryTest, DuplicateClassIDIsReportedOnceKeepsTheFirstClassAndFailsStartUp)
{
    LogRecorder log;
    EXPECT_FALSE(RegisterObjectClass<Impostor>("Test"));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "ClassID 91001 (Impostor) conflicts with that of another class (Zeta). Please resolve the conflict.");
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(91001), Zeta::GetTypeStatic());
    EXPECT_EQ(TypeRegistry::FindTypeByName("Impostor"), nullptr);
    EXPECT_TRUE(TypeRegistry::HasRegistrationFailed());
    EXPECT_FALSE(TypeRegistry::InitializeAllTypes());
}

TEST(TypeRegistryBeforeStartUp, LookupsFindNothingAndRegistrationIsRefused)
{
    ASSERT_FALSE(TypeRegistry::IsCreated());
    EXPECT_EQ(TypeRegistry::FindTypeByClassID(0), nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeByName("Object"), nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeOrPlaceholder(5), nullptr);
    EXPECT_EQ(TypeRegistry::GetRuntimeTypes().count, 0u);
    EXPECT_EQ(Object::FindRegisteredObject(-12), nullptr);
    LogRecorder log;
    EXPECT_FALSE(RegisterObjectClass<Zeta>("Test"));
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_FALSE(TypeRegistry::InitializeAllTypes());
}
