// A reader for XML property lists: dictionaries, arrays, strings, numbers, booleans, dates and
// data. Used for the application's Info.plist and its embedded provisioning profile.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct PropertyListValue
{
    enum Type
    {
        kDictionary,
        kArray,
        kString,
        kInteger,
        kReal,
        kBoolean,
        kDate,
        kData,
    };

    Type type = kString;
    // Text of strings, numbers, dates and data (data as written, base64).
    std::string text;
    bool boolean = false;
    std::vector<PropertyListValue> items;                       // arrays
    std::vector<std::pair<std::string, PropertyListValue>> entries; // dictionaries, in file order

    // The dictionary's value under the key; null when absent or not a dictionary.
    const PropertyListValue* Find(const char* key) const;
    bool IsTrue() const { return type == kBoolean && boolean; }
};

// Parses the document's root value ("<plist>" element, or a bare value); false on malformed input.
bool ParsePropertyList(const char* text, size_t size, PropertyListValue& root);
// Reads and parses a file; false when it cannot be read or parsed.
bool ReadPropertyListFile(const char* path, PropertyListValue& root);
