#include "Runtime/Scripting/DavorSendMessage.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{
std::atomic<Scripting::ScriptingMessageSender> s_MessageSender{nullptr};

// Shared by nested conversions so a deep argument list cannot exhaust the stack.
int s_ConversionDepth = 0;
constexpr int kMaxConversionDepth = 10;

bool PathMatches(GameObject& go, const char* path)
{
    const bool rootOnly = path[0] == '/';
    const char* wanted = rootOnly ? path + 1 : path;
    core::string full = GetHierarchyPath(&go);
    const size_t wantedLength = std::strlen(wanted);
    if (full.size() < wantedLength || std::strcmp(full.c_str() + full.size() - wantedLength, wanted) != 0)
        return false;
    if (full.size() == wantedLength)
        return true;
    // A relative path may start below the root, but only at a name boundary.
    return !rootOnly && full.c_str()[full.size() - wantedLength - 1] == '/';
}

ScriptRuntime::ScriptClass* CorlibClass(const char* name)
{
    return ScriptRuntime::FindClass(ScriptRuntime::GetCorlibImage(), "System", name);
}
} // namespace

DavorSendMessageQueue& GetDavorSendMessageQueue()
{
    // Never destroyed: senders on other threads may still arrive during shutdown.
    static DavorSendMessageQueue* s_Queue = new (DAVOR_MALLOC(kMemScriptingNativeRuntime, sizeof(DavorSendMessageQueue))) DavorSendMessageQueue;
    return *s_Queue;
}

void DavorSendMessage(const char* objectName, const char* methodName, const char* text)
{
    DavorSendMessageEntry entry;
    entry.objectName = MessageText(objectName);
    entry.methodName = MessageText(methodName);
    entry.argument.kind = kMessageArgumentText;
    entry.argument.intValue = -1;
    entry.argument.floatValue = -1.0f;
    entry.argument.text = MessageText(text);

    DavorSendMessageQueue& queue = GetDavorSendMessageQueue();
    Mutex::AutoLock lock(queue.lock);
    queue.messages.push_back(entry);
}

void ProcessQueuedDavorSendMessages(DavorSendMessageQueue& queue)
{
    Mutex::AutoLock lock(queue.lock);
    // Only what was queued when the drain began: a receiver sending again on this thread appends
    // behind this count and is delivered next frame.
    const size_t count = queue.messages.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Copied out: a receiver's send may grow (and move) the array.
        const DavorSendMessageEntry message = queue.messages[i];
        GameObject* go = FindActiveGameObject(message.objectName.c_str());
        if (go == nullptr)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", message.objectName.c_str());
            continue;
        }
        ScriptingObjectPtr value = ConvertMessageArgument(message.argument);
        if (!Scripting::SendScriptingMessage(*go, message.methodName.c_str(), value))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", message.objectName.c_str(),
                message.methodName.c_str());
    }
    queue.messages.erase(queue.messages.begin(), queue.messages.begin() + count);
}

void ProcessWebSendMessages()
{
    ProcessQueuedDavorSendMessages(GetDavorSendMessageQueue());
}

GameObject* FindActiveGameObject(const char* nameOrPath)
{
    if (nameOrPath == nullptr)
        return nullptr;
    const bool isPath = std::strchr(nameOrPath, '/') != nullptr;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), ids);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject& go = *static_cast<GameObject*>(object);
        if (!go.IsActive())
            continue;
        if (isPath ? PathMatches(go, nameOrPath) : std::strcmp(go.GetName(), nameOrPath) == 0)
            return &go;
    }
    return nullptr;
}

ScriptingObjectPtr ConvertMessageArgument(const MessageArgument& argument)
{
    struct DepthScope
    {
        DepthScope() { ++s_ConversionDepth; }
        ~DepthScope() { --s_ConversionDepth; }
    } depth;
    if (s_ConversionDepth > kMaxConversionDepth)
        return nullptr;

    ScriptRuntime::Object* result = nullptr;
    switch (argument.kind)
    {
        case kMessageArgumentInt:
            result = ScriptRuntime::Box(CorlibClass("Int32"), &argument.intValue);
            break;
        case kMessageArgumentFloat:
            result = ScriptRuntime::Box(CorlibClass("Single"), &argument.floatValue);
            break;
        case kMessageArgumentText:
            result = ScriptRuntime::NewString(argument.text.c_str(), static_cast<size_t>(argument.text.GetLength()));
            break;
        case kMessageArgumentList:
        {
            const int32_t count = argument.list.GetCount();
            ScriptRuntime::Array* array = ScriptRuntime::NewArrayUnchecked(CorlibClass("Object"), count);
            for (int32_t i = 0; i < count; ++i)
            {
                ScriptingObjectPtr element = ConvertMessageArgument(argument.list[i]);
                array->Elements<ScriptRuntime::Object*>()[i] = reinterpret_cast<ScriptRuntime::Object*>(element);
            }
            result = array;
            break;
        }
        default:
            break;
    }
    return reinterpret_cast<ScriptingObjectPtr>(result);
}

namespace Scripting
{
void SetScriptingMessageSender(ScriptingMessageSender sender)
{
    s_MessageSender.store(sender);
}

bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    ScriptingMessageSender sender = s_MessageSender.load();
    return sender != nullptr && sender(gameObject, methodName, value);
}
} // namespace Scripting
