#pragma once

// The forms in which names from the user's data go into engine scripts and HTML pages, so that
// a name can never change the statement or the markup it is written into. Plain names come out
// byte-identical.

#include <string>
#include <string_view>

// The text in single quotes for an engine-language string, each single quote inside doubled:
// Yield gives 'Yield', O'Hara gives 'O''Hara'.
std::string QuoteForEngine(std::string_view text);

// The text with & < > and " replaced by their HTML character references.
std::string EscapeHtml(std::string_view text);

// The text for the inside of an R string literal: each backslash, double quote and single quote
// gets a backslash in front, so the text reads back unchanged in a "..." or a '...' literal.
// Plain names and forward-slash paths come out unchanged.
std::string EscapeForR(std::string_view text);
