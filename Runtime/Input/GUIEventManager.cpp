#include "Runtime/Input/GUIEventManager.h"

#include <utility>

#include "Runtime/Misc/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager(kMemInput, 16, "Managers", "GUIEventManager");

bool IsDroppedType(int32_t type)
{
    static constexpr int32_t kDropped[] = {9, 10, 11, 15, 16, 20, 21};
    for (int32_t t : kDropped)
        if (t == type)
            return true;
    return false;
}
} // namespace

GUIEventManager::GUIEventManager(MemLabelId label) : m_Events(label)
{
}

GUIEventManager* GUIEventManager::Get()
{
    return s_GUIEventManager.Get();
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (IsDroppedType(event.type))
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events[0];
    m_Events.erase(m_Events.begin());
    return true;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

const InputEvent* GUIEventManager::GetEvent(int32_t index) const
{
    if (index < 0 || index >= GetEventCount())
        return nullptr;
    return &m_Events[index];
}

void GUIEventManager::RemoveEvent(int32_t index)
{
    if (index < 0 || index >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

const InputEvent* GUIEventManager::FindLastEventForDisplay(int32_t display) const
{
    for (size_t i = m_Events.size(); i > 0; --i)
        if (m_Events[i - 1].displayIndex == display)
            return &m_Events[i - 1];
    return nullptr;
}
