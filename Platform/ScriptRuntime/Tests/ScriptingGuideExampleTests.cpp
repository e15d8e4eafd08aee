// The complete example of docs/scripting.md, kept compiling and working here.
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptList.h"

// --- example begins ---
namespace DavorGame
{
using namespace ScriptRuntime;

// A script class: an ordinary C++ class deriving from a script class, allocated with New<T>.
class Scoreboard : public Object
{
public:
    // Serialized fields: plain values, and Ref<T> for script objects.
    int32_t m_Runs = 0;
    Ref<String> m_Title;
    // Collections of script objects live in List<T> or arrays, never in std:: containers.
    Ref<List<int32_t>> m_Innings;

    void Awake()
    {
        m_Title = NewString("Home");
        m_Innings = List<int32_t>::Create();
    }

    void AddRuns(int32_t runs)
    {
        if (runs < 0)
            RaiseException("System", "ArgumentOutOfRangeException", "Runs cannot be negative.");
        m_Runs += runs;
        m_Innings->Add(runs);
    }

    // A coroutine: each co_yield hands a value to the caller and resumes on the next MoveNext.
    Coroutine CountDown(int32_t from)
    {
        for (int32_t i = from; i > 0; --i)
            co_yield i;
        co_yield m_Title; // a script object
    }

    // An internal call: resolved once by name into its slot, then called directly.
    int32_t Doubled() const
    {
        static int32_t (*s_Slot)(int32_t) = nullptr;
        return CallSlot(s_Slot, "DavorGame.Scoreboard::Double(System.Int32)")(m_Runs);
    }
};

// Registered once, in the class's .cpp.
void RegisterScoreboard()
{
    ClassBuilder<Scoreboard>("DavorGame.dll", "DavorGame", "Scoreboard")
        .Base<Object>()
        .Field("m_Runs", &Scoreboard::m_Runs)
        .Field("m_Title", &Scoreboard::m_Title)
        .Method("Awake", &Scoreboard::Awake)
        .Method("AddRuns", &Scoreboard::AddRuns)
        .Method("CountDown", &Scoreboard::CountDown)
        .Register();
}

// The engine side of the internal call, registered under the name without its parameter list.
int32_t ScoreboardDouble(int32_t value)
{
    return value * 2;
}
} // namespace DavorGame
// --- example ends ---

using namespace ScriptRuntime;

TEST(ScriptingGuideExample, RunsAsDocumented)
{
    EnsureInitialized();
    DavorGame::RegisterScoreboard();
    AddInternalCall("DavorGame.Scoreboard::Double", reinterpret_cast<const void*>(&DavorGame::ScoreboardDouble));

    ScriptClass* klass = FindClass(GetAssemblyImage(OpenAssembly("DavorGame")), "DavorGame", "Scoreboard");
    ASSERT_NE(klass, nullptr);
    Object* board = AllocateObject(klass);
    const uint32_t handle = NewGCHandle(board);
    Object* exception = nullptr;
    Invoke(FindMethod(klass, "Awake", 0), board, nullptr, &exception);
    int32_t runs = 3;
    void* args[] = {&runs};
    Invoke(FindMethod(klass, "AddRuns", 1), board, args, &exception);
    EXPECT_EQ(exception, nullptr);
    runs = -1;
    Invoke(FindMethod(klass, "AddRuns", 1), board, args, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(GetExceptionMessage(exception), "Runs cannot be negative.");

    CollectGarbage();
    auto* scoreboard = static_cast<DavorGame::Scoreboard*>(GetGCHandleTarget(handle));
    EXPECT_EQ(scoreboard->m_Runs, 3);
    EXPECT_EQ(scoreboard->m_Innings->Count(), 1);
    EXPECT_EQ(scoreboard->Doubled(), 6);

    int32_t from = 2;
    void* countArgs[] = {&from};
    auto* countDown = static_cast<Enumerator*>(Invoke(FindMethod(klass, "CountDown", 1), board, countArgs, &exception));
    int32_t yielded = 0;
    while (countDown->MoveNext())
        ++yielded;
    EXPECT_EQ(yielded, 3);
    FreeGCHandle(handle);
}
