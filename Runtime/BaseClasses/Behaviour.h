// Behaviour: the component base for everything that can be switched on and off. A behaviour is
// a member of the frame's update lists exactly while it is enabled and its game object is
// active in hierarchy; subclasses say which lists they join (AddToManager / RemoveFromManager).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(Behaviour, Davor::Component)
public:
    Behaviour(MemLabelId label, CreationMode mode);
    ~Behaviour() override;

    // Class callbacks: create / delete the three update managers.
    static void InitializeClass();
    static void CleanupClass();

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Join / leave the update lists the subclass needs.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(int32_t deactivateMode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Joins or leaves the lists so that membership equals (active and enabled).
    void SyncManagerMembership(bool gameObjectActive);
    // True while a member of the update lists ("active and enabled" to scripts).
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // The component's stored form, then m_Enabled.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Davor::Component::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(0x101));
        transfer.Align();
    }
    DAVOR_DECLARE_OBJECT_TRANSFERS()

protected:
    uint8_t m_Enabled;

private:
    uint8_t m_IsAdded;
};
