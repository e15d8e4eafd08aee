#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/Matrix3x3.h"

namespace
{
constexpr float kMinLength = 1e-5f;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f& normal, Vector3f& tangent)
{
    const float normalLength = Magnitude(normal);
    if (normalLength > kMinLength)
        normal /= normalLength;
    else
        normal = Vector3f::xAxis;

    tangent -= normal * Dot(normal, tangent);
    const float tangentLength = Magnitude(tangent);
    if (tangentLength < kMinLength)
        tangent = OrthoNormalVector(normal);
    else
        tangent /= tangentLength;
}

Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < kMinLength || lb < kMinLength)
        return a * (1.0f - t) + b * t;

    const float cosine = Dot(a, b) / (la * lb);
    if (cosine > 0.99999f)
        return a * (1.0f - t) + b * t;

    const Vector3f direction = a / la;
    Matrix3x3f rotation;
    if (cosine < -0.99999f)
        rotation.SetAxisAngle(OrthoNormalVector(direction), t * kPI);
    else
        rotation.SetAxisAngle(Normalize(Cross(a, b)), std::acos(cosine) * t);
    return rotation.MultiplyVector3(direction) * ((1.0f - t) * la + t * lb);
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength, float epsilon)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(c[i]) <= epsilon)
            c[i] = 0.0f;
    }
    const float ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    int largest;
    if (ay > ax)
        largest = az > ay ? 2 : 1;
    else
        largest = az > ax ? 2 : 0;

    const float m = std::fabs(c[largest]);
    if (m == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f::yAxis;
    }

    // Dividing by the largest magnitude first keeps the squares in range.
    const int i1 = (largest + 1) % 3;
    const int i2 = (largest + 2) % 3;
    const float a = c[i1] / m;
    const float b = c[i2] / m;
    const float s = static_cast<float>(1.0 / std::sqrt(1.0 + static_cast<double>(a) * a + static_cast<double>(b) * b));
    Vector3f result;
    result[largest] = c[largest] < 0.0f ? -s : s;
    result[i1] = a * s;
    result[i2] = b * s;
    invLength = s / m;
    return result;
}
