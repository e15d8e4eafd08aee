#include "Runtime/ScriptingGenerated/ModuleRegistrations.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
const char* const kInternalCallNames[] = {
#define DAVOR_INTERNAL_CALL(Name, Function) Name,
#include "Runtime/ScriptingGenerated/InternalCallList.h"
#undef DAVOR_INTERNAL_CALL
};

std::string ClassOf(const char* name)
{
    const std::string text(name);
    return text.substr(0, text.find("::"));
}

// Ascending by namespace-qualified class name, letter case ignored.
bool ClassComesBefore(const std::string& a, const std::string& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

TEST(InternalCallList, ClassesComeInCaseBlindOrderAndNamesAreDistinct)
{
    EXPECT_TRUE(ClassComesBefore("DavorEngine.Gizmos", "DavorEngine.GL"));
    EXPECT_TRUE(ClassComesBefore("DavorEngine.Input", "DavorEngine.iOS.Device"));
    EXPECT_TRUE(ClassComesBefore("DavorEngine.Yoga.Native", "DavorEngineInternal.Input.NativeInputSystem"));
    EXPECT_TRUE(ClassComesBefore("DavorEngine.ParticleSystem", "DavorEngine.ParticleSystem/MainModule"));
    EXPECT_TRUE(ClassComesBefore("DavorEngine.ParticleSystem/MainModule", "DavorEngine.ParticleSystemRenderer"));

    std::set<std::string> seen;
    std::string previous;
    for (const char* name : kInternalCallNames)
    {
        EXPECT_TRUE(seen.insert(name).second) << "registered twice: " << name;
        const std::string klass = ClassOf(name);
        EXPECT_FALSE(ClassComesBefore(klass, previous)) << previous << " then " << klass;
        previous = klass;
    }
}

class ClassListTest : public ::testing::Test
{
protected:
    void SetUp() override { StaticInitRegistry::InitializeAll(); }
    void TearDown() override { StaticInitRegistry::CleanupAll(); }
};

TEST_F(ClassListTest, RegistersTheModulesClassesUnderTheirModuleNames)
{
    const char* failed = nullptr;
    ASSERT_TRUE(RegisterAllClasses(&failed));
    EXPECT_EQ(nullptr, failed);
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    const struct
    {
        const char* type;
        const char* module;
    } kCases[] = {
        {"GameManager", "Core"}, {"GameObject", "Core"}, {"Transform", "Core"},
        {"MonoBehaviour", "Core"}, {"AssetBundle", "AssetBundle"}, {"AssetBundleManifest", "AssetBundle"},
    };
    for (const auto& c : kCases)
    {
        const TypeRecord* type = TypeRegistry::FindTypeByName(c.type);
        ASSERT_NE(nullptr, type) << c.type;
        EXPECT_STREQ(c.module, type->module) << c.type;
    }
}

TEST_F(ClassListTest, ModuleClassesComeBeforeCoreAndAFailingStepIsNamed)
{
    // The bundle classes already registered: their step fails, and the list stops before "Core".
    ASSERT_TRUE(RegisterAssetBundleClasses());
    const char* failed = nullptr;
    EXPECT_FALSE(RegisterAllClasses(&failed));
    EXPECT_STREQ("RegisterAssetBundleClasses", failed);
    EXPECT_EQ(nullptr, TypeRegistry::FindTypeByName("GameObject"));
    EXPECT_NE(nullptr, TypeRegistry::FindTypeByName("GameManager"));
}
} // namespace
