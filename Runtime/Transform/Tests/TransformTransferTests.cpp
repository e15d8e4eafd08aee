#include "Runtime/Transform/TransformTransfer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Transform/Tests/TransformTestFixture.h"

using namespace transformtest;

namespace
{
// The visitor operations every kind shares; instance IDs stand in the data (not persistent).
class VisitorBase
{
public:
    explicit VisitorBase(uint32_t flags) : m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    void SetVersion(int) {}
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    InstanceID RemapInstanceID(InstanceID id) { return id; }
    bool IsWriteBack() const { return false; }
    bool IsPersistent() const { return false; }
    void InstanceIDToFileIdentifier(InstanceID, int32_t&, int64_t&) {}
    InstanceID FileIdentifierToInstanceID(int32_t, int64_t) { return kInstanceIDNone; }

private:
    uint32_t m_Flags;
};

// Records "name:type:flags" for every node in visiting order, with "align" steps.
class LayoutRecorder : public VisitorBase
{
public:
    using VisitorBase::VisitorBase;
    std::vector<std::string> nodes;

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        size_t at = nodes.size();
        nodes.push_back(std::string(name) + ":" + SerializeTraits<T>::GetTypeString());
        m_Flags.push_back(flags);
        if constexpr (!SerializeTraits<T>::IsBasicType())
            SerializeTraits<T>::Transfer(data, *this);
        nodes[at] += ":" + std::to_string(m_Flags[at]);
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        nodes.push_back("Array");
        m_Flags.push_back(0);
        typename Container::value_type element{};
        if (!data.empty())
            element = data[0];
        Transfer(element, "data");
    }
    void AddMetaFlag(TransferMetaFlags flags) { m_Flags.back() |= flags; }
    void Align() { nodes.push_back("align"); m_Flags.push_back(0); }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }

private:
    std::vector<uint32_t> m_Flags;
};

class ByteWriter : public VisitorBase
{
public:
    using VisitorBase::VisitorBase;
    std::vector<uint8_t> bytes;

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&data);
            bytes.insert(bytes.end(), p, p + sizeof(T));
        }
        else
        {
            SerializeTraits<T>::Transfer(data, *this);
        }
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = int32_t(data.size());
        Transfer(count, "size");
        for (auto& element : data)
            Transfer(element, "data");
    }
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() { bytes.resize((bytes.size() + 3) & ~size_t(3)); }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
};

class ByteReader : public VisitorBase
{
public:
    ByteReader(uint32_t flags, const std::vector<uint8_t>& bytes) : VisitorBase(flags), m_Bytes(bytes) {}

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            ASSERT_LE(m_At + sizeof(T), m_Bytes.size());
            std::memcpy(&data, m_Bytes.data() + m_At, sizeof(T));
            m_At += sizeof(T);
        }
        else
        {
            SerializeTraits<T>::Transfer(data, *this);
        }
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = 0;
        Transfer(count, "size");
        data.resize_initialized(size_t(count));
        for (auto& element : data)
            Transfer(element, "data");
    }
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() { m_At = (m_At + 3) & ~size_t(3); }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    size_t Remaining() const { return m_Bytes.size() - m_At; }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_At = 0;
};
} // namespace

class TransformTransferTests : public TransformFixture
{
};

TEST_F(TransformTransferTests, FieldsInOrderWithTheirTypesAndFlags)
{
    Transform& t = Make("T");
    LayoutRecorder layout(0);
    t.Transfer(layout);
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>:65",    "m_FileID:int:8388609", "m_PathID:SInt64:8388609",
        "m_LocalRotation:Quaternionf:2097152", "x:float:0", "y:float:0", "z:float:0", "w:float:0",
        "m_LocalPosition:Vector3f:2097152",    "x:float:0", "y:float:0", "z:float:0",
        "m_LocalScale:Vector3f:2097152",       "x:float:0", "y:float:0", "z:float:0",
        "m_Children:vector:65",                "Array",     "data:PPtr<Transform>:0", "m_FileID:int:8388609", "m_PathID:SInt64:8388609",
        "align",                               "m_Father:PPtr<Transform>:1", "m_FileID:int:8388609", "m_PathID:SInt64:8388609",
    };
    EXPECT_EQ(layout.nodes, expected);

    LayoutRecorder copy(kTransferCopyInMemory);
    t.Transfer(copy);
    EXPECT_EQ(copy.nodes.size(), 13u) << "no links (nor the game object) in an in-memory copy";

    UI::RectTransform& rect = static_cast<UI::RectTransform&>(Make("R", nullptr, UI::RectTransform::GetTypeStatic()));
    LayoutRecorder rectLayout(kTransferCopyInMemory);
    rect.Transfer(rectLayout);
    ASSERT_EQ(rectLayout.nodes.size(), 13u + 15u);
    EXPECT_EQ(rectLayout.nodes[13], "m_AnchorMin:Vector2f:2097152");
    EXPECT_EQ(rectLayout.nodes[25], "m_Pivot:Vector2f:2097152");
}

