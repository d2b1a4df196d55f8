#pragma once

// Whole XML files in and out, for the program's configuration, project and session files.

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Loads the file into the document with pugixml's default parse options and automatic encoding
// detection. Only a regular file is read (a folder, pipe or device is refused before anything
// is read). False when the file cannot be read or is not well-formed XML; the document is then
// empty. '\' in the path is read as a separator.
bool LoadXmlFile(pugi::xml_document& document, std::string_view path);

// The document as the program writes its XML files: the XML declaration, one element per line,
// one tab per level, LF line ends (WriteTextFile turns them into CR LF).
std::string XmlDocumentText(const pugi::xml_document& document);

// Writes the document's text through WriteTextFile: to a new file beside the target, flushed and
// renamed over it, so a failure leaves an existing file as it was. True when written.
bool SaveXmlFile(const pugi::xml_document& document, std::string_view path);
