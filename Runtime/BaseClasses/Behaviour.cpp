#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/GameCode/BehaviourManager.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(Behaviour, 8, kTypeAbstract)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(Behaviour)

Behaviour::Behaviour(MemLabelId label, CreationMode mode) : Davor::Component(label, mode), m_Enabled(0), m_IsAdded(0)
{
}

Behaviour::~Behaviour() = default;

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::SyncManagerMembership(bool gameObjectActive)
{
    const bool shouldBeAdded = gameObjectActive && m_Enabled != 0;
    if (shouldBeAdded && m_IsAdded == 0)
    {
        m_IsAdded = 1;
        AddToManager();
    }
    else if (!shouldBeAdded && m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    SyncManagerMembership(IsActive());
}

void Behaviour::AwakeAfterLoad(AwakeMode mode)
{
    Davor::Component::AwakeAfterLoad(mode);
    SyncManagerMembership(IsActive());
}

void Behaviour::Deactivate(int32_t deactivateMode)
{
    (void)deactivateMode;
    if (m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}
