#include "Tools/ContentTool/ContentWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Version.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kAlignBytesFlag = 0x4000;

// The default bytes of the object, read along the tree; past their end (or without them) zeros.
struct DefaultCursor
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;

    void Read(void* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            static_cast<uint8_t*>(out)[i] = data != nullptr && position + i < size ? data[position + i] : 0;
        position += count;
    }
    int32_t ReadCount()
    {
        int32_t count = 0;
        Read(&count, 4);
        const size_t left = position <= size ? size - position : 0;
        return count < 0 || data == nullptr || static_cast<size_t>(count) > left ? 0 : count;
    }
    void Align() { position = (position + 3) & ~size_t(3); }
};

struct FileContext
{
    const ContentFile* file = nullptr;
    const std::map<std::string, std::set<int64_t>>* pathIDs = nullptr;
    std::map<std::string, int32_t> externals; // file name -> file ID
    SerializedFileWriter* writer = nullptr;
    std::string where; // "<file> object <id> <class>"
};

void Align(Bytes& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

bool Fail(std::string& error, const FileContext& context, const std::string& field, const std::string& reason)
{
    error = context.where + (field.empty() ? "" : " field '" + field + "'") + ": " + reason;
    return false;
}

std::string Join(const std::string& path, const char* name)
{
    return path.empty() ? std::string(name) : path + "." + name;
}

bool IsSignedName(const std::string& type)
{
    return type == "int" || type == "SInt32" || type == "SInt64" || type == "long long" || type == "SInt16" || type == "short" ||
           type == "SInt8" || type == "char";
}

bool WriteScalar(const std::string& type, int32_t size, const ContentValue& value, Bytes& out, std::string& reason)
{
    if (value.kind != ContentValue::kScalar)
    {
        reason = "expects a number or a boolean";
        return false;
    }
    uint8_t bytes[8] = {0};
    if (type == "bool")
    {
        if (value.text != "true" && value.text != "false" && value.text != "1" && value.text != "0")
        {
            reason = "expects true or false";
            return false;
        }
        bytes[0] = value.text == "true" || value.text == "1";
    }
    else if (type == "float" || type == "double")
    {
        char* end = nullptr;
        const double number = std::strtod(value.text.c_str(), &end);
        if (*end != '\0' || !std::isfinite(number))
        {
            reason = "expects a finite number";
            return false;
        }
        if (size == 4)
        {
            const float f = static_cast<float>(number);
            std::memcpy(bytes, &f, 4);
        }
        else
            std::memcpy(bytes, &number, 8);
    }
    else if (size == 1 || size == 2 || size == 4 || size == 8)
    {
        char* end = nullptr;
        errno = 0;
        const bool isSigned = IsSignedName(type);
        const int bits = size * 8;
        if (isSigned)
        {
            const long long number = std::strtoll(value.text.c_str(), &end, 10);
            const long long low = bits == 64 ? std::numeric_limits<long long>::min() : -(1LL << (bits - 1));
            const long long high = bits == 64 ? std::numeric_limits<long long>::max() : (1LL << (bits - 1)) - 1;
            if (*end != '\0' || errno != 0 || number < low || number > high)
            {
                reason = "expects an integer that fits " + type;
                return false;
            }
            std::memcpy(bytes, &number, 8);
        }
        else
        {
            const bool negative = value.text.find('-') != std::string::npos;
            const unsigned long long number = std::strtoull(value.text.c_str(), &end, 10);
            const unsigned long long high = bits == 64 ? std::numeric_limits<unsigned long long>::max() : (1ULL << bits) - 1;
            if (*end != '\0' || errno != 0 || negative || number > high)
            {
                reason = "expects an integer that fits " + type;
                return false;
            }
            std::memcpy(bytes, &number, 8);
        }
    }
    else
    {
        reason = "has a stored type (" + type + ") this tool cannot fill";
        return false;
    }
    out.insert(out.end(), bytes, bytes + size);
    return true;
}

bool Emit(const TypeTreeIterator& node, const ContentValue* value, DefaultCursor& defaults, Bytes& out, FileContext& context,
          const std::string& path, std::string& error);

// The file ID of a reference made from the file being written; externals are added on first use.
bool ReferenceKey(const ContentValue& value, FileContext& context, const std::string& path, int32_t& fileID, std::string& error)
{
    fileID = 0;
    if (value.referencePathID == 0)
        return true;
    const std::string& target = value.referenceFile.empty() ? context.file->name : value.referenceFile;
    auto known = context.pathIDs->find(target);
    if (known == context.pathIDs->end())
        return Fail(error, context, path, "refers to '" + target + "', which the description does not make");
    if (known->second.count(value.referencePathID) == 0)
        return Fail(error, context, path, "refers to path ID " + std::to_string(value.referencePathID) + " that '" + target + "' does not hold");
    if (target == context.file->name)
        return true;
    auto found = context.externals.find(target);
    if (found == context.externals.end())
    {
        SerializedFileWriter::External external;
        external.path = target.c_str();
        context.writer->AddExternal(external);
        found = context.externals.emplace(target, static_cast<int32_t>(context.externals.size() + 1)).first;
    }
    fileID = found->second;
    return true;
}

bool EmitArray(const TypeTreeIterator& node, const ContentValue* value, DefaultCursor& defaults, Bytes& out, FileContext& context,
               const std::string& path, std::string& error)
{
    TypeTreeIterator sizeNode = node.FirstChild();
    TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    if (element.IsNull())
        return Fail(error, context, path, "has an array layout without elements");
    const int32_t defaultCount = defaults.ReadCount();

    // A text fills an array of characters.
    ContentValue characters;
    if (value != nullptr && value->kind == ContentValue::kText)
    {
        if (std::strcmp(element.TypeName(), "char") != 0 && std::strcmp(element.TypeName(), "UInt8") != 0)
            return Fail(error, context, path, "expects a list, not a text");
        characters.kind = ContentValue::kList;
        for (unsigned char c : value->text)
        {
            ContentValue v;
            v.text = std::to_string(static_cast<int>(c));
            characters.list.push_back(v);
        }
        value = &characters;
    }
    if (value != nullptr && value->kind != ContentValue::kList)
        return Fail(error, context, path, "expects a list");

    const int32_t count = value != nullptr ? static_cast<int32_t>(value->list.size()) : defaultCount;
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    const int32_t total = count > defaultCount ? count : defaultCount;
    DefaultCursor none;
    for (int32_t i = 0; i < total; ++i)
    {
        Bytes discard;
        const std::string itemPath = path + "[" + std::to_string(i) + "]";
        const ContentValue* item = value != nullptr && i < count ? &value->list[i] : nullptr;
        Bytes& target = i < count ? out : discard;
        bool ok = i < defaultCount ? Emit(element, item, defaults, target, context, itemPath, error)
                                   : Emit(element, item, none, target, context, itemPath, error);
        if (!ok)
            return false;
    }
    return true;
}

bool Emit(const TypeTreeIterator& node, const ContentValue* value, DefaultCursor& defaults, Bytes& out, FileContext& context,
          const std::string& path, std::string& error)
{
    if (value != nullptr && value->kind == ContentValue::kGroup && value->group.empty())
        value = nullptr;
    const TypeTreeNode& data = node.GetNode();
    const std::string type = node.TypeName() != nullptr ? node.TypeName() : "";
    TypeTreeIterator child = node.FirstChild();

    if (data.IsArray())
    {
        if (!EmitArray(node, value, defaults, out, context, path, error))
            return false;
    }
    else if (child.IsNull())
    {
        // An empty structure (or a class without stored fields) stores nothing.
        if (data.m_ByteSize <= 0 && value == nullptr)
            ;
        else if (data.m_ByteSize <= 0 || data.m_ByteSize > 8)
            return Fail(error, context, path, "has a stored layout this tool cannot fill");
        uint8_t bytes[8];
        if (data.m_ByteSize <= 0)
            ;
        else if (value == nullptr)
        {
            defaults.Read(bytes, static_cast<size_t>(data.m_ByteSize));
            out.insert(out.end(), bytes, bytes + data.m_ByteSize);
        }
        else
        {
            std::string reason;
            defaults.Read(bytes, static_cast<size_t>(data.m_ByteSize));
            if (!WriteScalar(type, data.m_ByteSize, *value, out, reason))
                return Fail(error, context, path, reason);
        }
    }
    else
    {
        // A reference is written as its two key fields.
        ContentValue key;
        if (value != nullptr && value->kind == ContentValue::kReference)
        {
            if (type.rfind("PPtr<", 0) != 0)
                return Fail(error, context, path, "is not a reference");
            int32_t fileID = 0;
            if (!ReferenceKey(*value, context, path, fileID, error))
                return false;
            key.kind = ContentValue::kGroup;
            key.group["m_FileID"].text = std::to_string(fileID);
            key.group["m_PathID"].text = std::to_string(value->referencePathID);
            value = &key;
        }
        else if (value != nullptr && type.rfind("PPtr<", 0) == 0)
            return Fail(error, context, path, "expects a reference (@pathID, @file:pathID or null)");

        // A container (a group holding one array) takes the list, a string the text, directly.
        if (value != nullptr && (value->kind == ContentValue::kText || value->kind == ContentValue::kList) && !child.IsNull() && child.NextSibling().IsNull() &&
            child.GetNode().IsArray())
        {
            if (!Emit(child, value, defaults, out, context, path, error))
                return false;
            if ((data.m_MetaFlag & kAlignBytesFlag) != 0)
            {
                Align(out);
                defaults.Align();
            }
            return true;
        }
        if (value != nullptr && value->kind != ContentValue::kGroup && value->kind != ContentValue::kList)
            return Fail(error, context, path, "expects a group {name: value} or a list of its fields");
        if (value != nullptr && value->kind == ContentValue::kGroup)
        {
            for (const auto& entry : value->group)
            {
                if (node.FindChildByPath(entry.first.c_str()).IsNull())
                    return Fail(error, context, Join(path, entry.first.c_str()), "is not a stored field of " + type);
            }
        }
        size_t index = 0;
        for (; !child.IsNull(); child = child.NextSibling(), ++index)
        {
            const ContentValue* childValue = nullptr;
            if (value != nullptr && value->kind == ContentValue::kGroup)
            {
                auto found = value->group.find(child.Name());
                childValue = found != value->group.end() ? &found->second : nullptr;
            }
            else if (value != nullptr && index < value->list.size())
                childValue = &value->list[index];
            if (!Emit(child, childValue, defaults, out, context, Join(path, child.Name()), error))
                return false;
        }
        if (value != nullptr && value->kind == ContentValue::kList && value->list.size() != index)
            return Fail(error, context, path, "expects " + std::to_string(index) + " values in its list");
    }
    if ((data.m_MetaFlag & kAlignBytesFlag) != 0)
    {
        Align(out);
        defaults.Align();
    }
    return true;
}

struct ClassLayout
{
    const TypeRecord* type = nullptr;
    std::unique_ptr<TypeTree> tree;
    Bytes defaults;
};

// The class's tree and the stored bytes of a new object of it.
bool MakeLayout(const std::string& className, ClassLayout& layout, std::string& reason)
{
    layout.type = TypeRegistry::FindTypeByName(className.c_str());
    if (layout.type == nullptr)
    {
        reason = "class '" + className + "' is not part of the engine";
        return false;
    }
    Object* object = Object::CreateByType(layout.type, layout.type);
    if (object == nullptr)
    {
        reason = "class '" + className + "' cannot be made (abstract)";
        return false;
    }
    layout.tree = std::make_unique<TypeTree>(kMemTypeTree);
    BuildObjectTypeTree(*object, *layout.tree, 0);
    // A class that stores no fields of its own leaves the root unnamed; stored trees need names.
    const TypeTreeIterator root = layout.tree->Root();
    if (root.TypeName() == nullptr || root.TypeName()[0] == '\0')
    {
        layout.tree->SetTypeName(root, layout.type->GetName());
        layout.tree->SetMemberName(root, "Base");
        layout.tree->GetNode(root).m_ByteSize = 0;
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
    transfer.GetCachedWriter().Start(cache);
    object->TransferWrite(transfer);
    transfer.GetCachedWriter().Finish();
    layout.defaults.assign(bytes.begin(), bytes.end());
    DeleteObjectImmediately(object);
    return true;
}

bool WriteBytes(const std::string& path, const dynamic_array<uint8_t>& bytes, std::string& error)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
    {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    if (!ok || !closed)
    {
        error = "cannot write '" + path + "'";
        std::remove(path.c_str());
        return false;
    }
    return true;
}
} // namespace

bool WriteContentFiles(const ContentDescription& description, const std::string& folder, std::string& error)
{
    std::map<std::string, std::set<int64_t>> pathIDs;
    for (const ContentFile& file : description.files)
    {
        for (const ContentObject& object : file.objects)
            pathIDs[file.name].insert(object.pathID);
    }

    std::map<std::string, ClassLayout> layouts;
    for (const ContentFile& file : description.files)
    {
        SerializedFileWriter writer(17, false);
        writer.SetEngineVersion(kEngineVersionText);
        FileContext context;
        context.file = &file;
        context.pathIDs = &pathIDs;
        context.writer = &writer;
        std::map<const TypeRecord*, uint32_t> typeIndices;

        for (const ContentObject& object : file.objects)
        {
            context.where = file.name + " object " + std::to_string(object.pathID) + " " + object.className;
            auto found = layouts.find(object.className);
            if (found == layouts.end())
            {
                ClassLayout layout;
                std::string reason;
                if (!MakeLayout(object.className, layout, reason))
                    return Fail(error, context, "", reason);
                found = layouts.emplace(object.className, std::move(layout)).first;
            }
            ClassLayout& layout = found->second;

            ContentValue fields;
            fields.kind = ContentValue::kGroup;
            fields.group = object.fields;
            DefaultCursor defaults{layout.defaults.data(), layout.defaults.size(), 0};
            Bytes bytes;
            if (!Emit(layout.tree->Root(), &fields, defaults, bytes, context, "", error))
                return false;

            auto typeIndex = typeIndices.find(layout.type);
            if (typeIndex == typeIndices.end())
            {
                SerializedFileWriter::Type stored;
                stored.classID = layout.type->GetClassID();
                stored.tree = layout.tree.get();
                typeIndex = typeIndices.emplace(layout.type, writer.AddType(stored)).first;
            }
            writer.AddObject(object.pathID, typeIndex->second, bytes.data(), bytes.size());
        }

        dynamic_array<uint8_t> out(kMemSerialization);
        writer.Write(out);
        if (!WriteBytes(folder + "/" + file.name, out, error))
            return false;
    }
    return true;
}
