#include <gtest/gtest.h>

#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"
#include "Runtime/Serialize/StoredTypeConverters.h"

namespace ManagedFieldTests
{
namespace
{
class ManagedConvertingReadTest : public ManagedFieldFixture
{
protected:
    void SetUp() override
    {
        ManagedFieldFixture::SetUp();
        RegisterStoredTypeConverters();
        RegisterRenamedSerializedField("NewLayout", "oldName", "newName");
    }
    void TearDown() override
    {
        ClearRenamedSerializedFields();
        ManagedFieldFixture::TearDown();
    }
};
} // namespace

TEST_F(ManagedConvertingReadTest, AnOlderLayoutIsReadByNameWithRenamesConversionsAndDefaults)
{
    Object* textureObject = nullptr;
    Texture* texture = MakeBound<Texture>(textureObject);
    OldLayout* old = New<OldLayout>();
    old->ratio = 0.75f;
    old->oldName = 31;
    old->retyped = 12;
    old->dropped = 5;
    old->count = 9;
    old->text = ScriptRuntime::NewString("kept");
    old->ints = MakeArray(ClassOf<int32_t>(), 3);
    ArrayItems<int32_t>(old->ints)[2] = 300;
    old->tex = texture;
    old->pair.a = 4;
    old->pair.inner.ratio = 1.5f;
    old->bars = List<Ref<Bar>>::Create();
    Bar* bar = New<Bar>();
    bar->x = 8;
    bar->t = texture;
    old->bars->Add(bar);
    TypeTree stored;
    BuildTree(stored, Handle(old), Handle<OldLayout>(), "NewLayout");
    const dynamic_array<uint8_t> bytes = Write(Handle(old), Handle<OldLayout>());

    NewLayout* now = New<NewLayout>();
    now->ints = MakeArray(ClassOf<int32_t>(), 5);
    ReadConverting(bytes, stored, Handle(now), Handle<NewLayout>(), "NewLayout");
    EXPECT_EQ(now->count, 9);
    EXPECT_EQ(now->ratio, 0.75f);
    EXPECT_EQ(now->newName, 31);
    EXPECT_EQ(now->retyped, 12.0f);
    EXPECT_EQ(now->added, 77);
    EXPECT_TRUE(ScriptRuntime::StringEquals(now->text.Get(), "kept"));
    // Three stored elements replace an array of five.
    ASSERT_EQ(now->ints->GetLength(), 3);
    EXPECT_EQ(ArrayItems<int32_t>(now->ints)[2], 300);
    EXPECT_EQ(now->tex.Get(), texture);
    EXPECT_EQ(now->pair.a, 4);
    EXPECT_EQ(now->pair.inner.ratio, 1.5f);
    ASSERT_NE(now->bars.Get(), nullptr);
    ASSERT_EQ(now->bars->Count(), 1);
    EXPECT_EQ(now->bars->Get(0)->x, 8);
    EXPECT_EQ(now->bars->Get(0)->t.Get(), texture);

    // An array of the stored length is filled in place.
    Array* same = now->ints.GetRaw();
    ArrayItems<int32_t>(now->ints)[2] = 0;
    ReadConverting(bytes, stored, Handle(now), Handle<NewLayout>(), "NewLayout");
    EXPECT_EQ(now->ints.GetRaw(), same);
    EXPECT_EQ(ArrayItems<int32_t>(now->ints)[2], 300);
}

TEST_F(ManagedConvertingReadTest, FieldsTheStoredDataLacksKeepTheirValues)
{
    // Stored data of a class with none of NewLayout's fields but "count".
    LoopRoot* other = New<LoopRoot>();
    other->after = 3;
    TypeTree stored;
    BuildTree(stored, Handle(other), Handle<LoopRoot>(), "NewLayout");
    const dynamic_array<uint8_t> bytes = Write(Handle(other), Handle<LoopRoot>());
    NewLayout* now = New<NewLayout>();
    now->text = ScriptRuntime::NewString("mine");
    ReadConverting(bytes, stored, Handle(now), Handle<NewLayout>(), "NewLayout");
    EXPECT_EQ(now->count, -1);
    EXPECT_EQ(now->added, 77);
    EXPECT_TRUE(ScriptRuntime::StringEquals(now->text.Get(), "mine"));
    EXPECT_EQ(now->ints.GetRaw(), nullptr);
    EXPECT_EQ(now->tex.GetRaw(), nullptr);
    // A list field that held null holds an empty list; the nested struct is untouched.
    ASSERT_NE(now->bars.Get(), nullptr);
    EXPECT_EQ(now->bars->Count(), 0);
    EXPECT_EQ(now->pair.a, 0);
}

TEST_F(ManagedConvertingReadTest, EveryKindOfFieldReadsBackThroughItsOwnTree)
{
    Object* textureObject = nullptr;
    Texture* texture = MakeBound<Texture>(textureObject);
    Everything* source = New<Everything>();
    source->flag = true;
    source->ch = u'x';
    source->s16 = -2;
    source->ul = 0xFFFFFFFFFFull;
    source->v = {1, 2, 3};
    for (int k = 0; k < 16; ++k)
        source->m.m[k] = static_cast<float>(k * k);
    source->col = {9, 8, 7, 6};
    source->small = Small::B;
    source->words = MakeArray(ClassOf<String>(), 2);
    ArrayItems<String*>(source->words)[1] = ScriptRuntime::NewString("second");
    source->bytes = MakeArray(ClassOf<uint8_t>(), 3);
    ArrayItems<uint8_t>(source->bytes)[2] = 7;
    source->list = List<int32_t>::Create();
    source->list->Add(44);
    source->pairs = MakeArray(ClassOf<Pair>(), 2);
    ArrayItems<Pair>(source->pairs)[1].inner.deep = 5;
    ArrayItems<Pair>(source->pairs)[1].s = ScriptRuntime::NewString("p");
    source->textures = MakeArray(ClassOf<Texture>(), 2);
    ArrayItems<Texture*>(source->textures)[1] = texture;
    source->counted = New<Counted>();
    source->counted->value = 6;
    TypeTree stored;
    BuildTree(stored, Handle(source), Handle<Everything>(), "Everything");
    const dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Everything>());

