#include <gtest/gtest.h>

#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace ManagedFieldTests
{
namespace
{
class ManagedBinaryTransferTest : public ManagedFieldFixture
{
protected:
    Everything* MakeFilled(Texture* texture, Texture* other)
    {
        Everything* e = New<Everything>();
        e->flag = true;
        e->i = -7;
        e->s16 = -300;
        e->ch = u'\u00e9';
        e->l = -1234567890123LL;
        e->d = 2.5;
        e->by = 200;
        e->ul = 0xFEDCBA9876543210ull;
        e->text = ScriptRuntime::NewString("h\xc3\xa9llo");
        e->v = {1, 2, 3};
        e->v2 = {4, 5};
        for (int k = 0; k < 16; ++k)
            e->m.m[k] = static_cast<float>(k);
        e->col = {1, 2, 3, 4};
        e->small = Small::B;
        e->ints = MakeArray(ClassOf<int32_t>(), 3);
        for (int k = 0; k < 3; ++k)
            ArrayItems<int32_t>(e->ints)[k] = 10 * (k + 1);
        e->words = MakeArray(ClassOf<String>(), 2);
        ArrayItems<String*>(e->words)[0] = ScriptRuntime::NewString("one");
        e->bytes = MakeArray(ClassOf<uint8_t>(), 5);
        for (int k = 0; k < 5; ++k)
            ArrayItems<uint8_t>(e->bytes)[k] = static_cast<uint8_t>(k + 1);
        e->list = List<int32_t>::Create();
        e->list->Add(5);
        e->list->Add(6);
        e->bars = List<Ref<Bar>>::Create();
        Bar* bar = New<Bar>();
        bar->x = 9;
        bar->t = texture;
        e->bars->Add(bar);
        e->bars->Add(nullptr);
        e->pairs = MakeArray(ClassOf<Pair>(), 2);
        ArrayItems<Pair>(e->pairs)[1].a = 42;
        ArrayItems<Pair>(e->pairs)[1].inner.deep = 43;
        ArrayItems<Pair>(e->pairs)[1].s = ScriptRuntime::NewString("pair");
        e->tex = texture;
        e->textures = MakeArray(ClassOf<Texture>(), 3);
        ArrayItems<Texture*>(e->textures)[0] = other;
        ArrayItems<Texture*>(e->textures)[2] = texture;
        e->pair.a = 1;
        e->pair.inner.deep = 2;
        e->pair.inner.ratio = 0.25f;
        e->pair.s = ScriptRuntime::NewString("inline");
        e->bar = New<Bar>();
        e->bar->x = 11;
        e->counted = New<Counted>();
        e->counted->value = 12;
        e->hidden = 99;
        return e;
    }
};
} // namespace

TEST_F(ManagedBinaryTransferTest, EveryKindOfFieldSurvivesAWriteAndRead)
{
    Object* textureObject = nullptr;
    Object* otherObject = nullptr;
    Texture* texture = MakeBound<Texture>(textureObject);
    Texture* other = MakeBound<Texture>(otherObject);
    Everything* source = MakeFilled(texture, other);
    ManagedCommandListCacheSlot cache{nullptr};
    const dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Everything>(), 0, &cache);

    Everything* target = New<Everything>();
    EXPECT_FALSE(Read(bytes, Handle(target), Handle<Everything>(), 0, &cache));
    EXPECT_TRUE(target->flag);
    EXPECT_EQ(target->i, -7);
    EXPECT_EQ(target->s16, -300);
    EXPECT_EQ(target->ch, u'\u00e9');
    EXPECT_EQ(target->l, -1234567890123LL);
    EXPECT_EQ(target->d, 2.5);
    EXPECT_EQ(target->by, 200);
    EXPECT_EQ(target->ul, 0xFEDCBA9876543210ull);
    EXPECT_TRUE(ScriptRuntime::StringEquals(target->text.Get(), "h\xc3\xa9llo"));
    EXPECT_EQ(target->v.z, 3);
    EXPECT_EQ(target->v2.y, 5);
    EXPECT_EQ(std::memcmp(&target->m, &source->m, sizeof(Mat4)), 0);
    EXPECT_EQ(std::memcmp(&target->col, &source->col, sizeof(Col32)), 0);
    EXPECT_EQ(target->small, Small::B);
    ASSERT_NE(target->ints.Get(), nullptr);
    ASSERT_EQ(target->ints->GetLength(), 3);
    EXPECT_EQ(ArrayItems<int32_t>(target->ints)[2], 30);
    ASSERT_EQ(target->words->GetLength(), 2);
    EXPECT_TRUE(ScriptRuntime::StringEquals(ArrayItems<String*>(target->words)[0], "one"));
    // An empty string element is written as length 0 and comes back as an empty string.
    EXPECT_TRUE(ScriptRuntime::StringEquals(ArrayItems<String*>(target->words)[1], ""));
    ASSERT_EQ(target->bytes->GetLength(), 5);
    EXPECT_EQ(ArrayItems<uint8_t>(target->bytes)[4], 5);
    ASSERT_NE(target->list.Get(), nullptr);
    ASSERT_EQ(target->list->Count(), 2);
    EXPECT_EQ(target->list->Get(1), 6);
    ASSERT_EQ(target->bars->Count(), 2);
    EXPECT_EQ(target->bars->Get(0)->x, 9);
    EXPECT_EQ(target->bars->Get(0)->t.Get(), texture);
    // The empty element was given an instance in the source while writing, and in the target.
    ASSERT_NE(source->bars->Get(1).Get(), nullptr);
    ASSERT_NE(target->bars->Get(1).Get(), nullptr);
    ASSERT_EQ(target->pairs->GetLength(), 2);
    EXPECT_EQ(ArrayItems<Pair>(target->pairs)[1].a, 42);
    EXPECT_EQ(ArrayItems<Pair>(target->pairs)[1].inner.deep, 43);
    EXPECT_TRUE(ScriptRuntime::StringEquals(ArrayItems<Pair>(target->pairs)[1].s.Get(), "pair"));
    EXPECT_EQ(target->tex.Get(), texture);
    ASSERT_EQ(target->textures->GetLength(), 3);
    EXPECT_EQ(ArrayItems<Texture*>(target->textures)[0], other);
    EXPECT_EQ(ArrayItems<Texture*>(target->textures)[1], nullptr);
    EXPECT_EQ(ArrayItems<Texture*>(target->textures)[2], texture);
    EXPECT_EQ(target->pair.inner.ratio, 0.25f);
    EXPECT_TRUE(ScriptRuntime::StringEquals(target->pair.s.Get(), "inline"));
    EXPECT_EQ(target->bar->x, 11);
    EXPECT_EQ(target->counted->value, 12);
    EXPECT_EQ(target->hidden, 0);
    // Callbacks of nested classes: before the write of the source, after the read of the target.
    EXPECT_EQ(source->counted->before, 1);
    EXPECT_EQ(source->counted->after, 0);
    EXPECT_EQ(target->counted->after, 1);
    EXPECT_EQ(target->counted->before, 0);
    // Writing again gives the same bytes.
    EXPECT_EQ(ToVector(Write(Handle(target), Handle<Everything>(), 0, &cache)), ToVector(bytes));
    DestroyManagedCommandListCache(cache);
}

