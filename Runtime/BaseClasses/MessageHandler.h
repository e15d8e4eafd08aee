// The per-class message tables: for every class (by runtime type index) the native function
// that handles each message, an optional fallback handler (script behaviours) with its support
// query, and one bit per (class, message) telling whether instances of the class handle it.
// Set up on the main thread at start-up; read-only and readable from any thread afterwards.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/dynamic_array.h"

struct TypeRecord;
class Object;

using MessageHandlerFunction = void (*)(Object* receiver, int32_t messageIndex, MessageData& data);
using MessageSupportQuery = bool (*)(Object* receiver, int32_t messageIndex, MessageData& data);

class MessageHandler
{
public:
    struct ClassEntry
    {
        dynamic_array<MessageHandlerFunction> handlers;
        dynamic_array<const TypeRecord*> parameterTypes; // null = any
        MessageHandlerFunction fallback = nullptr;
        MessageSupportQuery supportQuery = nullptr;
    };

    MessageHandler();
    ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Stores the root class (normally Object) and numbers the messages.
    void Initialize(const TypeRecord* root);
    void RegisterHandler(const TypeRecord* type, const MessageIdentifier& message, MessageHandlerFunction handler,
                         const TypeRecord* expectedParameterType);
    void RegisterFallbackHandler(const TypeRecord* type, MessageHandlerFunction fallback, MessageSupportQuery query);
    // Inherits handlers down the class tree and builds the supported bits; after all registrations.
    void ResolveCallbacks();
    void Cleanup();

    const ClassEntry* GetClassEntry(RuntimeTypeIndex type) const
    {
        return type < m_Classes.size() ? &m_Classes[type] : nullptr;
    }

    static void HandleMessage(const ClassEntry& entry, Object* receiver, int32_t messageIndex, MessageData& data);
    static bool HasHandler(const ClassEntry& entry, const MessageIdentifier& message);
    static bool CanHandle(const ClassEntry& entry, Object* receiver, const MessageIdentifier& message);
    bool CanHandleByIndex(Object* receiver, RuntimeTypeIndex type, const MessageIdentifier& message) const;

    // One bit test; false for classes or messages the tables do not cover.
    bool IsSupported(RuntimeTypeIndex type, int32_t messageIndex) const
    {
        if (type >= m_ClassCount || messageIndex < 0 || static_cast<uint32_t>(messageIndex) >= m_MessageCount)
            return false;
        const size_t bit = static_cast<size_t>(messageIndex) * m_ClassCount + type;
        return (m_SupportedBits[bit >> 5] & (1u << (bit & 31))) != 0;
    }
    bool IsSupported(RuntimeTypeIndex type, const MessageIdentifier& message) const
    {
        return IsSupported(type, message.GetMessageIndex());
    }
    // Calls the class's handler for the message when the class supports it; false otherwise.
    bool Deliver(Object* receiver, RuntimeTypeIndex type, const MessageIdentifier& message, MessageData& data) const;

    static const MessageIdentifier* GetMessageByIndex(int32_t index);
    static dynamic_array<MessageIdentifier*>& GetMessageList() { return MessageIdentifier::GetMessageList(); }
    static uint32_t GetCachedMessageCount() { return MessageIdentifier::GetCachedMessageCount(); }

    const TypeRecord* GetRoot() const { return m_Root; }

private:
    void GrowClasses(RuntimeTypeIndex type);

    const TypeRecord* m_Root;
    dynamic_array<uint32_t> m_SupportedBits;
    dynamic_array<ClassEntry> m_Classes;
    uint32_t m_ClassCount;
    uint32_t m_MessageCount;
};

MessageHandler& GetMessageHandler();
