#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

#include <cstdio>

#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Transform/Tests/TestGameObjects.h"

namespace scenetest
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

void LinkComponent::AwakeAfterLoad(AwakeMode mode)
{
    Davor::Component::AwakeAfterLoad(mode);
    Trace().push_back("awake " + std::string(GetName()) + "/Link " + std::to_string(mode));
}

void LinkComponent::OnLevelWasLoaded(Object* receiver, int32_t, MessageData& data)
{
    Trace().push_back("level loaded " + std::string(receiver->GetName()) + " " + std::to_string(data.GetScalar<int32_t>()));
}

template <class TransferFunction>
void LinkComponent::Transfer(TransferFunction& transfer)
{
    Davor::Component::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
}

namespace
{
int s_DestroyedAssets = 0;
}

SceneAsset::~SceneAsset()
{
    __atomic_add_fetch(&s_DestroyedAssets, 1, __ATOMIC_ACQ_REL);
}

int SceneAsset::GetDestroyedCount()
{
    return __atomic_load_n(&s_DestroyedAssets, __ATOMIC_ACQUIRE);
}

void SceneAsset::AwakeAfterLoad(AwakeMode mode)
{
    Trace().push_back("awake " + m_Name + " " + std::to_string(mode));
}

template <class TransferFunction>
void SceneAsset::Transfer(TransferFunction& transfer)
{
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name = name.c_str();
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
}
} // namespace scenetest

