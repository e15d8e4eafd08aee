#include "Runtime/BaseClasses/MessageHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"

using namespace gotest;

namespace
{
struct Declared
{
    const char* name;
    uint32_t options;
};

// The messages the engine's modules declare, with their options.
const Declared kSystemMessages[] = {
    {"OnTriggerEnter", 1}, {"OnTriggerExit", 1}, {"OnTriggerStay", 9}, {"OnCollisionEnter", 9},
    {"OnCollisionExit", 9}, {"OnCollisionStay", 9}, {"OnJointBreak", 1}, {"OnDidVelocityChange", 12},
    {"OnControllerColliderHit", 1}, {"ForceRecreateCollider", 0}, {"OnCollisionEnter2D", 9},
    {"OnCollisionExit2D", 9}, {"OnCollisionStay2D", 9}, {"OnTriggerEnter2D", 1}, {"OnTriggerExit2D", 1},
    {"OnTriggerStay2D", 1}, {"OnCompositeColliderAdded", 0}, {"OnCompositeColliderRemoved", 0},
    {"OnJointBreak2D", 1}, {"OnAnimatorMove", 13}, {"OnAnimatorMoveBuiltin", 0}, {"OnAnimatorIK", 13},
    {"OnDidModifyAnimatorController", 0}, {"OnDidModifyOverrideClip", 0}, {"OnDidModifyMotion", 0},
    {"OnDidDeleteMotion", 0}, {"OnDidChangeMotionEvents", 0}, {"OnDidModifyAvatar", 0},
    {"OnParticleCollision", 1}, {"OnParticleTrigger", 1}, {"OnParticleSystemStopped", 1}, {"OnPreCull", 5},
    {"OnPostRender", 5}, {"OnPreRender", 5}, {"OnWillRenderObject", 13}, {"OnBecameVisible", 1},
    {"OnBecameInvisible", 1}, {"OnDidModifyMeshDelete", 0}, {"OnDidModifyMeshBounds", 0},
    {"OnDidModifyMesh", 0}, {"OnMeshFilterChanged", 0}, {"OnSetPolygon2D", 0},
    {"OnSpriteTilingPropertyChange", 0}, {"OnTilemapChanged", 0}, {"kOnTilemapTilePreChange", 0},
    {"kOnTilemapTileChanged", 0}, {"OnGridDimensionsChanged", 0}, {"OnTerrainChanged", 1},
    {"OnCanvasGroupChanged", 1}, {"OnCanvasHierarchyChanged", 1}, {"OnRectTransformRemoved", 1},
    {"OnRectTransformDimensionsChange", 1}, {"OnBeforeTransformParentChanged", 1},
    {"OnTransformParentChanged", 1}, {"OnTransformChildrenChanged", 1}, {"OnLayersChanged", 0},
    {"OnDidAddComponent", 0}, {"OnDidRemoveComponent", 0}, {"OnApplicationPause", 1},
    {"OnApplicationFocus", 1}, {"OnApplicationQuit", 1}, {"OnLevelWasLoaded", 1},
};

TEST(MessageIdentifierTest, CachedMessagesComeFirstThenAllByByteOrder)
{
    std::vector<std::unique_ptr<MessageIdentifier>> owned;
    dynamic_array<MessageIdentifier*> list;
    for (const Declared& d : kSystemMessages)
    {
        owned.push_back(std::make_unique<MessageIdentifier>(d.name, d.options));
        list.push_back(owned.back().get());
    }
    EXPECT_EQ(MessageIdentifier::SortAndNumber(list), 11u);

    const char* const kCachedOrder[] = {"OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D",
                                        "OnCollisionExit", "OnCollisionExit2D", "OnCollisionStay",
                                        "OnCollisionStay2D", "OnDidVelocityChange", "OnTriggerStay",
                                        "OnWillRenderObject"};
    ASSERT_EQ(list.size(), 62u);
    for (size_t i = 0; i < 11; ++i)
    {
        EXPECT_STREQ(list[i]->GetName(), kCachedOrder[i]);
        EXPECT_EQ(list[i]->GetMessageIndex(), static_cast<int32_t>(i));
        EXPECT_EQ(list[i]->GetCachedMask(), 1u << i);
    }
    EXPECT_STREQ(list[11]->GetName(), "ForceRecreateCollider");
    EXPECT_STREQ(list[60]->GetName(), "kOnTilemapTileChanged");
    EXPECT_STREQ(list[61]->GetName(), "kOnTilemapTilePreChange");
    for (size_t i = 12; i < 62; ++i)
        EXPECT_LT(std::string(list[i - 1]->GetName()), std::string(list[i]->GetName())) << i;
    EXPECT_EQ(list[61]->GetCachedMask(), 0u);
}

TEST(MessageIdentifierTest, ConflictingDeclarationsAreReportedAndBothKeepAnIndex)
{
    static TypeRecord otherType = {};
    struct Case
    {
        uint32_t secondOptions;
        const TypeRecord* secondType;
        const char* secondScriptType;
        std::vector<std::string> expected;
    };
    const std::string kOptions = "There are conflicting options of the message: OnShared";
    const std::string kDefinitions = "There are conflicting definitions of the message: OnShared. The parameter of one "
                                     "message has to be the same across all definitions of that message.";
    static const char* kScriptType = "TerrainChangedFlags";
    const Case cases[] = {
        {1, nullptr, nullptr, {}},
        {0, nullptr, nullptr, {kOptions}},
        {1, &otherType, nullptr, {kDefinitions}},
        {1, nullptr, kScriptType, {kDefinitions}},
        {9, &otherType, nullptr, {kDefinitions, kOptions}},
    };
    for (const Case& c : cases)
    {
        MessageIdentifier first("OnShared", 1);
        MessageIdentifier second("OnShared", c.secondOptions, c.secondType, c.secondScriptType);
        dynamic_array<MessageIdentifier*> list;
        list.push_back(&first);
        list.push_back(&second);
        LogRecorder log;
        MessageIdentifier::SortAndNumber(list);
        EXPECT_EQ(log.messages, c.expected);
        EXPECT_NE(first.GetMessageIndex(), second.GetMessageIndex());
        EXPECT_GE(first.GetMessageIndex(), 0);
        EXPECT_GE(second.GetMessageIndex(), 0);
    }
}

TEST(MessageIdentifierTest, NamedParameterTypesResolveThroughTheTypeRegistry)
{
    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    MessageIdentifier withInt("OnCounted", 1, MessageParameterTypeName{"int"});
    dynamic_array<MessageIdentifier*> list;
    list.push_back(&withInt);
    MessageIdentifier::SortAndNumber(list);
    ASSERT_NE(withInt.GetParameterType(), nullptr);
    EXPECT_EQ(withInt.GetParameterType()->GetClassID(), 100000);
    StaticInitRegistry::CleanupAll();
}

std::vector<std::string>* s_Calls = nullptr;
void ComponentHandler(Object*, int32_t, MessageData&) { s_Calls->push_back("component"); }
void TracingHandler(Object*, int32_t, MessageData&) { s_Calls->push_back("tracing"); }
void BehaviourHandler(Object*, int32_t, MessageData&) { s_Calls->push_back("behaviour"); }
void Fallback(Object*, int32_t index, MessageData&) { s_Calls->push_back("fallback " + std::to_string(index)); }
bool s_QueryAnswer = false;
bool Query(Object*, int32_t, MessageData&) { return s_QueryAnswer; }

MessageIdentifier kTestBaseOnly("OnTestBaseOnly", MessageIdentifier::kNoOptions);
MessageIdentifier kTestTyped("OnTestTyped", MessageIdentifier::kNoOptions, MessageParameterTypeName{"float"});

class MessageHandlerTest : public GameObjectFixture
{
protected:
    void RegisterTestHandlers() override
    {
        MessageHandler& h = GetMessageHandler();
        // Component handles OnTestBaseOnly; TracingComponent overrides it; Behaviour overrides it
        // for its subtree, so TracingBehaviour takes the nearer base's.
        h.RegisterHandler(Davor::Component::GetTypeStatic(), kTestBaseOnly, &ComponentHandler, nullptr);
        h.RegisterHandler(TracingComponent::GetTypeStatic(), kTestBaseOnly, &TracingHandler, nullptr);
        h.RegisterHandler(Behaviour::GetTypeStatic(), kTestBaseOnly, &BehaviourHandler, nullptr);
        // Behaviours get script-style delivery.
        h.RegisterFallbackHandler(Behaviour::GetTypeStatic(), &Fallback, &Query);
        // Expects an int where the message carries a float.
        h.RegisterHandler(TestTransform::GetTypeStatic(), kTestTyped, &ComponentHandler,
                          TypeRegistry::FindTypeByName("int"));
    }
    void SetUp() override
    {
        s_Calls = &m_Calls;
        LogRecorder log;
        GameObjectFixture::SetUp();
        m_SetUpLog = log.messages;
    }

