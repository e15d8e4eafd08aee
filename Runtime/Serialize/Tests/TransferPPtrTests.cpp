#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

namespace
{
// One visitor that can act as writer, reader, layout recorder or remapper over a byte vector,
// with a small file-identifier table standing in for the persistent manager.
class PPtrVisitor
{
public:
    enum Kind
    {
        kWrite,
        kRead,
        kLayout,
        kRemap
    };

    PPtrVisitor(Kind kind, bool persistent) : m_Kind(kind), m_Persistent(persistent) {}

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            layout.push_back(std::string(name) + ":" + SerializeTraits<T>::GetTypeString() + ":" + std::to_string(sizeof(T)) + ":" +
                             std::to_string(flags));
            if (m_Kind == kWrite)
            {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(&data);
                bytes.insert(bytes.end(), p, p + sizeof(T));
            }
            else if (m_Kind == kRead)
            {
                if (m_Position + sizeof(T) <= bytes.size())
                    memcpy(&data, bytes.data() + m_Position, sizeof(T));
                m_Position += sizeof(T);
            }
        }
        else
        {
            layout.push_back(std::string(name) + ":" + SerializeTraits<T>::GetTypeString());
            SerializeTraits<T>::Transfer(data, *this);
        }
    }
    void Align() {}
    void SetVersion(int) {}
    bool IsVersionSmallerOrEqual(int) const { return false; }
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsReading() const { return m_Kind == kRead; }
    bool IsWriting() const { return m_Kind == kWrite; }
    bool ConvertEndianess() const { return false; }

    bool IsRemapPPtrTransfer() const { return m_Kind == kRemap; }
    InstanceID RemapInstanceID(InstanceID id)
    {
        visited.push_back(id);
        return id + 1000;
    }
    bool IsWriteBack() const { return writeBack; }
    bool IsPersistent() const { return m_Persistent; }
    void InstanceIDToFileIdentifier(InstanceID id, int32_t& fileID, int64_t& pathID)
    {
        fileID = id == 0 ? 0 : 2;
        pathID = id == 0 ? 0 : 100 + id;
    }
    InstanceID FileIdentifierToInstanceID(int32_t fileID, int64_t pathID)
    {
        return fileID == 0 && pathID == 0 ? 0 : static_cast<InstanceID>(pathID - 100);
    }

    std::vector<uint8_t> bytes;
    std::vector<std::string> layout;
    std::vector<InstanceID> visited;
    bool writeBack = false;

private:
    Kind m_Kind;
    bool m_Persistent;
    size_t m_Position = 0;
};

template <class T>
T ReadFrom(const std::vector<uint8_t>& bytes, bool persistent, T initial)
{
    PPtrVisitor reader(PPtrVisitor::kRead, persistent);
    reader.bytes = bytes;
    reader.Transfer(initial, "p");
    return initial;
}
} // namespace

TEST(TransferPPtr, LayoutNamesTheClassAndBothIdentifiers)
{
    PPtr<Object> p;
    PPtrVisitor layout(PPtrVisitor::kLayout, false);
    layout.Transfer(p, "m_Target");
    const std::vector<std::string> expected = {"m_Target:PPtr<Object>", "m_FileID:int:4:8388609", "m_PathID:SInt64:8:8388609"};
    EXPECT_EQ(layout.layout, expected);
}

TEST(TransferPPtr, WithoutThePersistentFlagTheFileIDIsTheInstanceID)
{
    PPtr<Object> p = PPtr<Object>::FromInstanceID(-1234);
    PPtrVisitor writer(PPtrVisitor::kWrite, false);
    writer.Transfer(p, "p");
    ASSERT_EQ(writer.bytes.size(), 12u);
    int32_t fileID;
    int64_t pathID;
    memcpy(&fileID, writer.bytes.data(), 4);
    memcpy(&pathID, writer.bytes.data() + 4, 8);
    EXPECT_EQ(fileID, -1234);
    EXPECT_EQ(pathID, 0);
    EXPECT_EQ(ReadFrom(writer.bytes, false, PPtr<Object>()).GetInstanceID(), -1234);
}

TEST(TransferPPtr, PersistentDataGoesThroughFileIdentifiers)
{
    PPtr<Object> p = PPtr<Object>::FromInstanceID(42);
    PPtrVisitor writer(PPtrVisitor::kWrite, true);
    writer.Transfer(p, "p");
    int32_t fileID;
    int64_t pathID;
    memcpy(&fileID, writer.bytes.data(), 4);
    memcpy(&pathID, writer.bytes.data() + 4, 8);
    EXPECT_EQ(fileID, 2);
    EXPECT_EQ(pathID, 142);
    EXPECT_EQ(ReadFrom(writer.bytes, true, PPtr<Object>()).GetInstanceID(), 42);
}

TEST(TransferPPtr, AbsentFieldsKeepOrClearTheReference)
{
    // No data at all: the non-persistent reader keeps the current ID, the persistent one reads 0.
    const std::vector<uint8_t> none;
    EXPECT_EQ(ReadFrom(none, false, PPtr<Object>::FromInstanceID(7)).GetInstanceID(), 7);
    EXPECT_EQ(ReadFrom(none, true, PPtr<Object>::FromInstanceID(7)).GetInstanceID(), 0);
}

TEST(TransferPPtr, RemapVisitsTheIDAndWritesBackOnlyWhenAsked)
{
    PPtr<Object> p = PPtr<Object>::FromInstanceID(5);
    PPtrVisitor look(PPtrVisitor::kRemap, false);
    look.Transfer(p, "p");
    EXPECT_EQ(look.visited, std::vector<InstanceID>{5});
    EXPECT_EQ(p.GetInstanceID(), 5);
    EXPECT_TRUE(look.layout.size() == 1u); // no basic fields visited

    PPtrVisitor change(PPtrVisitor::kRemap, false);
    change.writeBack = true;
    change.Transfer(p, "p");
    EXPECT_EQ(p.GetInstanceID(), 1005);
}
