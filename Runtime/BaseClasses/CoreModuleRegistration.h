// The "Core" registration unit: registers the message parameter types and the core's native
// classes with the TypeRegistry. Runs first among the modules' registrations, after the object
// registry exists and before TypeRegistry::InitializeAllTypes.
#pragma once

// False when a class could not be registered (the error is logged); the start-up must stop.
bool RegisterCoreModuleClasses();
