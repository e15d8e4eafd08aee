#include "Tools/ContentTool/ContentDescription.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace
{
class ValueParser
{
public:
    explicit ValueParser(const std::string& text) : m_Text(text) {}

    bool ParseAll(ContentValue& value, std::string& error)
    {
        if (!Parse(value, error))
            return false;
        SkipSpace();
        if (m_Pos != m_Text.size())
            return Fail(error, "unexpected text after the value");
        return true;
    }

private:
    bool Fail(std::string& error, const char* reason)
    {
        error = reason;
        return false;
    }

    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_Pos])))
            ++m_Pos;
    }

    bool Parse(ContentValue& value, std::string& error)
    {
        SkipSpace();
        if (m_Pos >= m_Text.size())
            return Fail(error, "missing value");
        const char c = m_Text[m_Pos];
        if (c == '"')
            return ParseText(value, error);
        if (c == '[')
            return ParseList(value, error);
        if (c == '{')
            return ParseGroup(value, error);
        if (c == '@')
            return ParseReference(value, error);
        return ParseScalar(value, error);
    }

    bool ParseText(ContentValue& value, std::string& error)
    {
        value.kind = ContentValue::kText;
        ++m_Pos;
        while (m_Pos < m_Text.size() && m_Text[m_Pos] != '"')
        {
            char c = m_Text[m_Pos++];
            if (c == '\\')
            {
                if (m_Pos >= m_Text.size())
                    break;
                char e = m_Text[m_Pos++];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            value.text.push_back(c);
        }
        if (m_Pos >= m_Text.size())
            return Fail(error, "unterminated text");
        ++m_Pos;
        return true;
    }

    // Items separated by commas up to the closing character; the opening one is at m_Pos.
    template <class ParseItem>
    bool ParseSequence(char close, const char* separatorError, std::string& error, ParseItem parseItem)
    {
        ++m_Pos;
        SkipSpace();
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == close)
        {
            ++m_Pos;
            return true;
        }
        for (;;)
        {
            if (!parseItem())
                return false;
            SkipSpace();
            const char next = m_Pos < m_Text.size() ? m_Text[m_Pos] : '\0';
            if (next != ',' && next != close)
                return Fail(error, separatorError);
            ++m_Pos;
            if (next == close)
                return true;
        }
    }

    bool ParseList(ContentValue& value, std::string& error)
    {
        value.kind = ContentValue::kList;
        return ParseSequence(']', "expected ',' or ']' in a list", error, [&] {
            value.list.emplace_back();
            return Parse(value.list.back(), error);
        });
    }

    bool ParseName(std::string& name)
    {
        SkipSpace();
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && (std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])) || m_Text[m_Pos] == '_'))
            ++m_Pos;
        name = m_Text.substr(start, m_Pos - start);
        return !name.empty();
    }

    bool ParseGroup(ContentValue& value, std::string& error)
    {
        value.kind = ContentValue::kGroup;
        return ParseSequence('}', "expected ',' or '}' in a group", error, [&] {
            std::string name;
            if (!ParseName(name))
                return Fail(error, "expected a field name in a group");
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != ':')
                return Fail(error, "expected ':' after a field name in a group");
            ++m_Pos;
            if (value.group.count(name) != 0)
                return Fail(error, "field given twice in a group");
            return Parse(value.group[name], error);
        });
    }

    // @12 (this file) or @sharedassets0.assets:12 (another file).
    bool ParseReference(ContentValue& value, std::string& error)
    {
        value.kind = ContentValue::kReference;
        ++m_Pos;
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[m_Pos])) && m_Text[m_Pos] != ',' &&
               m_Text[m_Pos] != ']' && m_Text[m_Pos] != '}')
            ++m_Pos;
        std::string token = m_Text.substr(start, m_Pos - start);
        const size_t colon = token.rfind(':');
        std::string number = token;
        if (colon != std::string::npos)
        {
            value.referenceFile = token.substr(0, colon);
            number = token.substr(colon + 1);
            if (value.referenceFile.empty())
                return Fail(error, "empty file name in a reference");
        }
        char* end = nullptr;
        value.referencePathID = std::strtoll(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || value.referencePathID <= 0)
            return Fail(error, "a reference needs a positive path ID");
        return true;
    }

    bool ParseScalar(ContentValue& value, std::string& error)
    {
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[m_Pos])) && m_Text[m_Pos] != ',' &&
               m_Text[m_Pos] != ']' && m_Text[m_Pos] != '}')
            ++m_Pos;
        std::string token = m_Text.substr(start, m_Pos - start);
        if (token == "null")
        {
            value.kind = ContentValue::kReference;
            return true;
        }
        value.kind = ContentValue::kScalar;
        value.text = token;
        if (token == "true" || token == "false")
            return true;
        char* end = nullptr;
        std::strtod(token.c_str(), &end);
        if (token.empty() || *end != '\0')
            return Fail(error, "not a number, text, boolean, reference, list or group");
        return true;
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
};

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Calls visit(index, character) for each character outside quoted texts until it answers false.
template <class Visit>
void ForEachOutsideText(const std::string& text, Visit visit)
{
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inText)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        }
        else if (c == '"')
            inText = true;
        else if (!visit(i, c))
            return;
    }
}

