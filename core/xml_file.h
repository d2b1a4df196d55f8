#pragma once

// Whole XML files in and out, for the program's configuration, project and session files.

#include <cstddef>
#include <limits>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// Loads the file into the document with pugixml's default parse options and automatic encoding
// detection. Only a regular file is read (a folder, pipe or device is refused before anything
// is read), and only one of at most maxBytes (a larger one sets *tooLarge when given, and
// nothing of it is read). False when the file cannot be read or is not well-formed XML; the
// document is then empty. '\' in the path is read as a separator.
//
// The document holds UTF-8: a file that is not UTF-8 and declares no encoding that pugixml
// converts (ISO-8859-1, UTF-16, UTF-32) is read as Windows-1252, the ANSI code page of files
// written on the other platform, as AnsiToUtf8 reads a text. A file that declares UTF-8 (or
// starts with its byte-order mark) is taken as it is; GetXmlAttribute refuses an invalid value.
bool LoadXmlFile(pugi::xml_document& document, std::string_view path,
                 std::size_t maxBytes = std::numeric_limits<std::size_t>::max(), bool* tooLarge = nullptr);

// The document as the program writes its XML files: the XML declaration, one element per line,
// one tab per level, LF line ends (WriteTextFile turns them into CR LF).
std::string XmlDocumentText(const pugi::xml_document& document);

// Writes the document's text through WriteTextFile: to a new file beside the target, flushed and
// renamed over it, so a failure leaves an existing file as it was. True when written.
bool SaveXmlFile(const pugi::xml_document& document, std::string_view path);
