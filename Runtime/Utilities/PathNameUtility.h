// Path-name manipulation for the engine's paths, which use '/' as the only separator (no
// other character is treated as one). Results are new strings under the String label.
#pragma once

#include "Runtime/Core/Containers/String.h"

// Exactly one '/' between a and b; b when a is empty, a when b is empty.
core::string AppendPathName(core::string_ref a, core::string_ref b);
// path + "." + extension; the path unchanged when the extension is empty.
core::string AppendPathNameExtension(core::string_ref path, core::string_ref extension);
// The text after the last '.' of the last component; empty when it has none.
core::string GetPathNameExtension(core::string_ref path);
// The path cut before the last '.' of its last component.
core::string DeletePathNameExtension(core::string_ref path);
// The text after the last '/'; the whole path when there is none.
core::string GetLastPathNameComponent(core::string_ref path);
// The path without its last component and the separators before it (trailing separators are
// ignored); empty without a separator; "/" when only the leading separator remains.
core::string DeleteLastPathNameComponent(core::string_ref path);
// The text after the first '/'; empty when there is none.
core::string GetTextAfterFirstSlash(core::string_ref path);
// Drops one leading '/' when the path is longer than one character and does not start "//".
core::string_ref StripLeadingSlash(core::string_ref path);

enum SkipPathPrefixMode
{
    kSkipPathPrefixExact = 0,  // skip the prefix only when the path starts with it
    kSkipPathPrefixSearch = 1, // skip past the first occurrence of the prefix
};
// Then skips any '/' that follow.
core::string_ref SkipPathPrefix(core::string_ref path, core::string_ref prefix, SkipPathPrefixMode mode);

// With backslashes turned into '/', drops as many leading characters of path as oldRoot has
// and joins the rest to newRoot.
core::string RebasePath(core::string_ref path, core::string_ref oldRoot, core::string_ref newRoot);
