#include "PlatformDependent/iPhonePlayer/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace
{
core::string StringAttribute(const FcPattern* pattern, const char* attribute)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(const_cast<FcPattern*>(pattern), attribute, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}
} // namespace

SystemFontInfo DescribeFontDescriptor(const FcPattern* descriptor)
{
    SystemFontInfo info;
    if (descriptor == nullptr)
        return info;
    info.path = StringAttribute(descriptor, FC_FILE);
    info.family = StringAttribute(descriptor, FC_FAMILY);
    info.name = StringAttribute(descriptor, FC_POSTSCRIPT_NAME);
    if (info.name.empty())
        info.name = StringAttribute(descriptor, FC_FULLNAME);
    info.style = StringAttribute(descriptor, FC_STYLE);
    FcPattern* pattern = const_cast<FcPattern*>(descriptor);
    int weight = 0;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
        info.bold = weight >= FC_WEIGHT_BOLD;
    int slant = 0;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
        info.italic = slant != FC_SLANT_ROMAN;
    return info;
}

void GetSystemFontList(dynamic_array<SystemFontInfo>& fonts)
{
    fonts.clear();
    if (!FcInit())
        return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* attributes = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = all != nullptr && attributes != nullptr ? FcFontList(nullptr, all, attributes) : nullptr;
    if (set != nullptr)
    {
        for (int i = 0; i < set->nfont; ++i)
            fonts.push_back(DescribeFontDescriptor(set->fonts[i]));
        FcFontSetDestroy(set);
    }
    if (attributes != nullptr)
        FcObjectSetDestroy(attributes);
    if (all != nullptr)
        FcPatternDestroy(all);
}

SystemFontInfo FindSystemFont(const char* family, bool bold, bool italic)
{
    SystemFontInfo info;
    if (family == nullptr || family[0] == '\0' || !FcInit())
        return info;
    FcPattern* wanted = FcPatternCreate();
    if (wanted == nullptr)
        return info;
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(wanted, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(wanted, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    // The configuration always offers some face; only one of the family asked for counts.
    if (match != nullptr && HasFamily(match, family))
        info = DescribeFontDescriptor(match);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    return info;
}
