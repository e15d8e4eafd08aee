// The text description of player data files: file sections holding objects, each object a class
// name, a path ID and field values (numbers, texts, booleans, object references, lists and
// field groups). Parsing only: ContentWriter turns a description into serialized files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ContentValue
{
    enum Kind
    {
        kScalar,    // a number or a boolean, as written
        kText,      // a quoted text, escapes resolved
        kReference, // @pathID, @file:pathID or null
        kList,
        kGroup,     // {name: value, ...} or a dotted field name
    };
    Kind kind = kScalar;
    std::string text;
    std::string referenceFile; // empty: the object's own file
    int64_t referencePathID = 0;
    std::vector<ContentValue> list;
    std::map<std::string, ContentValue> group;
};

struct ContentObject
{
    int64_t pathID = 0;
    std::string className;
    std::map<std::string, ContentValue> fields;
    int line = 0;
};

struct ContentFile
{
    std::string name;
    std::vector<ContentObject> objects;
};

struct ContentDescription
{
    std::vector<ContentFile> files;
};

// Adds the sections of text to description; false with error set to "<source>:<line>: <reason>".
bool ParseContentDescription(const std::string& source, const std::string& text, ContentDescription& description, std::string& error);
