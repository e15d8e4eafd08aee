#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/Word.h"

core::string AppendPathName(core::string_ref a, core::string_ref b)
{
    if (a.empty())
        return core::string(b, kMemString);
    if (b.empty())
        return core::string(a, kMemString);
    core::string result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        b.remove_prefix(1);
    else if (!aSlash && !bSlash)
        result.push_back('/');
    result.append(b);
    return result;
}

core::string AppendPathNameExtension(core::string_ref path, core::string_ref extension)
{
    if (extension.empty())
        return core::string(path, kMemString);
    core::string result;
    result.reserve(path.size() + extension.size() + 1);
    result.append(path);
    result.push_back('.');
    result.append(extension);
    return result;
}

namespace
{
// The position of the extension's '.', or npos.
size_t ExtensionDot(core::string_ref path)
{
    size_t dot = path.rfind('.');
    if (dot == core::string_ref::npos)
        return dot;
    size_t slash = path.rfind('/');
    if (slash != core::string_ref::npos && slash > dot)
        return core::string_ref::npos;
    return dot;
}
} // namespace

core::string GetPathNameExtension(core::string_ref path)
{
    size_t dot = ExtensionDot(path);
    return dot == core::string_ref::npos ? core::string() : core::string(path.substr(dot + 1), kMemString);
}

core::string DeletePathNameExtension(core::string_ref path)
{
    size_t dot = ExtensionDot(path);
    return core::string(dot == core::string_ref::npos ? path : path.substr(0, dot), kMemString);
}

core::string GetLastPathNameComponent(core::string_ref path)
{
    size_t slash = path.rfind('/');
    return core::string(slash == core::string_ref::npos ? path : path.substr(slash + 1), kMemString);
}

core::string DeleteLastPathNameComponent(core::string_ref path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return core::string();
    size_t slash = path.rfind('/', end - 1);
    if (slash == core::string_ref::npos)
        return core::string();
    size_t keep = slash;
    while (keep > 0 && path[keep - 1] == '/')
        --keep;
    if (keep == 0)
        return core::string("/");
    return core::string(path.substr(0, keep), kMemString);
}

core::string GetTextAfterFirstSlash(core::string_ref path)
{
    size_t slash = path.find('/');
    return slash == core::string_ref::npos ? core::string() : core::string(path.substr(slash + 1), kMemString);
}

core::string_ref StripLeadingSlash(core::string_ref path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        path.remove_prefix(1);
    return path;
}

core::string_ref SkipPathPrefix(core::string_ref path, core::string_ref prefix, SkipPathPrefixMode mode)
{
    if (mode == kSkipPathPrefixExact)
    {
        if (path.starts_with(prefix))
            path.remove_prefix(prefix.size());
    }
    else
    {
        size_t at = path.find(prefix);
        if (at != core::string_ref::npos)
            path.remove_prefix(at + prefix.size());
    }
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return path;
}

core::string RebasePath(core::string_ref path, core::string_ref oldRoot, core::string_ref newRoot)
{
    core::string fixedPath(path, kMemString);
    core::string fixedNewRoot(newRoot, kMemString);
    ConvertSeparatorsToForwardSlash(fixedPath);
    ConvertSeparatorsToForwardSlash(fixedNewRoot);
    core::string_ref rest = fixedPath.ref();
    rest.remove_prefix(oldRoot.size() < rest.size() ? oldRoot.size() : rest.size());
    return AppendPathName(fixedNewRoot, rest);
}
