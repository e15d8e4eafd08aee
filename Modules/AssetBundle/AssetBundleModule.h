// Start-up of the asset bundle module: its classes, its module record and the callbacks that
// install and clear the engine's IAssetBundle interface.
#pragma once

// AssetBundle and AssetBundleManifest; call before the types are numbered.
bool RegisterAssetBundleClasses();
// Adds the module record and its load and unload callbacks to the module registry.
void RegisterModule_AssetBundle();
// What the load and unload callbacks do.
void InstallAssetBundleInterface();
void ClearAssetBundleInterface();
