#include <gtest/gtest.h>

#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"
#include "Runtime/Serialize/StoredTypeConverters.h"

namespace ManagedFieldTests
{
namespace
{
class ManagedNativeValueTest : public ManagedFieldFixture
{
protected:
    void SetUp() override
    {
        ManagedFieldFixture::SetUp();
        RegisterStoredTypeConverters();
    }

    Wrapped* MakeFilled()
    {
        Wrapped* w = New<Wrapped>();
        w->curve = New<CurveObject>();
        w->curve->Value().AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
        w->curve->Value().AddKey(AnimationCurve::Keyframe(2.0f, 3.0f));
        w->curve->Value().SetPreInfinityInternal(1);
        w->gradient = New<GradientObject>();
        w->gradient->Value().m_Mode = kGradientModeFixed;
        w->gradient->Value().m_Keys[1] = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
        w->offset = New<OffsetObject>();
        w->offset->Value() = {1, 2, 3, 4};
        w->offsets = MakeArray(ClassOf<OffsetObject>(), 2);
        OffsetObject* first = New<OffsetObject>();
        first->Value() = {5, 6, 7, 8};
        ArrayItems<OffsetObject*>(w->offsets)[0] = first;
        w->mask.bits = 0x21;
        return w;
    }

    static void ExpectFilled(Wrapped* w)
    {
        ASSERT_NE(w->curve.Get(), nullptr);
        ASSERT_EQ(w->curve->Value().GetKeyCount(), 2);
        EXPECT_EQ(w->curve->Value().GetKey(1).time, 2.0f);
        EXPECT_EQ(w->curve->Value().GetKey(1).value, 3.0f);
        EXPECT_EQ(w->curve->Value().GetPreInfinityInternal(), 1);
        ASSERT_NE(w->gradient.Get(), nullptr);
        EXPECT_EQ(w->gradient->Value().m_Mode, kGradientModeFixed);
        EXPECT_EQ(w->gradient->Value().m_Keys[1].g, 0.25f);
        ASSERT_NE(w->offset.Get(), nullptr);
        EXPECT_EQ(w->offset->Value().top, 3);
        EXPECT_EQ(w->offset->Value().bottom, 4);
        ASSERT_NE(w->offsets.Get(), nullptr);
        ASSERT_EQ(w->offsets->GetLength(), 2);
        EXPECT_EQ(ArrayItems<OffsetObject*>(w->offsets)[0]->Value().right, 6);
        // The empty element was written as the default offset and comes back as an object.
        ASSERT_NE(ArrayItems<OffsetObject*>(w->offsets)[1], nullptr);
        EXPECT_EQ(ArrayItems<OffsetObject*>(w->offsets)[1]->Value().left, 0);
    }
};
} // namespace

TEST_F(ManagedNativeValueTest, CurvesGradientsAndOffsetsSurviveAWriteAndRead)
{
    Wrapped* source = MakeFilled();
    Wrapped* target = New<Wrapped>();
    EXPECT_FALSE(Read(Write(Handle(source), Handle<Wrapped>()), Handle(target), Handle<Wrapped>()));
    ExpectFilled(target);

    // Reading again overwrites the native values of the objects already there.
    CurveObject* kept = target->curve.Get();
    source->curve->Value().AddKey(AnimationCurve::Keyframe(4.0f, 5.0f));
    Read(Write(Handle(source), Handle<Wrapped>()), Handle(target), Handle<Wrapped>());
    EXPECT_EQ(target->curve.Get(), kept);
    EXPECT_EQ(kept->Value().GetKeyCount(), 3);
}

TEST_F(ManagedNativeValueTest, EmptyFieldsAreWrittenAsDefaultsAndLeftEmpty)
{
    Wrapped* empty = New<Wrapped>();
    const dynamic_array<uint8_t> bytes = Write(Handle(empty), Handle<Wrapped>());
    EXPECT_EQ(empty->curve.GetRaw(), nullptr);
    EXPECT_EQ(empty->gradient.GetRaw(), nullptr);
    EXPECT_EQ(empty->offset.GetRaw(), nullptr);

    Wrapped* defaults = New<Wrapped>();
    defaults->curve = New<CurveObject>();
    defaults->gradient = New<GradientObject>();
    defaults->offset = New<OffsetObject>();
    const dynamic_array<uint8_t> expected = Write(Handle(defaults), Handle<Wrapped>());
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);

    Wrapped* target = New<Wrapped>();
    EXPECT_FALSE(Read(bytes, Handle(target), Handle<Wrapped>()));
    ASSERT_NE(target->curve.Get(), nullptr);
    EXPECT_EQ(target->curve->Value().GetKeyCount(), 0);
    EXPECT_EQ(target->curve->Value().GetPreInfinityInternal(), AnimationCurve().GetPreInfinityInternal());
    ASSERT_NE(target->gradient.Get(), nullptr);
    EXPECT_EQ(target->gradient->Value().m_NumColorKeys, 2);
    EXPECT_EQ(target->gradient->Value().m_ColorTimes[1], 65535);
}