// Bracket depth outside texts; a value continues on the next lines while it is positive.
int OpenBrackets(const std::string& text)
{
    int depth = 0;
    ForEachOutsideText(text, [&depth](size_t, char c) {
        depth += (c == '[' || c == '{') ? 1 : (c == ']' || c == '}') ? -1 : 0;
        return true;
    });
    return depth;
}

// The line without a comment (from a '#' outside texts).
std::string StripComment(const std::string& line)
{
    size_t end = line.size();
    ForEachOutsideText(line, [&end](size_t i, char c) {
        if (c != '#')
            return true;
        end = i;
        return false;
    });
    return line.substr(0, end);
}

bool IsFieldPath(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
            return false;
    }
    return true;
}

// Stores value under a dotted path, making groups on the way; false when the path is taken.
bool Assign(std::map<std::string, ContentValue>& fields, const std::string& path, ContentValue value)
{
    const size_t dot = path.find('.');
    if (dot == std::string::npos)
    {
        if (fields.count(path) != 0)
            return false;
        fields[path] = std::move(value);
        return true;
    }
    ContentValue& group = fields[path.substr(0, dot)];
    if (group.kind != ContentValue::kGroup)
    {
        if (group.kind != ContentValue::kScalar || !group.text.empty())
            return false;
        group.kind = ContentValue::kGroup;
    }
    return Assign(group.group, path.substr(dot + 1), std::move(value));
}
} // namespace

bool ParseContentDescription(const std::string& source, const std::string& text, ContentDescription& description, std::string& error)
{
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    ContentFile* file = nullptr;
    ContentObject* object = nullptr;
    auto fail = [&](int line, const std::string& reason) {
        error = source + ":" + std::to_string(line) + ": " + reason;
        return false;
    };

    while (std::getline(in, raw))
    {
        ++lineNumber;
        std::string line = Trim(StripComment(raw));
        if (line.empty())
            continue;
        const int startLine = lineNumber;

        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "file")
        {
            std::string name;
            std::string extra;
            words >> name;
            if (name.empty() || (words >> extra))
                return fail(startLine, "expected: file <name>");
            for (const ContentFile& existing : description.files)
            {
                if (existing.name == name)
                    return fail(startLine, "file '" + name + "' is described twice");
            }
            description.files.push_back(ContentFile{name, {}});
            file = &description.files.back();
            object = nullptr;
            continue;
        }
        if (keyword == "object")
        {
            if (file == nullptr)
                return fail(startLine, "object outside a file section");
            std::string pathText;
            std::string className;
            std::string extra;
            words >> pathText >> className;
            char* end = nullptr;
            const long long pathID = std::strtoll(pathText.c_str(), &end, 10);
            if (pathText.empty() || *end != '\0' || pathID <= 0 || className.empty() || (words >> extra))
                return fail(startLine, "expected: object <positive path ID> <class name>");
            for (const ContentObject& existing : file->objects)
            {
                if (existing.pathID == pathID)
                    return fail(startLine, "path ID " + pathText + " is used twice in '" + file->name + "'");
            }
            file->objects.push_back(ContentObject{pathID, className, {}, startLine});
            object = &file->objects.back();
            continue;
        }

        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail(startLine, "expected 'file', 'object' or '<field> = <value>'");
        if (object == nullptr)
            return fail(startLine, "field outside an object");
        const std::string name = Trim(line.substr(0, equals));
        std::string valueText = line.substr(equals + 1);
        while (OpenBrackets(valueText) > 0 && std::getline(in, raw))
        {
            ++lineNumber;
            valueText += "\n" + StripComment(raw);
        }
        if (!IsFieldPath(name))
            return fail(startLine, "bad field name '" + name + "'");
        ContentValue value;
        std::string reason;
        ValueParser parser(valueText);
        if (!parser.ParseAll(value, reason))
            return fail(startLine, reason);
        if (!Assign(object->fields, name, std::move(value)))
            return fail(startLine, "field '" + name + "' is given twice");
    }
    return true;
}
