#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace Davor
{
DAVOR_IMPLEMENT_OBJECT_CLASS_IN_NAMESPACE(Davor, Component, 2, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(Component)

Component::Component(MemLabelId label, CreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

void Component::SetEnabled(bool enabled)
{
    (void)enabled;
    core::string text = FormatString(
        "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
        GetClassName());
    WarningString(text.c_str());
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    core::string text =
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    ErrorStringObjectID(text.c_str(), m_GameObject->GetInstanceID());
    m_GameObject->AddComponentToList(*this);
}

InstanceID Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : kInstanceIDNone;
}

void Component::ResolveGameObjectReference(InstanceID id)
{
    m_GameObject = PPtr<GameObject>::FromInstanceID(id).Get();
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

void Component::SendMessageToComponent(const MessageIdentifier& message, MessageData& data)
{
    GetMessageHandler().Deliver(this, GetRuntimeTypeIndex(), message, data);
}
} // namespace Davor
