#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/TransferFunctions/TransferAnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"

namespace
{
// Records the layout the way the type-tree builder does: one node per field with its type name,
// byte size (-1 when variable), meta flags, version and whether alignment follows it.
class TypeTreeRecorder
{
public:
    struct Node
    {
        std::string name, type;
        int byteSize = 0;
        uint32_t flags = 0;
        int version = 1;
        bool alignAfter = false;
        std::vector<Node> children;
    };

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        Node node;
        node.name = name;
        node.type = SerializeTraits<T>::GetTypeString();
        node.flags = flags;
        m_Stack.push_back(std::move(node));
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            m_Stack.back().byteSize = static_cast<int>(sizeof(T));
        }
        else
        {
            SerializeTraits<T>::Transfer(data, *this);
            int size = 0;
            for (const Node& child : m_Stack.back().children)
                size = (size < 0 || child.byteSize < 0) ? -1 : size + child.byteSize;
            m_Stack.back().byteSize = size;
        }
        Node done = std::move(m_Stack.back());
        m_Stack.pop_back();
        (m_Stack.empty() ? m_Roots : m_Stack.back().children).push_back(std::move(done));
    }

    template <class Container>
    void TransferSTLStyleArray(Container&, TransferMetaFlags flags = kNoTransferFlags)
    {
        Node array;
        array.name = "Array";
        array.type = "Array";
        array.flags = flags;
        m_Stack.push_back(std::move(array));
        int32_t size = 0;
        Transfer(size, "size");
        typename Container::value_type element{};
        Transfer(element, "data");
        Node done = std::move(m_Stack.back());
        done.byteSize = -1;
        m_Stack.pop_back();
        m_Stack.back().children.push_back(std::move(done));
    }

    void Align()
    {
        if (!m_Stack.empty() && !m_Stack.back().children.empty())
            m_Stack.back().children.back().alignAfter = true;
    }
    void SetVersion(int version) { m_Stack.back().version = version; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    void AddMetaFlag(TransferMetaFlags flags) { m_Stack.back().flags |= flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool ConvertEndianess() const { return false; }

    // "name:type:size:flags[:vN][:align]" per node, depth-first, children indented by '.'.
    std::string Dump() const
    {
        std::ostringstream out;
        for (const Node& n : m_Roots)
            Dump(n, 0, out);
        return out.str();
    }

private:
    static void Dump(const Node& n, int depth, std::ostringstream& out)
    {
        out << std::string(depth, '.') << n.name << ":" << n.type << ":" << n.byteSize << ":0x" << std::hex << n.flags << std::dec;
        if (n.version != 1)
            out << ":v" << n.version;
        if (n.alignAfter)
            out << ":align";
        out << "\n";
        for (const Node& c : n.children)
            Dump(c, depth + 1, out);
    }

    std::vector<Node> m_Stack;
    std::vector<Node> m_Roots;
};

// Raw data in declaration order, aligned to 4 where the description asks.
class BinaryWriter
{
public:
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
        int32_t size = static_cast<int32_t>(data.size());
        Transfer(size, "size");
        for (auto& element : data)
            Transfer(element, "data");
    }

    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void SetVersion(int) {}
    bool IsVersionSmallerOrEqual(int) const { return false; }
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool ConvertEndianess() const { return false; }

    std::vector<uint8_t> bytes;
};

// Reads raw data back; can pretend the data is of an older stored version or of the other byte
// order (every basic value swapped), as the converting reader does.
class BinaryReader
{
public:
    BinaryReader(const std::vector<uint8_t>& bytes, int storedVersion = 2, bool swap = false)
        : m_Bytes(bytes), m_StoredVersion(storedVersion), m_Swap(swap)
    {
    }

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            uint8_t raw[sizeof(T)] = {};
            if (m_Position + sizeof(T) <= m_Bytes.size())
                memcpy(raw, m_Bytes.data() + m_Position, sizeof(T));
            else
                overrun = true;
            m_Position += sizeof(T);
            if (m_Swap)
                for (size_t i = 0; i < sizeof(T) / 2; ++i)
                    std::swap(raw[i], raw[sizeof(T) - 1 - i]);
            memcpy(&data, raw, sizeof(T));
        }
        else
        {
            SerializeTraits<T>::Transfer(data, *this);
        }
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t size = 0;
        Transfer(size, "size");
        data.resize(size < 0 ? 0 : static_cast<size_t>(size));
        for (auto& element : data)
            Transfer(element, "data");
    }

    void Align() { m_Position = (m_Position + 3) & ~size_t(3); }
    void SetVersion(int) {}
    bool IsVersionSmallerOrEqual(int version) const { return m_StoredVersion <= version; }
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool ConvertEndianess() const { return m_Swap; }
    size_t GetPosition() const { return m_Position; }

    bool overrun = false;

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_Position = 0;
    int m_StoredVersion;
    bool m_Swap;
};