    std::vector<std::string> m_Calls;
    std::vector<std::string> m_SetUpLog;
};

TEST_F(MessageHandlerTest, OwnAndNearestBaseHandlersWin)
{
    const MessageHandler& h = GetMessageHandler();
    struct Case
    {
        const TypeRecord* type;
        const char* expected;
    };
    const Case cases[] = {
        {TestTransform::GetTypeStatic(), "component"},
        {TracingComponent::GetTypeStatic(), "tracing"},
        {TracingBehaviour::GetTypeStatic(), "behaviour"},
    };
    for (const Case& c : cases)
    {
        m_Calls.clear();
        MessageData data;
        ASSERT_TRUE(h.IsSupported(c.type->GetRuntimeTypeIndex(), kTestBaseOnly)) << c.type->GetName();
        EXPECT_TRUE(h.Deliver(nullptr, c.type->GetRuntimeTypeIndex(), kTestBaseOnly, data));
        EXPECT_EQ(m_Calls, std::vector<std::string>{c.expected});
    }
    EXPECT_FALSE(h.IsSupported(GameObject::GetTypeStatic()->GetRuntimeTypeIndex(), kTestBaseOnly));
}

TEST_F(MessageHandlerTest, FallbackCoversOnlyScriptMessages)
{
    const MessageHandler& h = GetMessageHandler();
    const RuntimeTypeIndex behaviour = TracingBehaviour::GetTypeStatic()->GetRuntimeTypeIndex();
    const RuntimeTypeIndex component = TracingComponent::GetTypeStatic()->GetRuntimeTypeIndex();
    EXPECT_TRUE(h.IsSupported(behaviour, kTestScriptOnly));
    EXPECT_FALSE(h.IsSupported(behaviour, kTestPing)); // option 0
    EXPECT_FALSE(h.IsSupported(component, kTestScriptOnly));

    MessageData data;
    EXPECT_TRUE(h.Deliver(nullptr, behaviour, kTestScriptOnly, data));
    EXPECT_EQ(m_Calls, std::vector<std::string>{"fallback " + std::to_string(kTestScriptOnly.GetMessageIndex())});

    // CanHandle asks the support query for fallback-only messages, not for native handlers.
    s_QueryAnswer = false;
    EXPECT_FALSE(h.CanHandleByIndex(nullptr, behaviour, kTestScriptOnly));
    EXPECT_TRUE(h.CanHandleByIndex(nullptr, behaviour, kTestBaseOnly));
    s_QueryAnswer = true;
    EXPECT_TRUE(h.CanHandleByIndex(nullptr, behaviour, kTestScriptOnly));
    EXPECT_FALSE(h.CanHandleByIndex(nullptr, behaviour, kTestPing));
}

TEST_F(MessageHandlerTest, HandlerWithAnotherParameterTypeIsReportedAndNotSupported)
{
    const RuntimeTypeIndex transform = TestTransform::GetTypeStatic()->GetRuntimeTypeIndex();
    EXPECT_FALSE(GetMessageHandler().IsSupported(transform, kTestTyped));
    const std::string expected = "The message: OnTestTyped in the class with type index: " +
                                 std::to_string(transform) +
                                 " uses a parameter type that is different from the message's parameter type: int != float.";
    EXPECT_EQ(m_SetUpLog, std::vector<std::string>{expected});
}

TEST_F(MessageHandlerTest, TablesAnswerNothingOutsideTheirRange)
{
    const MessageHandler& h = GetMessageHandler();
    EXPECT_FALSE(h.IsSupported(kMaxRuntimeTypeCount + 5, kTestBaseOnly));
    EXPECT_FALSE(h.IsSupported(0, -1));
    EXPECT_FALSE(h.IsSupported(0, 100000));
    EXPECT_EQ(MessageHandler::GetMessageByIndex(-1), nullptr);
    EXPECT_EQ(MessageHandler::GetMessageByIndex(kTestPing.GetMessageIndex()), &kTestPing);
    // The test's own cached message is the only one declared in this executable.
    EXPECT_EQ(MessageHandler::GetCachedMessageCount(), 1u);
    EXPECT_EQ(kTestCached.GetMessageIndex(), 0);

    GetMessageHandler().Cleanup();
    EXPECT_FALSE(h.IsSupported(TracingComponent::GetTypeStatic()->GetRuntimeTypeIndex(), kTestBaseOnly));
}
} // namespace
