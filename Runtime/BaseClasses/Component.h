// Davor::Component: the base of everything that sits in a game object's component list
// (transforms, renderers, behaviours, scripts). It knows its owning game object and has the
// operations through which the game object drives it: message mask, deactivation, removal
// notice and enabled state.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

class GameObject;

// Meta flags of the references between game objects and their components (followed by the
// collectors, hidden in the editor); in-memory copies (kSerializeForInMemoryCopy) leave them out.
inline constexpr TransferMetaFlags kComponentReferenceMetaFlags = static_cast<TransferMetaFlags>(0x41);

namespace Davor
{
class Component : public EditorExtension
{
    DAVOR_DECLARE_OBJECT_CLASS(Component, EditorExtension)
public:
    Component(MemLabelId label, CreationMode mode);

    // Bits (1 << message index) of the cached-support messages this component handles.
    virtual uint32_t GetSupportedMessages() { return 0; }
    // The OR of the game object's components' supported messages changed to mask.
    virtual void SupportedMessagesChanged(uint32_t mask) { (void)mask; }
    // Just before the component leaves its game object's list on destruction.
    virtual void WillRemove() {}
    // The game object stops being active in hierarchy (or the component is being destroyed).
    virtual void Deactivate(int32_t deactivateMode) { (void)deactivateMode; }
    virtual bool HasEnabledFlag() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Classes without an enabled flag only warn.
    virtual void SetEnabled(bool enabled);

    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    // Renames the game object; nothing while detached.
    void SetName(const char* name) override;
    // Repairs a game object that does not list this component.
    void CheckConsistency() override;

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // The game object is active in hierarchy (false while detached).
    bool IsActive() const;

    // To every component of the game object that handles the message; nothing when detached.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    // To this component alone, when its class handles the message.
    void SendMessageToComponent(const MessageIdentifier& message, MessageData& data);

    // Set by the game object when it attaches, activates or removes the component.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // The stored form, for every transfer visitor. A reference that does not name a game object
    // reads as null.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

protected:
    GameObject* m_GameObject;

private:
    InstanceID GetGameObjectInstanceID() const;
    void ResolveGameObjectReference(InstanceID id);
};

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    if ((transfer.GetFlags() & kSerializeForInMemoryCopy) != 0)
        return;
    const InstanceID before = GetGameObjectInstanceID();
    PPtr<GameObject> owner = PPtr<GameObject>::FromInstanceID(before);
    transfer.Transfer(owner, "m_GameObject", kComponentReferenceMetaFlags);
    if (owner.GetInstanceID() != before)
        ResolveGameObjectReference(owner.GetInstanceID());
}
} // namespace Davor
