#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <thread>

#include "Platform/ScriptRuntime/ScriptMonitor.h"
#include "Platform/ScriptRuntime/Tests/ScriptTestClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

using namespace ScriptRuntime;
using namespace DavorTests;

namespace
{
// Objects made in their own frames, so no stale copy stays on the tested frame's stack.
[[gnu::noinline]] uint32_t NewWeakDog()
{
    Dog* dog = New<Dog>();
    dog->m_Legs = 9;
    return NewWeakGCHandle(dog);
}

[[gnu::noinline]] uint32_t NewStrongDog(uint32_t* weak)
{
    Dog* dog = New<Dog>();
    dog->m_Name = NewString("rex");
    *weak = NewWeakGCHandle(dog);
    return NewGCHandle(dog);
}

[[gnu::noinline]] void ScrubStack()
{
    volatile char buffer[16384];
    for (char& c : const_cast<char(&)[16384]>(buffer))
        c = 0;
}

// Reads the targets in a frame of its own, so they leave no copy on the test's stack.
[[gnu::noinline]] bool StrongTargetIntact(uint32_t strong, uint32_t weakOfStrong)
{
    auto* dog = static_cast<Dog*>(GetGCHandleTarget(strong));
    return dog != nullptr && GetGCHandleTarget(weakOfStrong) == dog && ToUTF8(dog->m_Name.Get()) == "rex";
}

void CollectTwice()
{
    ScrubStack();
    CollectGarbage();
    CollectGarbage();
}
} // namespace

TEST(ScriptRuntimeHandles, StrongKeepsAndWeakClears)
{
    RegisterTestClasses();
    uint32_t weakOfStrong = 0;
    const uint32_t strong = NewStrongDog(&weakOfStrong);
    const uint32_t weak = NewWeakDog();
    for (uint32_t handle : {strong, weakOfStrong, weak})
    {
        EXPECT_NE(handle, 0u);
        EXPECT_NE(handle, 0xffffffffu);
    }
    CollectTwice();
    EXPECT_TRUE(StrongTargetIntact(strong, weakOfStrong));
    EXPECT_EQ(GetGCHandleTarget(weak), nullptr);

    FreeGCHandle(strong);
    CollectTwice();
    EXPECT_EQ(GetGCHandleTarget(strong), nullptr);
    EXPECT_EQ(GetGCHandleTarget(weakOfStrong), nullptr);
    FreeGCHandle(weakOfStrong);
    FreeGCHandle(weak);
    FreeGCHandle(0);
    FreeGCHandle(0xffffffffu);
    EXPECT_EQ(GetGCHandleTarget(0), nullptr);
}

TEST(ScriptRuntimeHandles, FreedSlotsAreReusedWithoutStaleTargets)
{
    RegisterTestClasses();
    Dog* first = New<Dog>();
    const uint32_t handle = NewGCHandle(first);
    FreeGCHandle(handle);
    const uint32_t again = NewGCHandle(nullptr);
    EXPECT_EQ(GetGCHandleTarget(again), nullptr);
    // A second free of the same handle leaves later handles their own slots.
    const uint32_t kept = NewGCHandle(first);
    FreeGCHandle(kept);
    FreeGCHandle(kept);
    Dog* second = New<Dog>();
    Dog* third = New<Dog>();
    const uint32_t h2 = NewGCHandle(second);
    const uint32_t h3 = NewGCHandle(third);
    EXPECT_NE(h2, h3);
    EXPECT_EQ(GetGCHandleTarget(h2), second);
    EXPECT_EQ(GetGCHandleTarget(h3), third);
    // Many handles span several chunks.
    dynamic_array<uint32_t> handles;
    for (int i = 0; i < 10000; ++i)
        handles.push_back(NewGCHandle(first));
    for (uint32_t h : handles)
        EXPECT_EQ(GetGCHandleTarget(h), first);
    for (uint32_t h : handles)
        FreeGCHandle(h);
}

