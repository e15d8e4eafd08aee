// The managers' stored forms through the engine's converting reader: data written with another
// layout or an older version.
#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// A manager run as the root of a stored object.
template <class Manager>
struct ManagerRoot
{
    Manager* manager;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        manager->Transfer(transfer);
    }
};

// Input manager data as an older version wrote it.
struct StoredInputV1
{
    dynamic_array<InputAxis> axes;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(axes, "m_Axes");
        transfer.Align();
    }
};

// Time manager data holding only two of its settings.
struct StoredTimePartial
{
    float scale = 0.25f;
    float fixedStep = 0.01f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scale, "m_TimeScale");
        transfer.Transfer(fixedStep, "Fixed Timestep");
    }
};
} // namespace

#define DAVOR_TEST_ROOT_TRAITS(Type, Name)                                                         \
    template <>                                                                                    \
    struct SerializeTraits<Type> : SerializeTraitsBase<Type>                                       \
    {                                                                                              \
        static const char* GetTypeString() { return Name; }                                        \
        template <class TransferFunction>                                                          \
        static void Transfer(Type& data, TransferFunction& transfer) { data.Transfer(transfer); } \
    };
DAVOR_TEST_ROOT_TRAITS(ManagerRoot<InputManager>, "InputManager")
DAVOR_TEST_ROOT_TRAITS(ManagerRoot<TimeManager>, "TimeManager")
DAVOR_TEST_ROOT_TRAITS(StoredInputV1, "InputManager")
DAVOR_TEST_ROOT_TRAITS(StoredTimePartial, "TimeManager")
#undef DAVOR_TEST_ROOT_TRAITS

namespace
{
template <class Stored, class Current>
void WriteThenReadConverting(Stored& stored, Current& current)
{
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(stored, "Base");
    }
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        writer.Transfer(stored, "Base");
        ASSERT_TRUE(writer.GetCachedWriter().Finish());
    }
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer reader;
    reader.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    reader.Transfer(current, "Base");
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfRange());
    reader.GetCachedReader().Finish();
}

using InputStoredFormTest = InputFixture;

TEST_F(InputStoredFormTest, VersionOneInputDataGainsSubmitAndCancel)
{
    StoredInputV1 stored;
    InputAxis& jump = stored.axes.emplace_back("Jump");
    jump.positiveButton = kKeySpace;
    jump.sensitivity = 9.0f;
    stored.axes.emplace_back("Look").type = kAxisMouseMovement;

    ManagerRoot<InputManager> root{m_Input};
    WriteThenReadConverting(stored, root);
    const auto& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 5u);
    EXPECT_STREQ(axes[0].m_Name.c_str(), "Jump");
    EXPECT_EQ(axes[0].positiveButton, kKeySpace);
    EXPECT_EQ(axes[0].sensitivity, 9.0f);
    EXPECT_EQ(axes[1].type, kAxisMouseMovement);
    EXPECT_EQ(axes[1].nameHash, core::HashString("Look"));
    EXPECT_STREQ(axes[2].m_Name.c_str(), "Submit");
    EXPECT_STREQ(axes[3].m_Name.c_str(), "Submit");
    EXPECT_STREQ(axes[4].m_Name.c_str(), "Cancel");
}

TEST_F(InputStoredFormTest, CurrentInputDataReadsAsStored)
{
    InputManager* source = static_cast<InputManager*>(
        Object::CreateByType(InputManager::GetTypeStatic(), InputManager::GetTypeStatic()));
    source->GetAxes().resize(3);
    ManagerRoot<InputManager> stored{source};
    ManagerRoot<InputManager> root{m_Input};
    WriteThenReadConverting(stored, root);
    EXPECT_EQ(m_Input->GetAxes().size(), 3u);
    DeleteObjectImmediately(source);
}

TEST_F(InputStoredFormTest, MissingTimeSettingsKeepTheirValues)
{
    StoredTimePartial stored;
    ManagerRoot<TimeManager> root{m_Time};
    WriteThenReadConverting(stored, root);
    EXPECT_EQ(m_Time->GetTimeScale(), 0.25f);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.01f);
    EXPECT_EQ(m_Time->GetMaximumTimestep(), 0.33333334f);
    EXPECT_EQ(m_Time->GetMaximumParticleTimestep(), 0.03f);
}
} // namespace
