// Component messages: each message is declared once, statically, by a MessageIdentifier; at
// start-up every declared identifier gets a dense message index (messages whose support is
// cached per component first). MessageData is what a sender hands to the handlers.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

struct TypeRecord;
class Object;

// The data sent with a message: the parameter type (null = none), a 64-bit payload holding a
// scalar or an object pointer, and one further pointer (used by the character-controller hit).
struct MessageData
{
    const TypeRecord* type = nullptr;
    uint64_t payload = 0;
    void* extra = nullptr;

    MessageData() = default;
    MessageData(const TypeRecord* parameterType, const void* object)
        : type(parameterType), payload(reinterpret_cast<uintptr_t>(object))
    {
    }

    template <typename T>
    void SetScalar(T value, const TypeRecord* parameterType)
    {
        static_assert(sizeof(T) <= sizeof(payload));
        type = parameterType;
        payload = 0;
        std::memcpy(&payload, &value, sizeof(T));
    }
    template <typename T>
    T GetScalar() const
    {
        static_assert(sizeof(T) <= sizeof(payload));
        T value;
        std::memcpy(&value, &payload, sizeof(T));
        return value;
    }
    template <typename T>
    T* GetObject() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(payload)); }
};

// The non-object type a message parameter has, named as the type registry names it ("int",
// "bool", "float", "Vector3f", ...); resolved when the messages are numbered.
struct MessageParameterTypeName
{
    const char* name;
};

class MessageIdentifier
{
public:
    enum Options : uint32_t
    {
        kNoOptions = 0,
        kSendToScripts = 1,          // also delivered to script behaviours (fallback handler)
        kDontSendToDisabled = 4,     // disabled script behaviours do not receive it
        kUseNotificationCache = 8,   // support cached per component in a 32-bit mask
    };
    static constexpr uint32_t kMaxCachedMessages = 32;

    MessageIdentifier(const char* name, uint32_t options, const TypeRecord* parameterType = nullptr,
                      const char* scriptParameterTypeName = nullptr);
    MessageIdentifier(const char* name, uint32_t options, MessageParameterTypeName parameterTypeName,
                      const char* scriptParameterTypeName = nullptr);
    ~MessageIdentifier();
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    const char* GetName() const { return m_Name; }
    const char* GetScriptParameterTypeName() const { return m_ScriptParameterTypeName; }
    const TypeRecord* GetParameterType() const { return m_ParameterType; }
    uint32_t GetOptions() const { return m_Options; }
    bool HasOption(uint32_t option) const { return (m_Options & option) != 0; }
    int32_t GetMessageIndex() const { return m_MessageIndex; }
    // The bit of this message in a component's supported-message mask (option 8 only).
    uint32_t GetCachedMask() const { return m_MessageIndex >= 0 && m_MessageIndex < 32 ? 1u << m_MessageIndex : 0u; }

    // Checks the declarations for conflicts, sorts the list (cached messages first, then by
    // name) and numbers it. Runs once at start-up, before any handler is registered.
    static void InitializeAll();
    // The same on a given list (the global one, or a test's own).
    static uint32_t SortAndNumber(dynamic_array<MessageIdentifier*>& list);

    // The global list in message-index order once numbered, and the count of cached messages.
    static dynamic_array<MessageIdentifier*>& GetMessageList();
    static uint32_t GetCachedMessageCount();

private:
    static void Append(void* identifier);
    static void Forget(void* identifier);

    const char* m_Name;
    const char* m_ScriptParameterTypeName;
    const TypeRecord* m_ParameterType;
    const char* m_ParameterTypeName;
    uint32_t m_Options;
    int32_t m_MessageIndex;
    StaticInitNode m_Node;
};
