#pragma once

// The colouring rules of the engine's text windows, as functions from text to coloured spans;
// the text windows apply them through a highlighter. The text is first marked: every character of
// a string becomes a single quote, of a comment (in double quotes) a double quote, of a
// continuation tail (from a backslash to the end of its line) a backslash, and every colon left
// outside them the character 7 that starts a new statement. Strings and comments are then runs of
// their characters, and each statement's first word is looked up in the keyword lists: it matches
// a keyword it abbreviates to at least the keyword's first four characters (a shorter keyword
// must be written whole), never one it is longer than.
//
// Offsets are byte offsets into the UTF-8 text; a line break is '\n'.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKeywordLists;
struct KeywordEntry;

enum class ESyntaxColour : std::int8_t
{
    eString,
    eComment,
    eKeyword, // in the colour of the keyword's category
};

struct SyntaxSpan
{
    std::size_t start = 0;
    std::size_t length = 0;
    ESyntaxColour colour = ESyntaxColour::eKeyword;
    std::int32_t category = 0; // of a keyword: -3 built in, -2 to 1 added by the engine

    bool operator==(const SyntaxSpan&) const = default;
};

// Where the marking stands at the start of a line, so that a line can be coloured from the state
// its predecessor left: inside a comment, a string, the data of a READ statement (and whether
// that READ was on an earlier line), and whether the line before ended in a continuation.
struct MarkState
{
    bool comment = false;
    bool string = false;
    bool data = false;
    bool dataOnEarlierLine = false;
    bool continued = false;

    // The state as a small non-negative number and back (for per-line state storage).
    int Pack() const;
    static MarkState Unpack(int packed);
    bool operator==(const MarkState&) const = default;
};

// Marks the whole text in place, starting with every state clear (see above).
void MarkQuotedRegions(std::string& text);

// Marks one line (given without its line break) from the state at its start, and leaves in the
// state what holds at the start of the next line. `endOfText` says that no line follows, which
// matters to a READ at the very end.
std::string MarkLine(std::string_view line, MarkState& state, bool endOfText);

// The spans of one marked line: runs of quote characters as strings, of double quotes and
// backslashes as comments, and the keywords at the line's statement starts (the line's own start
// is none when the line before ended in a continuation).
std::vector<SyntaxSpan> ColourMarkedLine(std::string_view marked, bool continuation,
                                         const CKeywordLists& lists);

// MarkLine and ColourMarkedLine together; offsets are within the line.
std::vector<SyntaxSpan> ColourLine(std::string_view line, MarkState& state, bool endOfText,
                                   const CKeywordLists& lists);

// The spans of a whole text, in order, with offsets into the text.
std::vector<SyntaxSpan> ColourText(std::string_view text, const CKeywordLists& lists);

// The keyword entry that a statement's first word matches, or null: the first entry of the word's
// bucket (the "_" bucket for a first character of no bucket) whose text the word abbreviates.
// Words of one character match nothing.
const KeywordEntry* MatchKeyword(std::string_view word, const CKeywordLists& lists);
