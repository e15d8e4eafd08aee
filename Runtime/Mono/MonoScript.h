// MonoScript: the asset that names one script class (assembly, namespace, class name), with its
// execution order and a hash of its serialized properties. At run time it holds a reference to
// the shared cache of its class, which is what script components use.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Utilities/Hash128.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    DAVOR_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
public:
    MonoScript(MemLabelId label, CreationMode mode);
    ~MonoScript() override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void AwakeAfterLoadThreaded() override;
    void CleanupBeforeDelete() override;

    // Names the class: nested classes as "Outer/Inner", the namespace of the outermost class and
    // the file name of its assembly; the text and the hash are cleared.
    void Init(ScriptingClassPtr klass);
    // Looks the class up again and takes the shared cache of it (nothing before any assembly is
    // loaded).
    void Rebuild();

    ScriptingClassPtr GetClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    virtual const char* GetScriptClassName() const { return m_ClassName.c_str(); }
    const char* GetNameSpace() const { return m_Namespace.c_str(); }
    const char* GetAssemblyName() const { return m_AssemblyName.c_str(); }
    // "Namespace.Class", or the class name without a namespace.
    core::string GetScriptFullClassName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }

    void SetClassIdentity(const char* className, const char* classNamespace, const char* assemblyName);

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// The text of the asset is not part of a script's stored form. The assembly name is stored and read with the other four fields, so a script written by the
// engine reads back whole.
template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    if (transfer.IsReading())
        SetName(name.c_str());
    const TransferMetaFlags flags = static_cast<TransferMetaFlags>(16);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", flags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", flags);
    transfer.Transfer(m_ClassName, "m_ClassName", flags);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", flags);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", flags);
    transfer.Align();
}
