/*
 * Holds the known keywords in buckets by first character, filled with the built-in directive names
 * and then changed as engine names are added and removed. Built-in names go to the back of a
 * bucket and engine names to the front, so a walk from the front meets the latest engine names
 * first. Engine categories above 0 share one stored category and are told apart by a key, a
 * mapping that adding and removing must both follow. Names are shortened alike when added and when
 * removed, so that they still match.
 */
#include "engine/keyword_lists.h"

#include "engine/builtin_directives.h"
#include "engine/engine_shell.h"

#include <algorithm>
#include <new>

namespace
{

constexpr std::int32_t kLowestEngineCategory = -2;
constexpr std::int32_t kHighestEngineCategory = 10;
// Categories 1 to 10 are all stored under this one, with the original number in the entry's key.
constexpr std::int32_t kKeyedCategory = 1;

bool IsEngineCategory(std::int32_t category)
{
    return category >= kLowestEngineCategory && category <= kHighestEngineCategory;
}

// The first `count` characters of the text, a UTF-8 sequence counting as one character and never
// split.
std::string_view FirstCharacters(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
    {
        ++end;
        // Bytes 0x80 to 0xBF continue a UTF-8 sequence, so a two-byte letter with a count of 1
        // gives 2 bytes.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

char FoldCase(char c)
{
    // Folds ASCII letters only, whatever the locale; the bytes of other letters must be equal to
    // match.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// Negative means off. With 2, two entries pass, the third fails and the value returns to -1, so
// one request raises one failure.
long g_entry_failure_after = -1;

// Whether the entry about to be stored is the one a test asked to fail.
bool InjectedEntryFailure()
{
    if (g_entry_failure_after < 0)
        return false;
    if (g_entry_failure_after == 0)
    {
        g_entry_failure_after = -1;
        return true;
    }
    --g_entry_failure_after;
    return false;
}

constexpr const char* kKeywordListError = "Error creating keyword list.";
constexpr int kErrorBox = 2;

template <typename Predicate> void RemoveFrom(std::deque<KeywordEntry>& bucket, Predicate remove)
{
    // remove_if moves the kept entries forward in their old order, and erase cuts off the tail
    // left behind.
    bucket.erase(std::remove_if(bucket.begin(), bucket.end(), remove), bucket.end());
}

} // namespace

// Both cases of a letter share a bucket, so 'c' and 'C' give 2. The result -1 marks a first
// character under which no keyword is stored, and callers must test for it before indexing.
int KeywordBucket(char first)
{
    if (first >= 'a' && first <= 'z')
        return first - 'a';
    if (first >= 'A' && first <= 'Z')
        return first - 'A';
    if (first == '%')
        return 26;
    if (first == '_')
        return 27;
    return -1;
}

KeywordEntry CreateKeywordEntry(std::string_view text, std::int32_t category)
{
    KeywordEntry entry;
    entry.text = std::string(FirstCharacters(text, kMaxKeywordText));
    entry.category = category;
    // Counted in bytes and capped at 4: "PRINT" gives 4 and "IF" gives 2.
    entry.matchLength = static_cast<std::int32_t>(std::min<std::size_t>(entry.text.size(), 4));
    return entry;
}

void CKeywordLists::Clear()
{
    for (std::deque<KeywordEntry>& bucket : m_buckets)
        bucket.clear();
}

void CKeywordLists::AppendBuiltIn(std::string_view text)
{
    // The empty test comes first because front() on an empty view is undefined.
    const int bucket = text.empty() ? -1 : KeywordBucket(text.front());
    if (bucket >= 0)
        m_buckets[bucket].push_back(CreateKeywordEntry(text, kBuiltInKeyword));
}

bool CKeywordLists::AddEngineKeywords(std::int32_t category, const std::vector<std::string_view>& names)
{
    if (!IsEngineCategory(category))
        return false;
    for (const std::string_view fullName : names)
    {
        const std::string_view name = FirstCharacters(fullName, kMaxEngineKeywordName);
        const int bucket = name.empty() ? -1 : KeywordBucket(name.front());
        if (bucket < 0)
            continue;
        // A name whose entry cannot be stored is skipped after the error box; the others still
        // go in, and no allocation failure leaves the message handler.
        try
        {
            KeywordEntry entry = CreateKeywordEntry(name, category > 0 ? kKeyedCategory : category);
            if (category > 0)
                entry.key = category;
            // Entries keep a shortened text, so the shortened texts are what make two names the
            // same.
            const auto same = [&entry](const KeywordEntry& existing)
            { return existing.category == 0 && EqualIgnoringCase(existing.text, entry.text); };
            // Only category 0 refuses a name it already holds, in whatever case; in the other
            // categories a repeated name is stored again.
            if (category == 0 && std::any_of(m_buckets[bucket].begin(), m_buckets[bucket].end(), same))
                continue;
            // Asked after the duplicate check, so a skipped duplicate does not use up the count.
            if (InjectedEntryFailure())
                throw std::bad_alloc();
            m_buckets[bucket].push_front(std::move(entry));
        }
        catch (const std::bad_alloc&)
        {
            GetEngineShell().ShowMessage(kKeywordListError, kErrorBox);
        }
    }
    return true;
}

bool CKeywordLists::RemoveEngineKeywords(std::int32_t category, std::string_view name)
{
    if (!IsEngineCategory(category))
        return false;
    if (category == 0)
    {
        // The name passes through both shortenings that adding applies, so an overlong name still
        // finds the entry stored for it.
        const std::string text = CreateKeywordEntry(FirstCharacters(name, kMaxEngineKeywordName), 0).text;
        const int bucket = text.empty() ? -1 : KeywordBucket(text.front());
        if (bucket >= 0)
            RemoveFrom(m_buckets[bucket], [&text](const KeywordEntry& entry)
                       { return entry.category == 0 && EqualIgnoringCase(entry.text, text); });
        return true;
    }
    // A positive category goes as a whole, whatever the name; a negative one removes nothing here
    // and still gives true.
    if (category > 0)
    {
        for (std::deque<KeywordEntry>& bucket : m_buckets)
            RemoveFrom(bucket, [category](const KeywordEntry& entry)
                       { return entry.category == kKeyedCategory && entry.key == category; });
    }
    return true;
}

bool CKeywordLists::RemoveKeywordCategory(std::int32_t category)
{
    // Category 0 is refused as a whole; RemoveEngineKeywords takes its names out one at a time.
    if (!IsEngineCategory(category) || category == 0)
        return false;
    for (std::deque<KeywordEntry>& bucket : m_buckets)
        RemoveFrom(bucket,
                   [category](const KeywordEntry& entry)
                   {
                       if (category > 0)
                           return entry.category == kKeyedCategory && entry.key == category;
                       // Negative categories are stored under their own number, so no key is
                       // compared.
                       return entry.category == category;
                   });
    return true;
}

void CKeywordLists::ClearEngineKeywords()
{
    // The upper bound is 1 and not 10 because the keyed categories are all stored under 1.
    for (std::deque<KeywordEntry>& bucket : m_buckets)
        RemoveFrom(bucket, [](const KeywordEntry& entry)
                   { return entry.category >= kLowestEngineCategory && entry.category <= kKeyedCategory; });
}

std::size_t CKeywordLists::CountEntries() const
{
    std::size_t count = 0;
    for (const std::deque<KeywordEntry>& bucket : m_buckets)
        count += bucket.size();
    return count;
}

CKeywordLists& GetKeywordLists()
{
    static CKeywordLists lists;
    return lists;
}

void ClearEngineKeywords()
{
    GetKeywordLists().ClearEngineKeywords();
}

void InitKeywordLists()
{
    CKeywordLists& lists = GetKeywordLists();
    // Emptying first keeps a repeated call from doubling the built-in names. It drops the engine's
    // names as well, so those must be added after this call.
    lists.Clear();
    auto append = [&lists](std::string_view name)
    {
        // Caught for each name, so a failed allocation costs that one name and the loops go on.
        try
        {
            lists.AppendBuiltIn(name);
        }
        catch (const std::bad_alloc&)
        {
            GetEngineShell().ShowMessage(kKeywordListError, kErrorBox);
        }
    };
    for (const std::string_view name : EngineDirectiveNames())
        append(name);
    for (const std::string_view name : ClientDirectiveNames())
        append(name);
}

void FailKeywordEntriesAfter(long successes)
{
    g_entry_failure_after = successes;
}

void FreeKeywordLists()
{
    // The shared object itself lives on, empty, and InitKeywordLists can fill it again.
    GetKeywordLists().Clear();
}
