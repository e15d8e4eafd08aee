// Finding transforms by a slash-separated path of game object names ("Arm/Hand", "../Sibling",
// "/Root/Child") and naming a transform by such a path relative to an ancestor.
#pragma once

#include "Runtime/Core/Containers/String.h"

class Transform;

// Null when nothing matches; ".." steps to the parent, a leading "/" searches from the roots.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool activeOnly);
// Starts from an active game object named by the first component (only roots for "/...").
Transform* FindActiveTransformWithPath(const char* path);
// The names from below root down to transform joined by "/"; empty for the transform itself.
core::string CalculateTransformPath(const Transform& transform, const Transform* root);