template <class T>
std::string TypeTreeOf(const char* name = "v")
{
    T value{};
    TypeTreeRecorder recorder;
    recorder.Transfer(value, name);
    return recorder.Dump();
}

template <class T>
std::vector<uint8_t> Write(T value)
{
    BinaryWriter writer;
    writer.Transfer(value, "v");
    return writer.bytes;
}

template <class T>
T RoundTrip(T value, size_t* size = nullptr)
{
    const std::vector<uint8_t> bytes = Write(value);
    T back{};
    BinaryReader reader(bytes);
    reader.Transfer(back, "v");
    EXPECT_EQ(reader.GetPosition(), bytes.size());
    if (size)
        *size = bytes.size();
    return back;
}

std::vector<float> AsFloats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> floats(bytes.size() / 4);
    memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}
} // namespace

TEST(TransferValueTypes, TypeTreesOfTheSmallValueTypes)
{
    struct Case
    {
        std::string tree;
        std::string expected;
    };
    const Case cases[] = {
        {TypeTreeOf<Vector2f>(), "v:Vector2f:8:0x200000\n.x:float:4:0x0\n.y:float:4:0x0\n"},
        {TypeTreeOf<Vector3f>(), "v:Vector3f:12:0x200000\n.x:float:4:0x0\n.y:float:4:0x0\n.z:float:4:0x0\n"},
        {TypeTreeOf<Vector4f>(), "v:Vector4f:16:0x200000\n.x:float:4:0x0\n.y:float:4:0x0\n.z:float:4:0x0\n.w:float:4:0x0\n"},
        {TypeTreeOf<Quaternionf>(), "v:Quaternionf:16:0x200000\n.x:float:4:0x0\n.y:float:4:0x0\n.z:float:4:0x0\n.w:float:4:0x0\n"},
        {TypeTreeOf<ColorRGBAf>(), "v:ColorRGBA:16:0x200000\n.r:float:4:0x1\n.g:float:4:0x1\n.b:float:4:0x1\n.a:float:4:0x1\n"},
        {TypeTreeOf<ColorRGBA32>(), "v:ColorRGBA:4:0x0:v2\n.rgba:unsigned int:4:0x1\n"},
        {TypeTreeOf<Rectf>(), "v:Rectf:16:0x0:v2\n.x:float:4:0x0\n.y:float:4:0x0\n.width:float:4:0x0\n.height:float:4:0x0\n"},
        {TypeTreeOf<AABB>(), "v:AABB:24:0x0\n"
                             ".m_Center:Vector3f:12:0x200000\n..x:float:4:0x0\n..y:float:4:0x0\n..z:float:4:0x0\n"
                             ".m_Extent:Vector3f:12:0x200000\n..x:float:4:0x0\n..y:float:4:0x0\n..z:float:4:0x0\n"},
        {TypeTreeOf<GUID>(), "v:GUID:16:0x0\n.data[0]:unsigned int:4:0x0\n.data[1]:unsigned int:4:0x0\n"
                             ".data[2]:unsigned int:4:0x0\n.data[3]:unsigned int:4:0x0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tree, c.expected);

    const std::string hash = TypeTreeOf<Hash128>();
    EXPECT_EQ(hash.substr(0, hash.find('\n')), "v:Hash128:16:0x0");
    EXPECT_NE(hash.find(".bytes[15]:UInt8:1:0x0\n"), std::string::npos);
    const std::string matrix = TypeTreeOf<Matrix4x4f>();
    EXPECT_EQ(matrix.rfind("v:Matrix4x4f:64:0x0\n.e00:float:4:0x0\n.e01:float:4:0x0\n.e02:float:4:0x0\n", 0), 0u);
    EXPECT_NE(matrix.find(".e33:float:4:0x0\n"), std::string::npos);
}

TEST(TransferValueTypes, GradientTypeTree)
{
    const std::string tree = TypeTreeOf<Gradient>("g");
    // Keys first (flagged colours of four floats), then both time lists, mode and counts, then alignment.
    EXPECT_EQ(tree.substr(0, tree.find('\n') + 1).substr(0, 11), "g:Gradient:");
    EXPECT_NE(tree.find(".key0:ColorRGBA:16:0x200001\n..r:float:4:0x1\n"), std::string::npos);
    EXPECT_NE(tree.find(".key7:ColorRGBA:16:0x200001\n"), std::string::npos);
    EXPECT_LT(tree.find(".key7:"), tree.find(".ctime0:UInt16:2:0x1\n"));
    EXPECT_LT(tree.find(".ctime7:UInt16:2:0x1\n"), tree.find(".atime0:UInt16:2:0x1\n"));
    EXPECT_LT(tree.find(".atime7:"), tree.find(".m_Mode:int:4:0x1\n"));
    EXPECT_NE(tree.find(".m_NumColorKeys:UInt8:1:0x1\n.m_NumAlphaKeys:UInt8:1:0x1:align\n"), std::string::npos);
    // The node's size is the sum of its fields; the padding after the counts is not a field.
    EXPECT_EQ(tree.substr(0, tree.find('\n')), "g:Gradient:166:0x0:v2");
}

TEST(TransferValueTypes, BinaryRoundTrips)
{
    size_t size = 0;
    const Vector3f v = RoundTrip(Vector3f(1.0f, -2.5f, 3.25f), &size);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.25f);

    const Quaternionf q = RoundTrip(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), &size);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(q.w, 0.9f);

    const AABB box = RoundTrip(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), &size);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(box.m_Extent.y, 5.0f);

    const Rectf rect = RoundTrip(Rectf(1, 2, 30, 40));
    EXPECT_EQ(rect.height, 40.0f);

    const ColorRGBA32 c32 = RoundTrip(ColorRGBA32(0x11, 0x22, 0x33, 0x44), &size);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(c32.r, 0x11);
    EXPECT_EQ(c32.a, 0x44);

    Hash128 hash(0x0123456789abcdefULL, 0xfedcba9876543210ULL);
    EXPECT_EQ(RoundTrip(hash), hash);
    EXPECT_EQ(Write(hash)[0], 0xef);

    GUID guid;
    guid.data[0] = 1;
    guid.data[3] = 0xdeadbeef;
    EXPECT_EQ(RoundTrip(guid), guid);

    Gradient gradient;
    const GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    gradient.SetColorKeys(colors, 3);
    gradient.SetMode(kGradientModeFixed);
    const Gradient back = RoundTrip(gradient, &size);
    EXPECT_EQ(size, 168u);
    EXPECT_EQ(back, gradient);
}

