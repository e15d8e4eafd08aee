// The fonts installed on the device, for dynamic fonts that fall back to them: every installed
// face with its family, style, file and bold/italic flags, and the best installed match for a
// family and style. Backed by the system's font configuration; keeps no state of its own.
#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct SystemFontInfo
{
    core::string name;
    core::string family;
    core::string style;
    core::string path;
    bool bold = false;
    bool italic = false;
};

// A font description of the system's font configuration.
typedef struct _FcPattern FcPattern;

void GetSystemFontList(dynamic_array<SystemFontInfo>& fonts);
// The installed face of that family closest to the style; an empty record when the family is not
// installed. The flags describe the face found, which may lack the style asked for.
SystemFontInfo FindSystemFont(const char* family, bool bold, bool italic);
// Missing attributes give empty texts and false flags.
SystemFontInfo DescribeFontDescriptor(const FcPattern* descriptor);
