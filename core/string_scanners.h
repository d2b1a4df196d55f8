#pragma once

// Position scanners: each reads one token of a text at a position and moves the position past
// it, or reads nothing. They are the toolbox of the template processor, the script formatter
// and the XML readers.
//
// Positions are zero-based byte indexes. Every scanner takes the position as an optional
// in/out pointer: with nullptr the scan starts at 0 and nothing is reported back. A scanner
// that finds no token returns the empty string and leaves the position unchanged; so does a
// position at or past the end of the text. The scanners never throw, except SplitNested.

#include <cstddef>
#include <string>
#include <string_view>

// The run of blanks and tabs at the position.
std::string ReadBlanks(std::string_view text, size_t* pos = nullptr);

// The run of characters of `set` at the position. A null set reads nothing.
std::string ReadCharsInSet(std::string_view text, size_t* pos, const char* set);
std::string ReadCharsInSet(std::string_view text, const char* set);

// Decimal digits at the position. With allowSign, a leading '+' or '-' is taken only when a
// digit follows it.
std::string ReadInteger(std::string_view text, size_t* pos, bool allowSign);
std::string ReadInteger(std::string_view text, bool allowSign);

// A real number: a signed integer part (required, so ".5" is no number), then optionally '.'
// with digits, then optionally 'E' or 'e' with a signed integer. A '.' or exponent letter that
// is not followed by its digits is not taken: "12." reads "12", "1e+" reads "1".
std::string ReadReal(std::string_view text, size_t* pos = nullptr);

// True, with the position moved past the token, when the text continues with exactly `token`
// (byte-wise, case-sensitive) at the position.
bool MatchAt(std::string_view text, std::string_view token, size_t* pos = nullptr);

// The token itself when MatchAt succeeds, else the empty string.
std::string ReadLiteral(std::string_view text, std::string_view token, size_t* pos = nullptr);

// When the text continues with the open delimiter of `pairText` (see SplitDelimiterPair) and
// the close delimiter occurs after it: the text from the open delimiter through the first
// close delimiter, both included. No escapes are recognised.
std::string ReadEnclosed(std::string_view text, size_t* pos, std::string_view pairText);
std::string ReadEnclosed(std::string_view text, std::string_view pairText);

// The text from the position up to the first character of `terminators` that stands at the
// top level: outside quoted parts (any character of `quotes` opens a part that the same
// character ends) and outside brackets (the i-th character of `closers` closes the i-th of
// `openers`). The position is left on that terminator, or moves to the end of the text.
// Brackets inside quotes are plain text; a closer outside any bracket is plain text unless it
// is a terminator. Nesting has no depth limit.
//
// Throws CStringException "Recurse in and out characters mismatch" when openers and closers
// differ in length, and "Recurse characters not nested correctly, expected '%c' found '%c'"
// when a bracket or quote is closed by the wrong character or not at all (then the message
// ends right after "found '").
std::string SplitNested(std::string_view text, size_t* pos, std::string_view terminators,
                        std::string_view quotes, std::string_view openers, std::string_view closers);
std::string SplitNested(std::string_view text, std::string_view terminators, std::string_view quotes,
                        std::string_view openers, std::string_view closers);

// True when the text is non-empty and is one integer: optional sign, then digits only.
bool IsInteger(std::string_view text);

// True when the text is non-empty and is one real number as ReadReal reads it.
bool IsReal(std::string_view text);