TEST(ScriptRuntimeHandles, EngineRecordsUseTheRuntime)
{
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    ScriptingGCHandle record = AcquireStrongScriptingGCHandle(reinterpret_cast<ScriptingObjectPtr>(dog));
    EXPECT_EQ(record.m_Kind, ScriptingGCHandle::kKindDirect);
    EXPECT_NE(record.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(GetGCHandleTarget(static_cast<uint32_t>(record.m_Handle)), dog);
    EXPECT_EQ(GetScriptingGCHandleTarget(record), reinterpret_cast<ScriptingObjectPtr>(dog));
    const uint32_t runtimeHandle = static_cast<uint32_t>(record.m_Handle);
    ReleaseScriptingGCHandle(record);
    EXPECT_EQ(record.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(GetGCHandleTarget(runtimeHandle), nullptr);
}

namespace
{
[[gnu::noinline]] uint32_t FillList(int count)
{
    auto* list = List<Ref<Dog>>::Create();
    for (int i = 0; i < count; ++i)
    {
        Dog* dog = New<Dog>();
        dog->m_Legs = i;
        dog->m_Name = NewString("dog");
        list->Add(dog);
    }
    return NewGCHandle(list);
}
} // namespace

TEST(ScriptRuntimeList, KeepsItsElementsThroughCollections)
{
    RegisterTestClasses();
    const uint32_t handle = FillList(2000);
    CollectTwice();
    for (int i = 0; i < 20; ++i)
        (void)NewArray(ClassOf<int32_t>(), 1000);
    auto* list = static_cast<List<Ref<Dog>>*>(GetGCHandleTarget(handle));
    ASSERT_EQ(list->Count(), 2000);
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_EQ(list->Get(i)->m_Legs, i);
        ASSERT_EQ(ToUTF8(list->Get(i)->m_Name.Get()), "dog");
    }
}

TEST(ScriptRuntimeList, EditsAndRangeErrors)
{
    EnsureInitialized();
    auto* list = List<int32_t>::Create();
    for (int32_t i = 0; i < 5; ++i)
        list->Add(i * 10);
    list->Insert(0, -1);
    list->RemoveAt(3);
    const int32_t expected[] = {-1, 0, 10, 30, 40};
    ASSERT_EQ(list->Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list->Get(i), expected[i]);
    EXPECT_EQ(list->IndexOf(30), 3);
    EXPECT_TRUE(list->Remove(30));
    EXPECT_FALSE(list->Remove(30));
    const int32_t version = list->GetVersion();
    list->Set(0, 7);
    EXPECT_NE(list->GetVersion(), version);
    EXPECT_TRUE(list->GetClass()->Is(kClassGenericInstance));
    EXPECT_EQ(list->GetClass()->elementClass, ClassOf<int32_t>());
    EXPECT_TRUE(NewArray(ClassOf<int32_t>(), 1)->GetClass()->Is(kClassPointerFree));

    for (int32_t bad : {-1, 4, 100})
    {
        try
        {
            list->Get(bad);
            FAIL() << bad;
        }
        catch (const ManagedException& e)
        {
            EXPECT_STREQ(e.GetException()->GetClass()->name, "ArgumentOutOfRangeException");
        }
    }
    EXPECT_THROW(list->Insert(5, 1), ManagedException);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

TEST(ScriptRuntimeRef, NullAndDestroyedEngineObjects)
{
    RegisterTestClasses();
    Ref<Dog> none;
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(static_cast<bool>(none));
    Wrapper* wrapper = New<Wrapper>();
    int native = 0;
    wrapper->m_CachedPtr = &native;
    Ref<Wrapper> ref = wrapper;
    EXPECT_FALSE(ref == nullptr);
    EXPECT_EQ(ref.Get(), wrapper);
    // The engine object goes: the reference reads as null, compares equal to null and to other nulls.
    wrapper->m_CachedPtr = nullptr;
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(ref == Ref<Object>());
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(ref.GetRaw(), wrapper);
    try
    {
        (void)ref->m_CachedPtr;
        FAIL() << "no exception";
    }
    catch (const ManagedException& e)
    {
        EXPECT_STREQ(e.GetException()->GetClass()->name, "NullReferenceException");
    }
    // Plain script objects are never "destroyed".
    Ref<Dog> dog = New<Dog>();
    Ref<Animal> animal = dog;
    EXPECT_TRUE(dog == animal);
    EXPECT_FALSE(dog == Ref<Dog>(New<Dog>()));
    EXPECT_THROW(none->Speak(), ManagedException);
}

TEST(ScriptRuntimeCoroutine, YieldsResumesAndSurvivesCollections)
{
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    const uint32_t handle = NewGCHandle(Coroutine(dog->Walk(3)).Get());
    dog->m_Legs = 0;
    for (int32_t step = 0; step < 3; ++step)
    {
        CollectTwice();
        auto* walk = static_cast<Enumerator*>(GetGCHandleTarget(handle));
        ASSERT_TRUE(walk->MoveNext());
        EXPECT_EQ(*static_cast<int32_t*>(UnboxData(walk->GetCurrent())), step);
        EXPECT_EQ(dog->m_Legs, step + 1);
    }
    CollectTwice();
    auto* walk = static_cast<Enumerator*>(GetGCHandleTarget(handle));
    ASSERT_TRUE(walk->MoveNext());
    // A local of the frame, kept through the collections.
    EXPECT_EQ(ToUTF8(static_cast<String*>(walk->GetCurrent())), "step");
    EXPECT_FALSE(walk->MoveNext());
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_FALSE(walk->MoveNext());
}

namespace
{
Coroutine FailingRoutine()
{
    co_yield 1;
    RaiseException("System", "InvalidOperationException", "broken routine");
}
} // namespace

TEST(ScriptRuntimeCoroutine, ExceptionEndsTheRoutine)
{
    EnsureInitialized();
    Enumerator* routine = FailingRoutine();
    EXPECT_TRUE(routine->MoveNext());
    try
    {
        routine->MoveNext();
        FAIL() << "no exception";
    }
    catch (const ManagedException& e)
    {
        EXPECT_EQ(GetExceptionMessage(e.GetException()), "broken routine");
    }
    EXPECT_TRUE(routine->IsFinished());
    EXPECT_FALSE(routine->MoveNext());
    // Through invocation the exception lands in the slot.
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    int32_t steps = 1;
    void* args[] = {&steps};
    Object* exception = nullptr;
    Object* walk = Invoke(FindMethod(ClassOf<Dog>(), "Walk", 1), dog, args, &exception);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetClass(), ClassOf<Enumerator>());
    Object* moved = Invoke(FindMethod(walk->GetClass(), "MoveNext", 0), walk, nullptr, &exception);
    EXPECT_TRUE(*static_cast<bool*>(UnboxData(moved)));
}

TEST(ScriptRuntimeThreads, AttachedThreadsAllocateAndKeepObjects)
{
    RegisterTestClasses();
    EXPECT_NE(GetCurrentThread(), nullptr);
    std::atomic<bool> notAttachedBefore{false};
    std::atomic<int> ok{0};
    auto body = [&]() {
        notAttachedBefore = GetCurrentThread() == nullptr;
        AttachThread(GetCurrentDomain());
        auto* list = List<Ref<Dog>>::Create();
        for (int i = 0; i < 3000; ++i)
        {
            Dog* dog = New<Dog>();
            dog->m_Legs = i;
            list->Add(dog);
            if (i % 1000 == 0)
                CollectGarbage();
        }
        bool good = true;
        for (int i = 0; i < 3000; ++i)
            good = good && list->Get(i)->m_Legs == i;
        if (good)
            ++ok;
        DetachThread();
    };
    std::thread a(body), b(body);
    for (int i = 0; i < 5; ++i)
        CollectGarbage();
    a.join();
    b.join();
    EXPECT_TRUE(notAttachedBefore);
    EXPECT_EQ(ok.load(), 2);
}

TEST(ScriptRuntimeThreads, ThreadEndingAttachedIsDetached)
{
    RegisterTestClasses();
    for (int i = 0; i < 4; ++i)
    {
        std::thread worker([]() {
            AttachThread(GetCurrentDomain());
            (void)New<Dog>();
        });
        worker.join();
    }
    // Collections after the threads are gone must not reach for them.
    CollectGarbage();
    CollectGarbage();
    EXPECT_NE(GetCurrentThread(), nullptr);
}

namespace
{
std::atomic<int> s_Finalized{0};
std::atomic<bool> s_FinalizedOnMain{false};
pthread_t s_MainThread;
int s_MainWork = 0;

void CountOnMain(void* userData) { s_MainWork += static_cast<int>(reinterpret_cast<intptr_t>(userData)); }

void FinalizeDog(Object* object)
{
    if (pthread_equal(pthread_self(), s_MainThread))
        s_FinalizedOnMain = true;
    PostToMainThread(&CountOnMain, reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<Dog*>(object)->m_Legs)));
    ++s_Finalized;
}

