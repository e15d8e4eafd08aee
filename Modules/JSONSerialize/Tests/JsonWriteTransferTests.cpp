#include "Modules/JSONSerialize/JsonWriteTransfer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/TransferAnimationCurve.h"

namespace
{
std::string Render(JsonWriteTransfer& writer, int pretty = 0)
{
    core::string text;
    writer.OutputToString(text, pretty);
    return text.c_str();
}

struct Inner
{
    int32_t a = 7;
    core::string label = "in";
};
} // namespace

template <>
struct SerializeTraits<Inner> : SerializeTraitsBase<Inner>
{
    static const char* GetTypeString() { return "Inner"; }
    template <class TransferFunction>
    static void Transfer(Inner& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.a, "a");
        transfer.Transfer(data.label, "label");
    }
};

namespace
{
TEST(JsonWriteTransfer, EmptyWriterRendersAnEmptyObject)
{
    JsonWriteTransfer writer;
    EXPECT_EQ("{}", Render(writer));
    EXPECT_EQ("{}", Render(writer, 1));
}

TEST(JsonWriteTransfer, NumberForms)
{
    struct Case
    {
        double value;
        bool asFloat;
        const char* text;
    };
    const Case cases[] = {
        {0.5, true, "0.5"},
        {0.1, true, "0.10000000149011612"},
        {5.0, true, "5.0"},
        {0.0, true, "0.0"},
        {1e21, false, "1e21"},
        {0.001, false, "0.001"},
        {1.5e-7, false, "1.5e-7"},
        {1234.5, false, "1234.5"},
        {-2.0, false, "-2.0"},
    };
    for (const Case& c : cases)
    {
        JsonWriteTransfer writer;
        if (c.asFloat)
        {
            float value = static_cast<float>(c.value);
            writer.Transfer(value, "v");
        }
        else
        {
            double value = c.value;
            writer.Transfer(value, "v");
        }
        EXPECT_EQ(std::string("{\"v\":") + c.text + "}", Render(writer)) << c.value;
    }

    JsonWriteTransfer special;
    float nan = std::numeric_limits<float>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    double negInf = -inf;
    special.Transfer(nan, "nan");
    special.Transfer(inf, "inf");
    special.Transfer(negInf, "negInf");
    EXPECT_EQ("{\"nan\":NaN,\"inf\":Infinity,\"negInf\":-Infinity}", Render(special));
}

TEST(JsonWriteTransfer, IntegerBooleanAndHexForms)
{
    JsonWriteTransfer writer;
    int64_t one = 1;
    uint64_t big = 0x0123456789abcdefull;
    int64_t negative = -5;
    uint8_t byte = 2;
    uint8_t flag = 2;
    bool yes = true;
    int16_t small = -3;
    uint32_t unsignedValue = 4000000000u;
    writer.TransferField(one, "hex", kJsonHex64);
    writer.TransferField(big, "bigHex", kJsonHex64);
    writer.Transfer(negative, "negative");
    writer.Transfer(byte, "byte");
    writer.TransferField(flag, "flag", kJsonBoolFromByte);
    writer.Transfer(yes, "yes");
    writer.Transfer(small, "small");
    writer.Transfer(unsignedValue, "u");
    EXPECT_EQ("{\"hex\":\"0100000000000000\",\"bigHex\":\"efcdab8967452301\",\"negative\":-5,\"byte\":2,"
              "\"flag\":true,\"yes\":true,\"small\":-3,\"u\":4000000000}",
        Render(writer));
}

TEST(JsonWriteTransfer, StringsAreEscapedAsTheWriterDoes)
{
    JsonWriteTransfer writer;
    core::string text("quote\" back\\ slash/ \b\t\n\f\r \x01 \xc3\xa9");
    writer.Transfer(text, "s");
    EXPECT_EQ("{\"s\":\"quote\\\" back\\\\ slash/ \\b\\t\\n\\f\\r \\u0001 \xc3\xa9\"}", Render(writer));
}

TEST(JsonWriteTransfer, ContainersCompactAndPretty)
{
    JsonWriteTransfer writer;
    dynamic_array<int32_t> values;
    values.push_back(1);
    values.push_back(2);
    values.push_back(3);
    writer.Transfer(values, "v");
    EXPECT_EQ("{\"v\":[1,2,3]}", Render(writer));
    EXPECT_EQ("{\n    \"v\": [\n        1,\n        2,\n        3\n    ]\n}", Render(writer, 1));
    // Rendering twice gives the same text.
    EXPECT_EQ("{\"v\":[1,2,3]}", Render(writer));

    JsonWriteTransfer empty;
    dynamic_array<float> none;
    empty.TransferArray(none, "none");
    EXPECT_EQ("{\"none\":[]}", Render(empty));
}

TEST(JsonWriteTransfer, CompoundTypesNestWithTheirVersion)
{
    JsonWriteTransfer writer;
    Inner inner;
    dynamic_array<Inner> list;
    list.push_back(inner);
    writer.Transfer(inner, "inner");
    writer.Transfer(list, "list");
    EXPECT_EQ("{\"inner\":{\"serializedVersion\":\"2\",\"a\":7,\"label\":\"in\"},"
              "\"list\":[{\"serializedVersion\":\"2\",\"a\":7,\"label\":\"in\"}]}",
        Render(writer));
}

TEST(JsonWriteTransfer, RepeatedNamesSkippedFieldsAndNestedObjects)
{
    int32_t first = 1, second = 2, marked = 3;
    for (uint32_t options : {0u, static_cast<uint32_t>(kJsonSkipMarkedFields)})
    {
        JsonWriteTransfer writer(options);
        writer.Transfer(first, "x");
        writer.Transfer(second, "x");
        writer.TransferField(marked, "marked", kJsonSkippableField);
        writer.BeginObject("histogram");
        writer.EndObject();
        writer.BeginObject("outer");
        writer.BeginObject(nullptr);
        writer.Transfer(first, "deep");
        writer.EndObject();
        writer.EndObject();
        const std::string markedText = options == 0 ? "\"marked\":3," : "";
        EXPECT_EQ("{\"x\":1,\"x\":2," + markedText + "\"histogram\":{},\"outer\":{\"\":{\"deep\":1}}}", Render(writer));
    }
}

TEST(JsonWriteTransfer, KeyframeBeginsWithItsVersion)
{
    JsonWriteTransfer writer;
    KeyframeTpl<float> key;
    writer.Transfer(key, "key");
    EXPECT_EQ(0u, Render(writer).find("{\"key\":{\"serializedVersion\":\"3\""));
}
} // namespace
