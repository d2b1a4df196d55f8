#pragma once

// The forms in which names from the user's data go into engine scripts and HTML pages, so that
// a name can never change the statement or the markup it is written into. Plain names come out
// byte-identical.

#include <string>
#include <string_view>

// The text in single quotes for an engine-language string, each single quote inside doubled:
// Yield gives 'Yield', O'Hara gives 'O''Hara'. The engine language has no escape for a control
// character (a line feed would end the statement), so a text holding one (below 0x20, or 0x7F)
// is refused with CQXException "The <item> '<text>' holds a control character, ...", the text in
// its visible form; `item` says what the text is and where it came from ("column name of the data
// file"), "name" when the caller does not say.
std::string QuoteForEngine(std::string_view text, std::string_view item = "name");

// Whether the text holds a control character: a byte below 0x20, or 0x7F.
bool HoldsControlCharacter(std::string_view text);

// The text with its control characters written as R writes them ("\n", "\r", "\t", "\x01"),
// for messages that show a name that holds them.
std::string VisibleText(std::string_view text);

// The text with & < > and " replaced by their HTML character references.
std::string EscapeHtml(std::string_view text);

// The text for the inside of an R string literal, so that parse() gives back exactly the text in
// a "..." or a '...' literal: each backslash, double quote and single quote gets a backslash in
// front; line feed, carriage return and tab become "\n", "\r" and "\t", the other control
// characters "\x01" to "\x1f" and "\x7f". Bytes from 0x80 (UTF-8) stay as they are. R strings
// cannot hold a NUL byte, so a text holding one is refused with CQXException. Plain names and
// forward-slash paths come out unchanged.
std::string EscapeForR(std::string_view text);
