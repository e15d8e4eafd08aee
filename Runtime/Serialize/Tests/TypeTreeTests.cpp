#include <gtest/gtest.h>

#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
void Build(TypeTree& tree, IntBoolString& value, uint32_t options = 0)
{
    TypeTreeBuildTransfer transfer(tree, options, &value, sizeof(value));
    transfer.Transfer(value, "Base");
}

// Blob encoding of a tree in little-endian order (or byte-swapped).
std::vector<uint8_t> Blob(const TypeTree& tree, bool swap = false)
{
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            out.push_back(b[swap ? n - 1 - i : i]);
    };
    uint32_t count = static_cast<uint32_t>(tree.GetNodes().size());
    uint32_t strings = static_cast<uint32_t>(tree.GetStringBuffer().size());
    put(&count, 4);
    put(&strings, 4);
    for (const TypeTreeNode& n : tree.GetNodes())
    {
        put(&n.m_Version, 2);
        out.push_back(n.m_Level);
        out.push_back(n.m_TypeFlags);
        put(&n.m_TypeStrOffset, 4);
        put(&n.m_NameStrOffset, 4);
        put(&n.m_ByteSize, 4);
        put(&n.m_Index, 4);
        put(&n.m_MetaFlag, 4);
    }
    out.insert(out.end(), tree.GetStringBuffer().begin(), tree.GetStringBuffer().end());
    return out;
}

struct RecursiveWriter
{
    std::vector<uint8_t> bytes;
    void Text(const char* t) { bytes.insert(bytes.end(), t, t + strlen(t) + 1); }
    void Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // type, name, size, index, flags, version, meta, children
    void Node(const char* type, const char* name, int32_t size, int32_t childCount)
    {
        Text(type);
        Text(name);
        Int(size);
        Int(-1);
        Int(0);
        Int(1);
        Int(0);
        Int(childCount);
    }
};

bool Read(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap = false)
{
    const uint8_t* cursor = bytes.data();
    return TypeTree::ReadFromFile(tree, cursor, bytes.data() + bytes.size(), version, swap);
}
} // namespace

TEST(TypeTreeBuildTransfer, IntBoolStringGivesSevenNodesInPreOrder)
{
    TypeTree tree;
    IntBoolString value;
    Build(tree, value);
    struct Expected
    {
        const char *name, *type;
        int size;
        uint32_t meta;
        int index, level, typeFlags;
    } expected[] = {
        {"Base", "IntBoolString", -1, 0x8000, 0, 0, 0}, {"a", "int", 4, 0, 1, 1, 0},     {"b", "bool", 1, 0x4000, 2, 1, 0},
        {"s", "string", -1, 0x8000, 3, 1, 0},           {"Array", "Array", -1, 0x4001, 4, 2, 1}, {"size", "int", 4, 1, 5, 3, 0},
        {"data", "char", 1, 1, 6, 3, 0},
    };
    ASSERT_EQ(7u, tree.GetNodes().size());
    for (size_t i = 0; i < 7; ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        EXPECT_STREQ(expected[i].name, it.Name()) << i;
        EXPECT_STREQ(expected[i].type, it.TypeName()) << i;
        EXPECT_EQ(expected[i].size, n.m_ByteSize) << i;
        EXPECT_EQ(expected[i].meta, n.m_MetaFlag) << i;
        EXPECT_EQ(expected[i].index, n.m_Index) << i;
        EXPECT_EQ(expected[i].level, n.m_Level) << i;
        EXPECT_EQ(expected[i].typeFlags, n.m_TypeFlags) << i;
    }
    // Members inside the object record their offsets; the string's sample element does not.
    EXPECT_EQ(0, tree.Root().ByteOffset());
    EXPECT_EQ(int32_t(offsetof(IntBoolString, b)), TypeTreeIterator(&tree, 2).ByteOffset());
    EXPECT_EQ(-1, TypeTreeIterator(&tree, 6).ByteOffset());
    // Only names outside the common strings take buffer space.
    EXPECT_EQ(std::string("IntBoolString\0a\0b\0s\0", 20), std::string(tree.GetStringBuffer().begin(), tree.GetStringBuffer().end()));
}

