#include "Runtime/Scripting/InternalCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
std::vector<std::string> s_Early;
std::vector<std::string> s_Late;

int32_t First(int32_t value)
{
    return value + 1;
}
int32_t Second(int32_t value)
{
    return value + 2;
}

void EarlyHook(const char* name, const void* implementation)
{
    s_Early.push_back(std::string(name) + (implementation == reinterpret_cast<const void*>(&First) ? "=First" : "=Second"));
}
void LateHook(const char* name, const void*)
{
    s_Late.push_back(name);
}

TEST(InternalCallRegistration, HooksSeeLaterRegistrationsAndTheLastImplementationWins)
{
    // Before any hook: only the table.
    RegisterInternalCall("DavorEngine.Probe::Unwatched", reinterpret_cast<const void*>(&First));
    RegisterInternalCallHook(&EarlyHook);
    RegisterInternalCall("DavorEngine.Probe::Twice", reinterpret_cast<const void*>(&First));
    RegisterInternalCallHook(&LateHook);
    RegisterInternalCall("DavorEngine.Probe::Twice", reinterpret_cast<const void*>(&Second));

    EXPECT_EQ(s_Early, (std::vector<std::string>{"DavorEngine.Probe::Twice=First", "DavorEngine.Probe::Twice=Second"}));
    EXPECT_EQ(s_Late, (std::vector<std::string>{"DavorEngine.Probe::Twice"}));
    EXPECT_EQ(ScriptRuntime::LookupInternalCall("DavorEngine.Probe::Unwatched"), reinterpret_cast<const void*>(&First));
    EXPECT_EQ(ScriptRuntime::LookupInternalCall("DavorEngine.Probe::Twice"), reinterpret_cast<const void*>(&Second));

    // The script side resolves the full signature by the name before "(" and caches it.
    int32_t (*slot)(int32_t) = nullptr;
    EXPECT_EQ(ScriptRuntime::CallSlot(slot, "DavorEngine.Probe::Twice(System.Int32)")(1), 3);
    EXPECT_EQ(slot, &Second);
}
} // namespace
