// Loading assets out of a registered bundle (each asset with its preload range and, through the
// bundle manager, the ranges of the bundles it depends on) and unloading a bundle with or
// without the objects loaded from it.
#pragma once

#include "Modules/AssetBundle/AssetBundle.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

typedef AssetBundle::Range AssetBundleRange;
struct TypeRecord;

// What an asset load asks for: a native class (null: any), or a script class, matched through the
// script class of each stored class. A script component's script class is known only once it is
// loaded, so for a script class it is collected whatever its class and checked when loaded.
struct AssetTypeFilter
{
    AssetTypeFilter(const TypeRecord* type) : native(type) {}
    static AssetTypeFilter ForScriptClass(ScriptingClassPtr klass)
    {
        AssetTypeFilter filter(nullptr);
        filter.script = klass;
        return filter;
    }

    const TypeRecord* native = nullptr;
    ScriptingClassPtr script = nullptr;
};

// The container assets of the range whose stored class may be the type (candidates, in container
// order) and their preload ranges (objects). With firstOnly the walk ends at the first match (a
// script component admitted only because its script class is not known yet does not end it).
void CollectAssetsFromBundle(const AssetBundle& bundle, const AssetBundleRange& range, const AssetTypeFilter& type, bool firstOnly,
                             dynamic_array<InstanceID>& objects, dynamic_array<InstanceID>& candidates);
// Whether an object's class is the requested type or derives from it (any type when null); for a
// script class, the class of the object's script object.
bool IsAssetOfType(Object* object, const AssetTypeFilter& type);

// The first asset of the name whose class is the type or derives from it; null when none.
Object* LoadAssetFromBundle(AssetBundle& bundle, core::string_ref name, const AssetTypeFilter& type);
// Every matching asset of the name (of the whole bundle for an empty name), in container order.
void LoadAssetWithSubAssetsFromBundle(AssetBundle& bundle, core::string_ref name, const AssetTypeFilter& type, dynamic_array<Object*>& out);
// Destroys the bundle object; with unloadAllLoadedObjects also the objects loaded from it.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects, bool unloadFiles);
