#include <gtest/gtest.h>

#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"

namespace ManagedFieldTests
{
namespace
{
class ManagedTypeTreeTest : public ManagedFieldFixture
{
protected:
    void SetUp() override
    {
        ManagedFieldFixture::SetUp();
        everything = New<Everything>();
        BuildTree(tree, Handle(everything), Handle<Everything>(), "MonoBehaviour");
    }
    const TypeTreeNode& Node(const char* path) { return Find(path).GetNode(); }
    TypeTreeIterator Find(const char* path)
    {
        TypeTreeIterator it = tree.Root().FindChildByPath(path);
        EXPECT_FALSE(it.IsNull()) << path;
        return it;
    }
    std::string Type(const char* path)
    {
        TypeTreeIterator it = Find(path);
        return it.IsNull() ? "" : it.TypeName();
    }

    Everything* everything = nullptr;
    TypeTree tree;
};
} // namespace

TEST_F(ManagedTypeTreeTest, BasicValuesRecordTheirStoredTypesSizesFlagsAndAlignment)
{
    struct Case
    {
        const char* path;
        const char* type;
        int32_t size;
        uint32_t flagsSet;
        uint32_t flagsClear;
    };
    const Case cases[] = {
        {"flag", "UInt8", 1, 0x100 | kAlignBytesFlag, 0},
        {"by", "UInt8", 1, kAlignBytesFlag, 0x100},
        {"ch", "UInt16", 2, 0x2000000 | kAlignBytesFlag, 0},
        {"s16", "SInt16", 2, kAlignBytesFlag, 0x2000000},
        {"i", "int", 4, 0, kAlignBytesFlag},
        {"l", "SInt64", 8, 0, 0},
        {"ul", "UInt64", 8, 0, 0},
        {"d", "double", 8, 0, 0},
        {"small", "UInt8", 1, kAlignBytesFlag, 0},
        {"v", "Vector3f", 12, kTransferUsingFlowMappingStyle, 0},
        {"v2", "Vector2f", 8, kTransferUsingFlowMappingStyle, 0},
        {"m", "Matrix4x4f", 64, 0, kTransferUsingFlowMappingStyle},
        {"col", "ColorRGBA", 4, 0, kTransferUsingFlowMappingStyle},
        {"tex", "PPtr<$Texture2D>", 12, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Type(c.path), c.type);
        const TypeTreeNode& node = Node(c.path);
        EXPECT_EQ(node.m_ByteSize, c.size);
        EXPECT_EQ(node.m_MetaFlag & c.flagsSet, c.flagsSet);
        EXPECT_EQ(node.m_MetaFlag & c.flagsClear, 0u);
    }
    EXPECT_EQ(Node("col").m_Version, 2);
    EXPECT_EQ(ChildNames(Find("col")), (std::vector<std::string>{"rgba:unsigned int"}));
    EXPECT_EQ(Node("col.rgba").m_MetaFlag & 1u, 1u);
    EXPECT_EQ(ChildNames(Find("m")).at(1), "e01:float");
    EXPECT_EQ(ChildNames(Find("tex")), (std::vector<std::string>{"m_FileID:int", "m_PathID:SInt64"}));
    EXPECT_EQ(Node("tex.m_PathID").m_MetaFlag, 0x800001u);
    // The 64-bit enum and the unmarked private field have no node.
    EXPECT_TRUE(tree.Root().FindChildByPath("wide").IsNull());
    EXPECT_TRUE(tree.Root().FindChildByPath("hidden").IsNull());
}

TEST_F(ManagedTypeTreeTest, ContainersAndNestedClassesRecordTheirForms)
{
    EXPECT_EQ(Type("text"), "string");
    EXPECT_EQ(ChildNames(Find("text")), (std::vector<std::string>{"Array:Array"}));
    EXPECT_EQ(Node("text.Array").m_MetaFlag & 1u, 1u);
    EXPECT_EQ(ChildNames(Find("text.Array")), (std::vector<std::string>{"size:int", "data:char"}));

    EXPECT_EQ(Type("bytes"), "vector");
    EXPECT_EQ(ChildNames(Find("bytes.Array")), (std::vector<std::string>{"size:int", "data:UInt8"}));
    EXPECT_NE(Node("bytes").m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(Node("bytes.Array.data").m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(ChildNames(Find("words.Array")), (std::vector<std::string>{"size:int", "data:string"}));
    EXPECT_EQ(Type("list"), "vector");
    EXPECT_EQ(ChildNames(Find("textures.Array")), (std::vector<std::string>{"size:int", "data:PPtr<$Texture2D>"}));

    // Arrays and lists of nested classes are named by the element class, not "vector".
    EXPECT_EQ(Type("pairs"), "Pair");
    EXPECT_EQ(ChildNames(Find("pairs.Array")), (std::vector<std::string>{"size:int", "data:Pair"}));
    EXPECT_EQ(ChildNames(Find("pairs.Array.data")), (std::vector<std::string>{"a:int", "inner:Inner", "s:string"}));
    EXPECT_EQ(Type("bars"), "Bar");
    EXPECT_EQ(ChildNames(Find("bars.Array.data")), (std::vector<std::string>{"x:int", "t:PPtr<$Texture2D>"}));

    EXPECT_EQ(Type("pair"), "Pair");
    EXPECT_EQ(ChildNames(Find("pair.inner")), (std::vector<std::string>{"deep:int", "ratio:float"}));
    EXPECT_EQ(ChildNames(Find("counted")), (std::vector<std::string>{"value:int"}));
    // Describing the object gave its empty nested class fields instances; no callback ran.
    ASSERT_NE(everything->bar.Get(), nullptr);
    ASSERT_NE(everything->counted.Get(), nullptr);
    EXPECT_EQ(everything->counted->before, 0);
    EXPECT_EQ(everything->counted->after, 0);
}

TEST_F(ManagedTypeTreeTest, FieldNodesCarryTheirOffsetsInTheScriptInstance)
{
    TypeTree withOffsets;
    // The host's own bytes and then the script instance's, as a scripted component builds its tree.
    char host[8] = {};
    TypeTreeBuildTransfer transfer(withOffsets, 0, host, sizeof(host), everything, sizeof(Everything));
    transfer.BeginField("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferManagedObject(transfer, Handle(everything), Handle<Everything>());
    transfer.EndField();
    const TypeTreeIterator i = withOffsets.Root().FindChildByPath("i");
    ASSERT_FALSE(i.IsNull());
    ASSERT_EQ(withOffsets.GetByteOffsets().size(), withOffsets.GetNodes().size());
    EXPECT_EQ(withOffsets.GetByteOffsets()[i.GetIndex()], static_cast<int32_t>(ScriptRuntime::FindField(ClassOf<Everything>(), "i")->offset | 0x80000000u));
    const TypeTreeIterator deep = withOffsets.Root().FindChildByPath("pair.inner.deep");
    ASSERT_FALSE(deep.IsNull());
    EXPECT_EQ(withOffsets.GetByteOffsets()[deep.GetIndex()], static_cast<int32_t>((ScriptRuntime::FindField(ClassOf<Everything>(), "pair")->offset +
                                                                   ScriptRuntime::FindField(ClassOf<Pair>(), "inner")->offset) |
                                                                  0x80000000u));
}
} // namespace ManagedFieldTests
