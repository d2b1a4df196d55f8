#pragma once

// Reading and writing the program's XML files through pugixml, with the program's own error
// texts. Writers leave out empty values; readers are strict and throw CXMLException with a
// message naming what is missing or wrong. Node handles may be null (pugixml's empty node).

#include <cstddef>
#include <pugixml.hpp>
#include <string>

// Appends name="value", unless the value is null or empty: an empty setting leaves no
// attribute, which the reader then sees as absent.
void AddXmlAttribute(pugi::xml_node node, const char* name, const char* value);
void AddXmlAttribute(pugi::xml_node node, const char* name, const std::string& value);

// Appends the attribute with the integer in decimal; always written.
void AddXmlIntAttribute(pugi::xml_node node, const char* name, int value);

// Appends a child element `childName` with the attribute, unless the value is null or empty,
// in which case no child is written either.
void AddXmlChildWithAttribute(pugi::xml_node node, const char* childName, const char* attributeName,
                              const char* value);
void AddXmlChildWithAttribute(pugi::xml_node node, const char* childName, const char* attributeName,
                              const std::string& value);

// Throws "xml node is null" for a null node and "Xml node is '%s', expected '%s'" when the
// node's name differs byte-wise from the expected one.
void CheckXmlNodeName(pugi::xml_node node, const char* expectedName);

// The attribute of that name. Throws "xml node is null" for a null node and "Could not find
// '%s' attribute on '%s' node" when it is absent and required; absent and not required gives
// the null attribute.
pugi::xml_attribute FindXmlAttribute(pugi::xml_node node, const char* name, bool required);

// The attribute's value; the empty string when it is absent and not required. The program's
// texts are UTF-8 (LoadXmlFile converts 8-bit files): a value that is not valid UTF-8 is refused
// with "The attribute '%s' of element '%s' is not valid UTF-8: '%s'", the value shown as
// Windows-1252 would read it.
std::string GetXmlAttribute(pugi::xml_node node, const char* name, bool required);

// The longest names, labels and paths the program reads from its files, in characters: the
// names of data structures (traits, covariates, factors, mega-environments) as a trait record
// holds them; the project, environment and trial names as the project dialogs take them; paths as
// the system takes them.
inline constexpr std::size_t kMaxXmlStructureNameLength = 128;
inline constexpr std::size_t kMaxXmlLabelLength = 255;
inline constexpr std::size_t kMaxXmlPathLength = 4096;

// GetXmlAttribute for a name, a label or a path that scripts will carry. A value of more than
// maxCharacters characters is refused, before it is copied, with "The attribute '%s' of element
// '%s' is longer than %zu characters." A value holding a control character (a line feed, a
// carriage return, a tab, ...) is refused with "The attribute '%s' of element '%s' holds a control
// character: '%s'", the value shown with its control characters escaped, because no script
// language can carry such a name safely.
std::string GetXmlNameAttribute(pugi::xml_node node, const char* name, bool required,
                                std::size_t maxCharacters);

// The attribute's value as a 32-bit decimal integer; the default when it is absent and not
// required. A value that is not an optional sign followed by digits, or does not fit 32 bits,
// throws "'%s' attribute value '%s' is not an integer". A present but empty value throws too.
int GetXmlIntAttribute(pugi::xml_node node, const char* name, int defaultValue, bool required);

// The first child element of that name, in document order. Throws "Parent xml node is null"
// for a null parent and "Could not find '%s' child node on '%s' node" when there is none and
// it is required; otherwise gives the null node.
pugi::xml_node FindXmlChild(pugi::xml_node parent, const char* name, bool required);

// The next sibling element after `node` with that name, or the null node. With FindXmlChild
// it walks all children of one name.
pugi::xml_node NextXmlSibling(pugi::xml_node node, const char* name);

// The attribute of the first child of that name: FindXmlChild, then GetXmlAttribute. The
// empty string when the child is absent and not required.
std::string GetXmlChildAttribute(pugi::xml_node parent, const char* childName, const char* attributeName,
                                 bool required);

// The same through GetXmlNameAttribute.
std::string GetXmlChildNameAttribute(pugi::xml_node parent, const char* childName, const char* attributeName,
                                     bool required, std::size_t maxCharacters);
