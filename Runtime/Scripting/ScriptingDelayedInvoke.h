// Delayed calls of a script component's own methods by name: queued on the delayed-call manager
// under the component's instance ID, once or repeating, cancelled and queried by name. The
// component's script instance is the script object its engine object holds.
#pragma once

class Object;

// Queues a call of the named method after time seconds; a repeat rate other than 0 repeats it at
// that interval. The name is copied.
void InvokeDelayed(Object& behaviour, const char* methodName, float time, float repeatRate);
// Removes the behaviour's pending delayed calls of that name (null compares as the empty name).
void CancelInvoke(Object& behaviour, const char* methodName);
// Removes all of the behaviour's pending delayed calls.
void CancelInvokeAll(Object& behaviour);
bool IsInvoking(Object& behaviour, const char* methodName);
bool IsInvokingAll(Object& behaviour);
// The delayed-call manager's callback: calls the method (no parameters, base classes searched) on
// the behaviour's live script instance; a missing instance or method does nothing. Always true.
bool InvokeDelayedCallback(Object* behaviour, void* methodName);
