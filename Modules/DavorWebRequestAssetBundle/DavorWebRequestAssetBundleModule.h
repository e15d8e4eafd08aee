// Start-up of the bundle download module: its module record and the callbacks that mark it
// present once the modules have started and absent at shutdown.
#pragma once

void RegisterModule_DavorWebRequestAssetBundle();
bool IsDavorWebRequestAssetBundleModulePresent();