[[gnu::noinline]] void MakeFinalizable(int count)
{
    for (int i = 0; i < count; ++i)
        RegisterFinalizer(New<Dog>(), &FinalizeDog);
}
} // namespace

TEST(ScriptRuntimeFinalizers, RunOnTheFinalizerThreadAndHandWorkToMain)
{
    RegisterTestClasses();
    s_MainThread = pthread_self();
    MakeFinalizable(50);
    for (int attempt = 0; attempt < 200 && s_Finalized.load() < 40; ++attempt)
    {
        CollectTwice();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(s_Finalized.load(), 40); // conservative scanning may keep a few
    EXPECT_FALSE(s_FinalizedOnMain);
    const int finalized = s_Finalized.load();
    const int ran = RunMainThreadWork();
    EXPECT_GE(ran, 40);
    EXPECT_LE(ran, finalized);
    EXPECT_EQ(s_MainWork, 4 * ran);
    EXPECT_EQ(RunMainThreadWork(), 0);
}

namespace
{
struct Found
{
    dynamic_array<Object*> objects;
    int reports = 0;
    int before = 0;
    int after = 0;
};

void Collect(Object** objects, int32_t count, void* userData)
{
    auto& found = *static_cast<Found*>(userData);
    ++found.reports;
    for (int32_t i = 0; i < count; ++i)
        found.objects.push_back(objects[i]);
}

void Before(void* userData) { ++static_cast<Found*>(userData)->before; }
void After(void* userData) { ++static_cast<Found*>(userData)->after; }

bool Contains(const dynamic_array<Object*>& objects, const Object* object)
{
    for (const Object* o : objects)
        if (o == object)
            return true;
    return false;
}
} // namespace

TEST(ScriptRuntimeLiveness, ReportsReachableObjectsOfTheFilterClass)
{
    RegisterTestClasses();
    // root -> list -> dogs; a dog -> friend animal; a coroutine frame holding a dog.
    auto* root = New<Dog>();
    auto* friendly = New<Animal>();
    root->m_Friend = friendly;
    auto* list = List<Ref<Dog>>::Create();
    Dog* listed[3] = {New<Dog>(), New<Dog>(), New<Dog>()};
    for (Dog* d : listed)
        list->Add(d);
    auto* holder = New<Dog>();
    holder->m_Friend = reinterpret_cast<Animal*>(list); // any reference is followed
    Dog* unreachable = New<Dog>();

    Found found;
    LivenessState* state = LivenessAllocate(ClassOf<Animal>(), 100, &Collect, &found, &Before, &After);
    EXPECT_EQ(found.before, 1);
    LivenessFromRoot(root, state);
    LivenessFromRoot(holder, state);
    LivenessFree(state);
    EXPECT_EQ(found.after, 1);
    EXPECT_TRUE(Contains(found.objects, root));
    EXPECT_TRUE(Contains(found.objects, friendly));
    EXPECT_TRUE(Contains(found.objects, holder));
    for (Dog* d : listed)
        EXPECT_TRUE(Contains(found.objects, d));
    EXPECT_FALSE(Contains(found.objects, unreachable));
    EXPECT_FALSE(Contains(found.objects, list)); // not of the filter class
    EXPECT_EQ(found.objects.size(), 6u);

    // The count limit, and a filter matching nothing reachable.
    Found limited;
    state = LivenessAllocate(ClassOf<Animal>(), 2, &Collect, &limited, nullptr, nullptr);
    LivenessFromRoot(holder, state);
    LivenessFree(state);
    EXPECT_EQ(limited.objects.size(), 2u);
    Found none;
    state = LivenessAllocate(ClassOf<Wrapper>(), 100, &Collect, &none, nullptr, nullptr);
    LivenessFromRoot(root, state);
    LivenessFree(state);
    EXPECT_EQ(none.objects.size(), 0u);
    EXPECT_EQ(none.reports, 0);
}

namespace
{
Ref<Dog> s_StaticDog;
}

TEST(ScriptRuntimeLiveness, WalksFromStaticFields)
{
    RegisterTestClasses();
    struct Holder
    {
    };
    s_StaticDog = New<Dog>();
    s_StaticDog->m_Friend = New<Animal>();
    ClassBuilder<Holder>("DavorGame.dll", "DavorTests", "StaticHolder").StaticField("s_Dog", &s_StaticDog).Register();
    Found found;
    LivenessState* state = LivenessAllocate(ClassOf<Animal>(), 100, &Collect, &found, nullptr, nullptr);
    LivenessFromStatics(state);
    LivenessFree(state);
    EXPECT_TRUE(Contains(found.objects, s_StaticDog.Get()));
    EXPECT_TRUE(Contains(found.objects, s_StaticDog->m_Friend.Get()));
}

TEST(ScriptRuntimeMonitor, LocksAreRecursivePerThreadAndOwned)
{
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    int counter = 0;
    auto work = [&]() {
        AttachThread(GetCurrentDomain());
        for (int i = 0; i < 20000; ++i)
        {
            ScopedMonitor outer(dog);
            ScopedMonitor inner(dog); // the owner may enter again
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);

    // Leaving a lock the thread does not hold.
    try
    {
        MonitorExit(dog);
        FAIL() << "no exception";
    }
    catch (const ManagedException& e)
    {
        EXPECT_STREQ(e.GetException()->GetClass()->name, "SynchronizationLockException");
    }
    MonitorEnter(dog);
    std::atomic<bool> refused{false};
    std::thread other([&]() {
        AttachThread(GetCurrentDomain());
        try
        {
            MonitorExit(dog);
        }
        catch (const ManagedException&)
        {
            refused = true;
        }
    });
    other.join();
    EXPECT_TRUE(refused);
    MonitorExit(dog);
    EXPECT_THROW(MonitorEnter(nullptr), ManagedException);
}

TEST(ScriptRuntimeMonitor, CompareExchangeOfAReferenceField)
{
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    Animal* first = New<Animal>();
    Animal* second = New<Animal>();
    EXPECT_EQ(CompareExchange(dog->m_Friend, first, static_cast<Animal*>(nullptr)), nullptr);
    EXPECT_EQ(dog->m_Friend.Get(), first);
    EXPECT_EQ(CompareExchange(dog->m_Friend, second, static_cast<Animal*>(nullptr)), first); // no match, unchanged
    EXPECT_EQ(dog->m_Friend.Get(), first);
    EXPECT_EQ(CompareExchange(dog->m_Friend, second, first), first);
    EXPECT_EQ(dog->m_Friend.Get(), second);
}
