#pragma once

// The keyword lists that colour the engine's text windows: 28 buckets chosen by the first
// character of a keyword ("a"-"z" and "A"-"Z" fold to 0-25, "%" is 26, "_" is 27), each an ordered
// list that a lookup walks from the front. Category -3 holds the built-in directive names; the
// engine server adds and removes the others at run time (messages 9007 to 9009): categories -2,
// -1 and 0 by name, and category 1 under a numeric key.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::int32_t kBuiltInKeyword = -3;
inline constexpr std::size_t kKeywordBuckets = 28;
// Longest keyword text kept, and the longest name the engine's messages are read to.
inline constexpr std::size_t kMaxKeywordText = 32;
inline constexpr std::size_t kMaxEngineKeywordName = 127;

struct KeywordEntry
{
    std::string text; // at most kMaxKeywordText characters
    std::int32_t category = kBuiltInKeyword;
    std::int32_t key = -1;        // the numeric key of category 1, else -1
    std::int32_t matchLength = 0; // the smaller of the text's length and 4
};

// The bucket of a keyword's first character; -1 for a character no keyword may start with.
int KeywordBucket(char first);

// An entry for the text (cut to kMaxKeywordText characters) in the category.
KeywordEntry CreateKeywordEntry(std::string_view text, std::int32_t category);

class CKeywordLists
{
public:
    // Empties every bucket.
    void Clear();
    // Appends a built-in keyword (category -3) to the end of its bucket; a text that starts with a
    // character of no bucket is left out.
    void AppendBuiltIn(std::string_view text);

    // Message 9007: adds the names under a category from -2 to 10 (others add nothing). A name is
    // read to at most kMaxEngineKeywordName characters; one whose first character is not a letter,
    // "%" or "_" is skipped. Category 0 adds a name only when its bucket holds no category-0 entry
    // of the same text without regard to case; new entries go to the front of their bucket, those
    // of a positive category under category 1 with the category as key. A name whose entry
    // cannot be stored (no memory) is skipped after the error box "Error creating keyword
    // list."; std::bad_alloc never leaves this function.
    // Returns false when the category is outside -2..10 and the message is ignored.
    bool AddEngineKeywords(std::int32_t category, const std::vector<std::string_view>& names);
    // Message 9008: category 0 removes the category-0 entries of the name (without regard to
    // case); a positive category removes every category-1 entry of that key; any other category
    // removes nothing. Returns false when the category is outside -2..10.
    bool RemoveEngineKeywords(std::int32_t category, std::string_view name);
    // Message 9009: category -2 or -1 removes that whole category, a positive one every category-1
    // entry of that key. Returns false, removing nothing, for 0 and values outside -2..10.
    bool RemoveKeywordCategory(std::int32_t category);
    // At an engine server start: removes every entry the engine added (categories -2 to 1) from
    // all buckets.
    void ClearEngineKeywords();

    const std::deque<KeywordEntry>& Bucket(std::size_t index) const { return m_buckets.at(index); }
    std::size_t CountEntries() const;

private:
    std::array<std::deque<KeywordEntry>, kKeywordBuckets> m_buckets;
};

// The program's keyword lists.
CKeywordLists& GetKeywordLists();

// ClearEngineKeywords of the program's lists.
void ClearEngineKeywords();

// At the program's start: the program's lists hold only the built-in directives, the engine's in
// the order of its help index, then the program's own at the end of the "%" bucket. A keyword
// that cannot be stored is left out after the error box "Error creating keyword list.".
void InitKeywordLists();
// At the program's end: empties the program's lists.
void FreeKeywordLists();

// For tests of the out-of-memory path: the next `successes` engine keyword entries are stored and
// the one after fails as if memory had run out (once); -1 turns the failure off.
void FailKeywordEntriesAfter(long successes);