TEST_F(TransformTransferTests, WrittenValuesComeFromTheNodeAndReadValuesGoBackIntoIt)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    Transform& b = Make("B", &r);
    a.SetLocalPosition(Vector3f(1, 2, 3));
    a.SetLocalScale(Vector3f(-1, 1, 1));
    ByteWriter writer(0);
    a.Transfer(writer);
    // The game object's file and path IDs, ten floats, the child count, no children, then the
    // parent's file and path IDs.
    EXPECT_EQ(writer.bytes.size(), 12u + 40u + 4u + 12u);

    a.SetLocalPosition(Vector3f(9, 9, 9));
    a.SetLocalScale(Vector3f(1, 1, 1));
    ByteReader reader(0, writer.bytes);
    a.Transfer(reader);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(a.GetLocalPosition().z, 3.0f);
    EXPECT_EQ(a.GetTransformAccess().hierarchy->transformType[a.GetTransformAccess().index], uint32_t(MirroredBit | NonUniformScaleBit));
    EXPECT_EQ(a.GetParent(), &r);

    // The root's children: both, in order; a reference to something else reads as null.
    ByteWriter rootWriter(0);
    r.Transfer(rootWriter);
    std::vector<uint8_t> bytes = rootWriter.bytes;
    int32_t notATransform = r.GetGameObject().GetInstanceID();
    std::memcpy(bytes.data() + 12 + 44 + 12, &notATransform, 4); // second child's file ID
    ByteReader rootReader(0, bytes);
    r.Transfer(rootReader);
    ASSERT_EQ(r.GetChildCount(), 2u);
    EXPECT_EQ(r.GetChildrenInternal()[0], &a);
    EXPECT_EQ(r.GetChildrenInternal()[1], nullptr);
    r.GetChildrenInternal()[1] = &b;
}

TEST_F(TransformTransferTests, ReadingARectTransformMarksItsRectDirty)
{
    UI::RectTransform& rect = static_cast<UI::RectTransform&>(Make("R", nullptr, UI::RectTransform::GetTypeStatic()));
    rect.SetSizeDelta(Vector2f(10, 20));
    rect.GetRect();
    ByteWriter writer(kTransferCopyInMemory);
    rect.Transfer(writer);
    EXPECT_EQ(writer.bytes.size(), 80u);
    rect.SetSizeDelta(Vector2f(1, 1));
    ByteReader reader(kTransferCopyInMemory, writer.bytes);
    rect.Transfer(reader);
    EXPECT_TRUE(rect.IsRectDirty());
    EXPECT_EQ(rect.GetSizeDelta().y, 20.0f);
    EXPECT_EQ(rect.GetRect().height, 20.0f);
}

namespace
{
// Visits references only, answering from a table; writes the answers back.
class Remapper : public VisitorBase
{
public:
    Remapper() : VisitorBase(0) {}
    std::vector<std::pair<InstanceID, InstanceID>> table;
    std::vector<InstanceID> seen;

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        if constexpr (!SerializeTraits<T>::IsBasicType())
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        for (auto& element : data)
            Transfer(element, "data");
    }
    bool IsRemapPPtrTransfer() const { return true; }
    bool IsWriteBack() const { return true; }
    InstanceID RemapInstanceID(InstanceID id)
    {
        seen.push_back(id);
        for (const auto& entry : table)
            if (entry.first == id)
                return entry.second;
        return id;
    }
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() {}
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
};
}

TEST_F(TransformTransferTests, RemappingVisitsGameObjectChildrenThenParentAndRelinks)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    Transform& other = Make("Other");
    Remapper remap;
    remap.table.push_back({a.GetInstanceID(), other.GetInstanceID()});
    r.Transfer(remap);
    EXPECT_EQ(remap.seen, (std::vector<InstanceID>{r.GetGameObject().GetInstanceID(), a.GetInstanceID(), kInstanceIDNone}));
    ASSERT_EQ(r.GetChildCount(), 1u);
    EXPECT_EQ(&r.GetChild(0), &other);
    r.GetChildrenInternal()[0] = &a;
}
