/*
 * Keeps an ordered chain of named records with active flags and turns it into lists for engine
 * scripts. Each record owns the next one and the chain object owns the first, while m_tail is a
 * plain pointer to the last, so whatever adds, removes or moves records must keep it in step.
 * Append and AppendCopies build their records first and leave the joining to Link. Names may
 * repeat; lookups walk from the head and settle on the first match.
 */
#include "core/traits.h"

#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"

CTrait::CTrait(std::string_view name, bool active) : m_active(active)
{
    m_name.Set(name, "trait name");
}

CTraits::CTraits(const CTraits& other)
{
    AppendCopies(other);
}

CTraits& CTraits::operator=(const CTraits& other)
{
    // Without this test, Clear would empty the source before it is copied.
    if (this == &other)
        return *this;
    Clear();
    AppendCopies(other);
    return *this;
}

CTraits::CTraits(CTraits&& other) noexcept : m_head(std::move(other.m_head)), m_tail(other.m_tail)
{
    // The move empties m_head but not a plain pointer; if it stayed set, the next Append on the
    // emptied chain would write into a record owned by the new one.
    other.m_tail = nullptr;
}

CTraits& CTraits::operator=(CTraits&& other) noexcept
{
    if (this == &other)
        return *this;
    // Frees the old records one by one; assigning over m_head directly would free them
    // recursively.
    Clear();
    m_head = std::move(other.m_head);
    m_tail = other.m_tail;
    other.m_tail = nullptr;
    return *this;
}

CTraits::~CTraits()
{
    // The default destruction of m_head would recurse once per record.
    Clear();
}

void CTraits::Link(std::unique_ptr<CTrait> chain)
{
    if (chain == nullptr)
        return;
    // The end is found before the move, which leaves chain null. Only ownership moves, so the
    // pointer stays valid.
    CTrait* newTail = chain.get();
    while (newTail->m_next != nullptr)
        newTail = newTail->m_next.get();
    if (m_tail == nullptr)
        m_head = std::move(chain);
    else
        m_tail->m_next = std::move(chain);
    m_tail = newTail;
}

void CTraits::Append(std::string_view name, bool active)
{
    // The record is built before Link runs, so a name that throws leaves the chain as it was.
    Link(std::make_unique<CTrait>(name, active));
}

void CTraits::AddIfMissing(std::string_view name)
{
    // A trait that already exists keeps its active flag.
    if (Find(name) == nullptr)
        Append(name, false);
}

void CTraits::AppendCopies(const CTraits& other)
{
    // Build the copies apart first: appending a chain to itself must not walk into the copies.
    std::unique_ptr<CTrait> copies;
    // Points at the owning pointer to fill next, first copies itself and then the m_next of the
    // newest record, so the first copy needs no special case. If a copy throws, this chain is
    // still untouched.
    std::unique_ptr<CTrait>* tail = &copies;
    for (const CTrait* trait = other.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        *tail = std::make_unique<CTrait>(trait->GetName(), trait->IsActive());
        tail = &(*tail)->m_next;
    }
    Link(std::move(copies));
}

void CTraits::RemoveNames(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // Working on the owning pointer lets the head be removed in the same way as a later
        // record.
        std::unique_ptr<CTrait>* link = &m_head;
        CTrait* previous = nullptr;
        while (*link != nullptr && (*link)->GetName() != name)
        {
            previous = link->get();
            link = &(*link)->m_next;
        }
        if (*link == nullptr)
            continue;
        // Compared while the record still exists, since the assignment below frees it. When it was
        // the only record, previous is null and so m_tail becomes null too.
        if (link->get() == m_tail)
            m_tail = previous;
        *link = std::move((*link)->m_next);
    }
}

void CTraits::Clear()
{
    // Unlink one record at a time, so that a long chain is not freed by deep recursion.
    while (m_head != nullptr)
        m_head = std::move(m_head->m_next);
    m_tail = nullptr;
}

const CTrait* CTraits::GetFirstActive() const
{
    return GetActive(0);
}

const CTrait* CTraits::GetActive(std::int32_t n) const
{
    if (n < 0)
        return nullptr;
    std::int32_t seen = 0;
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (!trait->IsActive())
            continue;
        // With flags off, on, on, n = 1 gives the third trait.
        if (seen == n)
            return trait;
        ++seen;
    }
    return nullptr;
}

CTrait* CTraits::Find(std::string_view name)
{
    for (CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (trait->GetName() == name)
            return trait;
    }
    return nullptr;
}

const CTrait* CTraits::Find(std::string_view name) const
{
    // The cast only shares the walk; the other overload changes nothing.
    return const_cast<CTraits*>(this)->Find(name);
}

std::int32_t CTraits::GetActiveIndex(std::string_view name) const
{
    std::int32_t index = -1;
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        // Counted before the name is compared, so an inactive trait gets the index of the last
        // active one before it: with A active, B inactive and C active, B gives 0 and C gives 1.
        // An inactive trait ahead of all active ones gives -1, just like an unknown name.
        if (trait->IsActive())
            ++index;
        if (trait->GetName() == name)
            return index;
    }
    return -1;
}

std::int32_t CTraits::CountActive() const
{
    std::int32_t count = 0;
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (trait->IsActive())
            ++count;
    }
    return count;
}

std::int32_t CTraits::GetCount() const
{
    std::int32_t count = 0;
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
        ++count;
    return count;
}

void CTraits::SetSingleActive(std::int32_t index)
{
    std::int32_t position = 0;
    for (CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext(), ++position)
        trait->SetActive(position == index);
}

std::string CTraits::FormatActiveList(bool useNames, bool quoted) const
{
    std::vector<std::string> items;
    long position = 0;
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        // Inactive traits count as well: if only the first and third of three are active, the list
        // is "1,3".
        ++position;
        if (!trait->IsActive())
            continue;
        if (!useNames)
            items.push_back(FormatString("%ld", position));
        else
            items.push_back(quoted ? QuoteForEngine(trait->GetName()) : trait->GetName());
    }
    return JoinStrings(items, ",");
}

std::string CTraits::FormatNameList(bool quoted) const
{
    std::vector<std::string> items;
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
        items.push_back(quoted ? QuoteForEngine(trait->GetName()) : trait->GetName());
    return JoinStrings(items, ",");
}

std::string CTraits::FormatMeansColumns(const std::vector<std::string>& names) const
{
    std::string columns;
    for (const std::string& name : names)
    {
        const CTrait* trait = Find(name);
        if (trait == nullptr)
            continue;
        // The suffix goes on before quoting so that it ends up inside the quotes. Columns follow
        // the order of the names given, not of the chain, and the leading comma lets the result be
        // attached to an existing list.
        columns += "," + QuoteForEngine(trait->GetName() + "_Means");
        columns += "," + QuoteForEngine(trait->GetName() + "_UnitErrors");
    }
    return columns;
}

bool CTraits::operator==(const CTraits& other) const
{
    const CTrait* mine = GetFirst();
    const CTrait* theirs = other.GetFirst();
    for (; mine != nullptr && theirs != nullptr; mine = mine->GetNext(), theirs = theirs->GetNext())
    {
        if (mine->IsActive() != theirs->IsActive() || mine->GetName() != theirs->GetName())
            return false;
    }
    // The loop stops at the shorter chain, so both must have ended; otherwise one is only the
    // beginning of the other.
    return mine == nullptr && theirs == nullptr;
}
