#include "Runtime/Transform/RectTransform.h"

#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Transform/TransformTransfer.h"
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldQueries.h"

namespace
{
constexpr int32_t kRectTransformClassID = 224;

// Raised around every rectangle operation; ancestor updates only run at the outermost level.
int32_t s_RectOperationDepth = 0;

struct RectOperation
{
    RectOperation() { ++s_RectOperationDepth; }
    ~RectOperation() { --s_RectOperationDepth; }
};

bool EqualWithinUlps(float a, float b, int32_t maxUlps)
{
    if (a == b)
        return true;
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(float));
    std::memcpy(&ib, &b, sizeof(float));
    if ((ia < 0) != (ib < 0))
        return false;
    int64_t difference = int64_t(ia) - int64_t(ib);
    return (difference < 0 ? -difference : difference) <= maxUlps;
}

bool IsExactlyRectTransform(const Object* object) { return object != nullptr && object->GetTypeRecord() == UI::RectTransform::GetTypeStatic(); }

UI::RectTransform* AsRectTransform(Transform* transform)
{
    if (transform == nullptr)
        return nullptr;
    const TypeRecord* type = UI::RectTransform::GetTypeStatic();
    return transform->GetRuntimeTypeIndex() - type->runtimeTypeIndex < type->descendantCount ? static_cast<UI::RectTransform*>(transform) : nullptr;
}

void ParentChanged(const TransformAccess* accesses, uint32_t count)
{
    RectOperation operation;
    for (uint32_t i = 0; i < count; ++i)
        if (UI::RectTransform* rect = AsRectTransform(accesses[i].hierarchy->mainThreadOnlyTransformPointers[accesses[i].index]))
            rect->SetRect(true);
}

void HandleBeforeParentChanged(Object*, int32_t, MessageData&) { UI::RectTransform::UpdateChangedRectTransforms(); }
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS_IN_NAMESPACE(UI, RectTransform, kRectTransformClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(UI::RectTransform)

namespace UI
{
MessageIdentifier RectTransform::kRectTransformRemoved("OnRectTransformRemoved", MessageIdentifier::kSendToScripts);
MessageIdentifier RectTransform::kRectTransformDimensionsChange("OnRectTransformDimensionsChange", MessageIdentifier::kSendToScripts);
TransformChangeSystemHandle RectTransform::s_GlobalChangeSystem = -1;
int32_t RectTransform::s_ParentHierarchySystem = -1;

RectTransform::RectTransform(MemLabelId label, CreationMode mode)
    : Transform(label, mode), m_Rect(0, 0, 0, 0), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_AnchoredPosition(0, 0), m_SizeDelta(100, 100),
      m_Pivot(0.5f, 0.5f), m_PositionPush(0), m_RectDirty(1)
{
}

void RectTransform::InitializeClass()
{
    const TypeRecord* type = GetTypeStatic();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        s_GlobalChangeSystem =
            dispatch->RegisterSystemForType("gRectTransformGlobalTChangeSystem", type->runtimeTypeIndex, type->descendantCount, KindBit(ChangePosition));
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        s_ParentHierarchySystem = dispatch->RegisterSystemForType("gRectTransformParentHierarchyChangeSystem", type->runtimeTypeIndex,
                                                                  type->descendantCount, HierarchyChangeParent, &ParentChanged);
}

void RectTransform::CleanupClass()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->UnregisterSystem(s_GlobalChangeSystem);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        dispatch->UnregisterSystem(s_ParentHierarchySystem);
    s_GlobalChangeSystem = -1;
    s_ParentHierarchySystem = -1;
}

void RectTransform::RegisterMessageHandlers(MessageHandler& handler)
{
    handler.RegisterHandler(GetTypeStatic(), Transform::kBeforeTransformParentChanged, &HandleBeforeParentChanged, nullptr);
}

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_Rect = Rectf(0, 0, 0, 0);
    m_RectDirty = 1;
}

