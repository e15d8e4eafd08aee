// Binding of script methods whose bodies are native: every implementation is registered once at
// start-up under its script-visible name ("Namespace.Class::Method"); the script side resolves the
// name into a cached slot on its first call. Observers may watch every registration.
#pragma once

using InternalCallHook = void (*)(const char* name, const void* implementation);

// Tells every hook, in the order they were added, then adds the pair to the runtime's table (a
// name registered again replaces the earlier implementation). Accepted before the runtime starts.
void RegisterInternalCall(const char* name, const void* implementation);

// A hook added later sees only later registrations.
void RegisterInternalCallHook(InternalCallHook hook);