TEST(TypeTreeBuildTransfer, ReferencesArraysAndUnindexedMembers)
{
    struct Holder
    {
        PPtr<Object> p;
        dynamic_array<int32_t> list;
    } h;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kDontIndexUnmarked);
    transfer.BeginField("Base", "Holder", nullptr, kNoTransferFlags);
    transfer.Transfer(h.p, "p", kFollowReferenceMask);
    transfer.Transfer(h.list, "list", kDontIndexMask);
    transfer.EndField();
    TypeTreeIterator p = tree.Root().FindChildByPath("p");
    ASSERT_FALSE(p.IsNull());
    EXPECT_STREQ("PPtr<Object>", p.TypeName());
    EXPECT_EQ(12, p.GetNode().m_ByteSize);
    TypeTreeIterator pathID = tree.Root().FindChildByPath("p.m_PathID");
    ASSERT_FALSE(pathID.IsNull());
    EXPECT_STREQ("SInt64", pathID.TypeName());
    EXPECT_EQ(0x800041u, pathID.GetNode().m_MetaFlag);
    TypeTreeIterator list = tree.Root().FindChildByPath("list");
    EXPECT_EQ(-1, list.GetNode().m_Index);
    EXPECT_EQ(-1, tree.Root().GetNode().m_ByteSize);
    EXPECT_TRUE(tree.Root().FindChildByPath("lis").IsNull());
    EXPECT_TRUE(tree.Root().FindChildByPath("list.Array.data").GetNode().m_Index == -1);
    EXPECT_TRUE(tree.Root().FindChildByPath("p.m_FileID.x").IsNull());
}

TEST(TypeTreeBuildTransfer, ByteSizesOfEmptyAndAlignedClasses)
{
    // A class without members: the root alone, size 0, index 0.
    TypeTree empty;
    TypeTreeBuildTransfer emptyTransfer(empty, 0);
    emptyTransfer.BeginField("Base", "Empty", nullptr, kNoTransferFlags);
    emptyTransfer.EndField();
    ASSERT_EQ(1u, empty.GetNodes().size());
    EXPECT_EQ(0, empty.Root().GetNode().m_ByteSize);
    EXPECT_EQ(0, empty.Root().GetNode().m_Index);
    EXPECT_STREQ("Empty", empty.Root().TypeName());

    // Alignment marks the bool and its parent but does not change the byte size.
    struct IntBool
    {
        int32_t a = 0;
        bool b = false;
    } value;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0, &value, sizeof(value));
    transfer.BeginField("Base", "IntBool", &value, kNoTransferFlags);
    transfer.Transfer(value.a, "a");
    transfer.Transfer(value.b, "b");
    EXPECT_EQ(5, tree.Root().GetNode().m_ByteSize);
    transfer.Align();
    transfer.EndField();
    EXPECT_EQ(5, tree.Root().GetNode().m_ByteSize);
    EXPECT_EQ(0x8000u, tree.Root().GetNode().m_MetaFlag);
    EXPECT_EQ(0x4000u, tree.Root().FindChildByPath("b").GetNode().m_MetaFlag);
    EXPECT_EQ(0u, tree.Root().FindChildByPath("a").GetNode().m_MetaFlag);

    // Steps outside every node (after the root closed) change nothing and do not fault.
    transfer.Align();
    transfer.SetVersion(3);
    transfer.AddMetaFlag(kHideInEditorMask);
    transfer.EndField();
    EXPECT_EQ(1, tree.Root().GetNode().m_Version);
    EXPECT_EQ(0x8000u, tree.Root().GetNode().m_MetaFlag);
}

