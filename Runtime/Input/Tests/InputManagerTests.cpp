#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Input/JoystickNames.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
TEST(KeyCodeNames, FixedNamesAcrossTheTable)
{
    struct Case
    {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {0, ""},       {7, ""},          {8, "backspace"},  {13, "return"},       {27, "escape"},
        {32, "space"}, {33, "!"},        {48, "0"},         {64, "@"},            {65, ""},
        {90, ""},      {91, "["},        {97, "a"},         {126, "~"},           {127, "delete"},
        {128, ""},     {159, ""},        {160, "world 0"},  {255, "world 95"},    {256, "[0]"},
        {265, "[9]"},  {266, "[.]"},     {271, "enter"},    {272, "equals"},      {273, "up"},
        {281, "page down"}, {282, "f1"}, {296, "f15"},      {297, ""},            {299, ""},
        {300, "numlock"}, {303, "right shift"}, {310, "left cmd"}, {322, "undo"}, {323, "mouse 0"},
        {329, "mouse 6"}, {330, "joystick button 0"}, {349, "joystick button 19"},
        {350, "joystick 1 button 0"}, {669, "joystick 16 button 19"}, {670, ""}, {-1, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(KeyToString(c.code), c.name) << c.code;
        if (c.name[0] != '\0')
        {
            EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
        }
    }
    EXPECT_EQ(StringToKey(""), kKeyNone);
    EXPECT_EQ(StringToKey(nullptr), kKeyNone);
    EXPECT_EQ(StringToKey("no such key"), kKeyNone);
}

TEST(KeyCodeNames, EveryNamedCodeRoundTripsThroughTheMap)
{
    InitializeKeyNameMap();
    for (int code = 1; code < kKeyCodeCount; ++code)
    {
        if (KeyToString(code)[0] != '\0')
        {
            EXPECT_EQ(StringToKey(KeyToString(code)), code) << code;
        }
    }
    CleanupKeyNameMap();
}

TEST(KeyCodeNames, JoystickButtonCodes)
{
    InitializeKeyNameMap();
    struct Case
    {
        int joystick, button, code;
    };
    const Case cases[] = {{0, 0, 330}, {0, 19, 349}, {1, 0, 350}, {16, 19, 669},
                          {17, 0, 0},  {-1, 0, 0},   {0, 20, 0},  {3, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(JoystickButtonToKey(c.joystick, c.button), c.code) << c.joystick << " " << c.button;
    CleanupKeyNameMap();
}

using InputManagerTest = InputFixture;

TEST_F(InputManagerTest, DefaultAxes)
{
    const auto& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                           "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1",
                           "Fire2", "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < axes.size(); ++i)
    {
        EXPECT_STREQ(axes[i].m_Name.c_str(), names[i]);
        EXPECT_EQ(axes[i].nameHash, core::HashString(names[i]));
    }
    EXPECT_EQ(axes[0].positiveButton, kKeyRightArrow);
    EXPECT_EQ(axes[0].altNegativeButton, 'a');
    EXPECT_EQ(axes[2].altPositiveButton, kKeyMouse0);
    EXPECT_EQ(axes[2].negativeButton, kKeyNone);
    EXPECT_EQ(axes[10].type, kAxisJoystick);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_FLOAT_EQ(axes[10].dead, 0.19f);
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_EQ(axes[16].positiveButton, kKeyKeypadEnter);
    EXPECT_EQ(axes[17].altPositiveButton, kKeyJoystickButton0 + 1);
}

TEST_F(InputManagerTest, ButtonAxisRisesAndFallsToZero)
{
    m_Input->SetKeyState(kKeyRightArrow, true);
    float previous = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.1);
        const float v = m_Input->GetAxis("Horizontal");
        EXPECT_NEAR(v, std::min(1.0f, previous + 0.3f), 1e-4);
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
        previous = v;
        m_Input->EndFrame();
    }
    for (int i = 0; i < 4; ++i)
        Frame(0.1);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);
    m_Input->SetKeyState(kKeyRightArrow, false);
    for (int i = 0; i < 10; ++i)
    {
        Frame(0.1);
        EXPECT_GE(m_Input->GetAxis("Horizontal"), 0.0f);
    }
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, SnapAndOpposingButtons)
{
    InputAxis& horizontal = m_Input->GetAxes()[0];
    // Pressing left against a positive value jumps to 0 first, then falls.
    horizontal.value = 0.5f;
    m_Input->SetKeyState(kKeyLeftArrow, true);
    Frame(0.1);
    EXPECT_EQ(horizontal.value, 0.0f);
    Frame(0.1);
    EXPECT_NEAR(horizontal.value, -0.3f, 1e-4);
    // Both held: the value freezes with a raw value of 0.
    m_Input->SetKeyState('d', true);
    Frame(0.1);
    Frame(0.1);
    EXPECT_NEAR(horizontal.value, -0.3f, 1e-4);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, WithoutSnapGravityHelpsTurnAround)
{
    InputAxis& axis = m_Input->GetAxes()[0];
    axis.snap = false;
    axis.value = 0.5f;
    m_Input->SetKeyState(kKeyLeftArrow, true);
    Frame(0.1);
    // Sensitivity 3 and gravity 3 both pull while the value is still positive.
    EXPECT_NEAR(axis.value, 0.5f - 0.3f - 0.3f, 1e-4);
}

