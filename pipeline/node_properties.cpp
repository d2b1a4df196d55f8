/*
 * Turns node settings into "Property" children and back. The writer's methods end in one helper
 * that appends an element with a name and a value, after the checks that may leave it out. A
 * reader is made for a single property and offered each entry of a list; the entry whose name
 * matches stores the value. The pugi nodes are light handles, so passing them by value still
 * changes the one document.
 */
#include "pipeline/node_properties.h"

#include "core/format_string.h"

#include <cstdlib>

namespace
{

void AppendProperty(pugi::xml_node element, const char* name, const std::string& value)
{
    pugi::xml_node property = element.append_child("Property");
    AddXmlAttribute(property, "name", name);
    AddXmlAttribute(property, "value", value);
}

bool IsEmptyName(const char* name)
{
    return name == nullptr || *name == '\0';
}

} // namespace

void WritePropertyBool(pugi::xml_node element, const char* name, bool flag)
{
    WritePropertyText(element, name, flag ? "true" : "false");
}

void WritePropertyInt(pugi::xml_node element, const char* name, std::int32_t value)
{
    // Zero and negative numbers are written too; the cast gives "%ld" the long it expects.
    if (!IsEmptyName(name))
        AppendProperty(element, name, FormatString("%ld", static_cast<long>(value)));
}

void WritePropertyDouble(pugi::xml_node element, const char* name, double value)
{
    // Twelve significant digits are kept: 0.05 is written as "0.05", but 1.0 / 3 as
    // "0.333333333333", which does not read back as exactly the same double.
    if (!IsEmptyName(name))
        AppendProperty(element, name, FormatString("%.12g", value));
}

void WritePropertyText(pugi::xml_node element, const char* name, std::string_view value)
{
    if (!IsEmptyName(name) && !value.empty())
        AppendProperty(element, name, std::string(value));
}

void CPropertyWriter::IntIfSet(const char* name, std::int32_t value)
{
    if (value >= 0)
        Int(name, value);
}

void CPropertyWriter::RealIfSet(const char* name, double value, double unset)
{
    if (value != unset)
        Real(name, value);
}

void CPropertyWriter::Code(const char* name, std::int32_t code, PropertyWords words, std::int32_t,
                           std::int32_t)
{
    for (const PropertyWord& word : words)
    {
        if (word.code == code)
        {
            WritePropertyText(m_element, name, word.word);
            return;
        }
    }
}

CPropertyReader::CPropertyReader(pugi::xml_node property)
    : m_property(property), m_name(GetXmlAttribute(property, "name", true))
{
}

bool CPropertyReader::Matches(const char* name)
{
    // After the first match later entries are passed over, so a name listed twice would store only
    // into its first setting.
    if (m_matched || m_name != name)
        return false;
    m_matched = true;
    return true;
}

std::string CPropertyReader::Value() const
{
    return GetXmlAttribute(m_property, "value", true);
}

void CPropertyReader::Int(const char* name, std::int32_t& value)
{
    if (Matches(name))
        value = GetXmlIntAttribute(m_property, "value", 0, true);
}

void CPropertyReader::Real(const char* name, double& value)
{
    if (Matches(name))
        value = std::strtod(Value().c_str(), nullptr);
}

void CPropertyReader::RealIfSet(const char* name, double& value, double unset)
{
    if (!Matches(name))
        return;
    const std::string text = Value();
    // strtod gives 0 for an empty text, so the empty case has to be told apart first.
    value = text.empty() ? unset : std::strtod(text.c_str(), nullptr);
}

void CPropertyReader::Code(const char* name, std::int32_t& code, PropertyWords words, std::int32_t emptyCode,
                           std::int32_t otherCode)
{
    if (!Matches(name))
        return;
    const std::string text = Value();
    if (text.empty())
    {
        code = emptyCode;
        return;
    }
    // The comparison is exact and case-sensitive: "Liji" does not match "liji" and ends at
    // otherCode.
    for (const PropertyWord& word : words)
    {
        if (text == word.word)
        {
            code = word.code;
            return;
        }
    }
    code = otherCode;
}

pugi::xml_node AppendNodeElement(pugi::xml_node parent, const char* typeName)
{
    pugi::xml_node element = parent.append_child("PipelineNode");
    AddXmlAttribute(element, "type", typeName);
    return element;
}
