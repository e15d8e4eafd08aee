#include "Platform/Foundation/PropertyList.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kMaxDepth = 64;

class Parser
{
public:
    Parser(const char* text, size_t size) : m_Cursor(text), m_End(text + size) {}

    bool ParseDocument(PropertyListValue& root)
    {
        SkipMisc();
        bool wrapped = false;
        if (StartsWith("<plist"))
        {
            if (!SkipPast(">"))
                return false;
            wrapped = m_Cursor[-2] != '/';
            if (!wrapped)
                return false;
            SkipMisc();
        }
        if (!ParseValue(root, 0))
            return false;
        SkipMisc();
        if (wrapped && !Consume("</plist>"))
            return false;
        SkipMisc();
        return m_Cursor == m_End;
    }

private:
    bool StartsWith(const char* text) const
    {
        size_t length = strlen(text);
        return static_cast<size_t>(m_End - m_Cursor) >= length && memcmp(m_Cursor, text, length) == 0;
    }
    bool Consume(const char* text)
    {
        if (!StartsWith(text))
            return false;
        m_Cursor += strlen(text);
        return true;
    }
    bool SkipPast(const char* text)
    {
        size_t length = strlen(text);
        for (const char* p = m_Cursor; static_cast<size_t>(m_End - p) >= length; ++p)
        {
            if (memcmp(p, text, length) == 0)
            {
                m_Cursor = p + length;
                return true;
            }
        }
        return false;
    }
    // White space, the XML declaration, the document type and comments.
    void SkipMisc()
    {
        for (;;)
        {
            while (m_Cursor < m_End && (*m_Cursor == ' ' || *m_Cursor == '\t' || *m_Cursor == '\r' || *m_Cursor == '\n'))
                ++m_Cursor;
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    m_Cursor = m_End;
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    m_Cursor = m_End;
            }
            else if (StartsWith("<!"))
            {
                if (!SkipPast(">"))
                    m_Cursor = m_End;
            }
            else
                return;
        }
    }

    // Character data up to the closing tag, with the five predefined entities and numeric ones.
    bool ParseText(const char* closing, std::string& out)
    {
        out.clear();
        while (m_Cursor < m_End && *m_Cursor != '<')
        {
            if (*m_Cursor != '&')
            {
                out += *m_Cursor++;
                continue;
            }
            const char* semicolon = static_cast<const char*>(memchr(m_Cursor, ';', static_cast<size_t>(m_End - m_Cursor)));
            if (semicolon == nullptr)
                return false;
            std::string name(m_Cursor + 1, semicolon);
            if (name == "amp")
                out += '&';
            else if (name == "lt")
                out += '<';
            else if (name == "gt")
                out += '>';
            else if (name == "quot")
                out += '"';
            else if (name == "apos")
                out += '\'';
            else if (name.size() > 1 && name[0] == '#')
            {
                unsigned long code = 0;
                char* after = nullptr;
                code = name[1] == 'x' ? strtoul(name.c_str() + 2, &after, 16) : strtoul(name.c_str() + 1, &after, 10);
                if (*after != '\0' || code == 0 || code > 0x10FFFF)
                    return false;
                AppendUTF8(static_cast<unsigned>(code), out);
            }
            else
                return false;
            m_Cursor = semicolon + 1;
        }
        return Consume(closing);
    }

    static void AppendUTF8(unsigned code, std::string& out)
    {
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool ParseValue(PropertyListValue& value, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        struct Simple
        {
            const char* open;
            const char* empty;
            const char* close;
            PropertyListValue::Type type;
        };
        static const Simple kSimple[] = {
            {"<string>", "<string/>", "</string>", PropertyListValue::kString},
            {"<integer>", nullptr, "</integer>", PropertyListValue::kInteger},
            {"<real>", nullptr, "</real>", PropertyListValue::kReal},
            {"<date>", nullptr, "</date>", PropertyListValue::kDate},
            {"<data>", "<data/>", "</data>", PropertyListValue::kData},
        };
        for (const Simple& simple : kSimple)
        {
            if (simple.empty != nullptr && Consume(simple.empty))
            {
                value.type = simple.type;
                value.text.clear();
                return true;
            }
            if (Consume(simple.open))
            {
                value.type = simple.type;
                return ParseText(simple.close, value.text);
            }
        }
        if (Consume("<true/>"))
        {
            value.type = PropertyListValue::kBoolean;
            value.boolean = true;
            return true;
        }
        if (Consume("<false/>"))
        {
            value.type = PropertyListValue::kBoolean;
            value.boolean = false;
            return true;
        }
        if (Consume("<array/>"))
        {
            value.type = PropertyListValue::kArray;
            return true;
        }
        if (Consume("<dict/>"))
        {
            value.type = PropertyListValue::kDictionary;
            return true;
        }
        if (Consume("<array>"))
        {
            value.type = PropertyListValue::kArray;
            for (;;)
            {
                SkipMisc();
                if (Consume("</array>"))
                    return true;
                value.items.emplace_back();
                if (!ParseValue(value.items.back(), depth + 1))
                    return false;
            }
        }
        if (Consume("<dict>"))
        {
            value.type = PropertyListValue::kDictionary;
            for (;;)
            {
                SkipMisc();
                if (Consume("</dict>"))
                    return true;
                std::string key;
                if (!Consume("<key>") || !ParseText("</key>", key))
                    return false;
                SkipMisc();
                value.keys.push_back(std::move(key));
                value.items.emplace_back();
                if (!ParseValue(value.items.back(), depth + 1))
                    return false;
            }
        }
        return false;
    }

    const char* m_Cursor;
    const char* m_End;
};
} // namespace

const PropertyListValue* PropertyListValue::Find(const char* key) const
{
    if (type != kDictionary)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return &items[i];
    return nullptr;
}

bool ParsePropertyList(const char* text, size_t size, PropertyListValue& root)
{
    root = PropertyListValue();
    Parser parser(text, size);
    return parser.ParseDocument(root);
}

bool ReadPropertyListFile(const char* path, PropertyListValue& root)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, read);
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed && ParsePropertyList(text.data(), text.size(), root);
}
