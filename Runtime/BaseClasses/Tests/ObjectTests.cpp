#include "Runtime/BaseClasses/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
std::vector<std::string>* s_Trace = nullptr;

struct EventLog
{
    std::vector<std::string> calls;
    Object* removeTarget = nullptr;
    void* removeUserData = nullptr;
};
EventLog* s_Events = nullptr;

class Shape : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(Shape, NamedObject)
public:
    Shape(MemLabelId label, CreationMode mode) : NamedObject(label, mode) {}
};

class Circle : public Shape
{
    DAVOR_DECLARE_OBJECT_CLASS(Circle, Shape)
public:
    Circle(MemLabelId label, CreationMode mode) : Shape(label, mode) {}
    ~Circle() override
    {
        if (s_Trace != nullptr)
            s_Trace->push_back("destructor");
    }
    void CleanupBeforeDelete() override
    {
        if (s_Trace != nullptr)
            s_Trace->push_back("cleanup registered=" +
                               std::to_string(Object::FindRegisteredObject(GetInstanceID()) != nullptr) +
                               " id=" + std::to_string(GetInstanceID() != 0));
    }
    void Reset() override
    {
        if (s_Trace != nullptr)
            s_Trace->push_back("reset");
    }
};

class Square : public Shape
{
    DAVOR_DECLARE_OBJECT_CLASS(Square, Shape)
public:
    Square(MemLabelId label, CreationMode mode) : Shape(label, mode) {}
};

class Unrelated : public EditorExtension
{
    DAVOR_DECLARE_OBJECT_CLASS(Unrelated, EditorExtension)
public:
    Unrelated(MemLabelId label, CreationMode mode) : EditorExtension(label, mode) {}
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(Shape, 92000, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_CLASS(Circle, 92001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Square, 92002, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Unrelated, 92003, kTypeNoFlags)

namespace
{
class ObjectTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterObjectClass<Shape>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Circle>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Square>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Unrelated>("Test"));
    }
    void TearDown() override
    {
        s_Trace = nullptr;
        s_Events = nullptr;
        ObjectModelFixture::TearDown();
    }

    template <typename T>
    static T* Create(InstanceID id = 0, CreationMode mode = CreationMode::Default)
    {
        return static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic(), id, kMemBaseObject, mode));
    }

    static std::vector<InstanceID> IDsOf(const TypeRecord* type, bool sort)
    {
        dynamic_array<InstanceID> ids;
        Object::FindInstanceIDsOfType(type, ids, sort);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }
};


void RecordEvent(void* userData, Object*, int32_t kind)
{
    if (s_Events == nullptr)
        return;
    s_Events->calls.push_back(std::string(static_cast<const char*>(userData)) + ":" + std::to_string(kind));
}

void RemoveOtherEvent(void* userData, Object* object, int32_t kind)
{
    if (s_Events == nullptr)
        return;
    RecordEvent(userData, object, kind);
    Object::RemoveEvent(s_Events->removeTarget, &RecordEvent, s_Events->removeUserData);
}

void RecordRegistration(void*, Object* object, int32_t kind)
{
    if (s_Events == nullptr)
        return;
    s_Events->calls.push_back("event " + std::to_string(kind) + " registered=" +
                              std::to_string(Object::FindRegisteredObject(object->GetInstanceID()) != nullptr));
}
} // namespace

TEST_F(ObjectTest, RunTimeInstanceIDsCountDownByTwoFromMinusTwelve)
{
    Circle* a = Create<Circle>();
    Square* b = Create<Square>();
    const InstanceID reserved = Object::ReserveInstanceID();
    Circle* c = Create<Circle>();
    EXPECT_EQ(a->GetInstanceID(), -12);
    EXPECT_EQ(b->GetInstanceID(), -14);
    EXPECT_EQ(reserved, -16);
    EXPECT_EQ(c->GetInstanceID(), -18);
    EXPECT_EQ(Object::FindRegisteredObject(-14), b);
    EXPECT_EQ(Object::FindRegisteredObject(-16), nullptr);
    EXPECT_EQ(Object::FindRegisteredObject(0), nullptr);
}