RectTransform::Geometry RectTransform::ComputeGeometry()
{
    Rectf parentRect(0, 0, 0, 0);
    if (RectTransform* parent = AsRectTransform(GetParent()))
    {
        if (parent->m_RectDirty)
            parent->RecomputeRect();
        parentRect = parent->m_Rect;
    }
    Vector2f minPoint(parentRect.x + parentRect.width * m_AnchorMin.x, parentRect.y + parentRect.height * m_AnchorMin.y);
    Vector2f maxPoint(parentRect.x + parentRect.width * m_AnchorMax.x, parentRect.y + parentRect.height * m_AnchorMax.y);
    Geometry g;
    g.reference = Vector2f(minPoint.x + (maxPoint.x - minPoint.x) * m_Pivot.x, minPoint.y + (maxPoint.y - minPoint.y) * m_Pivot.y);
    g.size = Vector2f(maxPoint.x - minPoint.x + m_SizeDelta.x, maxPoint.y - minPoint.y + m_SizeDelta.y);
    return g;
}

void RectTransform::GetAnchorCorners(Vector2f& minPoint, Vector2f& maxPoint)
{
    Rectf parentRect(0, 0, 0, 0);
    if (RectTransform* parent = AsRectTransform(GetParent()))
        parentRect = parent->GetRect();
    minPoint = Vector2f(parentRect.x + parentRect.width * m_AnchorMin.x, parentRect.y + parentRect.height * m_AnchorMin.y);
    maxPoint = Vector2f(parentRect.x + parentRect.width * m_AnchorMax.x, parentRect.y + parentRect.height * m_AnchorMax.y);
}

void RectTransform::SetLocalXYExceptRectSystem(const Vector2f& xy)
{
    Vector3f local = GetLocalPosition();
    uint64_t excluded = s_GlobalChangeSystem >= 0 ? uint64_t(1) << s_GlobalChangeSystem : 0;
    SetLocalPositionExcept(Vector3f(xy.x, xy.y, local.z), excluded);
}

uint32_t RectTransform::RecomputeRect()
{
    Geometry g = ComputeGeometry();
    uint32_t flags = 0;
    Vector3f local = GetLocalPosition();
    Vector2f target(g.reference.x + m_AnchoredPosition.x, g.reference.y + m_AnchoredPosition.y);
    if (local.x != target.x || local.y != target.y)
    {
        SetLocalXYExceptRectSystem(target);
        QueueHierarchyForDispatch();
        flags |= 1;
    }
    Rectf rect(-g.size.x * m_Pivot.x, -g.size.y * m_Pivot.y, g.size.x, g.size.y);
    if (rect.x != m_Rect.x || rect.y != m_Rect.y || rect.width != m_Rect.width || rect.height != m_Rect.height)
    {
        m_Rect = rect;
        flags |= 2;
    }
    m_RectDirty = 0;
    return flags;
}

Rectf RectTransform::GetRect()
{
    RectOperation operation;
    UpdateRectFromAncestors(true);
    if (m_RectDirty)
        RecomputeRect();
    return m_Rect;
}

void RectTransform::SetRect(bool notify)
{
    RectOperation operation;
    if ((RecomputeRect() & 2) == 0)
        return;
    dynamic_array<Transform*> children(GetChildrenInternal(), kMemTempAlloc);
    for (Transform* child : children)
        if (RectTransform* rect = AsRectTransform(child))
            rect->SetRect(notify);
    if (notify)
    {
        MessageData data;
        SendMessage(kRectTransformDimensionsChange, data);
    }
}

void RectTransform::UpdateAnchoredPositionFromLocal(bool notify)
{
    RectOperation operation;
    Geometry g = ComputeGeometry();
    if (m_PositionPush)
    {
        SetLocalXYExceptRectSystem(Vector2f(g.reference.x + m_AnchoredPosition.x, g.reference.y + m_AnchoredPosition.y));
        m_PositionPush = 0;
    }
    Vector3f local = GetLocalPosition();
    Vector2f anchored(local.x - g.reference.x, local.y - g.reference.y);
    if (notify)
        SetAnchoredPosition(anchored);
    else
        m_AnchoredPosition = anchored;
}

