// What the engine core tells the realtime global-illumination manager (installed with
// SetIEnlighten when the module loads, null while it is absent) about scene loads.
#pragma once

class IEnlighten
{
public:
    IEnlighten() = default;
    IEnlighten(const IEnlighten&) = delete;
    IEnlighten& operator=(const IEnlighten&) = delete;
    virtual ~IEnlighten() = default;

    // Raised on the preload thread when a scene load starts reading.
    virtual void SetSceneLoadPending() = 0;
};
