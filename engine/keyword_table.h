#pragma once

// The engine language's vocabulary by token number, and the small texts that script builders
// put into "#define" lines as option values.
//
// Token numbers 0 to 1828 are fixed identifiers shared with the script builders. The table is in
// alphabetical order except for a few entries, so look-ups go by number only.

#include <string>

// The keyword of a token as a constant text; null for a number without a keyword (negative or
// above 1828).
const char* EngineKeywordName(int token);

// The keyword of a token; the empty string for a number without a keyword.
std::string KeywordText(int token);

// The decimal text of a number ("%d").
std::string IntText(int number);

// "*" when flag is 1, the empty string for any other value. Builders start option lists empty
// with flag 0 and write "*" where a list would stay empty or a value has no keyword.
std::string StarText(int flag);

// "#" followed by the text.
std::string HashText(const std::string& text);
