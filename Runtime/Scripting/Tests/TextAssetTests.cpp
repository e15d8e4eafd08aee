#include "Runtime/Scripting/TextAsset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class TextAssetTest : public ScriptingBridgeFixture
{
protected:
    TextAsset* Make()
    {
        return static_cast<TextAsset*>(Object::CreateByType(TextAsset::GetTypeStatic(), TextAsset::GetTypeStatic()));
    }
};

const char kBinary[] = {'a', '\0', 'b', '\xff', '\xfe'}; // zero byte, not UTF-8

TEST_F(TextAssetTest, ContentWithZeroBytesSurvivesTheStoredFormAndTheBytesAccessor)
{
    TextAsset* source = Make();
    source->SetName("table");
    source->SetText(kBinary, sizeof(kBinary));
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        source->TransferWrite(writer);
        writer.GetCachedWriter().Finish();
    }
    // Name: count + 5 bytes padded; content: count + 5 bytes padded.
    EXPECT_EQ(bytes.size(), 4u + 8u + 4u + 8u);

    TextAsset* copy = Make();
    MemoryCacheReader in(bytes);
    BinaryReadTransfer reader;
    reader.GetCachedReader().Start(in, 0, bytes.size());
    copy->TransferRead(reader);
    EXPECT_EQ(reader.GetCachedReader().Finish(), bytes.size());
    EXPECT_STREQ(copy->GetName(), "table");
    ASSERT_EQ(copy->GetText().size(), sizeof(kBinary));
    EXPECT_EQ(std::memcmp(copy->GetText().data(), kBinary, sizeof(kBinary)), 0);

    ScriptingObjectPtr array = copy->GetBytesArray();
    ASSERT_EQ(ScriptingArrayLength(array), static_cast<int32_t>(sizeof(kBinary)));
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(array, 0, 1), kBinary, sizeof(kBinary)), 0);
    EXPECT_EQ(ScriptingObjectGetClass(array),
              reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::GetArrayClass(
                  reinterpret_cast<ScriptRuntime::ScriptClass*>(GetCommonScriptingClasses().byte), 1)));
}

TEST_F(TextAssetTest, AnEmptyTextGivesAnEmptyArrayAndItsTypeTreeDescribesTheContentAsText)
{
    TextAsset* asset = Make();
    EXPECT_TRUE(asset->GetText().empty());
    ScriptingObjectPtr array = asset->GetBytesArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingArrayLength(array), 0);

    TypeTree tree;
    BuildObjectTypeTree(*asset, tree, 0);
    TypeTreeIterator script = tree.Root().FindChildByPath("m_Script");
    EXPECT_STREQ(script.TypeName(), "string");
    EXPECT_EQ(static_cast<uint32_t>(script.GetNode().m_MetaFlag) & 0x4000001u, 0x4000001u);
    EXPECT_STREQ(tree.Root().TypeName(), "TextAsset");
}
} // namespace