TEST_F(ObjectTest, NewObjectCarriesItsLabelTypeIndexAndIDAtOffsetEight)
{
    Circle* circle = static_cast<Circle*>(Object::CreateByType(Object::GetTypeStatic(), Circle::GetTypeStatic(), 0, kMemTexture));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(circle->GetRuntimeTypeIndex(), Circle::GetTypeStatic()->runtimeTypeIndex);
    EXPECT_STREQ(circle->GetClassName(), "Circle");
    InstanceID atOffset;
    std::memcpy(&atOffset, reinterpret_cast<const char*>(circle) + Object::GetOffsetOfInstanceIdMember(), sizeof(atOffset));
    EXPECT_EQ(atOffset, circle->GetInstanceID());
    EXPECT_TRUE(circle->Is<Shape>());
    EXPECT_TRUE(circle->Is<Object>());
    EXPECT_FALSE(circle->Is<Square>());
}

TEST_F(ObjectTest, CreationModesDecideWhenTheObjectBecomesFindable)
{
    Circle* given = Create<Circle>(40);
    EXPECT_EQ(given->GetInstanceID(), 40);
    EXPECT_EQ(Object::FindRegisteredObject(40), given);

    Circle* loading = Create<Circle>(42, CreationMode::FromLoadingThread);
    EXPECT_EQ(loading->GetInstanceID(), 42);
    EXPECT_EQ(Object::FindRegisteredObject(42), nullptr);
    EXPECT_EQ(IDsOf(Circle::GetTypeStatic(), true), (std::vector<InstanceID>{40}));
    Object::AddToRegistryLocked(loading);
    EXPECT_EQ(Object::FindRegisteredObject(42), loading);

    Circle* loadingNewID = Create<Circle>(0, CreationMode::FromLoadingThread);
    EXPECT_EQ(Object::FindRegisteredObject(loadingNewID->GetInstanceID()), loadingNewID);

    LockObjectRegistry();
    Circle* locked = Create<Circle>(0, CreationMode::RegistryLocked);
    Circle* lockedGiven = Create<Circle>(44, CreationMode::RegistryLocked);
    UnlockObjectRegistry();
    EXPECT_EQ(Object::FindRegisteredObject(locked->GetInstanceID()), locked);
    EXPECT_EQ(Object::FindRegisteredObject(44), lockedGiven);
}

TEST_F(ObjectTest, CreateByTypeRefusesMissingAbstractAndNonTargetClasses)
{
    EXPECT_EQ(Object::CreateByType(Object::GetTypeStatic(), nullptr), nullptr);
    EXPECT_EQ(Object::CreateByType(Object::GetTypeStatic(), Shape::GetTypeStatic()), nullptr);
    EXPECT_EQ(Object::CreateByType(Object::GetTypeStatic(), Object::GetTypeStatic()), nullptr);

    std::vector<std::string> trace;
    s_Trace = &trace;
    EXPECT_EQ(Object::CreateByType(Square::GetTypeStatic(), Circle::GetTypeStatic(), 60), nullptr);
    EXPECT_EQ(Object::FindRegisteredObject(60), nullptr);
    EXPECT_TRUE(IDsOf(Object::GetTypeStatic(), false).empty());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "reset");
    EXPECT_EQ(trace.back(), "destructor");
}

TEST_F(ObjectTest, DeletionRunsEventsThenLeavesTheRegistryThenCleansUpThenDestroys)
{
    Circle* circle = Create<Circle>();
    const InstanceID id = circle->GetInstanceID();
    std::vector<std::string> trace;
    s_Trace = &trace;
    EventLog events;
    s_Events = &events;
    Object::AddEvent(circle, &RecordRegistration, nullptr);

    DeleteObjectImmediately(circle);

    EXPECT_EQ(events.calls, (std::vector<std::string>{"event 2 registered=1"}));
    EXPECT_EQ(trace, (std::vector<std::string>{"cleanup registered=0 id=1", "destructor"}));
    EXPECT_EQ(Object::FindRegisteredObject(id), nullptr);
    for (const TypeRecord* type : {Circle::GetTypeStatic(), Shape::GetTypeStatic(), NamedObject::GetTypeStatic(),
                                   Object::GetTypeStatic()})
        EXPECT_TRUE(IDsOf(type, false).empty()) << type->className;
    DeleteObjectImmediately(nullptr);
    Object::DeleteRegisteredObject(nullptr);
}

