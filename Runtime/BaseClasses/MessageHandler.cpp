#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Utilities/Format.h"

namespace
{
RuntimeStatic<MessageHandler> s_MessageHandler(kMemPermanent, alignof(MessageHandler), "Messages", "MessageHandler");
}

MessageHandler& GetMessageHandler()
{
    return *s_MessageHandler;
}

MessageHandler::MessageHandler()
    : m_Root(nullptr)
    , m_SupportedBits(kMemPermanent)
    , m_Classes(kMemPermanent)
    , m_ClassCount(0)
    , m_MessageCount(0)
{
}

MessageHandler::~MessageHandler()
{
    Cleanup();
}

void MessageHandler::Initialize(const TypeRecord* root)
{
    m_Root = root;
    MessageIdentifier::InitializeAll();
}

void MessageHandler::GrowClasses(RuntimeTypeIndex type)
{
    size_t needed = static_cast<size_t>(type) + 1;
    if (m_Root != nullptr && m_Root->descendantCount > 0)
    {
        const size_t rootEnd = static_cast<size_t>(m_Root->runtimeTypeIndex) + m_Root->descendantCount;
        if (rootEnd > needed)
            needed = rootEnd;
    }
    while (m_Classes.size() < needed)
    {
        ClassEntry& entry = m_Classes.emplace_back();
        entry.handlers.set_memory_label(kMemPermanent);
        entry.parameterTypes.set_memory_label(kMemPermanent);
    }
}

void MessageHandler::RegisterHandler(const TypeRecord* type, const MessageIdentifier& message,
                                     MessageHandlerFunction handler, const TypeRecord* expectedParameterType)
{
    const int32_t index = message.GetMessageIndex();
    if (type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned || index < 0)
    {
        ErrorString("A message handler was registered before the classes and messages were numbered.");
        return;
    }
    GrowClasses(type->runtimeTypeIndex);
    ClassEntry& entry = m_Classes[type->runtimeTypeIndex];
    if (entry.handlers.size() <= static_cast<size_t>(index))
    {
        entry.handlers.resize_initialized(index + 1, nullptr);
        entry.parameterTypes.resize_initialized(index + 1, nullptr);
    }
    entry.handlers[index] = handler;
    entry.parameterTypes[index] = expectedParameterType;
}

