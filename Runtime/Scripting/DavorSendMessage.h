// Text messages from native code outside the scripts (the application shell, platform SDK
// callbacks, plug-ins) to named scene objects: any thread queues, the main thread delivers the
// queue once per frame from the player loop.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MessageValues.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;

struct DavorSendMessageEntry
{
    MessageText objectName;
    MessageText methodName;
    MessageArgument argument;
};

struct DavorSendMessageQueue
{
    Mutex lock;
    dynamic_array<DavorSendMessageEntry> messages{kMemScriptingNativeRuntime};
};

// Queues a message; null texts count as empty. Any thread; never fails.
void DavorSendMessage(const char* objectName, const char* methodName, const char* text);

// The one queue, created on first use and never destroyed.
DavorSendMessageQueue& GetDavorSendMessageQueue();

// Delivers, in arrival order, the messages queued when the call began; messages queued while it
// runs (a receiver sending again) wait for the next call, so a receiver that re-sends to itself
// cannot keep one drain going forever.
void ProcessQueuedDavorSendMessages(DavorSendMessageQueue& queue);

// The player-loop step: drains the one queue.
void ProcessWebSendMessages();

// The first active game object with that name, or with that hierarchy path when the text holds
// '/' (a leading '/' only matches from a root object); null when none.
GameObject* FindActiveGameObject(const char* nameOrPath);

// A script value for a message argument: boxed Int32, boxed Single, string or object array;
// null for kind none, unknown kinds and nesting deeper than 10.
ScriptingObjectPtr ConvertMessageArgument(const MessageArgument& argument);

namespace Scripting
{
// Calls the method on the game object's script components with the value; false when no
// component has a receiver for it. Exceptions of the receiver are reported by the sender.
using ScriptingMessageSender = bool (*)(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);

// Script components install how messages reach them; with none installed no object has a
// receiver.
void SetScriptingMessageSender(ScriptingMessageSender sender);
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
} // namespace Scripting
