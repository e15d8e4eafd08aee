// The values carried by queued text messages to scene objects: a counted text and a tagged
// argument that may hold nested arguments. Copies are deep; nothing is shared.
#pragma once

#include <cstdint>

// A 32-bit length and a zero-terminated copy of the bytes (no buffer when empty).
class MessageText
{
public:
    MessageText() : m_Length(0), m_Text(nullptr) {}
    // A length of -1 measures the text with strlen; a null text is empty.
    explicit MessageText(const char* text, int32_t length = -1);
    MessageText(const MessageText& other);
    MessageText& operator=(const MessageText& other);
    ~MessageText();

    const char* c_str() const { return m_Text != nullptr ? m_Text : ""; }
    int32_t GetLength() const { return m_Length; }
    bool HasBuffer() const { return m_Text != nullptr; }

private:
    void Set(const char* text, int32_t length);

    int32_t m_Length;
    char* m_Text;
};

struct MessageArgument;

// A 32-bit count and an array of arguments.
class MessageArgumentList
{
public:
    MessageArgumentList() : m_Count(0), m_Items(nullptr) {}
    MessageArgumentList(const MessageArgumentList& other);
    MessageArgumentList& operator=(const MessageArgumentList& other);
    ~MessageArgumentList();

    // Replaces the contents with count fresh arguments (kind none).
    void Resize(int32_t count);
    int32_t GetCount() const { return m_Count; }
    MessageArgument& operator[](int32_t i);
    const MessageArgument& operator[](int32_t i) const;

private:
    int32_t m_Count;
    MessageArgument* m_Items;
};

enum MessageArgumentKind : int32_t
{
    kMessageArgumentNone = 1,
    kMessageArgumentInt = 2,
    kMessageArgumentFloat = 3,
    kMessageArgumentText = 4,
    kMessageArgumentList = 5,
};

struct MessageArgument
{
    int32_t kind = kMessageArgumentNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    MessageText text;
    MessageArgumentList list;
};

inline MessageArgument& MessageArgumentList::operator[](int32_t i)
{
    return m_Items[i];
}
inline const MessageArgument& MessageArgumentList::operator[](int32_t i) const
{
    return m_Items[i];
}