TEST_F(InputManagerTest, JoystickAxisDeadZoneAndInvert)
{
    struct Case
    {
        float stick;
        float expected;
    };
    const Case cases[] = {
        {0.5f, -(0.5f - 0.19f) / 0.81f}, {0.19f, 0.0f}, {-0.1f, 0.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {3.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        m_Input->SetJoystickPosition(2, 1, c.stick);
        Frame();
        const InputAxis& vertical = m_Input->GetAxes()[10];
        EXPECT_NEAR(vertical.value, c.expected, 1e-5) << c.stick;
        EXPECT_EQ(vertical.rawValue, -c.stick);
    }
}

TEST_F(InputManagerTest, DeadZoneOfOneNeverDividesByZero)
{
    struct Case
    {
        float scaled, dead, expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, -1.0f}, {0.99f, 1.0f, 0.0f},
        {1.0f, 1.5f, 0.0f},  {0.5f, 1.5f, 0.0f},   {0.5f, 0.0f, 0.5f},
        {0.0f, 0.0f, 0.0f},  {-0.6f, 0.2f, -0.5f},
    };
    for (const Case& c : cases)
    {
        const float v = ApplyJoystickDeadZone(c.scaled, c.dead);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(v, c.expected, 1e-6) << c.scaled << " " << c.dead;
    }
}

TEST_F(InputManagerTest, JoystickRowZeroTakesLargestMagnitude)
{
    m_Input->SetJoystickPosition(3, 0, 0.4f);
    m_Input->SetJoystickPosition(5, 0, -0.7f);
    m_Input->SetJoystickPosition(16, 0, 0.7f); // ties keep the first
    m_Input->SetJoystickPosition(0, 0, 0.9f);  // row 0 is recomputed
    m_Input->SetJoystickPosition(17, 0, 1.0f); // dropped
    m_Input->SetJoystickPosition(1, 28, 1.0f); // dropped
    m_Input->SetJoystickPosition(-1, 0, 1.0f); // dropped
    Frame();
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 0), -0.7f);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -(0.7f - 0.19f) / 0.81f, 1e-5);
}

TEST_F(InputManagerTest, MouseAxesAreScaled)
{
    m_Input->SetMouseMotion(10.0f, -4.0f, 1.0f, 2.0f);
    Frame();
    EXPECT_NEAR(m_Input->GetAxis("Mouse X"), 1.0f, 1e-6);
    EXPECT_NEAR(m_Input->GetAxisRaw("Mouse X"), 1.0f, 1e-6);
    EXPECT_NEAR(m_Input->GetAxis("Mouse Y"), -0.4f, 1e-6);
    EXPECT_NEAR(m_Input->GetAxis("Mouse ScrollWheel"), 0.2f, 1e-6);
    EXPECT_EQ(m_Input->GetMouseScrollDelta().x, 1.0f);
}

TEST_F(InputManagerTest, SharedNamesAndButtonTransitions)
{
    m_Input->SetKeyState(kKeyJoystickButton0, true);
    Frame();
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonDown("Submit"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire2"));
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X"));
    EXPECT_FALSE(m_Input->GetButtonDown("nothing"));
    EXPECT_EQ(m_Input->GetAxis("nothing"), 0.0f);
    EXPECT_EQ(m_Input->GetAxis("Fire1"), 1.0f);

    // Two axes share the name: the larger magnitude wins.
    m_Input->GetAxes()[2].value = 0.25f;
    m_Input->GetAxes()[11].value = -0.5f;
    EXPECT_EQ(m_Input->GetAxis("Fire1"), -0.5f);

    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));
    EXPECT_TRUE(m_Input->GetKey(kKeyJoystickButton0));
    m_Input->SetKeyState(kKeyJoystickButton0, false);
    EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
    EXPECT_TRUE(m_Input->GetKeyUp(kKeyJoystickButton0));
    EXPECT_FALSE(m_Input->GetKey(kKeyJoystickButton0));
}