TEST_F(ManagedBinaryTransferTest, ValuesTakeTheirStoredWidthsAndAlignment)
{
    Foo* foo = New<Foo>();
    foo->a = 0x01020304;
    foo->b = ScriptRuntime::NewString("abc");
    // a (4), b: length 3, "abc", one zero byte, c: an empty list, d: x and a null reference (4 + 12).
    const dynamic_array<uint8_t> bytes = Write(Handle(foo), Handle<Foo>());
    const std::vector<uint8_t> expected = {4, 3, 2, 1, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ToVector(bytes), expected);
    EXPECT_EQ(foo->before, 1);
    EXPECT_EQ(foo->after, 0);
    // Writing filled the empty nested class field with a new instance; the list stays as it was.
    EXPECT_NE(foo->d.Get(), nullptr);
    EXPECT_EQ(foo->c.Get(), nullptr);

    // Small array elements lie packed; the alignment follows the array: 5 bytes take 8, 1 takes 4.
    Everything* five = New<Everything>();
    five->bytes = MakeArray(ClassOf<uint8_t>(), 5);
    Everything* one = New<Everything>();
    one->bytes = MakeArray(ClassOf<uint8_t>(), 1);
    EXPECT_EQ(Write(Handle(five), Handle<Everything>()).size(), Write(Handle(one), Handle<Everything>()).size() + 4);

    // The cloning option skips the callbacks.
    Foo* clone = New<Foo>();
    Read(bytes, Handle(clone), Handle<Foo>(), kIsCloningObject);
    EXPECT_EQ(clone->after, 0);
    EXPECT_EQ(clone->a, 0x01020304);
    Read(bytes, Handle(clone), Handle<Foo>());
    EXPECT_EQ(clone->after, 1);
    ASSERT_NE(clone->c.Get(), nullptr);
    EXPECT_EQ(clone->c->Count(), 0);
}

