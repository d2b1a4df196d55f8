/*
 * Puts strict rules on top of pugixml's null handles: writers skip empty values, and readers throw
 * where pugixml would quietly hand back an empty result. A read passes FindXmlAttribute, which
 * settles whether absence is allowed, then CheckedValue, which tests the bytes before a string is
 * built. Child lookups share FirstElementFrom, so FindXmlChild and NextXmlSibling agree on what
 * matches. Nothing is kept between calls, and returned handles point into the caller's document,
 * which must outlive them.
 */
#include "core/xml_helpers.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/limited_text.h"
#include "core/string_helpers.h"
#include "core/string_scanners.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"

#include <charconv>
#include <cstring>

namespace
{

// pugixml gives processing instructions a name too, so without the type test one with the target
// "site" would pass for an element "site".
bool HasName(pugi::xml_node node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The starting node is itself a candidate, so callers pass the first node that may match. A null
// node ends the loop and is returned as "none".
pugi::xml_node FirstElementFrom(pugi::xml_node node, const char* name)
{
    while (node && !HasName(node, name))
        node = node.next_sibling();
    return node;
}

[[noreturn]] void ThrowNotAnInteger(const char* name, const char* value)
{
    throw CXMLException(FormatString("'%s' attribute value '%s' is not an integer", name, value));
}

} // namespace

void AddXmlAttribute(pugi::xml_node node, const char* name, const char* value)
{
    // Tested before append_attribute, because that call already adds the attribute.
    if (IsEmptyText(value))
        return;
    node.append_attribute(name).set_value(value);
}

void AddXmlAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    // Passing c_str() means that text after an embedded NUL is not written.
    AddXmlAttribute(node, name, value.c_str());
}

void AddXmlIntAttribute(pugi::xml_node node, const char* name, int value)
{
    // Zero is written as "0". append_attribute does not look for an attribute of the same name, so
    // a second call with that name leaves two.
    node.append_attribute(name).set_value(FormatString("%d", value).c_str());
}

void AddXmlChildWithAttribute(pugi::xml_node node, const char* childName, const char* attributeName,
                              const char* value)
{
    // AddXmlAttribute makes the same test, but by then append_child would have left a child
    // without attributes.
    if (IsEmptyText(value))
        return;
    AddXmlAttribute(node.append_child(childName), attributeName, value);
}

void AddXmlChildWithAttribute(pugi::xml_node node, const char* childName, const char* attributeName,
                              const std::string& value)
{
    AddXmlChildWithAttribute(node, childName, attributeName, value.c_str());
}

void CheckXmlNodeName(pugi::xml_node node, const char* expectedName)
{
    // A null node has the name "" in pugixml, so without this test the message below would
    // complain of a node called ''.
    if (!node)
        throw CXMLException("xml node is null");
    if (std::strcmp(node.name(), expectedName) != 0)
        throw CXMLException(FormatString("Xml node is '%s', expected '%s'", node.name(), expectedName));
}

pugi::xml_attribute FindXmlAttribute(pugi::xml_node node, const char* name, bool required)
{
    if (!node)
        throw CXMLException("xml node is null");
    // When the element repeats an attribute name, pugixml gives the first one.
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute && required)
        throw CXMLException(FormatString("Could not find '%s' attribute on '%s' node", name, node.name()));
    return attribute;
}

namespace
{

// The attribute's value after the UTF-8 check of GetXmlAttribute, not yet copied.
std::string_view CheckedValue(pugi::xml_node node, const char* name, bool required)
{
    // The view points into the document's own text. An absent optional attribute gives "" here,
    // since value() of a null attribute is the empty string.
    const std::string_view value = FindXmlAttribute(node, name, required).value();
    // At most 200 bytes of the value go into the message, which bounds its length; the invalid
    // byte itself may lie beyond them.
    if (!IsValidUtf8(value))
        throw CXMLException(FormatString("The attribute '%s' of element '%s' is not valid UTF-8: '%s'", name,
                                         node.name(), VisibleText(AnsiToUtf8(value.substr(0, 200))).c_str()));
    return value;
}

} // namespace

std::string GetXmlAttribute(pugi::xml_node node, const char* name, bool required)
{
    return std::string(CheckedValue(node, name, required));
}

std::string GetXmlNameAttribute(pugi::xml_node node, const char* name, bool required,
                                std::size_t maxCharacters)
{
    const std::string_view checked = CheckedValue(node, name, required);
    // The limit counts characters, not bytes: 128 letters "é" take 256 bytes and still pass a
    // limit of 128. A value of exactly maxCharacters is accepted.
    if (CountCharacters(checked) > maxCharacters)
        throw CXMLException(FormatString("The attribute '%s' of element '%s' is longer than %zu characters.",
                                         name, node.name(), maxCharacters));
    std::string value(checked);
    // The length test has already run, so this message, which shows the whole value, stays
    // bounded.
    if (HoldsControlCharacter(value))
        throw CXMLException(FormatString("The attribute '%s' of element '%s' holds a control character: '%s'",
                                         name, node.name(), VisibleText(value).c_str()));
    return value;
}

int GetXmlIntAttribute(pugi::xml_node node, const char* name, int defaultValue, bool required)
{
    const pugi::xml_attribute attribute = FindXmlAttribute(node, name, required);
    // Only absence gives the default; a value that is present but malformed goes on to throw.
    if (!attribute)
        return defaultValue;
    const std::string_view value = attribute.value();
    // Must come before value.front() below, which is undefined on an empty view.
    if (!IsInteger(value))
        ThrowNotAnInteger(name, attribute.value());
    // from_chars takes no '+'; IsInteger has made sure digits follow it.
    const std::string_view digits = value.front() == '+' ? value.substr(1) : value;
    int result = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // from_chars reports overflow instead of wrapping: "2147483647" is returned, while
    // "2147483648" has the form of an integer but throws here.
    if (error != std::errc() || end != digits.data() + digits.size())
        ThrowNotAnInteger(name, attribute.value());
    return result;
}

pugi::xml_node FindXmlChild(pugi::xml_node parent, const char* name, bool required)
{
    if (!parent)
        throw CXMLException("Parent xml node is null");
    // Only direct children are searched, not deeper descendants.
    const pugi::xml_node child = FirstElementFrom(parent.first_child(), name);
    if (!child && required)
        throw CXMLException(FormatString("Could not find '%s' child node on '%s' node", name, parent.name()));
    return child;
}

pugi::xml_node NextXmlSibling(pugi::xml_node node, const char* name)
{
    // The search starts after the node; starting at it would return the same node again and a
    // caller's loop would not end.
    return FirstElementFrom(node.next_sibling(), name);
}

std::string GetXmlChildAttribute(pugi::xml_node parent, const char* childName, const char* attributeName,
                                 bool required)
{
    const pugi::xml_node child = FindXmlChild(parent, childName, required);
    // One flag covers both levels: with `required` false, a missing child and a missing attribute
    // both give the empty string and cannot be told apart.
    if (!child)
        return std::string();
    return GetXmlAttribute(child, attributeName, required);
}

std::string GetXmlChildNameAttribute(pugi::xml_node parent, const char* childName, const char* attributeName,
                                     bool required, std::size_t maxCharacters)
{
    // A required child that is missing throws here, before the attribute's length or characters
    // are looked at.
    const pugi::xml_node child = FindXmlChild(parent, childName, required);
    if (!child)
        return std::string();
    return GetXmlNameAttribute(child, attributeName, required, maxCharacters);
}