TEST_F(InputManagerTest, KeyStateTransitionsAndRange)
{
    m_Input->SetKeyState(kKeyMouse0 + 1, true);
    EXPECT_TRUE(m_Input->GetMouseButtonDown(1));
    EXPECT_TRUE(m_Input->GetMouseButton(1));
    // A repeated down is not a new press.
    m_Input->EndFrame();
    m_Input->SetKeyState(kKeyMouse0 + 1, true);
    EXPECT_FALSE(m_Input->GetMouseButtonDown(1));
    // Releasing a key that was never held is not a release.
    m_Input->SetKeyState(kKeySpace, false);
    EXPECT_FALSE(m_Input->GetKeyUp(kKeySpace));

    const int bad[] = {-1, kKeyCodeCount, kKeyCodeCount + 31, 1 << 20, -(1 << 20)};
    for (int code : bad)
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code));
        EXPECT_FALSE(m_Input->GetKeyDown(code));
    }
    EXPECT_FALSE(m_Input->GetMouseButton(7));
    EXPECT_FALSE(m_Input->GetMouseButton(-1));
}

TEST_F(InputManagerTest, ResetAndEndFrame)
{
    m_Input->SetKeyState(kKeyRightArrow, true);
    m_Input->SetJoystickPosition(1, 0, 0.5f);
    m_Input->SetMouseMotion(1, 2, 3, 4);
    m_Input->SetPointerPosition(Vector2f(5, 6));
    m_Input->AppendTypedText("abc");
    Frame();
    m_Input->GetAxes()[0].rawValue = 0.75f;

    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetKeyDown(kKeyRightArrow));
    EXPECT_TRUE(m_Input->GetKey(kKeyRightArrow));
    EXPECT_EQ(m_Input->GetMouseMotion()[2], 0.0f);
    EXPECT_TRUE(m_Input->GetTypedText().empty());

    m_Input->ResetInputAxes();
    EXPECT_EQ(m_Input->GetAxes()[0].value, 0.0f);
    EXPECT_EQ(m_Input->GetAxes()[0].rawValue, 0.75f);
    EXPECT_FALSE(m_Input->GetKey(kKeyRightArrow));
    EXPECT_EQ(m_Input->GetJoystickPosition(1, 0), 0.0f);
    EXPECT_EQ(m_Input->GetPointerPosition().x, 5.0f);

    m_Input->GetAxes().clear();
    m_Input->SetCompositionText("compose");
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxes().size(), 18u);
    EXPECT_TRUE(m_Input->GetCompositionText().empty());
}

TEST_F(InputManagerTest, QuitRequests)
{
    m_Input->QuitApplication(3);
    EXPECT_TRUE(m_Input->IsQuitRequested());
    EXPECT_TRUE(m_Input->IsStopRequested());
    EXPECT_EQ(m_Input->GetExitCode(), 3);
    m_Input->CancelQuitApplication();
    EXPECT_FALSE(m_Input->IsQuitRequested());
    EXPECT_FALSE(m_Input->IsStopRequested());
    EXPECT_EQ(m_Input->GetExitCode(), 0);
    EXPECT_EQ(GetInputManager(), m_Input);
    EXPECT_EQ(GetInputManagerPtr(), m_Input);
}

TEST_F(InputManagerTest, StoredFormLayout)
{
    TestTransfer recorder(TestTransfer::kRecord);
    m_Input->Transfer(recorder);
    const std::vector<std::string> expected = {
        "version 2", "0 m_Axes vector", "1 Array Array", "2 data InputAxis", "version 3",
        "3 m_Name string", "4 Array Array", "5 data char", "align", "3 descriptiveName string", "4 Array Array", "5 data char", "align",
        "3 descriptiveNegativeName string", "4 Array Array", "5 data char", "align", "3 negativeButton string", "4 Array Array",
        "5 data char", "align", "3 positiveButton string", "4 Array Array", "5 data char", "align", "3 altNegativeButton string",
        "4 Array Array", "5 data char", "align", "3 altPositiveButton string", "4 Array Array", "5 data char", "align", "3 gravity float",
        "3 dead float", "3 sensitivity float", "3 snap bool", "3 invert bool", "align", "3 type int",
        "3 axis int", "3 joyNum int", "align",
    };
    EXPECT_EQ(recorder.layout, expected);
}