TEST(TypeTree, StringReferencesUseCommonBufferAndShareOwnEntries)
{
    TypeTree tree;
    EXPECT_EQ(0x80000000u | 1152u, tree.GetStringReference(""));
    EXPECT_EQ(0x80000000u | 222u, tree.GetStringReference("int"));
    EXPECT_EQ(0x80000000u | 427u, tree.GetStringReference("m_Name"));
    EXPECT_EQ(0u, tree.GetStringReference("m_Custom"));
    EXPECT_EQ(9u, tree.GetStringReference("m_Other"));
    EXPECT_EQ(0u, tree.GetStringReference("m_Custom"));
    EXPECT_EQ(17u, tree.GetStringBuffer().size());
}

TEST(TypeTree, IteratorNavigation)
{
    TypeTree tree;
    IntBoolString value;
    Build(tree, value);
    TypeTreeIterator root = tree.Root();
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(root.NextSibling().IsNull());
    EXPECT_STREQ("a", root.FirstChild().Name());
    EXPECT_STREQ("s", root.LastChild().Name());
    EXPECT_STREQ("b", root.FirstChild().NextSibling().Name());
    TypeTreeIterator data = root.FindChildByPath("s.Array.data");
    EXPECT_STREQ("Array", data.Parent().Name());
    EXPECT_TRUE(data.NextSibling().IsNull());
    EXPECT_TRUE(data.FirstChild().IsNull());
    EXPECT_TRUE(root.FindChildByPath("s.Array").NextSibling().IsNull());
}

TEST(TypeTree, EqualityIgnoresIndexAndMetaBitsOtherThanAlignment)
{
    IntBoolString value;
    TypeTree a, b;
    Build(a, value);
    struct Case
    {
        const char* what;
        void (*change)(TypeTreeNode&);
        bool equal;
    } cases[] = {
        {"same", [](TypeTreeNode&) {}, true},
        {"index", [](TypeTreeNode& n) { n.m_Index = 99; }, true},
        {"meta 0x1", [](TypeTreeNode& n) { n.m_MetaFlag |= 1; }, true},
        {"alignment", [](TypeTreeNode& n) { n.m_MetaFlag ^= 0x4000; }, false},
        {"version", [](TypeTreeNode& n) { n.m_Version = 2; }, false},
        {"byte size", [](TypeTreeNode& n) { n.m_ByteSize = 2; }, false},
    };
    for (const Case& c : cases)
    {
        b.Clear();
        Build(b, value);
        c.change(b.GetNode(TypeTreeIterator(&b, 2)));
        EXPECT_EQ(c.equal, a.Root().Equals(b.Root())) << c.what;
    }
    b.Clear();
    Build(b, value);
    b.SetMemberName(TypeTreeIterator(&b, 1), "z");
    EXPECT_FALSE(a.Root().Equals(b.Root()));
}

TEST(TypeTree, BlobRoundTripInBothByteOrders)
{
    IntBoolString value;
    TypeTree built;
    Build(built, value);
    for (bool swap : {false, true})
    {
        std::vector<uint8_t> bytes = Blob(built, swap);
        bytes.push_back(0xAB);
        TypeTree tree;
        const uint8_t* cursor = bytes.data();
        ASSERT_TRUE(TypeTree::ReadFromFile(tree, cursor, bytes.data() + bytes.size(), 17, swap));
        EXPECT_EQ(bytes.data() + bytes.size() - 1, cursor);
        EXPECT_TRUE(tree.Root().Equals(built.Root()));
        EXPECT_EQ(0x4001u, tree.Root().FindChildByPath("s.Array").GetNode().m_MetaFlag);
    }
}