TEST_F(ManagedNativeValueTest, AnOffsetArrayCountLargerThanTheDataLeftIsRefused)
{
    Wrapped* source = MakeFilled();
    dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Wrapped>());
    // The offsets array stands after the offset's 16 bytes {1, 2, 3, 4}; its count follows them.
    const int32_t edges[] = {1, 2, 3, 4};
    size_t at = 0;
    for (size_t k = 0; k + sizeof(edges) <= bytes.size(); ++k)
        if (std::memcmp(bytes.data() + k, edges, sizeof(edges)) == 0)
            at = k + sizeof(edges);
    ASSERT_GT(at, 0u);
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + at, sizeof(count));
    ASSERT_EQ(count, 2);
    const int32_t huge = 0x10000000;
    std::memcpy(bytes.data() + at, &huge, sizeof(huge));
    Wrapped* target = New<Wrapped>();
    EXPECT_TRUE(Read(bytes, Handle(target), Handle<Wrapped>()));
    EXPECT_EQ(target->offsets.Get() != nullptr ? target->offsets->GetLength() : 0, 0);
}

TEST_F(ManagedNativeValueTest, TheTypeTreeRecordsTheNativeForms)
{
    TypeTree tree;
    BuildTree(tree, Handle(New<Wrapped>()), Handle<Wrapped>(), "Wrapped");
    struct Case
    {
        const char* path;
        const char* type;
        int version;
    };
    const Case cases[] = {
        {"curve", "AnimationCurve", 2},
        {"curve.m_Curve", "vector", 1},
        {"curve.m_Curve.Array.data", "Keyframe", 3},
        {"curve.m_RotationOrder", "int", 1},
        {"gradient", "Gradient", 2},
        {"gradient.key7", "ColorRGBA", 1},
        {"gradient.m_NumAlphaKeys", "UInt8", 1},
        {"offset", "RectOffset", 1},
        {"offsets", "vector", 1},
        {"offsets.Array.data", "RectOffset", 1},
        {"mask", "BitField", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        TypeTreeIterator it = tree.Root().FindChildByPath(c.path);
        ASSERT_FALSE(it.IsNull());
        EXPECT_STREQ(it.TypeName(), c.type);
        EXPECT_EQ(it.GetNode().m_Version, c.version);
    }
    EXPECT_EQ(ChildNames(tree.Root().FindChildByPath("offset")),
              (std::vector<std::string>{"m_Left:int", "m_Right:int", "m_Top:int", "m_Bottom:int"}));
}

TEST_F(ManagedNativeValueTest, TheConvertingReadFillsNativeValuesAndLeavesAbsentFieldsAlone)
{
    Wrapped* source = MakeFilled();
    TypeTree stored;
    BuildTree(stored, Handle(source), Handle<Wrapped>(), "Wrapped");
    Wrapped* target = New<Wrapped>();
    ReadConverting(Write(Handle(source), Handle<Wrapped>()), stored, Handle(target), Handle<Wrapped>(), "Wrapped");
    ExpectFilled(target);
    EXPECT_EQ(target->mask.bits, 0x21u);

    // Data of a class without these fields: empty fields stay empty.
    Endian* other = New<Endian>();
    TypeTree otherTree;
    BuildTree(otherTree, Handle(other), Handle<Endian>(), "Wrapped");
    Wrapped* untouched = New<Wrapped>();
    ReadConverting(Write(Handle(other), Handle<Endian>()), otherTree, Handle(untouched), Handle<Wrapped>(), "Wrapped");
    EXPECT_EQ(untouched->curve.GetRaw(), nullptr);
    EXPECT_EQ(untouched->gradient.GetRaw(), nullptr);
    EXPECT_EQ(untouched->offsets.GetRaw(), nullptr);
}

TEST_F(ManagedNativeValueTest, ALayerMaskOfTheFirstVersionWithLayerFiveGainsTheUpperLayers)
{
    Wrapped* source = New<Wrapped>();
    TypeTree stored;
    BuildTree(stored, Handle(source), Handle<Wrapped>(), "Wrapped");
    TypeTreeIterator mask = stored.Root().FindChildByPath("mask");
    ASSERT_FALSE(mask.IsNull());
    stored.GetNode(mask).m_Version = 1;
    struct Case
    {
        uint32_t stored;
        uint32_t read;
    };
    for (const Case& c : {Case{0x21u, 0xFFFF0021u}, Case{0x11u, 0x11u}})
    {
        source->mask.bits = c.stored;
        Wrapped* target = New<Wrapped>();
        ReadConverting(Write(Handle(source), Handle<Wrapped>()), stored, Handle(target), Handle<Wrapped>(), "Wrapped");
        EXPECT_EQ(target->mask.bits, c.read);
    }
}
} // namespace ManagedFieldTests
