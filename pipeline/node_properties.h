#pragma once

// The "Property" children of a "PipelineNode" element: one setting each, with the attributes
// "name" and "value". Each node kind lists its properties once, as a function template over a
// property visitor; CPropertyWriter writes the list in its order and CPropertyReader stores the
// one property it was made for, so that the reader always knows every name the writer writes.
//
// Value forms: flags "true"/"false" (or the two words a property names), integers "%ld", reals
// "%.12g", words of a coded setting, and texts as held.

#include "core/exceptions.h"
#include "core/limited_text.h"
#include "core/xml_helpers.h"

#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

// Each appends one "Property" child with the name and the value; nothing when the name is empty.
void WritePropertyBool(pugi::xml_node element, const char* name, bool flag);
void WritePropertyInt(pugi::xml_node element, const char* name, std::int32_t value);
void WritePropertyDouble(pugi::xml_node element, const char* name, double value);
// A word or text property: nothing when the name or the value is empty.
void WritePropertyText(pugi::xml_node element, const char* name, std::string_view value);

// The word under which a coded setting is stored, and its code.
struct PropertyWord
{
    const char* word;
    std::int32_t code;
};

using PropertyWords = std::span<const PropertyWord>;

// Appends the properties of a list to a "PipelineNode" element, in the order visited.
class CPropertyWriter
{
public:
    explicit CPropertyWriter(pugi::xml_node element) : m_element(element) {}

    // onWord when the flag is non-zero, else offWord.
    template <class FlagType>
    void Flag(const char* name, const FlagType& flag, const char* onWord = "true",
              const char* offWord = "false")
    {
        WritePropertyText(m_element, name, flag ? onWord : offWord);
    }
    void Int(const char* name, std::int32_t value) { WritePropertyInt(m_element, name, value); }
    // Left out when the value is negative (not set).
    void IntIfSet(const char* name, std::int32_t value);
    void Real(const char* name, double value) { WritePropertyDouble(m_element, name, value); }
    // Left out when the value is exactly `unset`.
    void RealIfSet(const char* name, double value, double unset);
    // The word of the code; left out for a code that has none. The two reading defaults do not
    // matter here.
    void Code(const char* name, std::int32_t code, PropertyWords words, std::int32_t emptyCode,
              std::int32_t otherCode);
    // Left out when empty.
    template <std::size_t N> void Text(const char* name, const LimitedText<N>& text, std::string_view = {})
    {
        WritePropertyText(m_element, name, text.Get());
    }

private:
    pugi::xml_node m_element;
};

// Stores the value of one "Property" element into the setting that the list names with the
// property's "name"; a name the list does not know stores nothing. The value is read only for a
// known name. Failures are those of the XML helpers: a missing "value" throws CXMLException
// "Could not find 'value' attribute on 'Property' node", an integer that is not an optional sign
// followed by digits "'value' attribute value '...' is not an integer".
class CPropertyReader
{
public:
    // Reads the required "name" of the property.
    explicit CPropertyReader(pugi::xml_node property);

    // On exactly when the value equals onWord.
    template <class FlagType>
    void Flag(const char* name, FlagType& flag, const char* onWord = "true", const char* = "false")
    {
        if (Matches(name))
            flag = static_cast<FlagType>(Value() == onWord);
    }
    void Int(const char* name, std::int32_t& value);
    void IntIfSet(const char* name, std::int32_t& value) { Int(name, value); }
    // The number at the start of the value; 0 when it does not begin with one.
    void Real(const char* name, double& value);
    // As Real, but an empty value gives `unset`.
    void RealIfSet(const char* name, double& value, double unset);
    // The code of the word; emptyCode for an empty value, otherCode for any other word.
    void Code(const char* name, std::int32_t& code, PropertyWords words, std::int32_t emptyCode,
              std::int32_t otherCode);
    // A text longer than the setting holds is refused with CQXException (LimitedText::Set). The
    // text properties are names and lists that reach scripts (a sort trait, chromosome groups),
    // none of which can hold a line end: a control character is refused as in a name
    // (GetXmlNameAttribute), naming the "Property" element. A text far over any limit is refused
    // there before it is copied; Set gives the setting's own message for the rest.
    template <std::size_t N> void Text(const char* name, LimitedText<N>& text, std::string_view description)
    {
        if (Matches(name))
            text.Set(GetXmlNameAttribute(m_property, "value", true, std::max(N, kMaxXmlPathLength)),
                     description);
    }

private:
    // True for the first name of the list that equals the property's name.
    bool Matches(const char* name);
    std::string Value() const;

    pugi::xml_node m_property;
    std::string m_name;
    bool m_matched = false;
};

// Calls visit(reader) for each "Property" child of the element, in document order. An element
// without any "Property" child throws CXMLException "Could not find 'Property' child node on
// 'PipelineNode' node". Values stored before a failing property stay stored.
template <class Visit> void ReadProperties(pugi::xml_node element, Visit visit)
{
    for (pugi::xml_node property = FindXmlChild(element, "Property", true); property;
         property = NextXmlSibling(property, "Property"))
    {
        CPropertyReader reader(property);
        visit(reader);
    }
}

// Appends a "PipelineNode" element with the type name to the parent and returns it.
pugi::xml_node AppendNodeElement(pugi::xml_node parent, const char* typeName);

// The settings a configurable node points at; throws CQXException "Invalid member data" when it
// has none (a node made before the analysis option table was filled).
template <class Options> Options& RequireSettings(Options* settings)
{
    if (settings == nullptr)
        throw CQXException("Invalid member data");
    return *settings;
}
