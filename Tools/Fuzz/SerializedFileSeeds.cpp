// Writes seed files for the serialized-file fuzzer: every format version in both byte orders,
// with type trees, scripts and externals, into the directory given.
#include <cstdio>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/CurrentThread.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 1;
    }
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    TypeTree tree;
    TypeTreeIterator root = tree.Root();
    tree.SetTypeName(root, "MonoBehaviour");
    tree.SetMemberName(root, "Base");
    tree.GetNode(root).m_ByteSize = 12;
    TypeTreeIterator value = tree.AddChild(root);
    tree.SetTypeName(value, "int");
    tree.SetMemberName(value, "m_Value");
    tree.GetNode(value).m_ByteSize = 4;
    TypeTreeIterator script = tree.AddChild(root);
    tree.SetTypeName(script, "PPtr<MonoScript>");
    tree.SetMemberName(script, "m_Script");
    tree.GetNode(script).m_ByteSize = 8;
    for (int version = 2; version <= 17; ++version)
    {
        for (bool big : {false, true})
        {
            SerializedFileWriter writer(version, big);
            SerializedFileWriter::Type behaviour;
            behaviour.classID = 114;
            behaviour.tree = &tree;
            behaviour.typeHash[0] = 1;
            writer.AddType(behaviour);
            SerializedFileWriter::Type plain;
            plain.classID = 1;
            plain.tree = &tree;
            writer.AddType(plain);
            const uint8_t data[12] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
            writer.AddObject(7, 0, data, sizeof(data));
            writer.AddObject(3, 1, data, sizeof(data));
            writer.AddObject(-2, 0, data, sizeof(data)).scriptTypeIndex = 0;
            if (version >= 11)
                writer.AddScriptType(1, 12000);
            SerializedFileWriter::External external;
            external.path = "library/davor default resources";
            writer.AddExternal(external);
            dynamic_array<uint8_t> bytes;
            writer.Write(bytes);
            std::string path = std::string(argv[1]) + "/v" + std::to_string(version) + (big ? "big" : "little");
            WriteBytesToFile(bytes.data(), bytes.size(), path.c_str());
        }
    }
    return 0;
}
