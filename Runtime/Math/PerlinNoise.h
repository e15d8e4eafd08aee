// Two-dimensional improved gradient noise (evaluated on the plane z = 0), mirrored about both
// axes. Terrain detail and wind use it. Returns the raw value, roughly in -1..1.
#pragma once

class PerlinNoise
{
public:
    static float Noise(float x, float y);
};