TEST(TransferValueTypes, MatrixIsStoredRowAfterRow)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = static_cast<float>(i);
    const std::vector<float> floats = AsFloats(Write(m));
    // e00, e01, e02, e03 are the first row: memory elements 0, 4, 8, 12.
    const std::vector<float> expected = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    EXPECT_EQ(floats, expected);
    Matrix4x4f back;
    const std::vector<uint8_t> bytes = Write(m);
    BinaryReader reader(bytes);
    reader.Transfer(back, "m");
    EXPECT_EQ(memcmp(back.m_Data, m.m_Data, sizeof(m.m_Data)), 0);
}

TEST(TransferValueTypes, GradientReadWithTooFewKeysIsValidated)
{
    Gradient one;
    one.m_Keys[0] = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
    one.m_Keys[1] = ColorRGBAf(9, 9, 9, 9);
    one.m_NumColorKeys = 1;
    one.m_NumAlphaKeys = 0;
    one.m_ColorTimes[0] = 1000;
    one.m_AlphaTimes[0] = 1000;
    const std::vector<uint8_t> bytes = Write(one);

    Gradient back;
    BinaryReader reader(bytes);
    reader.Transfer(back, "g");
    EXPECT_EQ(back.m_NumColorKeys, 2);
    EXPECT_EQ(back.m_Keys[1].r, 0.2f);
    EXPECT_EQ(back.m_Keys[1].b, 0.6f);
    EXPECT_EQ(back.m_ColorTimes[0], 0);
    EXPECT_EQ(back.m_ColorTimes[1], 65535);
    EXPECT_EQ(back.m_NumAlphaKeys, 2);
    EXPECT_EQ(back.m_Keys[1].a, 0.8f);
    EXPECT_EQ(back.m_AlphaTimes[1], 65535);
}