    Everything* target = New<Everything>();
    ReadConverting(bytes, stored, Handle(target), Handle<Everything>(), "Everything");
    EXPECT_TRUE(target->flag);
    EXPECT_EQ(target->ch, u'x');
    EXPECT_EQ(target->s16, -2);
    EXPECT_EQ(target->ul, 0xFFFFFFFFFFull);
    EXPECT_EQ(target->v.y, 2);
    EXPECT_EQ(std::memcmp(&target->m, &source->m, sizeof(Mat4)), 0);
    EXPECT_EQ(std::memcmp(&target->col, &source->col, sizeof(Col32)), 0);
    EXPECT_EQ(target->small, Small::B);
    ASSERT_EQ(target->words->GetLength(), 2);
    EXPECT_TRUE(ScriptRuntime::StringEquals(ArrayItems<String*>(target->words)[1], "second"));
    ASSERT_EQ(target->bytes->GetLength(), 3);
    EXPECT_EQ(ArrayItems<uint8_t>(target->bytes)[2], 7);
    ASSERT_EQ(target->list->Count(), 1);
    EXPECT_EQ(target->list->Get(0), 44);
    ASSERT_EQ(target->pairs->GetLength(), 2);
    EXPECT_EQ(ArrayItems<Pair>(target->pairs)[1].inner.deep, 5);
    EXPECT_TRUE(ScriptRuntime::StringEquals(ArrayItems<Pair>(target->pairs)[1].s.Get(), "p"));
    ASSERT_EQ(target->textures->GetLength(), 2);
    EXPECT_EQ(ArrayItems<Texture*>(target->textures)[0], nullptr);
    EXPECT_EQ(ArrayItems<Texture*>(target->textures)[1], texture);
    EXPECT_EQ(target->counted->value, 6);
    EXPECT_EQ(target->counted->after, 1);
    EXPECT_EQ(target->counted->before, 0);
}

