// Test support for the input code: a transfer visitor that writes, reads or records the layout
// of stored fields (basic values, texts and arrays), and a fixture with the object model and a
// time manager on a driven clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"

class TestTransfer
{
public:
    enum Mode
    {
        kWrite,
        kRead,
        kRecord
    };
    explicit TestTransfer(Mode mode) : m_Mode(mode) {}

    std::vector<uint8_t> bytes;
    std::vector<std::string> layout; // "depth name type", and "align" / "version n" markers
    int storedVersion = 2;           // the version reading claims the data has

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        layout.push_back(std::to_string(m_Depth) + " " + name + " " + SerializeTraits<T>::GetTypeString());
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            Basic(data);
        }
        else
        {
            ++m_Depth;
            SerializeTraits<T>::Transfer(data, *this);
            --m_Depth;
        }
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        using Element = typename Container::value_type;
        int32_t count = static_cast<int32_t>(data.size());
        layout.push_back(std::to_string(m_Depth) + " Array Array");
        Basic(count);
        if (m_Mode == kRead)
            data.resize(static_cast<size_t>(count));
        ++m_Depth;
        if (m_Mode == kRecord)
        {
            Element element{};
            Transfer(element, "data");
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
            {
                Element& element = data[i];
                if constexpr (SerializeTraits<Element>::IsBasicType())
                    Basic(element);
                else
                    Transfer(element, "data");
            }
        }
        --m_Depth;
    }

    void Align()
    {
        layout.push_back("align");
        if (m_Mode == kWrite)
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);
        else if (m_Mode == kRead)
            m_Position = (m_Position + 3) & ~size_t(3);
    }
    void SetVersion(int version) { layout.push_back("version " + std::to_string(version)); }
    bool IsVersionSmallerOrEqual(int version) const { return m_Mode == kRead && storedVersion <= version; }
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsReading() const { return m_Mode == kRead; }
    bool IsWriting() const { return m_Mode == kWrite; }
    bool ConvertEndianess() const { return false; }

    void Rewind(Mode mode)
    {
        m_Mode = mode;
        m_Position = 0;
        layout.clear();
    }

private:
    template <class T>
    void Basic(T& value)
    {
        if (m_Mode == kWrite)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), p, p + sizeof(T));
        }
        else if (m_Mode == kRead)
        {
            ASSERT_LE(m_Position + sizeof(T), bytes.size());
            std::memcpy(&value, bytes.data() + m_Position, sizeof(T));
            m_Position += sizeof(T);
        }
    }

    Mode m_Mode;
    size_t m_Position = 0;
    int m_Depth = 0;
};

namespace inputtest
{
inline double s_Now = 0.0;
inline double Clock()
{
    return s_Now;
}
} // namespace inputtest

// The object model with the input manager's class start-up run, and a time manager in the
// manager table on a driven clock.
class InputFixture : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        TypeRegistry::RunStartUpCallbacks();
        inputtest::s_Now = 10.0;
        TimeManager::SetTimeSource(&inputtest::Clock);
        m_Time = static_cast<TimeManager*>(Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
        m_Input = static_cast<InputManager*>(Object::CreateByType(InputManager::GetTypeStatic(), InputManager::GetTypeStatic()));
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Input, nullptr);
        SetGlobalManager(kTimeManagerIndex, m_Time);
        SetGlobalManager(kInputManagerIndex, m_Input);
        // Past the skipped frame and the default-step frame after a reset.
        Tick(0.1);
        Tick(0.1);
    }
    void TearDown() override
    {
        DeleteObjectImmediately(m_Input);
        DeleteObjectImmediately(m_Time);
        TimeManager::SetTimeSource(nullptr);
        TypeRegistry::RunShutDownCallbacks();
        ObjectModelFixture::TearDown();
    }

    // One frame of `seconds`: time, then input processing, then the end of the frame.
    void Tick(double seconds)
    {
        inputtest::s_Now += seconds;
        m_Time->Update();
    }
    void Frame(double seconds = 0.1)
    {
        Tick(seconds);
        m_Input->ProcessInput();
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};