void MessageHandler::RegisterFallbackHandler(const TypeRecord* type, MessageHandlerFunction fallback,
                                             MessageSupportQuery query)
{
    if (type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
    {
        ErrorString("A message handler was registered before the classes and messages were numbered.");
        return;
    }
    GrowClasses(type->runtimeTypeIndex);
    ClassEntry& entry = m_Classes[type->runtimeTypeIndex];
    entry.fallback = fallback;
    entry.supportQuery = query;
}

void MessageHandler::ResolveCallbacks()
{
    if (m_Root != nullptr)
        GrowClasses(m_Root->runtimeTypeIndex);

    // Inheritance: nearer bases first, so a class's own handler and its nearest base's win.
    for (size_t c = 0; c < m_Classes.size(); ++c)
    {
        const TypeRecord* type = TypeRegistry::GetTypeByRuntimeIndex(static_cast<RuntimeTypeIndex>(c));
        if (type == nullptr)
            continue;
        ClassEntry& entry = m_Classes[c];
        for (const TypeRecord* base = type->base; base != nullptr; base = base->base)
        {
            if (base->runtimeTypeIndex >= m_Classes.size())
                break;
            const ClassEntry& baseEntry = m_Classes[base->runtimeTypeIndex];
            if (entry.handlers.size() < baseEntry.handlers.size())
            {
                entry.handlers.resize_initialized(baseEntry.handlers.size(), nullptr);
                entry.parameterTypes.resize_initialized(baseEntry.handlers.size(), nullptr);
            }
            for (size_t m = 0; m < baseEntry.handlers.size(); ++m)
            {
                if (entry.handlers[m] == nullptr && baseEntry.handlers[m] != nullptr)
                {
                    entry.handlers[m] = baseEntry.handlers[m];
                    entry.parameterTypes[m] = baseEntry.parameterTypes[m];
                }
            }
            if (entry.fallback == nullptr && entry.supportQuery == nullptr)
            {
                entry.fallback = baseEntry.fallback;
                entry.supportQuery = baseEntry.supportQuery;
            }
            if (base == m_Root)
                break;
        }
    }

    const dynamic_array<MessageIdentifier*>& messages = GetMessageList();
    m_ClassCount = static_cast<uint32_t>(m_Classes.size());
    m_MessageCount = static_cast<uint32_t>(messages.size());
    const size_t bits = static_cast<size_t>(m_ClassCount) * m_MessageCount;
    m_SupportedBits.clear();
    m_SupportedBits.resize_initialized((bits + 31) / 32, 0u);

    for (uint32_t c = 0; c < m_ClassCount; ++c)
    {
        const ClassEntry& entry = m_Classes[c];
        for (uint32_t m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = *messages[m];
            bool supported = HasHandler(entry, message);
            if (supported && m < entry.parameterTypes.size() && entry.handlers[m] != nullptr)
            {
                const TypeRecord* expected = entry.parameterTypes[m];
                if (expected != nullptr && expected != message.GetParameterType())
                {
                    const TypeRecord* actual = message.GetParameterType();
                    core::string text = FormatString(
                        "The message: %s in the class with type index: %d uses a parameter type that is different from "
                        "the message's parameter type: %s != %s.",
                        message.GetName(), static_cast<int>(c), expected->GetName(),
                        actual != nullptr ? actual->GetName() : "null");
                    ErrorString(text.c_str());
                    supported = false;
                }
            }
            if (supported)
            {
                const size_t bit = static_cast<size_t>(m) * m_ClassCount + c;
                m_SupportedBits[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
}

void MessageHandler::Cleanup()
{
    m_Root = nullptr;
    m_SupportedBits.clear_dealloc();
    m_Classes.clear_dealloc();
    m_ClassCount = 0;
    m_MessageCount = 0;
}

void MessageHandler::HandleMessage(const ClassEntry& entry, Object* receiver, int32_t messageIndex, MessageData& data)
{
    if (messageIndex >= 0 && static_cast<size_t>(messageIndex) < entry.handlers.size() &&
        entry.handlers[messageIndex] != nullptr)
        entry.handlers[messageIndex](receiver, messageIndex, data);
    else if (entry.fallback != nullptr)
        entry.fallback(receiver, messageIndex, data);
}

bool MessageHandler::HasHandler(const ClassEntry& entry, const MessageIdentifier& message)
{
    const int32_t index = message.GetMessageIndex();
    if (index >= 0 && static_cast<size_t>(index) < entry.handlers.size() && entry.handlers[index] != nullptr)
        return true;
    return entry.fallback != nullptr && message.HasOption(MessageIdentifier::kSendToScripts);
}

bool MessageHandler::CanHandle(const ClassEntry& entry, Object* receiver, const MessageIdentifier& message)
{
    const int32_t index = message.GetMessageIndex();
    if (index >= 0 && static_cast<size_t>(index) < entry.handlers.size() && entry.handlers[index] != nullptr)
        return true;
    if (entry.fallback == nullptr || !message.HasOption(MessageIdentifier::kSendToScripts))
        return false;
    if (entry.supportQuery == nullptr)
        return true;
    MessageData empty;
    return entry.supportQuery(receiver, index, empty);
}

bool MessageHandler::CanHandleByIndex(Object* receiver, RuntimeTypeIndex type, const MessageIdentifier& message) const
{
    const ClassEntry* entry = GetClassEntry(type);
    return entry != nullptr && CanHandle(*entry, receiver, message);
}

bool MessageHandler::Deliver(Object* receiver, RuntimeTypeIndex type, const MessageIdentifier& message,
                             MessageData& data) const
{
    if (!IsSupported(type, message))
        return false;
    HandleMessage(m_Classes[type], receiver, message.GetMessageIndex(), data);
    return true;
}

const MessageIdentifier* MessageHandler::GetMessageByIndex(int32_t index)
{
    const dynamic_array<MessageIdentifier*>& list = GetMessageList();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index] : nullptr;
}