TEST(TypeTree, InvalidBlobsFailAndLeaveTheTree)
{
    IntBoolString value;
    TypeTree built;
    Build(built, value);
    std::vector<uint8_t> good = Blob(built);
    const size_t node = 8;
    struct Case
    {
        const char* what;
        void (*corrupt)(std::vector<uint8_t>&);
        bool message;
    } cases[] = {
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
        {"huge node count", [](std::vector<uint8_t>& b) { b[3] = 0x7F; }, false},
        {"zero nodes", [](std::vector<uint8_t>& b) { b[0] = b[1] = b[2] = b[3] = 0; }, true},
        {"own string offset past buffer", [](std::vector<uint8_t>& b) { b[node + 24 + 8] = 200; }, true},
        {"common offset past buffer", [](std::vector<uint8_t>& b) { b[node + 24 + 5] = 0x10; b[node + 24 + 7] = 0x80; }, true},
        {"root level not 0", [](std::vector<uint8_t>& b) { b[node + 2] = 1; }, true},
        {"level jumps two", [](std::vector<uint8_t>& b) { b[node + 24 + 2] = 2; }, true},
        {"child at level 0", [](std::vector<uint8_t>& b) { b[node + 24 * 3 + 2] = 0; }, true},
        {"unterminated strings", [](std::vector<uint8_t>& b) { b.back() = 'x'; }, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.corrupt(bytes);
        ErrorRecorder errors;
        TypeTree tree;
        tree.SetTypeName(tree.Root(), "Previous");
        EXPECT_FALSE(Read(tree, bytes, 17)) << c.what;
        EXPECT_EQ(1u, tree.GetNodes().size()) << c.what;
        EXPECT_STREQ("Previous", tree.Root().TypeName()) << c.what;
        EXPECT_EQ(c.message ? 1u : 0u, CountErrors(errors, "Fatal error while reading file. Header is invalid!")) << c.what;
    }
}

TEST(TypeTree, RecursiveEncodingReadsNodesAndRenamesSizedInts)
{
    RecursiveWriter w;
    w.Node("MyClass", "Base", 8, 2);
    w.Node("SInt32", "count", 4, 0);
    w.Node("UInt32", "mask", 4, 0);
    TypeTree tree;
    ASSERT_TRUE(Read(tree, w.bytes, 9));
    ASSERT_EQ(3u, tree.GetNodes().size());
    EXPECT_STREQ("int", TypeTreeIterator(&tree, 1).TypeName());
    EXPECT_STREQ("unsigned int", TypeTreeIterator(&tree, 2).TypeName());
    EXPECT_EQ(1, TypeTreeIterator(&tree, 2).GetNode().m_Level);

    // The blob encoding keeps the stored name.
    TypeTree blobSource;
    blobSource.SetTypeName(blobSource.Root(), "SInt32");
    blobSource.SetMemberName(blobSource.Root(), "Base");
    TypeTree blobTree;
    ASSERT_TRUE(Read(blobTree, Blob(blobSource), 17));
    EXPECT_STREQ("SInt32", blobTree.Root().TypeName());
}

TEST(TypeTree, RecursiveEncodingLimits)
{
    struct Case
    {
        int children, depth;
        bool ok;
    } cases[] = {{5000, 0, true}, {5001, 0, false}, {-1, 0, false}, {0, 49, true}, {0, 50, false}};
    for (const Case& c : cases)
    {
        RecursiveWriter w;
        for (int d = 0; d < c.depth; ++d)
            w.Node("T", "n", -1, 1);
        w.Node("T", "n", -1, c.children);
        for (int i = 0; i < c.children; ++i)
            w.Node("int", "x", 4, 0);
        ErrorRecorder errors;
        TypeTree tree;
        EXPECT_EQ(c.ok, Read(tree, w.bytes, 9)) << c.children << " " << c.depth;
        EXPECT_EQ(c.ok ? 0u : 1u, CountErrors(errors, "Fatal error while reading file. Header is invalid!")) << c.children << " " << c.depth;
    }
}

TEST(TypeTree, RecursiveEncodingTruncatedAnywhereFails)
{
    RecursiveWriter w;
    w.Node("MyClass", "Base", 8, 1);
    w.Node("int", "count", 4, 0);
    for (size_t cut = 0; cut < w.bytes.size(); ++cut)
    {
        std::vector<uint8_t> bytes(w.bytes.begin(), w.bytes.begin() + cut);
        TypeTree tree;
        EXPECT_FALSE(Read(tree, bytes, 9)) << cut;
    }
    TypeTree tree;
    EXPECT_TRUE(Read(tree, w.bytes, 9));
}
