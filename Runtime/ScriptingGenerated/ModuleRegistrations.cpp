#include "Runtime/ScriptingGenerated/ModuleRegistrations.h"

#include <cstring>

#include "Classes/Davor/GameCenterModule.h"
#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Modules/DavorWebRequestAssetBundle/DavorWebRequestAssetBundleModule.h"
#include "Modules/Input/InputModule.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// ---- module descriptions: each module's slice of the requirement list ----

constexpr ModuleRequirementPair kRequirementPairs[] = {
#define DAVOR_REQUIRED_COMPONENT(Module, Class, Required) {Class, Required},
#include "Runtime/Misc/ComponentRequirementList.h"
};

constexpr const char* kRequirementModules[] = {
#define DAVOR_REQUIRED_COMPONENT(Module, Class, Required) Module,
#include "Runtime/Misc/ComponentRequirementList.h"
};

constexpr size_t kRequirementCount = sizeof(kRequirementPairs) / sizeof(kRequirementPairs[0]);

constexpr bool SameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A description points at one run of the list, so each module's pairs must stand together.
constexpr bool EachModuleIsOneRun()
{
    for (size_t i = 1; i < kRequirementCount; ++i)
    {
        if (SameText(kRequirementModules[i], kRequirementModules[i - 1]))
            continue;
        for (size_t j = 0; j + 1 < i; ++j)
            if (SameText(kRequirementModules[j], kRequirementModules[i]))
                return false;
    }
    return true;
}
static_assert(EachModuleIsOneRun(), "a module's requirement pairs are split in ComponentRequirementList.h");

constexpr ModuleDescription DescribeModule(const char* name)
{
    ModuleDescription description;
    for (size_t i = 0; i < kRequirementCount; ++i)
    {
        if (!SameText(kRequirementModules[i], name))
            continue;
        if (description.pairCount == 0)
            description.pairs = &kRequirementPairs[i];
        ++description.pairCount;
    }
    return description;
}

constexpr ModuleDescription kDescriptions[] = {
#define DAVOR_EMPTY_MODULE(Position) {},
#define DAVOR_MODULE(Position, Name) DescribeModule(Name),
#define DAVOR_UNNAMED_MODULE(Position) {},
#define DAVOR_OWN_MODULE(Position, Name, Registration, IsLoaded) {},
#include "Runtime/ScriptingGenerated/ModuleList.h"
#undef DAVOR_EMPTY_MODULE
#undef DAVOR_MODULE
#undef DAVOR_UNNAMED_MODULE
#undef DAVOR_OWN_MODULE
};
static_assert(sizeof(kDescriptions) / sizeof(kDescriptions[0]) == kModuleTableSize, "the module table has 58 positions");

// ---- loaded flags and their hooks ----

uint8_t s_Loaded[kModuleTableSize] = {};

template <int Position>
void LoadModule(void*)
{
    if (s_Loaded[Position - 1] == 0)
        s_Loaded[Position - 1] = 1;
}

template <int Position>
void UnloadModule(void*)
{
    if (s_Loaded[Position - 1] == 1)
        s_Loaded[Position - 1] = 0;
}

template <int Position>
bool IsModuleLoaded()
{
    return s_Loaded[Position - 1] != 0;
}

template <int Position>
void RegisterFlagModule()
{
    ModuleCallbackRegistry::Get().RegisterModule(&kDescriptions[Position - 1], &LoadModule<Position>,
                                                 &UnloadModule<Position>);
}

bool IsAssetBundleModuleLoaded()
{
    return GetIAssetBundle() != nullptr;
}

bool IsInputModuleLoaded()
{
    return GetIInput() != nullptr;
}

constexpr ModuleTableEntry kModules[] = {
#define DAVOR_EMPTY_MODULE(Position) {Position, nullptr, nullptr, nullptr, nullptr},
#define DAVOR_MODULE(Position, Name) \
    {Position, Name, &RegisterFlagModule<Position>, &IsModuleLoaded<Position>, &kDescriptions[Position - 1]},
#define DAVOR_UNNAMED_MODULE(Position) \
    {Position, nullptr, &RegisterFlagModule<Position>, &IsModuleLoaded<Position>, &kDescriptions[Position - 1]},
#define DAVOR_OWN_MODULE(Position, Name, Registration, IsLoaded) {Position, Name, Registration, IsLoaded, nullptr},
#include "Runtime/ScriptingGenerated/ModuleList.h"
#undef DAVOR_EMPTY_MODULE
#undef DAVOR_MODULE
#undef DAVOR_UNNAMED_MODULE
#undef DAVOR_OWN_MODULE
};

constexpr bool PositionsFollowOneAnother()
{
    for (int i = 0; i < kModuleTableSize; ++i)
        if (kModules[i].position != i + 1)
            return false;
    return true;
}
static_assert(PositionsFollowOneAnother(), "module table positions must run 1, 2, 3, ...");
static_assert(SameText(kModules[1].name, "Core"), "\"Core\" stands at position 2");

// ---- the class list ----

struct ClassRegistrationStep
{
    const char* module;
    const char* name;
    bool (*registerClasses)();
};

// The order in which the modules with native classes register them; "Core" comes last.
constexpr const char* kModuleClassOrder[] = {
    "ParticleSystem", "Physics", "Vehicles", "Cloth", "Animation", "UI", "TerrainPhysics", "AI", "AssetBundle",
    "Audio", "Director", "Grid", "Localization", "Physics2D", "SpriteMask", "SpriteShape", "Streaming", "Substance",
    "Terrain", "TextRendering", "Tilemap", "Umbra", "DavorConnect", "VFX", "Video", "Wind", "Core",
};

// The class registrations this build has, by module.
constexpr ClassRegistrationStep kModuleClassSteps[] = {
    {"AssetBundle", "RegisterAssetBundleClasses", &RegisterAssetBundleClasses},
    {"Core", "RegisterGameObjectClasses", &RegisterGameObjectClasses},
    {"Core", "RegisterTransformClasses", &RegisterTransformClasses},
    {"Core", "RegisterRectTransformClasses", &RegisterRectTransformClasses},
    {"Core", "RegisterMonoClasses", &RegisterMonoClasses},
};

bool RunStep(const ClassRegistrationStep& step, const char** failedStep)
{
    if (step.registerClasses())
        return true;
    if (failedStep != nullptr)
        *failedStep = step.name;
    return false;
}
} // namespace

const ModuleTableEntry* GetModuleTableEntry(int position)
{
    if (position < 1 || position > kModuleTableSize)
        return nullptr;
    return &kModules[position - 1];
}

const ModuleTableEntry* FindModuleTableEntry(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ModuleTableEntry& entry : kModules)
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

const ModuleDescription& GetCoreModuleDescription()
{
    return kDescriptions[1];
}

void RegisterAllModules()
{
    for (const ModuleTableEntry& entry : kModules)
        if (entry.registration != nullptr)
            entry.registration();
}

bool RegisterAllClasses(const char** failedStep)
{
    // The base classes and core managers the other records derive from.
    static constexpr ClassRegistrationStep kCoreBase = {"Core", "RegisterCoreModuleClasses", &RegisterCoreModuleClasses};
    return RunStep(kCoreBase, failedStep) && RegisterAllModuleClasses(failedStep);
}

bool RegisterAllModuleClasses(const char** failedStep)
{
    for (const char* module : kModuleClassOrder)
        for (const ClassRegistrationStep& step : kModuleClassSteps)
            if (SameText(step.module, module) && !RunStep(step, failedStep))
                return false;
    return true;
}
