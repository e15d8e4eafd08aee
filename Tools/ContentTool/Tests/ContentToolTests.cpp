// The content description parser, the tool's refusals, and the generated player data folder read
// back through the player's own start-up and loading.
#include "Tools/ContentTool/ContentDescription.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

namespace fs = std::filesystem;

namespace
{
bool Quiet(int, const char*, va_list)
{
    return std::getenv("DAVOR_VERBOSE") != nullptr;
}

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    for (Object* object : objects)
    {
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    }
    return nullptr;
}

Transform* TransformOf(GameObject* go)
{
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// Starts the player on the generated folder, quietly; the number of failed steps (times 100).
int StartPlayer(bool withGraphics)
{
    SetConsolePrintHook(Quiet);
    int failures = !InitializeRuntime();
    const core::string data(DAVOR_PLAYER_DATA_DIR);
    failures += !PlayerInitEngineNoGraphics(data, data) * 100;
    if (withGraphics)
        failures += !PlayerInitEngineGraphics() * 100;
    return failures;
}

class ContentToolRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor-content-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Dir = made;
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    // The tool's exit code on one description; its messages are kept in m_Output.
    int Run(const std::string& description)
    {
        const std::string source = m_Dir + "/description.txt";
        std::ofstream(source) << description;
        const std::string command = std::string("'") + DAVOR_CONTENT_TOOL_PATH + "' '" + m_Dir + "/out' '" + source + "' >'" + m_Dir +
                                    "/log.txt' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream log(m_Dir + "/log.txt");
        std::stringstream text;
        text << log.rdbuf();
        m_Output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Dir;
    std::string m_Output;
};
} // namespace

TEST(ContentDescriptionTest, ReadsFilesObjectsAndEveryKindOfValue)
{
    const char* text = "# comment\n"
                       "file one.assets\n"
                       "object 3 GameObject   # trailing comment\n"
                       "    m_Name = \"Home # \\\"Plate\\\"\"\n"
                       "    m_Layer = 8\n"
                       "    m_Pos.x = 1.5\n"
                       "    m_Pos.y = -2\n"
                       "    m_Component = [{component: @4},\n"
                       "                   {component: @two.assets:7}]\n"
                       "    m_Father = null\n"
                       "    m_IsActive = true\n";
    ContentDescription description;
    std::string error;
    ASSERT_TRUE(ParseContentDescription("a.txt", text, description, error)) << error;
    ASSERT_EQ(description.files.size(), 1u);
    ASSERT_EQ(description.files[0].objects.size(), 1u);
    const ContentObject& object = description.files[0].objects[0];
    EXPECT_EQ(object.pathID, 3);
    EXPECT_EQ(object.className, "GameObject");
    EXPECT_EQ(object.fields.at("m_Name").text, "Home # \"Plate\"");
    EXPECT_EQ(object.fields.at("m_Layer").text, "8");
    EXPECT_EQ(object.fields.at("m_Pos").group.at("y").text, "-2");
    const ContentValue& components = object.fields.at("m_Component");
    ASSERT_EQ(components.list.size(), 2u);
    EXPECT_EQ(components.list[0].group.at("component").referencePathID, 4);
    EXPECT_EQ(components.list[1].group.at("component").referenceFile, "two.assets");
    EXPECT_EQ(components.list[1].group.at("component").referencePathID, 7);
    EXPECT_EQ(object.fields.at("m_Father").kind, ContentValue::kReference);
    EXPECT_EQ(object.fields.at("m_Father").referencePathID, 0);
}

