#pragma once

// The condition language of "#if" and "#elseif" lines, and the line-end check of the template
// directives. Conditions work on text values; a comparison gives "1" or "0".
//
//   or         := and { "||" and }
//   and        := comparison { "&&" comparison }
//   comparison := not [ ("==" | "!=" | ">=" | "<=" | ">" | "<") not ]
//   not        := [ "!" ] primary
//   primary    := "(" or ")" | quoted text | number [identifier characters] | identifier characters
//
// Blanks and tabs are skipped before every operand and operator. Identifiers are literal words:
// the template's placeholders are substituted before a condition is evaluated.

#include <cstddef>
#include <string>
#include <string_view>

// Evaluates a condition from `pos` and moves `pos` to where the condition ends (the caller checks
// that the line ends there). Returns the value text.
std::string EvalOr(std::string_view line, size_t& pos);

// The truth of a condition value: the empty text is false; an integer text is true when its
// value is not zero ("0", "00" and "-0" are false); any other text is true ("0.0", "''").
bool IsTrueValue(std::string_view value);

// "1" for true, "0" for false.
std::string BoolToString(bool value);

// After blanks and tabs from `pos`, the line must end; otherwise throws CTemplateException
// "Unexpected characters at end of line '%s'" with the rest from the first non-blank character.
void CheckLineEnd(std::string_view line, size_t pos);
