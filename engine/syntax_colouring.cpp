/*
 * Finds the strings, comments and keywords of engine source and returns them as coloured spans.
 * MarkLine overwrites quoted characters with a mark of their kind and keeps the line's length, so
 * the spans ColourMarkedLine reads off the marked copy fit the source as well. Strings, comments
 * and READ data can run over several lines, so lines must be handled from the top down, each with
 * the MarkState its predecessor left.
 */
#include "engine/syntax_colouring.h"

#include "engine/keyword_lists.h"

#include <algorithm>

namespace
{

// Replaces a colon outside strings and comments in a marked line, where one statement ends and the
// next may start.
constexpr char kStatementMark = '\a';
constexpr int kFallbackBucket = 27;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "read" in any case at `i`, where a READ statement can stand: after the start of the line, a
// blank or a colon, and before a blank, a colon, "[" or the end of the text.
bool IsReadAt(std::string_view line, std::size_t i, bool endOfText)
{
    if (i + 4 > line.size())
        return false;
    for (std::size_t k = 0; k < 4; ++k)
        if (FoldCase(line[i + k]) != "read"[k])
            return false;
    // Keeps longer words out: in "thread" the "r" follows an "h", so it is no READ.
    if (i > 0 && line[i - 1] != ' ' && line[i - 1] != ':')
        return false;
    if (i + 4 == line.size())
        return endOfText;
    const char after = line[i + 4];
    return after == ' ' || after == ':' || after == '[';
}

void AddSpan(std::vector<SyntaxSpan>& spans, std::size_t start, std::size_t length, ESyntaxColour colour,
             std::int32_t category = 0)
{
    SyntaxSpan span;
    span.start = start;
    span.length = length;
    span.colour = colour;
    span.category = category;
    spans.push_back(span);
}

} // namespace

// Each flag has its own bit, so a state fits in an int from 0 to 31: comment and data together
// give 1 + 4 = 5.
int MarkState::Pack() const
{
    return (comment ? 1 : 0) | (string ? 2 : 0) | (data ? 4 : 0) | (dataOnEarlierLine ? 8 : 0) |
           (continued ? 16 : 0);
}

MarkState MarkState::Unpack(int packed)
{
    MarkState state;
    if (packed < 0)
        return state;
    state.comment = (packed & 1) != 0;
    state.string = (packed & 2) != 0;
    state.data = (packed & 4) != 0;
    state.dataOnEarlierLine = (packed & 8) != 0;
    state.continued = (packed & 16) != 0;
    return state;
}

// Updates the flags for each character first and marks it by them afterwards. A comment outranks a
// tail, and a tail outranks a string. A closing quote in plain code keeps its own character, which
// equals the mark, so 'ab' becomes four single quotes.
std::string MarkLine(std::string_view line, MarkState& state, bool endOfText)
{
    std::string marked(line);
    bool tail = false; // a tail always ends with its line
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        // Two characters that belong to a string together: a doubled double quote and a doubled
        // backslash.
        bool pair = false;
        if (c == '"')
        {
            if (state.string && !state.comment)
            {
                if (i + 1 < line.size() && line[i + 1] == '"')
                    pair = true;
                else
                    state.comment = true;
            }
            else if (!tail)
                state.comment = !state.comment;
        }
        else if (c == '\'')
        {
            if (!state.comment && !tail)
                state.string = !state.string;
        }
        else if (c == '\\')
        {
            // Outside strings and comments a backslash starts a tail, a comment up to the end of
            // the line. In a string only a single one does, and not in READ data, where it stays
            // string text.
            if (state.comment)
                tail = false;
            else if (!state.string)
                tail = true;
            else if (i + 1 < line.size() && line[i + 1] == '\\')
                pair = true;
            else if (!state.data)
                tail = true;
        }

        // Data ends at a bare colon or at the first bare letter on a line after the READ: "read x"
        // and then "1 2" stay data, and "print" on the next line ends it.
        if (!state.comment && !state.string && !tail)
        {
            if (c == ':')
                state.data = false;
            else if (IsAsciiLetter(c) && state.dataOnEarlierLine)
                state.data = false;
        }
        // Must follow the reset above, because the "r" of a READ on a later line is itself a bare
        // letter that has just ended the data.
        if ((c == 'r' || c == 'R') && IsReadAt(line, i, endOfText) &&
            !(state.comment && tail && state.string))
        {
            state.data = true;
            state.dataOnEarlierLine = false;
        }

        const std::size_t last = pair ? i + 1 : i;
        for (std::size_t k = i; k <= last; ++k)
        {
            if (state.comment)
                marked[k] = '"';
            else if (tail)
                marked[k] = '\\';
            else if (state.string)
                marked[k] = '\'';
        }
        // Steps over the second character of a pair, which would otherwise count as a quote or
        // backslash of its own.
        i = last;
    }
    for (char& c : marked)
        if (c == ':')
            c = kStatementMark;
    if (state.data)
        state.dataOnEarlierLine = true;
    // The last mark is a backslash only when a tail reaches the line's end; the next line then
    // continues this statement.
    state.continued = !marked.empty() && marked.back() == '\\';
    return marked;
}

