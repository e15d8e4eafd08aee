// PPtr<T>: a persistent pointer to an engine object. It holds the object's instance ID, never
// its address, so it stays valid across deletion (it then resolves to null) and can be stored
// in serialized data, where it is written as m_FileID and m_PathID.
#pragma once

#include "Runtime/BaseClasses/Object.h"

template <typename T>
class PPtr
{
public:
    PPtr() : m_InstanceID(kInstanceIDNone) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : kInstanceIDNone) {}

    static PPtr FromInstanceID(InstanceID id)
    {
        PPtr p;
        p.m_InstanceID = id;
        return p;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == kInstanceIDNone; }

    // The registered object of an ID, else a stored object loaded on demand; null for 0 and for
    // IDs of no object.
    static Object* Dereference(InstanceID id) { return Object::FindOrLoadObject(id); }

    // The object when it is alive and of class T (or derived), else null.
    T* Get() const
    {
        Object* object = Dereference(m_InstanceID);
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

private:
    InstanceID m_InstanceID;
};
