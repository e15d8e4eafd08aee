// Registers the scene-entity classes of the core (Component, Behaviour, GameObject, TagManager)
// under module "Core" with their class callbacks. Runs after RegisterCoreModuleClasses and
// before TypeRegistry::InitializeAllTypes.
#pragma once

// False when a class could not be registered (the error is logged); the start-up must stop.
bool RegisterGameObjectClasses();
