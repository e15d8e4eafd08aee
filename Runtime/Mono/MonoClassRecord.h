// The script classes and methods the script-component layer calls by name, looked up once the
// classes exist and kept. Native code of this layer reaches them only through this record.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

struct MonoClassRecord
{
    ScriptingClassPtr engineObject;
    ScriptingClassPtr monoBehaviour;
    ScriptingClassPtr scriptableObject;
    ScriptingClassPtr coroutine;
    ScriptingClassPtr waitForSeconds;
    ScriptingClassPtr waitForFixedUpdate;
    ScriptingClassPtr waitForEndOfFrame;
    ScriptingClassPtr asyncOperation;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr systemString;
    ScriptingClassPtr systemInt32;
    ScriptingClassPtr systemSingle;
    ScriptingClassPtr systemDouble;
    ScriptingClassPtr systemBoolean;
    ScriptingMethodPtr invokeMoveNext;
    ScriptingMethodPtr invokeMember;
};

// Looks the entries up while any is missing; all null before the script classes are registered.
const MonoClassRecord& GetMonoClassRecord();
// Forgets the entries (the script domain went away).
void ResetMonoClassRecord();
