#pragma once

// Small helpers of the node and pipeline XML tests: parsing, printing, the "Property" children
// of an element, exception texts and a temporary folder.

#include "core/exceptions.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The element's markup without indentation or line breaks.
inline std::string Markup(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The first element of a parsed text.
inline pugi::xml_node Parse(pugi::xml_document& document, const std::string& xml)
{
    const pugi::xml_parse_result result = document.load_string(xml.c_str());
    EXPECT_TRUE(result) << result.description() << " in " << xml;
    return document.first_child();
}

using PropertyList = std::vector<std::pair<std::string, std::string>>;

// The name and value of each "Property" child, in document order.
inline PropertyList PropertiesOf(pugi::xml_node element)
{
    PropertyList properties;
    for (pugi::xml_node property : element.children("Property"))
        properties.emplace_back(property.attribute("name").value(), property.attribute("value").value());
    return properties;
}

// The "type" of each "PipelineNode" child, in document order.
inline std::vector<std::string> NodeTypesOf(pugi::xml_node element)
{
    std::vector<std::string> types;
    for (pugi::xml_node node : element.children("PipelineNode"))
        types.emplace_back(node.attribute("type").value());
    return types;
}

template <class Function> std::string MessageOf(Function function)
{
    try
    {
        function();
    }
    catch (const CHLCException& exception)
    {
        return exception.what();
    }
    return "(no exception)";
}

// A folder of its own under the temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirelta-xml-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string PathOf(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