void MarkQuotedRegions(std::string& text)
{
    MarkState state;
    std::string marked;
    marked.reserve(text.size());
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        const std::string_view line =
            std::string_view(text).substr(start, last ? std::string::npos : end - start);
        // The marked line is as long as the original, so offsets into the text still hold
        // afterwards.
        marked += MarkLine(line, state, last);
        if (last)
            break;
        marked += '\n';
        start = end + 1;
    }
    text = std::move(marked);
}

const KeywordEntry* MatchKeyword(std::string_view word, const CKeywordLists& lists)
{
    if (word.size() < 2)
        return nullptr;
    int bucket = KeywordBucket(word.front());
    if (bucket < 0)
        bucket = kFallbackBucket;
    // The first fitting entry wins. For an entry "print" with match length 2, "pr" and "PRIN"
    // match, while "prints" is too long.
    for (const KeywordEntry& entry : lists.Bucket(static_cast<std::size_t>(bucket)))
    {
        // The word abbreviates the entry to at least its match length and is not longer.
        if (word.size() < static_cast<std::size_t>(entry.matchLength) || word.size() > entry.text.size())
            continue;
        if (std::equal(word.begin(), word.end(), entry.text.begin(),
                       [](char a, char b) { return FoldCase(a) == FoldCase(b); }))
            return &entry;
    }
    return nullptr;
}

std::vector<SyntaxSpan> ColourMarkedLine(std::string_view marked, bool continuation,
                                         const CKeywordLists& lists)
{
    std::vector<SyntaxSpan> spans;
    for (std::size_t i = 0; i < marked.size();)
    {
        const char c = marked[i];
        if (c != '\'' && c != '"' && c != '\\')
        {
            ++i;
            continue;
        }
        // Comment and tail marks count as one kind, so a tail that touches a comment joins its
        // span.
        const bool isString = c == '\'';
        std::size_t end = i + 1;
        while (end < marked.size() &&
               (isString ? marked[end] == '\'' : (marked[end] == '"' || marked[end] == '\\')))
            ++end;
        AddSpan(spans, i, end - i, isString ? ESyntaxColour::eString : ESyntaxColour::eComment);
        i = end;
    }

    std::vector<SyntaxSpan> keywords;
    // The start may equal the size, for an empty line or a colon at the end; no word is found then
    // and the loop stops.
    for (std::size_t start = 0; start <= marked.size();)
    {
        const bool statementStart = start > 0 || !continuation;
        std::size_t next = marked.find(kStatementMark, start);
        if (next == std::string_view::npos)
            next = marked.size();
        if (statementStart)
        {
            std::size_t i = start;
            // Comment marks are skipped like blanks, so a keyword is still found behind a leading
            // comment: in "note" print, with its quotes, at offset 7.
            while (i < next &&
                   (marked[i] == ' ' || marked[i] == '\t' || marked[i] == '\f' || marked[i] == '"'))
                ++i;
            if (i < next && marked[i] == '&')
                AddSpan(keywords, i, 1, ESyntaxColour::eKeyword, kBuiltInKeyword);
            else if (i < next && (IsAsciiLetter(marked[i]) || marked[i] == '_' || marked[i] == '%'))
            {
                std::size_t end = i + 1;
                while (end < next && (IsAsciiLetter(marked[end]) || IsAsciiDigit(marked[end]) ||
                                      marked[end] == '_' || marked[end] == '%'))
                    ++end;
                if (const KeywordEntry* entry = MatchKeyword(marked.substr(i, end - i), lists))
                    AddSpan(keywords, i, end - i, ESyntaxColour::eKeyword, entry->category);
            }
        }
        start = next + 1;
    }
    spans.insert(spans.end(), keywords.begin(), keywords.end());
    // Keywords start on unmarked characters, so no two spans share a start and the order is
    // unambiguous.
    std::sort(spans.begin(), spans.end(),
              [](const SyntaxSpan& a, const SyntaxSpan& b) { return a.start < b.start; });
    return spans;
}

std::vector<SyntaxSpan> ColourLine(std::string_view line, MarkState& state, bool endOfText,
                                   const CKeywordLists& lists)
{
    // Read before MarkLine, which overwrites the flag with how this line ends.
    const bool continuation = state.continued;
    const std::string marked = MarkLine(line, state, endOfText);
    return ColourMarkedLine(marked, continuation, lists);
}

std::vector<SyntaxSpan> ColourText(std::string_view text, const CKeywordLists& lists)
{
    std::vector<SyntaxSpan> spans;
    MarkState state;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        const std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
        for (SyntaxSpan span : ColourLine(line, state, last, lists))
        {
            // Makes the offset relative to the whole text: after a first line "ab" the second
            // starts at 3, so its offset 0 becomes 3.
            span.start += start;
            spans.push_back(span);
        }
        if (last)
            break;
        start = end + 1;
    }
    return spans;
}
