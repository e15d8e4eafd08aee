#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"

#include <atomic>
#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct RecordMember
{
    bool isMethod;
    ScriptingRecordLookupMode mode;
    const char* classNamespace;
    const char* className;
    const char* methodName;
};

struct RecordDescription
{
    const char* assembly;
    const RecordMember* members;
    size_t count;
    std::atomic<void**>* record;
    // Built at least once: rebuilt at every later domain load.
    bool used;
};

#define DAVOR_SCRIPTING_RECORD_BEGIN(Record, Assembly) const RecordMember k##Record##Members[] = {
#define DAVOR_SCRIPTING_RECORD_CLASS(Id, Mode, Namespace, Name) {false, Mode, Namespace, Name, nullptr},
#define DAVOR_SCRIPTING_RECORD_METHOD(Id, Mode, Namespace, ClassName, Method) {true, Mode, Namespace, ClassName, Method},
#define DAVOR_SCRIPTING_RECORD_END(Record) \
    }                                       \
    ;                                       \
    std::atomic<void**> s_##Record{nullptr};
#include "Runtime/ScriptingGenerated/ScriptingClassRecordList.h"
#undef DAVOR_SCRIPTING_RECORD_BEGIN
#undef DAVOR_SCRIPTING_RECORD_END

#define DAVOR_SCRIPTING_RECORD_BEGIN(Record, Assembly) \
    {Assembly, k##Record##Members, sizeof(k##Record##Members) / sizeof(RecordMember), &s_##Record, false},
#define DAVOR_SCRIPTING_RECORD_END(Record)
#undef DAVOR_SCRIPTING_RECORD_CLASS
#undef DAVOR_SCRIPTING_RECORD_METHOD
#define DAVOR_SCRIPTING_RECORD_CLASS(Id, Mode, Namespace, Name)
#define DAVOR_SCRIPTING_RECORD_METHOD(Id, Mode, Namespace, ClassName, Method)
RecordDescription s_Records[] = {
#include "Runtime/ScriptingGenerated/ScriptingClassRecordList.h"
};
#undef DAVOR_SCRIPTING_RECORD_BEGIN
#undef DAVOR_SCRIPTING_RECORD_CLASS
#undef DAVOR_SCRIPTING_RECORD_METHOD
#undef DAVOR_SCRIPTING_RECORD_END

// Guards building and freeing; readers of a built record take no lock.
Mutex s_BuildLock;

void** BuildRecord(const RecordDescription& description)
{
    const size_t bytes = description.count * sizeof(void*);
    void** record = static_cast<void**>(DAVOR_MALLOC_ALIGNED(kMemScriptManager, bytes, 8));
    std::memset(record, 0, bytes);
    for (size_t i = 0; i < description.count; ++i)
    {
        const RecordMember& member = description.members[i];
        const bool report = member.mode == kReporting;
        if (member.isMethod)
            record[i] = report ? FindScriptingMethodOrError(description.assembly, member.classNamespace, member.className,
                                                            member.methodName)
                               : FindScriptingMethod(description.assembly, member.classNamespace, member.className,
                                                     member.methodName);
        else
            record[i] = report ? FindScriptingClassOrError(description.assembly, member.classNamespace, member.className)
                               : FindScriptingClass(description.assembly, member.classNamespace, member.className);
    }
    return record;
}

// Publishes the new record, then frees the one it replaces.
void Replace(RecordDescription& description, void** record)
{
    void** old = description.record->exchange(record, std::memory_order_acq_rel);
    if (old != nullptr)
        DAVOR_FREE(kMemScriptManager, old);
}

void** GetOrBuild(RecordDescription& description)
{
    void** record = description.record->load(std::memory_order_acquire);
    if (record != nullptr)
        return record;
    Mutex::AutoLock lock(s_BuildLock);
    record = description.record->load(std::memory_order_acquire);
    if (record == nullptr)
    {
        record = BuildRecord(description);
        description.used = true;
        Replace(description, record);
    }
    return record;
}

RecordDescription& DescriptionOf(std::atomic<void**>& slot)
{
    for (RecordDescription& description : s_Records)
    {
        if (description.record == &slot)
            return description;
    }
    return s_Records[0];
}
} // namespace

#define DAVOR_SCRIPTING_RECORD_BEGIN(Record, Assembly)                                                             \
    const Record* Get##Record()                                                                                    \
    {                                                                                                              \
        static RecordDescription& s_Description = DescriptionOf(s_##Record);                               \
        return reinterpret_cast<const Record*>(GetOrBuild(s_Description));                                        \
    }                                                                                                              \
    const Record* Peek##Record() { return reinterpret_cast<const Record*>(s_##Record.load(std::memory_order_acquire)); }
#define DAVOR_SCRIPTING_RECORD_CLASS(Id, Mode, Namespace, Name)
#define DAVOR_SCRIPTING_RECORD_METHOD(Id, Mode, Namespace, ClassName, Method)
#define DAVOR_SCRIPTING_RECORD_END(Record) \
    static_assert(sizeof(Record) == sizeof(k##Record##Members) / sizeof(RecordMember) * sizeof(void*));
#include "Runtime/ScriptingGenerated/ScriptingClassRecordList.h"
#undef DAVOR_SCRIPTING_RECORD_BEGIN
#undef DAVOR_SCRIPTING_RECORD_CLASS
#undef DAVOR_SCRIPTING_RECORD_METHOD
#undef DAVOR_SCRIPTING_RECORD_END

void BuildScriptingClassRecordsForDomain()
{
    Mutex::AutoLock lock(s_BuildLock);
    for (RecordDescription& description : s_Records)
    {
        if (!description.used && ScriptRuntime::OpenAssembly(description.assembly) == nullptr)
            continue;
        description.used = true;
        Replace(description, BuildRecord(description));
    }
}

void FreeScriptingClassRecords()
{
    Mutex::AutoLock lock(s_BuildLock);
    for (RecordDescription& description : s_Records)
        Replace(description, nullptr);
}
