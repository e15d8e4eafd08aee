// Loading assets out of a registered bundle (each asset with its preload range and, through the
// bundle manager, the ranges of the bundles it depends on) and unloading a bundle with or
// without the objects loaded from it.
#pragma once

#include "Modules/AssetBundle/AssetBundle.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

typedef AssetBundle::Range AssetBundleRange;
struct TypeRecord;

// The container assets of the range whose stored class may be the type (candidates, in container
// order) and their preload ranges (objects). With firstOnly the walk ends at the first match.
void CollectAssetsFromBundle(const AssetBundle& bundle, const AssetBundleRange& range, const TypeRecord* type, bool firstOnly,
                             dynamic_array<InstanceID>& objects, dynamic_array<InstanceID>& candidates);
// Whether an object's class is the requested type or derives from it (any type when null).
bool IsAssetOfType(const Object* object, const TypeRecord* type);

// The first asset of the name whose class is the type or derives from it; null when none.
Object* LoadAssetFromBundle(AssetBundle& bundle, core::string_ref name, const TypeRecord* type);
// Every matching asset of the name (of the whole bundle for an empty name), in container order.
void LoadAssetWithSubAssetsFromBundle(AssetBundle& bundle, core::string_ref name, const TypeRecord* type, dynamic_array<Object*>& out);
// Destroys the bundle object; with unloadAllLoadedObjects also the objects loaded from it.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects, bool unloadFiles);
