// Per-module records of the script classes and methods native code calls or creates: one record
// per engine module, every member looked up by name from the module's assembly. A record is built
// on first use, built again at every domain load (eagerly for modules whose assembly is loaded,
// so threads other than the main thread find it ready) and freed when the domain unloads.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

enum ScriptingRecordLookupMode
{
    kSilent = 0,    // an absent class or method leaves null
    kReporting = 1, // and is logged
};

#define DAVOR_SCRIPTING_RECORD_BEGIN(Record, Assembly) \
    struct Record                                       \
    {
#define DAVOR_SCRIPTING_RECORD_CLASS(Id, Mode, Namespace, Name) ScriptingClassPtr Id;
#define DAVOR_SCRIPTING_RECORD_METHOD(Id, Mode, Namespace, ClassName, Method) ScriptingMethodPtr Id;
#define DAVOR_SCRIPTING_RECORD_END(Record)                                    \
    }                                                                         \
    ;                                                                         \
    /* The record, built when not yet there (safe from any thread). */       \
    const Record* Get##Record();                                              \
    /* The record when built, else null; never builds. */                    \
    const Record* Peek##Record();
#include "Runtime/ScriptingGenerated/ScriptingClassRecordList.h"
#undef DAVOR_SCRIPTING_RECORD_BEGIN
#undef DAVOR_SCRIPTING_RECORD_CLASS
#undef DAVOR_SCRIPTING_RECORD_METHOD
#undef DAVOR_SCRIPTING_RECORD_END

// Domain steps (run by InitializeCommonScriptingClasses / CleanupCommonScriptingClasses): builds
// again every record built before and every record whose module assembly is loaded; frees them all.
void BuildScriptingClassRecordsForDomain();
void FreeScriptingClassRecords();
