#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RuntimeStatic.h"

namespace
{
// Created before every other static-initialisation node so that identifiers can append.
RuntimeStatic<dynamic_array<MessageIdentifier*>> s_MessageList(kMemPermanent, alignof(dynamic_array<MessageIdentifier*>),
                                                              "Messages", "MessageList", -1);
uint32_t s_CachedMessageCount = 0;

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, uint32_t options, const TypeRecord* parameterType,
                                     const char* scriptParameterTypeName)
    : m_Name(name)
    , m_ScriptParameterTypeName(scriptParameterTypeName)
    , m_ParameterType(parameterType)
    , m_ParameterTypeName(nullptr)
    , m_Options(options)
    , m_MessageIndex(-1)
{
    StaticInitRegistry::Register(m_Node, &Append, &Forget, 0, this);
}

MessageIdentifier::MessageIdentifier(const char* name, uint32_t options, MessageParameterTypeName parameterTypeName,
                                     const char* scriptParameterTypeName)
    : MessageIdentifier(name, options, nullptr, scriptParameterTypeName)
{
    m_ParameterTypeName = parameterTypeName.name;
}

MessageIdentifier::~MessageIdentifier()
{
    StaticInitRegistry::Unregister(m_Node);
}

void MessageIdentifier::Append(void* identifier)
{
    if (s_MessageList)
        s_MessageList->push_back(static_cast<MessageIdentifier*>(identifier));
}

void MessageIdentifier::Forget(void* identifier)
{
    static_cast<MessageIdentifier*>(identifier)->m_MessageIndex = -1;
}

dynamic_array<MessageIdentifier*>& MessageIdentifier::GetMessageList()
{
    static dynamic_array<MessageIdentifier*> s_Empty;
    return s_MessageList ? *s_MessageList : s_Empty;
}

uint32_t MessageIdentifier::GetCachedMessageCount()
{
    return s_CachedMessageCount;
}

void MessageIdentifier::InitializeAll()
{
    s_CachedMessageCount = SortAndNumber(GetMessageList());
}

uint32_t MessageIdentifier::SortAndNumber(dynamic_array<MessageIdentifier*>& list)
{
    for (MessageIdentifier* identifier : list)
        if (identifier->m_ParameterTypeName != nullptr && identifier->m_ParameterType == nullptr)
            identifier->m_ParameterType = TypeRegistry::FindTypeByName(identifier->m_ParameterTypeName);

    // First declaration of each name, to check later ones against.
    std::map<const char*, const MessageIdentifier*, CStringLess> byName;
    for (const MessageIdentifier* identifier : list)
    {
        auto inserted = byName.emplace(identifier->m_Name, identifier);
        if (inserted.second)
            continue;
        const MessageIdentifier* first = inserted.first->second;
        if (first->m_ParameterType != identifier->m_ParameterType ||
            first->m_ScriptParameterTypeName != identifier->m_ScriptParameterTypeName)
        {
            core::string text = "There are conflicting definitions of the message: ";
            text += identifier->m_Name;
            text += ". The parameter of one message has to be the same across all definitions of that message.";
            ErrorString(text.c_str());
        }
        if (first->m_Options != identifier->m_Options)
        {
            core::string text = "There are conflicting options of the message: ";
            text += identifier->m_Name;
            ErrorString(text.c_str());
        }
    }

    std::stable_sort(list.begin(), list.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        const bool aCached = a->HasOption(kUseNotificationCache);
        const bool bCached = b->HasOption(kUseNotificationCache);
        if (aCached != bCached)
            return aCached;
        return std::strcmp(a->m_Name, b->m_Name) < 0;
    });

    uint32_t cached = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->m_MessageIndex = static_cast<int32_t>(i);
        if (list[i]->HasOption(kUseNotificationCache))
            ++cached;
    }
    if (cached > kMaxCachedMessages)
        ErrorString("More than 32 messages are declared with a cached support mask; the mask cannot hold them.");
    return cached;
}