using scenetest::LinkComponent;
using scenetest::SceneAsset;
DAVOR_IMPLEMENT_OBJECT_CLASS(LinkComponent, 94410, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(LinkComponent)
DAVOR_IMPLEMENT_OBJECT_CLASS(SceneAsset, 94411, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(SceneAsset)

namespace scenetest
{
namespace
{
const std::map<InstanceID, std::pair<int32_t, int64_t>>* s_WritingKeys = nullptr;
}

void FileBuilder::Add(int64_t pathID, Object& object)
{
    m_Objects.emplace_back(pathID, &object);
    m_Keys[object.GetInstanceID()] = {0, pathID};
}

void FileBuilder::Reference(const FileBuilder& other, const std::string& otherPath)
{
    m_Externals.push_back(otherPath);
    const int32_t fileID = static_cast<int32_t>(m_Externals.size());
    for (const auto& entry : other.m_Objects)
        m_Keys[entry.second->GetInstanceID()] = {fileID, entry.first};
}

void FileBuilder::ToLocal(InstanceID id, int32_t& fileID, int64_t& pathID)
{
    auto found = s_WritingKeys->find(id);
    fileID = found != s_WritingKeys->end() ? found->second.first : 0;
    pathID = found != s_WritingKeys->end() ? found->second.second : 0;
}

void FileBuilder::Save(const std::string& path)
{
    PersistentReferenceTranslation previous = GetPersistentReferenceTranslation();
    PersistentReferenceTranslation writing;
    writing.instanceIDToLocalKey = &ToLocal;
    s_WritingKeys = &m_Keys;
    SetPersistentReferenceTranslation(writing);
    SerializedFileWriter writer(17);
    for (const auto& entry : m_Objects)
        writer.AddObject(entry.first, *entry.second);
    for (const std::string& external : m_Externals)
    {
        SerializedFileWriter::External reference;
        reference.path = external.c_str();
        writer.AddExternal(reference);
    }
    SetPersistentReferenceTranslation(previous);
    s_WritingKeys = nullptr;
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void SceneFixture::RegisterTestClasses()
{
    ASSERT_TRUE(RegisterGameObjectClasses());
    ASSERT_TRUE(RegisterTransformClasses());
    ASSERT_TRUE(RegisterObjectClass<LinkComponent>("Test"));
    ASSERT_TRUE(RegisterObjectClass<SceneAsset>("Test"));
}

void SceneFixture::SetUp()
{
    Trace().clear();
    ObjectModelFixture::SetUp();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(Object::GetTypeStatic());
    Transform::RegisterMessageHandlers(handler);
    handler.RegisterHandler(LinkComponent::GetTypeStatic(), LoadSceneOperation::kLevelWasLoaded, &LinkComponent::OnLevelWasLoaded,
                            LoadSceneOperation::kLevelWasLoaded.GetParameterType());
    handler.ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();
    AwakeAfterLoadQueue::RegisterOrder();
    CreatePersistentManager();
    m_Time = static_cast<TimeManager*>(Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
    m_Time->Reset();
    SetGlobalManager(kTimeManagerIndex, m_Time);
    m_Calls = static_cast<DelayedCallManager*>(Object::CreateByType(DelayedCallManager::GetTypeStatic(), DelayedCallManager::GetTypeStatic()));
    SetGlobalManager(kDelayedCallManagerIndex, m_Calls);
}

void SceneFixture::TearDown()
{
    DestroyPreloadManager();
    CleanupSceneManager();
    DestroyEverything();
    SetGlobalManager(kDelayedCallManagerIndex, nullptr);
    SetGlobalManager(kTimeManagerIndex, nullptr);
    DeleteObjectImmediately(Object::FindRegisteredObject(m_Calls != nullptr ? m_Calls->GetInstanceID() : 0));
    DeleteObjectImmediately(Object::FindRegisteredObject(m_Time != nullptr ? m_Time->GetInstanceID() : 0));
    CleanupPersistentManager();
    AwakeAfterLoadQueue::ResetOrderTable();
    TypeRegistry::RunShutDownCallbacks();
    GetMessageHandler().Cleanup();
    ObjectModelFixture::TearDown();
    for (const std::string& path : m_Written)
        remove(path.c_str());
}

GameObject& SceneFixture::Make(const char* name, GameObject* parent)
{
    return MakeActiveTestGameObject(name, parent);
}

SceneAsset& SceneFixture::NewAsset(const char* name, Object* ref)
{
    SceneAsset* asset = static_cast<SceneAsset*>(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic()));
    asset->m_Name = name;
    asset->m_Ref = PPtr<Object>(ref);
    return *asset;
}

std::string SceneFixture::TempPath(const char* name)
{
    std::string path = ::testing::TempDir() + "scenes_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    m_Written.push_back(path);
    return path;
}

std::vector<GameObject*> SceneFixture::FindGameObjects(const char* name)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    std::vector<GameObject*> found;
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            found.push_back(static_cast<GameObject*>(object));
    return found;
}

void SceneFixture::DestroyEverything()
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    std::vector<InstanceID> roots;
    for (Object* object : objects)
    {
        Davor::Component* transform = static_cast<GameObject*>(object)->GetTransformComponent();
        if (transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    }
    for (InstanceID id : roots)
        if (Object* object = Object::FindRegisteredObject(id))
            DestroyObjectUnchecked(object);
    for (const TypeRecord* type : {SceneAsset::GetTypeStatic(), PreloadData::GetTypeStatic()})
    {
        dynamic_array<Object*> assets;
        Object::FindObjectsOfType(type, assets);
        for (Object* asset : assets)
            DeleteObjectImmediately(asset);
    }
}

void SceneFixture::WriteScene(const char* prefix, std::string& levelPath, std::string& sharedPath)
{
    levelPath = TempPath((std::string(prefix) + "level").c_str());
    sharedPath = TempPath((std::string(prefix) + "shared.assets").c_str());

    SceneAsset& asset = *static_cast<SceneAsset*>(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic()));
    asset.m_Name = "Asset";
    asset.m_Value = 7;
    PreloadData& preload = *static_cast<PreloadData*>(Object::CreateByType(PreloadData::GetTypeStatic(), PreloadData::GetTypeStatic()));
    preload.m_Assets.push_back(PPtr<Object>(&asset));
    FileBuilder shared;
    shared.Add(1, preload);
    shared.Add(2, asset);
    shared.Save(sharedPath);

    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root);
    LinkComponent& link = *static_cast<LinkComponent*>(Object::CreateByType(LinkComponent::GetTypeStatic(), LinkComponent::GetTypeStatic()));
    root.AddComponentToList(link);
    link.m_Target = PPtr<Object>(&asset);
    FileBuilder level;
    level.Add(1, root);
    level.Add(2, TransformOf(root));
    level.Add(3, link);
    level.Add(4, child);
    level.Add(5, TransformOf(child));
    level.Reference(shared, sharedPath);
    level.Save(levelPath);
    DestroyEverything();
    Trace().clear();
}
} // namespace scenetest
