#include "Runtime/Scripting/ScriptingGCHandle.h"

#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
TEST(ScriptingGCHandleRecords, WeakHandlesReadTheirTargetUntilReleased)
{
    ScriptRuntime::EnsureInitialized();
    ScriptingObjectPtr text = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::NewString("weakly held"));
    ScriptingGCHandle weak = AcquireWeakScriptingGCHandle(text);
    EXPECT_EQ(weak.m_Kind, ScriptingGCHandle::kKindWeak);
    EXPECT_EQ(weak.m_Object, nullptr); // only strong records keep the pointer
    EXPECT_EQ(GetScriptingGCHandleTarget(weak), text);
    ReleaseScriptingGCHandle(weak);
    EXPECT_EQ(weak.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(weak.m_Kind, 0);
    EXPECT_EQ(GetScriptingGCHandleTarget(weak), nullptr);

    ScriptingGCHandle none = AcquireWeakScriptingGCHandle(nullptr);
    EXPECT_EQ(none.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(GetScriptingGCHandleTarget(none), nullptr);
}
} // namespace