TEST(ContentDescriptionTest, RefusesBadTextWithItsLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"object 1 GameObject\n", "a.txt:1: object outside a file section"},
        {"file a\nfile a\n", "a.txt:2: file 'a' is described twice"},
        {"file a\nobject 0 GameObject\n", "a.txt:2: expected: object <positive path ID> <class name>"},
        {"file a\nobject 1 GameObject\nobject 1 Transform\n", "a.txt:3: path ID 1 is used twice in 'a'"},
        {"file a\nm_Name = 1\n", "a.txt:2: field outside an object"},
        {"file a\nobject 1 X\n  m_Name = \"open\n", "a.txt:3: unterminated text"},
        {"file a\nobject 1 X\n  m_List = [1, 2\n", "a.txt:3: expected ',' or ']' in a list"},
        {"file a\nobject 1 X\n  m_A = 1\n  m_A = 2\n", "a.txt:4: field 'm_A' is given twice"},
        {"file a\nobject 1 X\n  m_A = @0\n", "a.txt:3: a reference needs a positive path ID"},
        {"file a\nobject 1 X\n  m_A = abc\n", "a.txt:3: not a number, text, boolean, reference, list or group"},
        {"file a\nobject 1 X\n  bad name = 1\n", "a.txt:3: bad field name 'bad name'"},
        {"file a\nobject 1 X\n  just words\n", "a.txt:3: expected 'file', 'object' or '<field> = <value>'"},
    };
    for (const auto& c : cases)
    {
        ContentDescription description;
        std::string error;
        EXPECT_FALSE(ParseContentDescription("a.txt", c.text, description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(ContentToolRun, RefusesDescriptionsTheEngineCannotStore)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"file a\nobject 1 NoSuchClass\n", "a object 1 NoSuchClass: class 'NoSuchClass' is not part of the engine"},
        {"file a\nobject 1 GameObject\n  m_Nonsense = 1\n", "a object 1 GameObject field 'm_Nonsense': is not a stored field of GameObject"},
        {"file a\nobject 1 GameObject\n  m_Layer = \"x\"\n", "a object 1 GameObject field 'm_Layer': expects a number or a boolean"},
        {"file a\nobject 1 GameObject\n  m_IsActive = 2\n", "a object 1 GameObject field 'm_IsActive': expects true or false"},
        {"file a\nobject 1 Transform\n  m_Father = @9\n", "a object 1 Transform field 'm_Father': refers to path ID 9 that 'a' does not hold"},
        {"file a\nobject 1 Transform\n  m_Father = @b:1\n", "a object 1 Transform field 'm_Father': refers to 'b', which the description does not make"},
        {"file a\nobject 1 Transform\n  m_Father = 3\n", "a object 1 Transform field 'm_Father': expects a reference (@pathID, @file:pathID or null)"},
        {"file a\nobject 1 Transform\n  m_LocalPosition = [1, 2]\n", "a object 1 Transform field 'm_LocalPosition': expects 3 values in its list"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.text), 1) << c.text;
        EXPECT_NE(m_Output.find(c.message), std::string::npos) << m_Output;
        EXPECT_FALSE(fs::exists(m_Dir + "/out/a")) << c.text;
    }
}

TEST_F(ContentToolRun, BuildSettingsOfAnOldEngineEndTheStartUp)
{
    ASSERT_EQ(Run("file globalgamemanagers\nobject 1 PlayerSettings\nobject 2 InputManager\nobject 11 BuildSettings\n"
                  "  m_Version = \"4.6.1f1\"\nobject 12 QualitySettings\nobject 17 RuntimeInitializeOnLoadManager\n"),
              0)
        << m_Output;
    const core::string data((m_Dir + "/out").c_str());
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Quiet);
            InitializeRuntime();
            PlayerInitEngineNoGraphics(data, data);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(ContentToolRun, WritesEveryDescribedFile)
{
    EXPECT_EQ(Run("file a\nobject 1 GameObject\n  m_Name = \"x\"\nfile b\nobject 5 Transform\n  m_GameObject = @a:1\n"), 0) << m_Output;
    EXPECT_TRUE(fs::is_regular_file(m_Dir + "/out/a"));
    EXPECT_TRUE(fs::is_regular_file(m_Dir + "/out/b"));
}