TEST_F(ManagedBinaryTransferTest, ReadingAListKeepsItsItemArrayWhenTheCountIsUnchanged)
{
    Everything* source = New<Everything>();
    source->list = List<int32_t>::Create();
    source->list->Add(1);
    source->list->Add(2);
    const dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Everything>());

    Everything* target = New<Everything>();
    target->list = List<int32_t>::Create();
    for (int k = 0; k < 3; ++k)
        target->list->Add(7);
    target->list->RemoveAt(2); // size 2, capacity 4
    const uint8_t* items = reinterpret_cast<const uint8_t*>(target->list.Get()) + ScriptRuntime::kObjectHeaderSize;
    Array* before = *reinterpret_cast<Array* const*>(items);
    Read(bytes, Handle(target), Handle<Everything>());
    EXPECT_EQ(*reinterpret_cast<Array* const*>(items), before);
    EXPECT_EQ(target->list->Get(1), 2);

    source->list->Add(3);
    Read(Write(Handle(source), Handle<Everything>()), Handle(target), Handle<Everything>());
    Array* after = *reinterpret_cast<Array* const*>(items);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetLength(), 3);
    EXPECT_EQ(target->list->Count(), 3);
}

TEST_F(ManagedBinaryTransferTest, CountsLargerThanTheDataLeftAreRefusedWithoutAllocating)
{
    // For each container field of Foo's layout a count no stream of this size could hold.
    struct Case
    {
        const char* name;
        size_t countOffset;
        int32_t count;
    };
    const Case cases[] = {
        {"string length", 4, 0x7FFFFFF0},
        {"list of vectors", 8, 100000000},
        {"negative list count", 8, -5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Foo* foo = New<Foo>();
        foo->b = ScriptRuntime::NewString("");
        dynamic_array<uint8_t> bytes = Write(Handle(foo), Handle<Foo>());
        std::memcpy(bytes.data() + c.countOffset, &c.count, sizeof(int32_t));
        Foo* target = New<Foo>();
        EXPECT_TRUE(Read(bytes, Handle(target), Handle<Foo>()));
        if (target->c.Get() != nullptr)
        {
            EXPECT_EQ(target->c->Count(), 0);
        }
    }

    // An array of nested classes: each element needs at least its own bytes.
    Everything* source = New<Everything>();
    source->pairs = MakeArray(ClassOf<Pair>(), 1);
    dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Everything>());
    Everything* probe = New<Everything>();
    probe->pairs = MakeArray(ClassOf<Pair>(), 1);
    ArrayItems<Pair>(probe->pairs)[0].a = 0x5AFE5AFE;
    const dynamic_array<uint8_t> marked = Write(Handle(probe), Handle<Everything>());
    size_t at = 0;
    for (size_t k = 0; k + 4 <= marked.size(); ++k)
        if (std::memcmp(marked.data() + k, "\xFE\x5A\xFE\x5A", 4) == 0)
            at = k;
    ASSERT_GT(at, 4u);
    const int32_t huge = 50000000;
    std::memcpy(bytes.data() + at - 4, &huge, sizeof(huge));
    Everything* target = New<Everything>();
    EXPECT_TRUE(Read(bytes, Handle(target), Handle<Everything>()));
    EXPECT_EQ(target->pairs.Get() != nullptr ? target->pairs->GetLength() : 0, 0);
}