TEST_F(ObjectTest, DeleteByInstanceIDRemovesOnlyThatObject)
{
    Circle* a = Create<Circle>();
    Square* b = Create<Square>();
    Object::DeleteObjectWithInstanceID(a->GetInstanceID());
    Object::DeleteObjectWithInstanceID(12345);
    EXPECT_EQ(IDsOf(Object::GetTypeStatic(), false), (std::vector<InstanceID>{b->GetInstanceID()}));
}

TEST_F(ObjectTest, FindObjectsOfTypeCoversDescendantsAndSortsByInstanceID)
{
    Create<Circle>(8);
    const InstanceID square = Create<Square>()->GetInstanceID();
    const InstanceID circle = Create<Circle>()->GetInstanceID();
    const InstanceID unrelated = Create<Unrelated>()->GetInstanceID();
    Create<Square>(2);

    EXPECT_EQ(IDsOf(Shape::GetTypeStatic(), true), (std::vector<InstanceID>{circle, square, 2, 8}));
    EXPECT_EQ(IDsOf(Circle::GetTypeStatic(), true), (std::vector<InstanceID>{circle, 8}));
    EXPECT_EQ(IDsOf(Object::GetTypeStatic(), true), (std::vector<InstanceID>{unrelated, circle, square, 2, 8}));
    EXPECT_EQ(IDsOf(Shape::GetTypeStatic(), false).size(), 4u);

    dynamic_array<Object*> objects;
    objects.push_back(nullptr); // existing content is kept and not sorted in
    Object::FindObjectsOfType(Shape::GetTypeStatic(), objects, true);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0], nullptr);
    EXPECT_EQ(objects[1]->GetInstanceID(), circle);
    EXPECT_EQ(objects[4]->GetInstanceID(), 8);
}

TEST_F(ObjectTest, FindObjectsOfTypeIsSafeWhileAnotherThreadRegistersObjects)
{
    constexpr int kCreated = 20000;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < kCreated; ++i)
            Create<Circle>(2 + 2 * i, CreationMode::Default);
        done = true;
    });
    size_t lastCount = 0;
    while (!done.load())
    {
        dynamic_array<Object*> found;
        Object::FindObjectsOfType(Shape::GetTypeStatic(), found, false);
        ASSERT_GE(found.size(), lastCount);
        for (Object* object : found)
            ASSERT_TRUE(object->Is<Circle>());
        lastCount = found.size();
    }
    loader.join();
    EXPECT_EQ(IDsOf(Circle::GetTypeStatic(), false).size(), static_cast<size_t>(kCreated));
}

TEST_F(ObjectTest, AnInstanceIDAlreadyInUseIsRefusedAndTheFirstObjectStays)
{
    Circle* first = Create<Circle>(70);
    LogRecorder log;
    Square* second = Create<Square>(70);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Instance ID 70 is already registered to another object.");
    EXPECT_EQ(Object::FindRegisteredObject(70), first);
    DeleteObjectImmediately(second);
    EXPECT_EQ(Object::FindRegisteredObject(70), first);
    EXPECT_EQ(IDsOf(Shape::GetTypeStatic(), false), (std::vector<InstanceID>{70}));
}

TEST_F(ObjectTest, DropLoadedInstanceIDsLeavesOnlyTheIDsStillToLoad)
{
    Circle* circle = Create<Circle>(10);
    InstanceID ids[] = {10, 12, 0, circle->GetInstanceID(), 14};
    Object::DropLoadedInstanceIDs(ids, 5);
    EXPECT_EQ(std::vector<InstanceID>(ids, ids + 5), (std::vector<InstanceID>{0, 12, 0, 0, 14}));
}

TEST_F(ObjectTest, EventsRunNewestFirstAndRemovalFindsTheFirstMatch)
{
    Circle* circle = Create<Circle>();
    EventLog events;
    s_Events = &events;
    char a[] = "a", b[] = "b";
    Object::AddEvent(circle, &RecordEvent, a);
    Object::AddEvent(circle, &RecordEvent, b);
    Object::AddEvent(circle, &RecordEvent, a);
    EXPECT_TRUE(Object::HasEvent(circle, &RecordEvent, b));
    Object::InvokeEvent(circle, 0);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"a:0", "b:0", "a:0"}));

    events.calls.clear();
    Object::RemoveEvent(circle, &RecordEvent, a);
    Object::RemoveEvent(circle, &RecordEvent, nullptr); // absent: nothing
    Object::InvokeEvent(circle, 1);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"b:1", "a:1"}));
    Object::RemoveEvent(circle, &RecordEvent, a);
    Object::RemoveEvent(circle, &RecordEvent, b);
    EXPECT_FALSE(circle->HasEvents());
    Object::InvokeEvent(circle, 1);
    EXPECT_EQ(events.calls.size(), 2u);
}

