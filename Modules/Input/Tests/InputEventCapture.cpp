#include "Modules/Input/Tests/InputEventCapture.h"

#include "Modules/Input/InputModule.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
CapturedInput s_Captured;
}

namespace DavorEngineInternal::Input
{
class NativeInputSystem : public ScriptRuntime::Object
{
public:
    static void NotifyBeforeUpdate(int32_t type) { s_Captured.beforeUpdates.push_back(type); }
    static void NotifyDeviceDiscovered(int32_t id, ScriptRuntime::String* descriptor)
    {
        s_Captured.discovered.emplace_back(id, ScriptRuntime::ToUTF8(descriptor).c_str());
    }
    static void NotifyUpdate(int32_t, intptr_t address)
    {
        NativeInputEventBuffer* buffer = reinterpret_cast<NativeInputEventBuffer*>(address);
        s_Captured.lastPointerWasNull = buffer->eventBuffer == nullptr;
        s_Captured.events.clear();
        const uint8_t* event = static_cast<const uint8_t*>(buffer->eventBuffer);
        for (int32_t i = 0; i < buffer->eventCount; ++i)
        {
            InputEventHeader header;
            memcpy(&header, event, sizeof(header));
            s_Captured.events.emplace_back(event, event + header.sizeInBytes);
            event += (header.sizeInBytes + 3) & ~3u;
        }
        if (s_Captured.leaveEvents == 0)
        {
            buffer->eventCount = 0;
            buffer->sizeInBytes = 0;
        }
    }
};
} // namespace DavorEngineInternal::Input

CapturedInput& StartInputCapture()
{
    ScriptRuntime::EnsureInitialized();
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        using DavorEngineInternal::Input::NativeInputSystem;
        ScriptRuntime::ClassBuilder<NativeInputSystem>("DavorEngine.InputModule.dll", "DavorEngineInternal.Input",
            "NativeInputSystem")
            .Base<ScriptRuntime::Object>()
            .Method("NotifyBeforeUpdate", &NativeInputSystem::NotifyBeforeUpdate)
            .Method("NotifyDeviceDiscovered", &NativeInputSystem::NotifyDeviceDiscovered)
            .Method("NotifyUpdate", &NativeInputSystem::NotifyUpdate)
            .Register();
    }
    s_Captured = CapturedInput();
    return s_Captured;
}

CapturedInput& GetCapturedInput()
{
    return s_Captured;
}