TEST_F(ManagedBinaryTransferTest, AReferenceToAnObjectOfAnotherClassReadsAsNull)
{
    Object* meshObject = nullptr;
    Object* textureObject = nullptr;
    Mesh* mesh = MakeBound<Mesh>(meshObject);
    Texture* texture = MakeBound<Texture>(textureObject);
    // The stored ID names a mesh where the field holds a texture.
    Everything* source = New<Everything>();
    source->tex = texture;
    dynamic_array<uint8_t> bytes = Write(Handle(source), Handle<Everything>());
    const InstanceID textureID = textureObject->GetInstanceID();
    const InstanceID meshID = meshObject->GetInstanceID();
    size_t replaced = 0;
    for (size_t k = 0; k + 4 <= bytes.size(); ++k)
        if (std::memcmp(bytes.data() + k, &textureID, 4) == 0)
        {
            std::memcpy(bytes.data() + k, &meshID, 4);
            ++replaced;
        }
    ASSERT_EQ(replaced, 1u);
    Everything* target = New<Everything>();
    target->tex = texture;
    Read(bytes, Handle(target), Handle<Everything>());
    EXPECT_EQ(target->tex.GetRaw(), nullptr);
    EXPECT_NE(mesh, nullptr);

    // A destroyed object's ID resolves to nothing.
    // Reading on the loading thread looks the object up under the registry lock.
    Read(Write(Handle(source), Handle<Everything>()), Handle(target), Handle<Everything>(), kThreadedSerialization);
    EXPECT_EQ(target->tex.Get(), texture);
    texture->m_CachedPtr = nullptr;
    DeleteObjectImmediately(textureObject);
    Everything* again = New<Everything>();
    again->tex = texture;
    dynamic_array<uint8_t> dangling = Write(Handle(again), Handle<Everything>());
    Read(dangling, Handle(target), Handle<Everything>());
    EXPECT_EQ(target->tex.GetRaw(), nullptr);
}
} // namespace ManagedFieldTests

namespace ManagedFieldTests
{
namespace
{
dynamic_array<uint8_t> Ints(std::initializer_list<int32_t> values)
{
    dynamic_array<uint8_t> bytes;
    for (int32_t value : values)
        for (size_t k = 0; k < sizeof(value); ++k)
            bytes.push_back(reinterpret_cast<const uint8_t*>(&value)[k]);
    return bytes;
}
} // namespace

TEST_F(ManagedBinaryTransferTest, AFixedBufferTakesWhatFitsAndKeepsTheRest)
{
    FixedHost* host = New<FixedHost>();
    host->holder.head = 5;
    host->holder.values.FixedElementField = 1;
    host->holder.values.rest[2] = 4;
    // The buffer is stored as a four-element array after the struct's other field.
    EXPECT_EQ(ToVector(Write(Handle(host), Handle<FixedHost>())), ToVector(Ints({5, 4, 1, 0, 0, 4})));

    struct Case
    {
        const char* name;
        dynamic_array<uint8_t> bytes;
        int32_t expected[4];
    };
    const Case cases[] = {
        {"more stored than fit", Ints({7, 6, 10, 20, 30, 40, 50, 60}), {10, 20, 30, 40}},
        {"fewer stored", Ints({7, 2, 10, 20}), {10, 20, -3, -4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FixedHost* target = New<FixedHost>();
        target->holder.values.FixedElementField = -1;
        target->holder.values.rest[0] = -2;
        target->holder.values.rest[1] = -3;
        target->holder.values.rest[2] = -4;
        EXPECT_FALSE(Read(c.bytes, Handle(target), Handle<FixedHost>()));
        EXPECT_EQ(target->holder.head, 7);
        const int32_t got[4] = {target->holder.values.FixedElementField, target->holder.values.rest[0], target->holder.values.rest[1],
                                target->holder.values.rest[2]};
        EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(c.expected, c.expected + 4));
    }

    TypeTree tree;
    BuildTree(tree, Handle(host), Handle<FixedHost>(), "FixedHost");
    const TypeTreeIterator values = tree.Root().FindChildByPath("holder.values");
    ASSERT_FALSE(values.IsNull());
    EXPECT_STREQ(values.TypeName(), "vector");
    EXPECT_NE(values.GetNode().m_MetaFlag & 0x8000000u, 0u);
    EXPECT_EQ(ChildNames(values.FindChildByPath("Array")), (std::vector<std::string>{"size:int", "data:int"}));
}
} // namespace ManagedFieldTests