TEST_F(ObjectTest, ACallbackThatRemovesALaterEntryPreventsItsCall)
{
    Circle* circle = Create<Circle>();
    EventLog events;
    s_Events = &events;
    char first[] = "first", second[] = "second", third[] = "third";
    Object::AddEvent(circle, &RecordEvent, third);
    Object::AddEvent(circle, &RecordEvent, second);
    Object::AddEvent(circle, &RemoveOtherEvent, first);
    events.removeTarget = circle;
    events.removeUserData = second;
    Object::InvokeEvent(circle, 3);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"first:3", "third:3"}));
    EXPECT_FALSE(Object::HasEvent(circle, &RecordEvent, second));
    events.calls.clear();
    events.removeUserData = nullptr;
    Object::InvokeEvent(circle, 0);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"first:0", "third:0"}));
}

TEST_F(ObjectTest, PackedWordKeepsHideFlagsPersistenceAndMarkApart)
{
    Circle* circle = Create<Circle>();
    circle->SetHideFlags(0xFFu);
    EXPECT_EQ(circle->GetHideFlags(), 0x7Fu);
    EXPECT_TRUE(circle->IsSkippedBySceneQueries());
    circle->SetHideFlags(0x3u);
    EXPECT_FALSE(circle->IsSkippedBySceneQueries());
    circle->SetIsPersistent(true);
    circle->SetTemporaryMark(true);
    EXPECT_TRUE(circle->IsPersistent());
    EXPECT_TRUE(circle->GetTemporaryMark());
    EXPECT_EQ(circle->GetHideFlags(), 0x3u);
    EXPECT_EQ(circle->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(circle->GetRuntimeTypeIndex(), Circle::GetTypeStatic()->runtimeTypeIndex);
    circle->SetIsPersistent(false);
    EXPECT_FALSE(circle->IsPersistent());
    EXPECT_TRUE(circle->GetTemporaryMark());
}

TEST_F(ObjectTest, NamedObjectKeepsItsOwnCopyOfTheName)
{
    Circle* circle = Create<Circle>();
    EXPECT_STREQ(circle->GetName(), "");
    char name[] = "Pitcher";
    circle->SetName(name);
    name[0] = 'X';
    EXPECT_STREQ(circle->GetName(), "Pitcher");
    const char* before = circle->GetName();
    circle->SetName("Pitcher");
    EXPECT_EQ(circle->GetName(), before);
    circle->SetName(nullptr);
    EXPECT_STREQ(circle->GetName(), "");
}

TEST_F(ObjectTest, PPtrResolvesOnlyLiveObjectsOfItsClass)
{
    Circle* circle = Create<Circle>();
    PPtr<Circle> asCircle(circle);
    PPtr<Square> asSquare = PPtr<Square>::FromInstanceID(circle->GetInstanceID());
    PPtr<Shape> asShape = PPtr<Shape>::FromInstanceID(circle->GetInstanceID());
    EXPECT_EQ(static_cast<Circle*>(asCircle), circle);
    EXPECT_EQ(asSquare.Get(), nullptr);
    EXPECT_EQ(asShape.Get(), circle);
    EXPECT_TRUE(PPtr<Circle>().IsNull());
    EXPECT_EQ(PPtr<Circle>().Get(), nullptr);
    DeleteObjectImmediately(circle);
    EXPECT_FALSE(asCircle.IsNull());
    EXPECT_EQ(asCircle.Get(), nullptr);
}

TEST(ObjectFlags, CallRestrictionWordReturnsThePreviousValueAndWorldIsPlaying)
{
    EXPECT_EQ(SetCallRestrictionFlags(kDisallowSendMessage), 0u);
    EXPECT_EQ(SetCallRestrictionFlags(kDisallowSendMessage | kDisallowImmediateDestruction), kDisallowSendMessage);
    EXPECT_EQ(GetCallRestrictionFlags(), 5u);
    SetCallRestrictionFlags(0);
    EXPECT_TRUE(IsWorldPlaying());
}
