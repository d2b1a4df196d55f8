#pragma once

// The text of an RTF document, for the Output window, which shows the engine server's RTF output
// as plain text: paragraphs and line breaks become line feeds, tabs stay tabs, "\'hh" is a
// Windows-1252 character and "\uN" a Unicode one (surrogate pairs joined), escaped braces and
// backslashes are themselves. Font, colour and style tables, pictures and other destinations
// leave nothing. Text that does not start with "{\rtf" is returned unchanged. The result is UTF-8.

#include <string>
#include <string_view>

bool LooksLikeRtf(std::string_view text);
std::string RtfToText(std::string_view rtf);
