// What the engine core asks of the 2D physics module (installed with SetIPhysics2D when the module
// loads, null while it is absent): the physics scenes that the engine's scenes own.
#pragma once

#include <cstdint>

class IPhysics2D
{
public:
    IPhysics2D() = default;
    IPhysics2D(const IPhysics2D&) = delete;
    IPhysics2D& operator=(const IPhysics2D&) = delete;
    virtual ~IPhysics2D() = default;

    // A new physics scene made with the scene's physics flags; its handle.
    virtual int32_t CreatePhysicsScene(int32_t flags) = 0;
    virtual int32_t GetDefaultPhysicsSceneHandle() = 0;
    virtual void DestroyPhysicsScene(int32_t handle) = 0;
};
