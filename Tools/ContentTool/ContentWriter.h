// Turns a content description into serialized files: each object's stored bytes are laid out
// along its class's type tree, starting from the bytes of a freshly made object of the class and
// replacing the fields the description gives. Needs the engine's classes registered.
#pragma once

#include <string>

#include "Tools/ContentTool/ContentDescription.h"

// Writes every file of the description into folder (which must exist); false with error set to
// a message naming the file, object and field concerned.
bool WriteContentFiles(const ContentDescription& description, const std::string& folder, std::string& error);
