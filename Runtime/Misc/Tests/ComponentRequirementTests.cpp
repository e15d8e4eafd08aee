#include "Runtime/Misc/ComponentRequirement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"

// Stand-ins named like the component classes that other modules define.
namespace
{
#define DAVOR_TEST_COMPONENT(CppName, Base)                                 \
    class CppName : public Base                                             \
    {                                                                       \
        DAVOR_DECLARE_OBJECT_CLASS(CppName, Base)                           \
    public:                                                                 \
        CppName(MemLabelId label, CreationMode mode) : Base(label, mode) {} \
    };
DAVOR_TEST_COMPONENT(TestTransform, EditorExtension)
DAVOR_TEST_COMPONENT(TestCamera, EditorExtension)
DAVOR_TEST_COMPONENT(TestFlareLayer, EditorExtension)
DAVOR_TEST_COMPONENT(TestLight, EditorExtension)
DAVOR_TEST_COMPONENT(TestRigidbody, EditorExtension)
DAVOR_TEST_COMPONENT(TestCollider, EditorExtension)
DAVOR_TEST_COMPONENT(TestBoxCollider, TestCollider)
DAVOR_TEST_COMPONENT(TestJoint, EditorExtension)
DAVOR_TEST_COMPONENT(TestEffector2D, EditorExtension)
DAVOR_TEST_COMPONENT(TestAreaEffector2D, TestEffector2D)
DAVOR_TEST_COMPONENT(TestRigidbody2D, EditorExtension)
DAVOR_TEST_COMPONENT(TestAudioSource, EditorExtension)
DAVOR_TEST_COMPONENT(TestMeshRenderer, EditorExtension)
DAVOR_TEST_COMPONENT(TestMeshFilter, EditorExtension)
DAVOR_TEST_COMPONENT(TestTextMesh, EditorExtension)
DAVOR_TEST_COMPONENT(TestUnlisted, EditorExtension)
#undef DAVOR_TEST_COMPONENT
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestTransform, "Transform", "", 94000, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestCamera, "Camera", "", 94001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestFlareLayer, "FlareLayer", "", 94002, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestLight, "Light", "", 94003, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestRigidbody, "Rigidbody", "", 94004, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestCollider, "Collider", "", 94005, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestBoxCollider, "BoxCollider", "", 94006, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestJoint, "Joint", "", 94007, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestEffector2D, "Effector2D", "", 94008, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestAreaEffector2D, "AreaEffector2D", "", 94009, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestRigidbody2D, "Rigidbody2D", "", 94010, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestAudioSource, "AudioSource", "", 94011, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestMeshRenderer, "MeshRenderer", "", 94012, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestMeshFilter, "MeshFilter", "", 94013, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestTextMesh, "TextMesh", "", 94014, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestUnlisted, "TestUnlisted", "", 94015, kTypeNoFlags)

namespace
{
class ComponentRequirementTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterObjectClass<TestTransform>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestCamera>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestFlareLayer>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestLight>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestRigidbody>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestCollider>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestBoxCollider>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestJoint>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestEffector2D>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestAreaEffector2D>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestRigidbody2D>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestAudioSource>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestMeshRenderer>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestMeshFilter>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestTextMesh>("Test"));
        ASSERT_TRUE(RegisterObjectClass<TestUnlisted>("Test"));
    }
};

std::vector<std::string> Names(const ComponentTypeList& types)
{
    std::vector<std::string> names;
    for (const TypeRecord* type : types)
        names.emplace_back(type->GetName());
    return names;
}

const TypeRecord* Type(const char* name)
{
    return TypeRegistry::FindTypeByName(name);
}

using NameList = std::vector<std::string>;

TEST_F(ComponentRequirementTest, RequiredClassesComeFromTheClassAndItsBases)
{
    const struct
    {
        const char* type;
        NameList required;
    } kCases[] = {
        {"Camera", {"Transform"}},
        {"FlareLayer", {"Camera"}},
        {"Light", {"Transform", "Transform"}},                  // listed twice
        {"Collider", {"Transform"}},
        {"BoxCollider", {"Transform", "Transform"}},            // from Collider, then its own pair
        {"Joint", {"Rigidbody"}},
        {"TextMesh", {"Transform", "MeshRenderer"}},
        {"MeshFilter", {"Transform"}},
        {"Transform", {}},
        {"TestUnlisted", {}},
        {"AudioSource", {"Transform"}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Names(FindRequiredComponents(Type(c.type))), c.required) << c.type;
}

TEST_F(ComponentRequirementTest, RegisteredModulesGiveTheSameRequirementsWithCoreReadOnce)
{
    // "Core" is read first and again among the registered descriptions: its pairs count once.
    ModuleCallbackRegistry::Initialize(ModuleCallbackRegistry::Get());
    const struct
    {
        const char* type;
        NameList required;
    } kCases[] = {
        {"Camera", {"Transform"}},
        {"Light", {"Transform", "Transform"}},
        {"BoxCollider", {"Transform", "Transform"}},
        {"Joint", {"Rigidbody"}},
        {"TextMesh", {"Transform", "MeshRenderer"}},
        {"AudioSource", {"Transform"}},
        {"TestUnlisted", {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Names(FindRequiredComponents(Type(c.type))), c.required) << c.type;
}

TEST_F(ComponentRequirementTest, ConflictsApplyToDerivedClasses)
{
    const struct
    {
        const char* type;
        NameList conflicting;
    } kCases[] = {
        // An effector conflicts with another effector, so a second one is refused.
        {"AreaEffector2D", {"Rigidbody", "Collider", "Effector2D"}},
        {"Effector2D", {"Rigidbody", "Collider", "Effector2D"}},
        // Collider2D and Joint2D are not in this build: those pairs are dropped.
        {"Rigidbody", {"Rigidbody2D"}},
        {"BoxCollider", {"Rigidbody2D"}},
        {"Rigidbody2D", {"Rigidbody", "Collider", "Joint"}},
        // SpriteRenderer and TilemapRenderer are not in this build either.
        {"MeshFilter", {"TextMesh"}},
        {"TextMesh", {"MeshFilter"}},
        {"MeshRenderer", {}},
        {"Camera", {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Names(FindConflictingComponents(Type(c.type))), c.conflicting) << c.type;
}

TEST_F(ComponentRequirementTest, OnlyListedClassesMayRepeat)
{
    const struct
    {
        const char* type;
        bool allowed;
    } kCases[] = {
        {"AudioSource", true},
        {"BoxCollider", true},
        {"MeshRenderer", false},
        {"Collider", false}, // the list names classes, not their bases
        {"Camera", false},
        {"Transform", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsMultipleComponentAllowed(Type(c.type)), c.allowed) << c.type;
    EXPECT_FALSE(IsMultipleComponentAllowed(nullptr));
    EXPECT_TRUE(FindRequiredComponents(nullptr).empty());
    EXPECT_TRUE(FindConflictingComponents(nullptr).empty());
}

TEST_F(ComponentRequirementTest, TablesAreFilledOnceByTheFirstQuery)
{
    const ComponentTypeList& first = FindRequiredComponents(Type("Camera"));
    const TypeRecord* const* storage = first.data();
    FindConflictingComponents(Type("Rigidbody"));
    IsMultipleComponentAllowed(Type("AudioSource"));
    const ComponentTypeList& again = FindRequiredComponents(Type("Camera"));
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(again.size(), 1u);
}
} // namespace