TEST_F(ManagedConvertingReadTest, AStoredReferenceOfAnotherClassIsStoredAsNull)
{
    Object* meshObject = nullptr;
    Mesh* mesh = MakeBound<Mesh>(meshObject);
    // Stored: a Bar whose reference was a mesh (written through a class whose field takes any object).
    Object* textureObject = nullptr;
    Texture* texture = MakeBound<Texture>(textureObject);
    Everything* source = New<Everything>();
    source->tex = texture;
    TypeTree stored;
    BuildTree(stored, Handle(source), Handle<Everything>(), "Everything");
    dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Everything>());
    const InstanceID textureID = textureObject->GetInstanceID();
    const InstanceID meshID = meshObject->GetInstanceID();
    for (size_t k = 0; k + 4 <= bytes.size(); ++k)
        if (std::memcmp(bytes.data() + k, &textureID, 4) == 0)
            std::memcpy(bytes.data() + k, &meshID, 4);
    Everything* target = New<Everything>();
    target->tex = texture;
    ReadConverting(bytes, stored, Handle(target), Handle<Everything>(), "Everything");
    EXPECT_EQ(target->tex.GetRaw(), nullptr);
    EXPECT_NE(mesh, nullptr);
}
TEST_F(ManagedConvertingReadTest, DataOfTheOtherByteOrderIsSwappedExceptFourByteColours)
{
    Endian* layout = New<Endian>();
    TypeTree stored;
    BuildTree(stored, Handle(layout), Handle<Endian>(), "Endian");
    dynamic_array<uint8_t> bytes;
    const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 40, 0x01, 0x02, 0, 0};
    for (uint8_t b : data)
        bytes.push_back(b);
    Endian* target = New<Endian>();
    ReadConverting(bytes, stored, Handle(target), Handle<Endian>(), "Endian", kSwapEndianess);
    EXPECT_EQ(target->l, 0x0102030405060708LL);
    EXPECT_EQ(target->col.r, 10);
    EXPECT_EQ(target->col.a, 40);
    EXPECT_EQ(target->s, 0x0102);
}

TEST_F(ManagedConvertingReadTest, AFixedBufferTakesTheFirstStoredElementsThatFit)
{
    FixedHost* host = New<FixedHost>();
    TypeTree stored;
    BuildTree(stored, Handle(host), Handle<FixedHost>(), "FixedHost");
    dynamic_array<uint8_t> bytes;
    for (int32_t value : {7, 6, 10, 20, 30, 40, 50, 60})
        for (size_t k = 0; k < sizeof(value); ++k)
            bytes.push_back(reinterpret_cast<const uint8_t*>(&value)[k]);
    FixedHost* target = New<FixedHost>();
    ReadConverting(bytes, stored, Handle(target), Handle<FixedHost>(), "FixedHost");
    EXPECT_EQ(target->holder.head, 7);
    EXPECT_EQ(target->holder.values.FixedElementField, 10);
    EXPECT_EQ(target->holder.values.rest[2], 40);
}

TEST_F(ManagedConvertingReadTest, TheFieldsPassOfAHostAppliesRenamesOfTheScriptClass)
{
    OldLayout* old = New<OldLayout>();
    old->oldName = 64;
    TypeTree stored;
    BuildTree(stored, Handle(old), Handle<OldLayout>(), "MonoBehaviour");
    const dynamic_array<uint8_t> bytes = Write(Handle(old), Handle<OldLayout>());
    NewLayout* now = New<NewLayout>();
    MemoryCacheReader reader(bytes);
    ConvertingReadTransfer transfer(0);
    transfer.SetupConvertingRead(stored.Root(), 0, bytes.size()).Start(reader, 0, bytes.size());
    ASSERT_NE(transfer.BeginField("Base", "MonoBehaviour", nullptr, true), ConvertingReadTransfer::kNotFound);
    TransferManagedFields(transfer, Handle(now), Handle<NewLayout>());
    transfer.EndField();
    transfer.GetCachedReader().Finish();
    EXPECT_EQ(now->newName, 64);

    // Visitors without script fields pass over them.
    struct OtherVisitor
    {
    } other;
    TransferManagedFields(other, Handle(now), Handle<NewLayout>());
}
} // namespace ManagedFieldTests
