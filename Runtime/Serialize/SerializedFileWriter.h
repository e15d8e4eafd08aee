// SerializedFileWriter: builds a serialized file in memory, field for field the layout the
// reader expects, for every format version and both byte orders. The player never writes one;
// tools and tests do.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class TypeTree;

class SerializedFileWriter
{
public:
    struct Type
    {
        int32_t classID = 0;
        uint8_t stripped = 0;
        int16_t scriptTypeIndex = -1;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t typeHash[4] = {0, 0, 0, 0};
        const TypeTree* tree = nullptr; // not owned; written when type trees are on
    };
    struct StoredObject
    {
        int64_t pathID = 0;
        uint32_t typeIndex = 0;
        dynamic_array<uint8_t> data;
        // Older versions keep these per object; by default they come from the type.
        int32_t scriptTypeIndex = -2;
        int32_t stripped = -1;
    };
    struct External
    {
        core::string path;
        int32_t type = 0;
        uint32_t guid[4] = {0, 0, 0, 0};
    };

    explicit SerializedFileWriter(int version = 17, bool bigEndian = false);
    ~SerializedFileWriter();

    void SetEngineVersion(const char* text) { m_EngineVersion = text; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    void SetTypeTreesEnabled(bool enabled) { m_TypeTrees = enabled; }
    void SetUserInformation(const char* text) { m_UserInformation = text; }

    uint32_t AddType(const Type& type);
    StoredObject& AddObject(int64_t pathID, uint32_t typeIndex, const void* data, size_t size);
    // Stores a live object: its bytes through the binary write visitor and, once per class, its
    // type tree. Returns the type index used.
    uint32_t AddObject(int64_t pathID, Object& object);
    void AddScriptType(int32_t localFileIndex, int64_t pathID);
    void AddExternal(const External& external);

    // The whole file; objects are written in ascending path ID order.
    void Write(dynamic_array<uint8_t>& out) const;

    size_t GetObjectCount() const { return m_Objects.size(); }

private:
    void WriteMetadata(dynamic_array<uint8_t>& out, const dynamic_array<uint32_t>& order, const dynamic_array<uint32_t>& starts) const;

    int m_Version;
    bool m_BigEndian;
    bool m_TypeTrees = true;
    int32_t m_TargetPlatform = 9;
    core::string m_EngineVersion;
    core::string m_UserInformation;
    dynamic_array<Type> m_Types;
    dynamic_array<TypeTree*> m_OwnedTrees;
    dynamic_array<StoredObject*> m_Objects;
    dynamic_array<int64_t> m_ScriptTypes; // pairs: file index, path ID
    dynamic_array<External*> m_Externals;
};
