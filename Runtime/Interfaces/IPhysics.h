// What the engine core asks of the 3D physics module (installed with SetIPhysics when the module
// loads, null while it is absent): the physics scenes that the engine's scenes own.
#pragma once

#include <cstdint>

class IPhysics
{
public:
    IPhysics() = default;
    IPhysics(const IPhysics&) = delete;
    IPhysics& operator=(const IPhysics&) = delete;
    virtual ~IPhysics() = default;

    // A new physics scene; its handle.
    virtual int32_t CreatePhysicsScene() = 0;
    virtual int32_t GetDefaultPhysicsSceneHandle() = 0;
    virtual void DestroyPhysicsScene(int32_t handle) = 0;
};
