#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Vuzav/VididCompilerService.h"

namespace
{
void FirstCall() {}
void SecondCall() {}

class VididCompilerServiceTest : public testing::Test
{
protected:
    void SetUp() override { StaticInitRegistry::InitializeAll(); }
    void TearDown() override { StaticInitRegistry::CleanupAll(); }
};
} // namespace

TEST_F(VididCompilerServiceTest, StartUpRegistersTheAbortFunction)
{
    VididCompilerService* service = GetVididCompilerService();
    ASSERT_NE(service, nullptr);
    EXPECT_NE(service->FindFunction("vidid_abort"), nullptr);
    EXPECT_EQ(service->FindFunction("vidid_missing"), nullptr);
    EXPECT_EQ(service->GetFunctionCount(), 1u);
}

TEST_F(VididCompilerServiceTest, InternalCallsAreRegisteredOnceUnderTheirName)
{
    VididCompilerService::OnInternalCallRegistered("DavorEngine.Transform::get_position", reinterpret_cast<void*>(&FirstCall));
    VididCompilerService::OnInternalCallRegistered("DavorEngine.Object::GetName", reinterpret_cast<void*>(&FirstCall));
    VididCompilerService::OnInternalCallRegistered("DavorEngine.Transform::get_position", reinterpret_cast<void*>(&SecondCall));

    VididCompilerService* service = GetVididCompilerService();
    EXPECT_EQ(service->GetFunctionCount(), 3u);
    EXPECT_EQ(service->FindFunction("DavorEngine.Transform::get_position"), reinterpret_cast<void*>(&SecondCall));
    EXPECT_EQ(service->FindFunction("DavorEngine.Object::GetName"), reinterpret_cast<void*>(&FirstCall));
}

TEST(VididCompilerService, ObserverIsHarmlessBeforeStartUpAndAfterCleanUp)
{
    EXPECT_EQ(GetVididCompilerService(), nullptr);
    VididCompilerService::OnInternalCallRegistered("Early", reinterpret_cast<void*>(&FirstCall));
    StaticInitRegistry::InitializeAll();
    EXPECT_EQ(GetVididCompilerService()->FindFunction("Early"), nullptr);
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(GetVididCompilerService(), nullptr);
}

TEST(VididCompilerService, NameHashIsTheSeededXXHashOfTheBytes)
{
    // Different names hash differently; the same bytes hash the same whatever the string's label.
    VididCompilerService::NameHash hash;
    EXPECT_EQ(hash(core::string("vidid_abort", kMemHashMap)), hash(core::string("vidid_abort", kMemString)));
    EXPECT_NE(hash(core::string("a", kMemHashMap)), hash(core::string("b", kMemHashMap)));
}

TEST_F(VididCompilerServiceTest, DomainNamesAreDroppedBeforeTheDomainUnloads)
{
    VididCompilerService* service = GetVididCompilerService();
    service->AddDomainName("Game.Batting::Swing");
    service->AddDomainName("Game.Batting::Swing");
    service->AddDomainName("Game.Pitching::Throw");
    EXPECT_EQ(service->GetDomainNameCount(), 2u);
    EXPECT_TRUE(service->HasDomainName("Game.Pitching::Throw"));

    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    EXPECT_EQ(service->GetDomainNameCount(), 0u);
    EXPECT_FALSE(service->HasDomainName("Game.Pitching::Throw"));
    // The function map is not touched.
    EXPECT_NE(service->FindFunction("vidid_abort"), nullptr);
}