// The folder generated at build time starts the player and shuts it down again.
TEST(ContentToolDeathTest, GeneratedPlayerDataStartsAndStopsThePlayer)
{
    EXPECT_EXIT(
        {
            int failures = StartPlayer(true);

            BuildSettings* build = GetBuildSettingsPtr();
            failures += build == nullptr || build->GetScenes().size() != 2 || !build->IsDataVersionCompatible();
            PlayerSettings* player = GetPlayerSettingsPtr();
            failures += player == nullptr || std::string(player->GetData().productName.c_str()) != "Davor Baseball";
            failures += GetGlobalManager(kTimeManagerIndex) == nullptr || GetGlobalManager(kInputManagerIndex) == nullptr;

            // The resource paths lead into the resources file.
            ResourceManager* resources = GetResourceManagerPtr();
            failures += resources == nullptr;
            if (resources != nullptr)
            {
                ResourceManager::Range ball = resources->GetPathRange("Baseball");
                failures += ball.second - ball.first != 1;
                failures += ball.second - ball.first == 1 &&
                            ball.first->second.GetInstanceID() != GetPersistentManager().GetInstanceIDForPath("resources.assets", 1);
                dynamic_array<InstanceID> needed(kMemTempAlloc);
                resources->CollectDependencies(GetPersistentManager().GetInstanceIDForPath("resources.assets", 1), needed);
                failures += needed.size() != 2;
            }
            failures += GetBuiltinResourceManager().GetResources().size() != 62;

            // The first scene loads with its hierarchy, and the shared assets with it.
            failures += PlayerLoadFirstScene(false) != nullptr;
            Transform* title = TransformOf(FindGameObject("Title"));
            failures += (title == nullptr || title->GetChildCount() != 2) * 10;
            GameObject* canvas = FindGameObject("Canvas");
            failures += (canvas == nullptr || !TransformOf(canvas)->Is<UI::RectTransform>() || TransformOf(canvas)->GetParent() != title) * 10;
            failures += (FindGameObject("Scoreboard") == nullptr) * 10;

            failures += !PlayerCleanup(true) * 1000;
            failures += GetGlobalManager(kBuildSettingsIndex) != nullptr;
            // Every object went with the engine: scene objects, stored assets and managers.
            dynamic_array<InstanceID> left(kMemTempAlloc);
            Object::FindInstanceIDsOfType(Object::GetTypeStatic(), left);
            failures += !left.empty();
            CleanupRuntime();
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first scene in the background: held until activation is allowed, done after the frames.
TEST(ContentToolDeathTest, FirstSceneLoadsInTheBackground)
{
    EXPECT_EXIT(
        {
            int failures = StartPlayer(true);
            LoadSceneOperation* operation = PlayerLoadFirstScene(true);
            failures += (operation == nullptr) * 10;
            if (operation != nullptr)
            {
                operation->SetAllowSceneActivation(true);
                GetPreloadManager().WaitForAllOperations();
                failures += !operation->IsDone();
                operation->Release();
            }
            failures += FindGameObject("Camera Rig") == nullptr;
            failures += !PlayerCleanup(true) * 1000;
            CleanupRuntime();
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
// Reads every stored object of a generated file into a new object of its stored class through
// the binary read, the way the persistent manager reads rows; the objects stay unawoken.
std::vector<Object*> ReadRows(const char* path, int& failures)
{
    std::vector<Object*> objects;
    PersistentManager& persistent = GetPersistentManager();
    SerializedFile* file = persistent.GetLoadedFileByPath(path);
    if (file == nullptr)
    {
        failures += 10;
        return objects;
    }
    persistent.SetReadingFileIndex(persistent.InsertPathName(path, false));
    for (const ObjectTableEntry& row : file->GetObjects())
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        const TypeRecord* type = file->GetTypes()[row.typeIndex].m_Type;
        Object* object = type != nullptr ? Object::CreateByType(Object::GetTypeStatic(), type) : nullptr;
        failures += object == nullptr || !file->ReadObjectBytes(row, bytes);
        if (object == nullptr)
            continue;
        DeserializeObjectFromBytes(*object, bytes, kReadWriteFromSerializedFile);
        objects.push_back(object);
    }
    persistent.SetReadingFileIndex(-1);
    return objects;
}

std::string Names(const std::vector<Object*>& objects)
{
    std::string names;
    for (Object* object : objects)
    {
        if (object->Is<GameObject>())
            names += std::string(names.empty() ? "" : ",") + object->GetName();
    }
    return names;
}
} // namespace

// Every object of the generated scenes and asset files reads back with the described values.
TEST(ContentToolDeathTest, GeneratedFilesReadBackThroughTheBinaryRead)
{
    EXPECT_EXIT(
        {
            int failures = StartPlayer(false);

            failures += Names(ReadRows("level0", failures)) != "Title,Camera Rig,Canvas";
            failures += Names(ReadRows("level1", failures)) != "Ballpark,Home Plate,Pitcher Mound";
            failures += Names(ReadRows("resources.assets", failures)) != "Baseball";

            std::vector<Object*> level0 = ReadRows("level0", failures);
            failures += level0.size() != 6 || !level0[5]->Is<UI::RectTransform>();
            if (level0.size() == 6 && level0[5]->Is<UI::RectTransform>())
                failures += static_cast<UI::RectTransform*>(level0[5])->GetPivot().x != 0.5f;

            // The preload list points at the file's own objects.
            PersistentManager& persistent = GetPersistentManager();
            std::vector<Object*> shared = ReadRows("sharedassets0.assets", failures);
            failures += shared.empty() || !shared[0]->Is<PreloadData>();
            if (!shared.empty() && shared[0]->Is<PreloadData>())
            {
                const PreloadData& list = *static_cast<PreloadData*>(shared[0]);
                failures += list.m_Assets.size() != 2;
                failures += list.m_Assets.size() == 2 && list.m_Assets[1].GetInstanceID() != persistent.GetInstanceIDForPath("sharedassets0.assets", 3);
            }
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
