// Destroying engine objects at run time: the checks that refuse destruction at unsafe moments
// (physics and animation callbacks, activation passes, a second destruction) and for objects
// that must not go this way (transforms), immediate destruction of components and of whole
// game-object subtrees through deletion batches, and destruction queued after a delay.
// Main thread only.
#pragma once

class Object;

// Logs the reason (with the object as context) and returns false when x may not be destroyed
// now; skipRemovalCheck skips the check that no other component requires a component.
bool CanDestroyObject(Object* object, bool skipRemovalCheck);
void DestroyObjectUnchecked(Object* object);
bool DestroyObjectChecked(Object* object, bool skipRemovalCheck);
// Queued on the delayed-call manager; dropped when the object is gone by then.
void DestroyObjectDelayed(Object* object, float delay);
// The hide-flag check of the script API's immediate destruction.
bool CheckDestroyAllowedNow(Object* object);
