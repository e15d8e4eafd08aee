// Intrusive circular doubly linked lists with a sentinel head. The node lives inside the owner,
// so joining and leaving a list is constant time and never allocates; a node is in at most one
// list at a time. Used for update lists and active object lists, which change while walked.
#pragma once

#include <cstddef>

template <typename T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Prev(this), m_Next(this), m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Next != this; }
    void RemoveFromList()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }
    // Links this node before next (unlinking it first).
    void InsertBefore(ListNode& next)
    {
        RemoveFromList();
        m_Next = &next;
        m_Prev = next.m_Prev;
        next.m_Prev->m_Next = this;
        next.m_Prev = this;
    }

    T* GetData() const { return m_Owner; }
    void SetData(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

private:
    template <typename U>
    friend class List;

    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Owner;
};

template <typename T>
class List
{
public:
    using Node = ListNode<T>;

    List() = default;
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return !m_Root.IsInList(); }
    size_t size_slow() const
    {
        size_t n = 0;
        for (const Node* i = m_Root.GetNext(); i != &m_Root; i = i->GetNext())
            ++n;
        return n;
    }
    Node* front() const { return empty() ? nullptr : m_Root.GetNext(); }
    void push_back(Node& node) { node.InsertBefore(m_Root); }
    void push_front(Node& node) { node.InsertBefore(*m_Root.GetNext()); }
    // Unlinks every node.
    void clear()
    {
        while (!empty())
            m_Root.GetNext()->RemoveFromList();
    }
    // Moves every node of other to the end of this list, keeping their order.
    void append(List& other)
    {
        if (other.empty() || &other == this)
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Next = other.m_Root.m_Prev = &other.m_Root;
    }
    const Node* end_node() const { return &m_Root; }
    Node* begin_node() const { return m_Root.GetNext(); }

private:
    Node m_Root;
};
