// A reader for XML property lists: dictionaries, arrays, strings, numbers, booleans, dates and
// data. Used for the application's Info.plist and its embedded provisioning profile.
#pragma once

#include <memory>
#include <string>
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
    // Array elements; for a dictionary its values, in file order, each under keys[i].
    std::vector<PropertyListValue> items;
    std::vector<std::string> keys;

    // The dictionary's value under the key; null when absent or not a dictionary.
    const PropertyListValue* Find(const char* key) const;
    bool IsTrue() const { return type == kBoolean && boolean; }
};

// Parses the document's root value ("<plist>" element, or a bare value); false on malformed input.
bool ParsePropertyList(const char* text, size_t size, PropertyListValue& root);
// Reads and parses a file; false when it cannot be read or parsed.
bool ReadPropertyListFile(const char* path, PropertyListValue& root);