void RectTransform::UpdateRectFromAncestors(bool notify)
{
    TransformAccess access = GetTransformAccess();
    if (s_RectOperationDepth > 1 || access.hierarchy == nullptr || s_GlobalChangeSystem < 0)
        return;
    RectOperation operation;
    TransformHierarchy& h = *access.hierarchy;
    const uint64_t bit = uint64_t(1) << s_GlobalChangeSystem;
    uint32_t top = access.index;
    while (h.parentIndices[top] != kInvalidNodeIndex && (h.systemChanged[h.parentIndices[top]] & bit) != 0)
        top = h.parentIndices[top];
    uint32_t count = h.deepChildCount[top];
    int32_t at = int32_t(top);
    dynamic_array<RectTransform*> pending(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i, at = h.nextIndices[at])
    {
        bool had = (h.systemChanged[at] & bit) != 0;
        h.systemChanged[at] &= ~bit;
        Transform* transform = h.mainThreadOnlyTransformPointers[at];
        if (had && IsExactlyRectTransform(transform))
            pending.push_back(static_cast<RectTransform*>(transform));
    }
    // The updates may move nodes; they run once the walk is over.
    for (RectTransform* rect : pending)
        rect->UpdateAnchoredPositionFromLocal(notify);
    QueueHierarchyForDispatch();
}

bool RectTransform::StoreIfDifferent(Vector2f& stored, const Vector2f& value)
{
    RectOperation operation;
    UpdateRectFromAncestors(true);
    if (EqualWithinUlps(stored.x, value.x, 10) && EqualWithinUlps(stored.y, value.y, 10))
        return false;
    stored = value;
    SetRect(true);
    return true;
}

bool RectTransform::SetAnchorMin(const Vector2f& value) { return StoreIfDifferent(m_AnchorMin, value); }
bool RectTransform::SetAnchorMax(const Vector2f& value) { return StoreIfDifferent(m_AnchorMax, value); }
bool RectTransform::SetAnchoredPosition(const Vector2f& value) { return StoreIfDifferent(m_AnchoredPosition, value); }
bool RectTransform::SetSizeDelta(const Vector2f& value) { return StoreIfDifferent(m_SizeDelta, value); }
bool RectTransform::SetPivot(const Vector2f& value) { return StoreIfDifferent(m_Pivot, value); }

Vector2f RectTransform::GetAnchoredPosition()
{
    RectOperation operation;
    UpdateRectFromAncestors(true);
    return m_AnchoredPosition;
}

void RectTransform::AwakeAfterLoad(AwakeMode mode)
{
    Transform::AwakeAfterLoad(mode);
    RectOperation operation;
    if (mode & 8)
        UpdateRectFromAncestors(true);
    m_PositionPush = 1;
    SetRect((mode & (1 | 4 | 8)) == 0);
    m_PositionPush = 0;
}

void RectTransform::Deactivate(int32_t deactivateMode)
{
    Transform::Deactivate(deactivateMode);
    if (deactivateMode == 1)
    {
        MessageData data;
        BroadcastMessage(kRectTransformRemoved, data);
    }
}

void RectTransform::SaveWorldRect(Vector2f& size, Vector3f& worldPosition)
{
    RectOperation operation;
    UpdateRectFromAncestors(true);
    if (m_RectDirty)
        RecomputeRect();
    size = Vector2f(m_Rect.width, m_Rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreWorldRect(const Vector2f& size, const Vector3f& worldPosition, bool notify)
{
    RectOperation operation;
    // The size the rect would have under the current parent.
    Geometry g = ComputeGeometry();
    m_SizeDelta = Vector2f(m_SizeDelta.x + size.x - g.size.x, m_SizeDelta.y + size.y - g.size.y);
    RecomputeRect();
    Vector3f difference = worldPosition - GetPosition();
    Matrix4x4f worldToLocal = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    Vector3f local = worldToLocal.MultiplyVector3(difference);
    m_AnchoredPosition = Vector2f(m_AnchoredPosition.x + local.x, m_AnchoredPosition.y + local.y);
    m_RectDirty = 1;
    SetRect(notify);
}

void RectTransform::UpdateChangedRectTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || s_GlobalChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(s_GlobalChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
        if (RectTransform* rect = AsRectTransform(transform))
        {
            rect->UpdateAnchoredPositionFromLocal(true);
            rect->QueueHierarchyForDispatch();
        }
    }
}
} // namespace UI

bool RegisterRectTransformClasses()
{
    return RegisterObjectClass<UI::RectTransform>("UI", &UI::RectTransform::InitializeClass, nullptr, &UI::RectTransform::CleanupClass);
}
