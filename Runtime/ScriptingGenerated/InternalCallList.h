// The internal calls this build implements, grouped by script class in ascending order of the
// namespace-qualified class name (compared without regard to case): script-visible name, then
// the native function. Expanded by InternalCallRegistrar.cpp. No include guard.
DAVOR_INTERNAL_CALL("DavorEngine.Component::GetComponentFastPath", &ComponentBindings::GetComponentFastPath)
DAVOR_INTERNAL_CALL("DavorEngine.Component::GetComponentsForListInternal", &ComponentBindings::GetComponentsForListInternal)
DAVOR_INTERNAL_CALL("DavorEngine.GameObject::GetComponent", &GameObjectBindings::GetComponent)
DAVOR_INTERNAL_CALL("DavorEngine.GameObject::GetComponentFastPath", &GameObjectBindings::GetComponentFastPathICall)
DAVOR_INTERNAL_CALL("DavorEngine.GameObject::GetComponentInChildren", &GameObjectBindings::GetComponentInChildren)
DAVOR_INTERNAL_CALL("DavorEngine.GameObject::GetComponentInParent", &GameObjectBindings::GetComponentInParent)
DAVOR_INTERNAL_CALL("DavorEngine.GameObject::GetComponentsInternal", &GameObjectBindings::GetComponentsInternal)
DAVOR_INTERNAL_CALL("DavorEngine.MonoBehaviour::CancelInvoke", &MonoBehaviourBindings::CancelInvoke)
DAVOR_INTERNAL_CALL("DavorEngine.MonoBehaviour::Internal_CancelInvokeAll", &MonoBehaviourBindings::Internal_CancelInvokeAll)
DAVOR_INTERNAL_CALL("DavorEngine.MonoBehaviour::Internal_IsInvokingAll", &MonoBehaviourBindings::Internal_IsInvokingAll)
DAVOR_INTERNAL_CALL("DavorEngine.MonoBehaviour::InvokeDelayed", &MonoBehaviourBindings::InvokeDelayed)
DAVOR_INTERNAL_CALL("DavorEngine.MonoBehaviour::IsInvoking", &MonoBehaviourBindings::IsInvoking)
DAVOR_INTERNAL_CALL("DavorEngine.TextAsset::get_bytes", &TextAssetBindings::GetBytes)
DAVOR_INTERNAL_CALL("DavorEngine.TextAsset::get_text", &TextAssetBindings::GetText)
