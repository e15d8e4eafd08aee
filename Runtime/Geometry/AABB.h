// Axis-aligned boxes: AABB as centre and half extent (the stored form of bounds) and
// MinMaxAABB as minimum and maximum corners (the form that grows point by point).
#pragma once

#include "Runtime/Math/Vector3.h"

class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    Vector3f GetSize() const { return m_Extent * 2.0f; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }

    // Inclusive on every face.
    bool IsInside(const Vector3f& p) const
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] < m_Center[i] - m_Extent[i] || p[i] > m_Center[i] + m_Extent[i])
                return false;
        }
        return true;
    }

    // Grows the box to contain p.
    void Encapsulate(const Vector3f& p);

    bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
    bool operator!=(const AABB& o) const { return !(*this == o); }
};

class MinMaxAABB
{
public:
    // Empty: any point grows it to that point.
    Vector3f m_Min = Vector3f::infinityVec;
    Vector3f m_Max = -Vector3f::infinityVec;

    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }

    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    void Encapsulate(const MinMaxAABB& o)
    {
        m_Min = Min(m_Min, o.m_Min);
        m_Max = Max(m_Max, o.m_Max);
    }
};

inline AABB::AABB(const MinMaxAABB& box) : m_Center(box.GetCenter()), m_Extent(box.GetExtent()) {}

inline void AABB::Encapsulate(const Vector3f& p)
{
    MinMaxAABB box(*this);
    box.Encapsulate(p);
    *this = AABB(box);
}
