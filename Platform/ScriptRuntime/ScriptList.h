// List<T>: the runtime's growable list for script objects and values. Its storage is a script
// array, so the collector sees the elements (a std:: container would hide them from it). T is a
// Ref<U>, a pointer to a script class or a registered value type.
#pragma once

#include <type_traits>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace ScriptRuntime
{
ScriptClass* RegisterListClass(ScriptClass* elementClass, ScriptConstructor construct, size_t instanceSize);
[[noreturn]] void RaiseArgumentOutOfRange(const char* parameterName);

template<typename T>
class List : public Object
{
public:
    // The list class of T, registered on first use.
    static ScriptClass* GetListClass()
    {
        static ScriptClass* s_Class = ClassSlot<List>::s_Class = RegisterListClass(
            ClassOf<T>(), [](void* memory) -> Object* { return new (memory) List(); }, sizeof(List));
        return s_Class;
    }
    static List* Create(int32_t capacity = 0)
    {
        GetListClass();
        List* list = New<List>();
        if (capacity > 0)
            list->m_Items = NewArray(ElementClass(), static_cast<uint64_t>(capacity));
        return list;
    }

    int32_t Count() const { return m_Size; }
    int32_t Capacity() const { return m_Items.GetRaw() != nullptr ? m_Items.GetRaw()->GetLength() : 0; }

    void Add(const T& item) { Insert(m_Size, item); }
    void Insert(int32_t index, const T& item)
    {
        if (index < 0 || index > m_Size)
            RaiseArgumentOutOfRange("index");
        if (m_Size == Capacity())
            Grow();
        T* items = Items();
        for (int32_t i = m_Size; i > index; --i)
            items[i] = items[i - 1];
        items[index] = item;
        ++m_Size;
        ++m_Version;
    }
    T Get(int32_t index) const
    {
        if (index < 0 || index >= m_Size)
            RaiseArgumentOutOfRange("index");
        return const_cast<List*>(this)->Items()[index];
    }
    void Set(int32_t index, const T& item)
    {
        if (index < 0 || index >= m_Size)
            RaiseArgumentOutOfRange("index");
        Items()[index] = item;
        ++m_Version;
    }
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= m_Size)
            RaiseArgumentOutOfRange("index");
        T* items = Items();
        for (int32_t i = index; i + 1 < m_Size; ++i)
            items[i] = items[i + 1];
        --m_Size;
        items[m_Size] = T(); // drop the reference so the collector may take it
        ++m_Version;
    }
    int32_t IndexOf(const T& item) const
    {
        const T* items = const_cast<List*>(this)->Items();
        for (int32_t i = 0; i < m_Size; ++i)
            if (items[i] == item)
                return i;
        return -1;
    }
    bool Remove(const T& item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void Clear()
    {
        T* items = Items();
        for (int32_t i = 0; i < m_Size; ++i)
            items[i] = T();
        m_Size = 0;
        ++m_Version;
    }
    // Changes with every modification; iterators compare it to detect a list changed under them.
    int32_t GetVersion() const { return m_Version; }

private:
    static ScriptClass* ElementClass() { return ClassOf<T>(); }
    T* Items() { return m_Items.GetRaw() != nullptr ? m_Items.GetRaw()->template Elements<T>() : nullptr; }
    void Grow()
    {
        const uint64_t capacity = Capacity() == 0 ? 4u : static_cast<uint64_t>(Capacity()) * 2u;
        Array* grown = NewArray(ElementClass(), capacity);
        T* items = grown->Elements<T>();
        for (int32_t i = 0; i < m_Size; ++i)
            items[i] = Items()[i];
        m_Items = grown;
    }

    Ref<Array> m_Items;
    int32_t m_Size = 0;
    int32_t m_Version = 0;
};
} // namespace ScriptRuntime
