#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/StoredTypeConverters.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class ConvertedClassThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(ConvertedClassThing, Object)
public:
    ConvertedClassThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(ConvertedClassThing, 30325, kTypeNoFlags)

namespace
{
// Reads one stored member of storedType (raw bytes given) as a member of requestedType.
template <class Declared>
bool Convert(const char* storedType, int byteSize, std::vector<uint8_t> raw, const char* requestedType, Declared& out, uint32_t options = 0)
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "Holder");
    tree.SetMemberName(tree.Root(), "Base");
    TypeTreeIterator child = tree.AddChild(tree.Root());
    tree.SetTypeName(child, storedType);
    tree.SetMemberName(child, "v");
    tree.GetNode(child).m_ByteSize = byteSize;
    dynamic_array<uint8_t> bytes;
    bytes.assign(raw.begin(), raw.end());
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(options);
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    transfer.BeginField("Base", "Holder", nullptr, true);
    StoredTypeConverter converter = nullptr;
    int answer = transfer.BeginField("v", requestedType, &converter, false);
    EXPECT_EQ(ConvertingReadTransfer::kNeedsConversion, answer);
    bool converted = converter != nullptr && converter(&out, transfer);
    transfer.EndField();
    transfer.EndField();
    return converted;
}

std::vector<uint8_t> Le(uint64_t v, int n)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}
} // namespace

TEST(StoredTypeConverters, IntegerWideningNarrowingAndBool)
{
    RegisterStoredTypeConverters();
    struct Case
    {
        const char* stored;
        int size;
        uint64_t raw;
        const char* declared;
        uint64_t expected;
    } cases[] = {
        {"int", 4, 0xFFFFFFFF, "unsigned int", 4294967295u},
        {"int", 4, 0xFFFFFFFF, "UInt8", 255},
        {"int", 4, 0xFFFFFFFF, "bool", 1},
        {"int", 4, 0, "bool", 0},
        {"SInt8", 1, 0xFE, "UInt64", 18446744073709551614ull},
        {"UInt8", 1, 254, "SInt64", 254},
        {"UInt16", 2, 0xFFFF, "SInt16", 0xFFFF},
        {"SInt16", 2, 0x8000, "int", 0xFFFF8000},
        {"unsigned int", 4, 0x80000000, "UInt64", 0x80000000},
        {"UInt64", 8, 0x1122334455667788, "UInt16", 0x7788},
        {"bool", 1, 1, "int", 1},
    };
    // Same-name pairs are registered too (a reader may ask for them explicitly).
    EXPECT_NE(nullptr, FindStoredTypeConverter("bool", "bool"));
    EXPECT_NE(nullptr, FindStoredTypeConverter("int", "int"));
    for (const Case& c : cases)
    {
        uint64_t out = 0;
        ASSERT_TRUE(Convert(c.stored, c.size, Le(c.raw, c.size), c.declared, out)) << c.stored << "->" << c.declared;
        int declaredSize = strcmp(c.declared, "UInt64") == 0 || strcmp(c.declared, "SInt64") == 0 ? 8
                           : strcmp(c.declared, "int") == 0 || strcmp(c.declared, "unsigned int") == 0 ? 4
                           : strcmp(c.declared, "UInt16") == 0 || strcmp(c.declared, "SInt16") == 0 ? 2 : 1;
        uint64_t mask = declaredSize == 8 ? ~0ull : ((1ull << (8 * declaredSize)) - 1);
        EXPECT_EQ(c.expected & mask, out & mask) << c.stored << "->" << c.declared;
        EXPECT_EQ(0u, out & ~mask) << "wrote past the member: " << c.stored << "->" << c.declared;
    }
}

TEST(StoredTypeConverters, FloatingPointConversions)
{
    RegisterStoredTypeConverters();
    float f = 0;
    ASSERT_TRUE(Convert("int", 4, Le(static_cast<uint32_t>(-3), 4), "float", f));
    EXPECT_EQ(-3.0f, f);
    double d = 0;
    uint32_t oneAndHalf = 0x3FC00000;
    ASSERT_TRUE(Convert("float", 4, Le(oneAndHalf, 4), "double", d));
    EXPECT_EQ(1.5, d);
    // A big-endian double is swapped as one 8-byte value before it is narrowed.
    double stored = 0.1;
    uint64_t bits;
    memcpy(&bits, &stored, 8);
    std::vector<uint8_t> bigEndian;
    for (int i = 7; i >= 0; --i)
        bigEndian.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    ASSERT_TRUE(Convert("double", 8, bigEndian, "float", f, kSwapEndianess));
    EXPECT_EQ(0.1f, f);
}

TEST(StoredTypeConverters, PairsWithoutConverterKeepTheMember)
{
    RegisterStoredTypeConverters();
    int32_t keep = 41;
    EXPECT_FALSE(Convert("SInt64", 8, Le(5, 8), "int", keep));
    EXPECT_FALSE(Convert("float", 4, Le(0x3FC00000, 4), "int", keep));
    EXPECT_EQ(41, keep);
}

TEST(StoredTypeConverters, ClassIDsBecomeTypeRecords)
{
    RegisterStoredTypeConverters();
    struct Case
    {
        const char* stored;
        int size;
        uint64_t raw;
    } nulls[] = {{"UInt16", 2, 0xFFFF}, {"SInt16", 2, 0xFFFF}, {"int", 4, 0xFFFFFFFF}, {"unsigned int", 4, 0xFFFFFFFF}};
    for (const Case& c : nulls)
    {
        const TypeRecord* type = reinterpret_cast<const TypeRecord*>(1);
        ASSERT_TRUE(Convert(c.stored, c.size, Le(c.raw, c.size), "Type*", type)) << c.stored;
        EXPECT_EQ(nullptr, type) << c.stored;
    }

    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(RegisterObjectClass<ConvertedClassThing>("SerializeTests"));
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    for (const Case& c : {Case{"UInt16", 2, 114}, Case{"int", 4, 114}, Case{"SInt16", 2, 1}, Case{"UInt16", 2, 30325}, Case{"int", 4, 30325}})
    {
        const TypeRecord* type = nullptr;
        ASSERT_TRUE(Convert(c.stored, c.size, Le(c.raw, c.size), "Type*", type)) << c.stored;
        ASSERT_NE(nullptr, type) << c.stored;
        EXPECT_EQ(static_cast<int32_t>(c.raw), type->classID) << c.stored;
        const TypeRecord* registered = TypeRegistry::FindTypeByClassID(static_cast<int32_t>(c.raw));
        EXPECT_EQ(registered != nullptr ? registered : TypeRegistry::FindTypeOrPlaceholder(static_cast<int32_t>(c.raw)), type) << c.stored;
    }
    EXPECT_EQ(ConvertedClassThing::GetTypeStatic(), TypeRegistry::FindTypeByClassID(30325));
    // A ClassID no class has gives the registry's placeholder for it.
    const TypeRecord* unknown = nullptr;
    ASSERT_TRUE(Convert("int", 4, Le(999999, 4), "Type*", unknown));
    EXPECT_EQ(TypeRegistry::FindTypeOrPlaceholder(999999), unknown);
}

TEST(StoredTypeConverters, ClearingEmptiesTheTableForGood)
{
    RegisterStoredTypeConverters();
    EXPECT_NE(nullptr, FindStoredTypeConverter("int", "UInt16"));
    ClearStoredTypeConverters();
    EXPECT_EQ(nullptr, FindStoredTypeConverter("int", "UInt16"));
    RegisterStoredTypeConverters();
    EXPECT_EQ(nullptr, FindStoredTypeConverter("int", "UInt16"));
}
