#include "Runtime/Utilities/MessageValues.h"

#include <cstring>
#include <utility>

MessageText::MessageText(const char* text, int32_t length) : m_Length(0), m_Text(nullptr)
{
    Set(text, length);
}

MessageText::MessageText(const MessageText& other) : m_Length(0), m_Text(nullptr)
{
    Set(other.m_Text, other.m_Length);
}

MessageText& MessageText::operator=(const MessageText& other)
{
    if (this != &other)
    {
        MessageText copy(other);
        std::swap(m_Length, copy.m_Length);
        std::swap(m_Text, copy.m_Text);
    }
    return *this;
}

MessageText::~MessageText()
{
    delete[] m_Text;
}

void MessageText::Set(const char* text, int32_t length)
{
    if (text == nullptr)
        length = 0;
    else if (length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    m_Length = length;
    if (length == 0)
        return;
    m_Text = new char[static_cast<size_t>(length) + 1];
    std::memcpy(m_Text, text, static_cast<size_t>(length));
    m_Text[length] = 0;
}

MessageArgumentList::MessageArgumentList(const MessageArgumentList& other) : m_Count(0), m_Items(nullptr)
{
    if (other.m_Count == 0)
        return;
    m_Items = new MessageArgument[static_cast<size_t>(other.m_Count)];
    m_Count = other.m_Count;
    for (int32_t i = 0; i < m_Count; ++i)
        m_Items[i] = other.m_Items[i];
}

MessageArgumentList& MessageArgumentList::operator=(const MessageArgumentList& other)
{
    if (this != &other)
    {
        MessageArgumentList copy(other);
        std::swap(m_Count, copy.m_Count);
        std::swap(m_Items, copy.m_Items);
    }
    return *this;
}

MessageArgumentList::~MessageArgumentList()
{
    delete[] m_Items;
}

void MessageArgumentList::Resize(int32_t count)
{
    delete[] m_Items;
    m_Items = nullptr;
    m_Count = 0;
    if (count <= 0)
        return;
    m_Items = new MessageArgument[static_cast<size_t>(count)];
    m_Count = count;
}
