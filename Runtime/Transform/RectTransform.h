// UI::RectTransform: the transform of user-interface objects. It places a rectangle inside the
// parent's rectangle by two anchors, an anchored position, a size delta and a pivot; the local x
// and y follow from them, and when something moves the transform directly the anchored position
// is recomputed from the local position. Rectangles are brought up to date lazily.
#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    DAVOR_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    RectTransform(MemLabelId label, CreationMode mode);

    static void InitializeClass();
    static void CleanupClass();
    // The "OnBeforeTransformParentChanged" handler; between the handler table's initialisation
    // and its resolution.
    static void RegisterMessageHandlers(MessageHandler& handler);

    void AwakeAfterLoad(AwakeMode mode) override;
    void Reset() override;
    void Deactivate(int32_t deactivateMode) override;

    Rectf GetRect();
    // Recomputes the rect; when it changed, the rect-transform children follow and (with notify)
    // the game object's components hear "OnRectTransformDimensionsChange".
    void SetRect(bool notify);
    void UpdateRectFromAncestors(bool notify);
    void UpdateAnchoredPositionFromLocal(bool notify);
    // The anchor points in the parent's space.
    void GetAnchorCorners(Vector2f& minPoint, Vector2f& maxPoint);

    // Transform's stored fields, then the rectangle's (defined in TransformTransfer.h).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Setters return false when both components are within 10 units in the last place.
    bool SetAnchorMin(const Vector2f& value);
    bool SetAnchorMax(const Vector2f& value);
    bool SetAnchoredPosition(const Vector2f& value);
    bool SetSizeDelta(const Vector2f& value);
    bool SetPivot(const Vector2f& value);
    Vector2f GetAnchoredPosition();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty != 0; }

    // Keeping the world rectangle across a parent change.
    void SaveWorldRect(Vector2f& size, Vector3f& worldPosition);
    void RestoreWorldRect(const Vector2f& size, const Vector3f& worldPosition, bool notify);

    // The frame step: every rect transform moved directly gets its anchored position back.
    static void UpdateChangedRectTransforms();
    static TransformChangeSystemHandle GetGlobalChangeSystem() { return s_GlobalChangeSystem; }

    static MessageIdentifier kRectTransformRemoved;
    static MessageIdentifier kRectTransformDimensionsChange;

private:
    struct Geometry
    {
        Vector2f reference;
        Vector2f size;
    };
    Geometry ComputeGeometry();
    // Bit 0: the local position was moved to its target; bit 1: the rect changed.
    uint32_t RecomputeRect();
    bool StoreIfDifferent(Vector2f& stored, const Vector2f& value);
    void SetLocalXYExceptRectSystem(const Vector2f& xy);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    uint8_t m_PositionPush;
    uint8_t m_RectDirty;

    static TransformChangeSystemHandle s_GlobalChangeSystem;
    static int32_t s_ParentHierarchySystem;
};
} // namespace UI

// Registers UI::RectTransform with its class start-up and shutdown (after Transform).
bool RegisterRectTransformClasses();
