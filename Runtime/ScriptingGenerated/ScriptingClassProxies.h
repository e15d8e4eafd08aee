// Scripting class proxies: one global per script class native code may need, holding the class
// and a strong reference to an empty array of it (and, for some, field offsets) while the script
// domain is loaded. Every proxy enters the proxy registry at start-up; the registry fills them all
// after a domain load and empties them before it unloads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ScriptingFieldAccessor
{
    int32_t offset;          // -1 while not resolved
    const char* shortName;   // the field's name without its "m_"
    const void* field;       // the runtime's field record, null while not resolved
};

struct ScriptingClassProxy
{
    ScriptingClassPtr klass;
    ScriptingGCHandle emptyArray;
    ScriptingFieldAccessor* fields;
    uint32_t fieldCount;
    // Fixed by the list: registration name, lookup triple and the array's element size.
    const char* registrationName;
    const char* assembly;
    const char* classNamespace;
    const char* className;
    int32_t elementSize;
};

using ScriptingClassProxyCallback = void (*)();

struct ScriptingClassProxyEntry
{
    const char* name;
    ScriptingClassProxyCallback initialize;
    ScriptingClassProxyCallback cleanup;
};

struct ScriptingClassProxyRegistry
{
    dynamic_array<ScriptingClassProxyEntry> entries;
};

// Null before the registry's creation at start-up and after its destruction.
ScriptingClassProxyRegistry* GetScriptingClassProxyRegistry();
// Appends without checking for duplicates; a null registry is ignored.
void RegisterScriptingClassProxy(ScriptingClassProxyRegistry* registry, const char* name,
                                 ScriptingClassProxyCallback initialize, ScriptingClassProxyCallback cleanup);
// Each entry's callback, first to last.
void InitializeAllScriptingClassProxies(ScriptingClassProxyRegistry* registry);
void CleanupAllScriptingClassProxies(ScriptingClassProxyRegistry* registry);

// One proxy's steps: the class looked up silently, an empty array of it held strongly and the
// field accessors resolved; the cleanup releases them all.
void InitializeScriptingClassProxy(ScriptingClassProxy& proxy);
void CleanupScriptingClassProxy(ScriptingClassProxy& proxy);

namespace Scripting
{
#define DAVOR_SCRIPTING_PROXY(Id, RegistrationName, Assembly, Namespace, Name, ElementSize, Fields) \
    extern ScriptingClassProxy Id##Proxy;
#include "Runtime/ScriptingGenerated/CoreModuleProxyList.h"
#include "Runtime/ScriptingGenerated/FeatureModuleProxyList.h"
#undef DAVOR_SCRIPTING_PROXY

// The field accessors of the proxies that declare fields, in order.
enum ObjectProxyField
{
    kObjectProxyCachedPtr = 0,
};
enum GUIContentProxyField
{
    kGUIContentProxyText = 0,
    kGUIContentProxyImage = 1,
    kGUIContentProxyTooltip = 2,
};
} // namespace Scripting