TEST_F(InputManagerTest, StoredAxesRoundTripByKeyName)
{
    auto& axes = m_Input->GetAxes();
    axes[0].positiveButton = static_cast<KeyCode>(700); // no name: stored empty, read back as no key
    axes[0].descriptiveName.assign("go right");
    axes[3].gravity = 7.5f;
    axes.emplace_back("Custom").negativeButton = static_cast<KeyCode>(JoystickButtonToKey(4, 7));

    TestTransfer stream(TestTransfer::kWrite);
    m_Input->Transfer(stream);
    EXPECT_EQ(stream.bytes.size() % 4, 0u);

    InputManager* other = static_cast<InputManager*>(
        Object::CreateByType(InputManager::GetTypeStatic(), InputManager::GetTypeStatic()));
    stream.Rewind(TestTransfer::kRead);
    other->Transfer(stream);
    const auto& back = other->GetAxes();
    ASSERT_EQ(back.size(), 19u);
    EXPECT_EQ(back[0].positiveButton, kKeyNone);
    EXPECT_EQ(back[0].negativeButton, kKeyLeftArrow);
    EXPECT_STREQ(back[0].descriptiveName.c_str(), "go right");
    EXPECT_EQ(back[3].gravity, 7.5f);
    EXPECT_STREQ(back[18].m_Name.c_str(), "Custom");
    EXPECT_EQ(back[18].nameHash, core::HashString("Custom"));
    EXPECT_EQ(back[18].negativeButton, 330 + 20 * 4 + 7);
    EXPECT_EQ(back[10].invert, true);
    EXPECT_EQ(back[8].axis, 2);
    DeleteObjectImmediately(other);
}

TEST_F(InputManagerTest, VersionOneDataGainsSubmitAndCancel)
{
    auto& axes = m_Input->GetAxes();
    axes.resize(2);
    TestTransfer stream(TestTransfer::kWrite);
    m_Input->Transfer(stream);
    stream.Rewind(TestTransfer::kRead);
    stream.storedVersion = 1;
    m_Input->Transfer(stream);
    ASSERT_EQ(axes.size(), 5u);
    EXPECT_STREQ(axes[2].m_Name.c_str(), "Submit");
    EXPECT_STREQ(axes[3].m_Name.c_str(), "Submit");
    EXPECT_STREQ(axes[4].m_Name.c_str(), "Cancel");
    EXPECT_EQ(axes[4].positiveButton, kKeyEscape);
}

TEST_F(InputManagerTest, JoystickNumbersAfterPlatformJoysticks)
{
    const char* platform[] = {"pad A", "pad B"};
    SetConnectedJoystickNames(platform, 2);
    EXPECT_EQ(GetJoystickNumber(nullptr, true), -1);
    EXPECT_EQ(GetJoystickNumber("hand left", false), -1);
    EXPECT_EQ(GetJoystickNumber("hand left", true), 2);
    EXPECT_EQ(GetJoystickNumber("hand right", true), 3);
    EXPECT_EQ(GetJoystickNumber("hand left", false), 2);
    EXPECT_TRUE(IsJoystickConnected("hand right"));
    SetJoystickConnected("hand right", false);
    EXPECT_FALSE(IsJoystickConnected("hand right"));
    // The platform list is refreshed only once it is more than a second old.
    SetConnectedJoystickNames(platform, 1);
    EXPECT_EQ(GetJoystickNumber("hand right", false), 3);
    inputtest::s_Now += 1.5;
    EXPECT_EQ(GetJoystickNumber("hand right", false), 2);
    SetConnectedJoystickNames(nullptr, 0);
}
} // namespace

namespace
{
TEST_F(InputManagerTest, BinaryVisitorsRoundTripTheAxes)
{
    m_Input->GetAxes()[1].sensitivity = 4.25f;
    m_Input->GetAxes().emplace_back("Throttle").altPositiveButton = kKeyF1;

    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer writer;
    writer.GetCachedWriter().Start(cache);
    m_Input->Transfer(writer);
    ASSERT_TRUE(writer.GetCachedWriter().Finish());

    InputManager* other = static_cast<InputManager*>(
        Object::CreateByType(InputManager::GetTypeStatic(), InputManager::GetTypeStatic()));
    other->GetAxes().clear();
    MemoryCacheReader in(bytes);
    BinaryReadTransfer reader;
    reader.GetCachedReader().Start(in, 0, bytes.size());
    other->Transfer(reader);
    EXPECT_EQ(reader.GetCachedReader().Finish(), bytes.size());
    ASSERT_EQ(other->GetAxes().size(), 19u);
    EXPECT_EQ(other->GetAxes()[1].sensitivity, 4.25f);
    EXPECT_EQ(other->GetAxes()[1].altNegativeButton, 's');
    EXPECT_EQ(other->GetAxes()[18].altPositiveButton, kKeyF1);
    EXPECT_EQ(other->GetAxis("Throttle"), 0.0f);
    DeleteObjectImmediately(other);
}
} // namespace