TEST(TransferValueTypes, GradientOfVersionOneStoredEightBitKeys)
{
    // key0 stored as the bytes FF 80 00 40, the other keys black; times; mode; counts; padding.
    std::vector<uint8_t> bytes = {0xFF, 0x80, 0x00, 0x40};
    bytes.resize(8 * 4, 0);
    for (int i = 0; i < 16; ++i)
    {
        bytes.push_back(i == 1 || i == 9 ? 0xFF : 0);
        bytes.push_back(i == 1 || i == 9 ? 0xFF : 0);
    }
    bytes.insert(bytes.end(), {0, 0, 0, 0, 2, 2, 0, 0});

    Gradient g;
    BinaryReader reader(bytes, 1);
    reader.Transfer(g, "g");
    EXPECT_FALSE(reader.overrun);
    EXPECT_EQ(reader.GetPosition(), bytes.size());
    EXPECT_FLOAT_EQ(g.m_Keys[0].r, 1.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[0].g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[0].b, 0.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[0].a, 64.0f / 255.0f);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_NumColorKeys, 2);
}

TEST(TransferValueTypes, OtherByteOrder)
{
    // Channel bytes keep their stored order; floats are swapped back into numbers.
    const std::vector<uint8_t> colour = {0x10, 0x20, 0x30, 0x40};
    ColorRGBA32 c;
    BinaryReader colourReader(colour, 2, true);
    colourReader.Transfer(c, "c");
    EXPECT_EQ(c.r, 0x10);
    EXPECT_EQ(c.g, 0x20);
    EXPECT_EQ(c.b, 0x30);
    EXPECT_EQ(c.a, 0x40);

    std::vector<uint8_t> vector = Write(Vector2f(1.5f, -3.0f));
    for (size_t i = 0; i < vector.size(); i += 4)
        std::swap(vector[i], vector[i + 3]), std::swap(vector[i + 1], vector[i + 2]);
    Vector2f v;
    BinaryReader vectorReader(vector, 2, true);
    vectorReader.Transfer(v, "v");
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -3.0f);
}

TEST(TransferValueTypes, AnimationCurveNamesAndVersions)
{
    const std::string tree = TypeTreeOf<AnimationCurve>("c");
    EXPECT_EQ(tree.substr(0, tree.find('\n')), "c:AnimationCurve:-1:0x0:v2");
    EXPECT_NE(tree.find(".m_Curve:vector:-1:"), std::string::npos);
    EXPECT_NE(tree.find("..Array:Array:-1:"), std::string::npos);
    EXPECT_NE(tree.find("...size:int:4:0x0\n...data:Keyframe:28:0x0:v3\n....time:float:4:0x0\n"), std::string::npos);
    EXPECT_NE(tree.find("....weightedMode:int:4:0x0\n"), std::string::npos);
    EXPECT_LT(tree.find(".m_PreInfinity:int:4:"), tree.find(".m_PostInfinity:int:4:"));
    EXPECT_LT(tree.find(".m_PostInfinity:int:4:"), tree.find(".m_RotationOrder:int:4:"));

    AnimationCurve curve;
    curve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    curve.AddKey(AnimationCurve::Keyframe(2.0f, -3.0f));
    size_t size = 0;
    const AnimationCurve back = RoundTrip(curve, &size);
    EXPECT_EQ(size, 4u + 2 * 28u + 3 * 4u);
    ASSERT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetKey(1).value, -3.0f);
    EXPECT_EQ(back, curve);
}
