#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Serialize/Managed/ManagedFieldHandlers.h"
#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace ManagedFieldTests
{
namespace
{
std::string Describe(const ManagedFieldCommand& command)
{
    if (command.method != nullptr)
        return command.beforeSerialize != 0 ? "before" : "after";
    std::string text = command.fieldName != nullptr ? command.fieldName : "?";
    if (command.elementArrayHandler != nullptr)
        text += "[]";
    if (command.subCommandCount > 0)
        text += "/" + std::to_string(command.subCommandCount);
    return text;
}

std::vector<std::string> Describe(const ManagedCommandList& list)
{
    std::vector<std::string> out;
    for (const ManagedFieldCommand& command : list.commands)
        out.push_back(Describe(command));
    return out;
}

ManagedCommandList Build(ScriptClass* klass, ManagedCommandListKey key)
{
    ManagedCommandList list;
    ManagedBuildContext context;
    context.klass = context.startClass = klass;
    context.key = key;
    context.table = GetManagedTransferTable(GetManagedKeyKind(key));
    bool reported = false;
    BuildManagedCommandList(context, list, reported, false, nullptr);
    return list;
}

class ManagedCommandListTest : public ManagedFieldFixture
{
};
} // namespace

TEST_F(ManagedCommandListTest, FieldsComeBetweenTheCallbacksInDeclarationOrderWithNestedRangesInline)
{
    const ManagedCommandList normal = Build(ClassOf<Foo>(), MakeManagedCommandListKey(kManagedBinaryRead, kManagedVariantNormal));
    // e is private and unmarked; b is private but marked serialized.
    EXPECT_EQ(Describe(normal), (std::vector<std::string>{"before", "a", "b", "c[]", "d/2", "x", "t", "after"}));
    const ManagedCommandList references =
        Build(ClassOf<Foo>(), MakeManagedCommandListKey(kManagedInstanceIDRemap, kManagedVariantReferencesOnly));
    EXPECT_EQ(Describe(references), (std::vector<std::string>{"before", "d/1", "t", "after"}));
}

TEST_F(ManagedCommandListTest, FieldSelectionSkipsUnmarkedPrivateFieldsAndSixtyFourBitEnums)
{
    ErrorRecorder errors;
    const ManagedCommandList list = Build(ClassOf<Everything>(), MakeManagedCommandListKey(kManagedBinaryWrite, kManagedVariantNormal));
    const std::vector<std::string> names = Describe(list);
    EXPECT_EQ(std::count(names.begin(), names.end(), "hidden"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "wide"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "small"), 1);
    // A private field carrying the engine's attribute is stored like one the builder marked.
    EXPECT_EQ(Describe(Build(ClassOf<Marked>(), MakeManagedCommandListKey(kManagedBinaryWrite, kManagedVariantNormal))),
              (std::vector<std::string>{"marked"}));
    EXPECT_TRUE(errors.Contains("Unsupported enum type 'Int64' used for field 'wide' in class 'Everything'"));
    // Plain values and nested classes without references drop out; the callbacks of a nested class stay.
    const std::vector<std::string> references =
        Describe(Build(ClassOf<Everything>(), MakeManagedCommandListKey(kManagedInstanceIDRemap, kManagedVariantReferencesOnly)));
    EXPECT_EQ(references, (std::vector<std::string>{"bars[]/1", "t", "tex", "textures[]", "bar/1", "t", "counted/2", "before", "after"}));
}

TEST_F(ManagedCommandListTest, OnlyABufferFieldMarkedAsFixedBufferGetsAFixedBufferCommand)
{
    for (ManagedCommandListKey key : {MakeManagedCommandListKey(kManagedBinaryRead, kManagedVariantNormal),
                                      MakeManagedCommandListKey(kManagedInstanceIDRemap, kManagedVariantReferencesOnly)})
    {
        const ManagedCommandList marked = Build(ClassOf<FixedHost>(), key);
        const bool normal = GetManagedKeyVariant(key) == kManagedVariantNormal;
        ASSERT_EQ(marked.commands.size(), normal ? 3u : 2u);
        const ManagedFieldCommand& buffer = marked.commands.back();
        EXPECT_STREQ(buffer.fieldName, "values");
        EXPECT_EQ(buffer.metaFlags & 0x8000000u, 0x8000000u);
    }
    // Without the attribute the buffer struct is an ordinary struct that is not serializable.
    const ManagedCommandList unmarked = Build(ClassOf<UnmarkedHost>(), MakeManagedCommandListKey(kManagedBinaryRead, kManagedVariantNormal));
    EXPECT_EQ(Describe(unmarked), (std::vector<std::string>{"holder/1", "head"}));
}

TEST_F(ManagedCommandListTest, ACompositionCycleStopsAtTheDepthLimitWithOneWarning)
{
    LogRecorder log;
    const ManagedCommandList list = Build(ClassOf<LoopRoot>(), MakeManagedCommandListKey(kManagedBinaryRead, kManagedVariantNormal));
    size_t warnings = 0;
    std::string warning;
    for (const std::string& message : log.messages)
        if (message.find("Serialization depth limit 7 exceeded") != std::string::npos)
        {
            ++warnings;
            warning = message;
        }
    ASSERT_EQ(warnings, 1u);
    EXPECT_NE(warning.find("at 'Game::LoopHolder.next'"), std::string::npos);
    EXPECT_NE(warning.find("8: Game::LoopHolder.next\n"), std::string::npos);
    EXPECT_NE(warning.find("0: Game::LoopRoot.start\n"), std::string::npos);
    // The rest of the class is still serialized, after the nested range.
    EXPECT_EQ(Describe(list.commands.back()), "after");
    EXPECT_EQ(Describe(list.commands.front()), "start/7");
}

TEST_F(ManagedCommandListTest, ThreadsBuildingTheFirstListsAtOnceEndWithOneCompleteCache)
{
    for (int round = 0; round < 8; ++round)
    {
        ManagedCommandListCacheSlot cache{nullptr};
        const ManagedCommandList* seen[2] = {};
        std::atomic<bool> go{false};
        auto run = [&](int index) {
            while (!go.load())
            {
            }
            bool reported = false;
            seen[index] = GetManagedCommandList(&cache, ClassOf<Foo>(), MakeManagedCommandListKey(kManagedBinaryWrite, kManagedVariantNormal),
                                                reported);
        };
        std::thread first(run, 0), second(run, 1);
        go = true;
        first.join();
        second.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(seen[0]->commands.size(), 8u);
        EXPECT_EQ(cache.load()->count, 5);
        DestroyManagedCommandListCache(cache);
        EXPECT_EQ(cache.load(), nullptr);
    }
}
} // namespace ManagedFieldTests
