#pragma once

// Small routines over narrow (UTF-8) texts: tests, joining and wrapping, delimiters, trimming
// and replacing. None of them throws; each returns a new string unless it says otherwise.
// The position scanners and SplitNested are in core/string_scanners.h; Utf8ToWide and
// WideToUtf8 are in core/text_conversion.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// True when the pointer is null or the text is empty.
bool IsEmptyText(const char* text);

// Null-safe equality: two nulls are equal, a null equals nothing else, otherwise byte-wise.
bool EqualText(const char* a, const char* b);

// True when the text is at least as long as the suffix and ends with it.
bool EndsWith(std::string_view text, std::string_view suffix);

// first + separator + second; the second alone when the first is empty.
std::string JoinWithSeparator(std::string_view first, std::string_view second, std::string_view separator);

// The items in order, with the separator before each item unless the result built so far is
// empty: {"", "a", "", "b"} joined by "," gives "a,,b".
std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator);

// Number of characters after the last carriage return or line feed; the whole length when
// there is none.
size_t LastLineLength(std::string_view text);

// Appends `item` to `text` when the last line then has at most `width` characters; otherwise
// appends continuation + lineBreak + indent + item.
void AppendWrapped(std::string& text, std::string_view item, std::string_view indent, size_t width,
                   std::string_view continuation, std::string_view lineBreak);

// Inserts the prefix at the start of every non-empty line. Lines are separated by line feeds;
// a carriage return belongs to its line, so a line holding only "\r" is not empty.
std::string IndentLines(std::string_view text, std::string_view prefix);

struct DelimiterPair
{
    char open;
    char close;
};

// The delimiters named by a pair text: '"' for both when it is empty, its one character for
// both when it has one, otherwise its first and second characters (the rest is ignored).
DelimiterPair SplitDelimiterPair(std::string_view pairText);

// open + text + close.
std::string Enclose(std::string_view text, std::string_view pairText);

// The text without its first and last characters when it starts with the open and ends with
// the close delimiter (a lone character that is both gives the empty text); else unchanged.
std::string Unenclose(std::string_view text, std::string_view pairText);

// Every occurrence of `search` replaced, left to right; the inserted text is never rescanned.
// An empty search text leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// Every occurrence of one character replaced by another.
std::string ReplaceChar(std::string_view text, char from, char to);

// Remove characters of `set` from the start, the end or both ends. A text made only of
// characters of the set is returned unchanged, not emptied.
std::string TrimLeft(std::string_view text, std::string_view set);
std::string TrimRight(std::string_view text, std::string_view set);
std::string Trim(std::string_view text, std::string_view set);
