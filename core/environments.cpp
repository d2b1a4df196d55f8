/*
 * Keeps an ordered list of environments keyed by label, the text built from name and trial: adding
 * refuses a label that is listed already, and lookups and flag changes search the list from the
 * front. The queries read the list in its order, either whole or reduced to the active entries.
 * Folder names are worked out from the whole list, inactive entries included, on each request and
 * are not stored. An environment's folder can therefore change when another one is added: "X/Y"
 * alone gets "X_Y", but gets "X_Y_" once "X_Y" is listed too.
 */
#include "core/environments.h"

#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace
{
// Different pairs can give one label: name "A - B" without a trial and name "A" with trial "B"
// both give "A - B", and Add then treats them as the same environment.
std::string MakeLabel(std::string_view name, std::string_view trial)
{
    std::string label(name);
    if (!trial.empty())
    {
        label += " - ";
        label += trial;
    }
    return label;
}

// The label as one path component: separators made "_"; empty when it cannot name a folder.
std::string CleanFolderName(std::string_view label)
{
    // "." and ".." would lead to the base folder itself or its parent. Testing before the
    // replacement is enough, because a replaced separator leaves a "_" in the name.
    if (label.empty() || label == "." || label == "..")
        return std::string();
    std::string name(label);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

// The combined results' folder, in any case, for file systems that ignore it.
bool IsCombinedFolderName(std::string_view name)
{
    // Must stay in lower case, since only the characters of the tested name are lowered before
    // comparing.
    constexpr std::string_view kCombined = "combined";
    // The sizes are compared first because std::equal reads as many characters from kCombined as
    // the name has. The cast matters because std::tolower is undefined for negative char values.
    return name.size() == kCombined.size() &&
           std::equal(name.begin(), name.end(), kCombined.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A label that names its folder as it stands.
bool KeepsItsName(std::string_view label, const std::string& clean)
{
    return !clean.empty() && clean == label && !IsCombinedFolderName(clean);
}

// The first free name of the cleaned label: itself, then with "_", "_2", "_3", ...
std::string FreeFolderName(const std::string& clean, const std::set<std::string>& taken)
{
    std::string name = clean;
    // With "X_Y" and "X_Y_" taken, n = 1 tries "X_Y_" and n = 2 gives "X_Y_2". Each round tries a
    // new name and the set is finite, so the loop ends.
    for (long n = 1; IsCombinedFolderName(name) || taken.count(name) != 0; ++n)
        name = n == 1 ? clean + "_" : clean + "_" + std::to_string(n);
    return name;
}
} // namespace

// The label is built from the parameters because m_label is declared, and so initialized, before
// m_name and m_trial.
CEnvironment::CEnvironment(std::string_view name, std::string_view trial, bool active)
    : m_label(MakeLabel(name, trial)), m_active(active), m_name(name), m_trial(trial)
{
}

void CEnvironment::SetNameAndTrial(std::string_view name, std::string_view trial)
{
    m_name = name;
    m_trial = trial;
    m_label = MakeLabel(name, trial);
}

CEnvironments::CEnvironments(std::string_view trialFactor, std::string_view environmentFactor)
    : m_trialFactor(trialFactor), m_environmentFactor(environmentFactor)
{
}

bool CEnvironments::Add(const CEnvironment& environment)
{
    // Inactive environments are searched too, so switching one off does not free its label.
    if (FindEnvironment(environment.GetLabel(), false) >= 0)
        return false;
    m_environments.push_back(environment);
    return true;
}

void CEnvironments::AddLevels(const char* const* labels, const double* values, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Given labels win over values, and a null entry becomes an empty name, which is skipped
        // below. Values that agree to 12 significant digits share a name, so Add drops the later
        // one: 1.0 and 1.0000000000001 both give "1".
        std::string name;
        if (labels != nullptr)
            name = labels[i] != nullptr ? labels[i] : "";
        else if (values != nullptr)
            name = FormatString("%.12g", values[i]);
        else
            name = FormatString("%ld", static_cast<long>(i) + 1);
        // An empty label is the level of units without an environment, not an environment.
        if (!name.empty())
            Add(CEnvironment(name, "", true));
    }
}

std::int32_t CEnvironments::CountActive() const
{
    return static_cast<std::int32_t>(std::count_if(m_environments.begin(), m_environments.end(),
                                                   [](const CEnvironment& item) { return item.IsActive(); }));
}

CEnvironment CEnvironments::GetEnvironment(std::int32_t n, bool activeOnly) const
{
    std::int32_t seen = 0;
    for (const CEnvironment& environment : m_environments)
    {
        if (activeOnly && !environment.IsActive())
            continue;
        // With A inactive and B and C active, n = 1 gives C when activeOnly is set and B
        // otherwise. A negative n never matches and ends at the placeholder below.
        if (seen == n)
            return environment;
        ++seen;
    }
    return CEnvironment("", "", true);
}

std::vector<std::string> CEnvironments::GetActiveNames() const
{
    std::vector<std::string> names;
    for (const CEnvironment& environment : m_environments)
    {
        if (environment.IsActive())
            names.push_back(environment.GetName());
    }
    return names;
}

std::int32_t CEnvironments::GetFirstActiveIndex() const
{
    for (std::size_t i = 0; i < m_environments.size(); ++i)
    {
        if (m_environments[i].IsActive())
            return static_cast<std::int32_t>(i);
    }
    // A result of 0 or more is thus no proof that the environment at that position is active.
    return GetCount() - 1;
}

std::string CEnvironments::GetFolderName(std::string_view label) const
{
    const std::string clean = CleanFolderName(label);
    if (clean.empty() || KeepsItsName(label, clean))
        return clean;
    // Unchanged labels reserve their names before any changed label gets one, so an earlier "X/Y"
    // cannot take the folder of a later "X_Y".
    std::set<std::string> taken;
    for (const CEnvironment& environment : m_environments)
        if (KeepsItsName(environment.GetLabel(), CleanFolderName(environment.GetLabel())))
            taken.insert(environment.GetLabel());
    // The labels that were changed take their names in list order; a label not in the list
    // comes last.
    for (const CEnvironment& environment : m_environments)
    {
        const std::string other = CleanFolderName(environment.GetLabel());
        if (other.empty() || KeepsItsName(environment.GetLabel(), other))
            continue;
        // For the list "X/Y", "X\Y", "X_Y" the last is reserved, the first gets "X_Y_" and the
        // second "X_Y_2". Each name has to go into the set before the next environment is handled,
        // or two could share a folder.
        const std::string name = FreeFolderName(other, taken);
        if (environment.GetLabel() == label)
            return name;
        taken.insert(name);
    }
    return FreeFolderName(clean, taken);
}

std::int32_t CEnvironments::FindEnvironment(std::string_view label, bool activeOnly) const
{
    for (std::size_t i = 0; i < m_environments.size(); ++i)
    {
        const CEnvironment& environment = m_environments[i];
        if (activeOnly && !environment.IsActive())
            continue;
        if (environment.GetLabel() == label)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool CEnvironments::IsActive(std::string_view label) const
{
    const std::int32_t position = FindEnvironment(label, false);
    return position >= 0 && m_environments[static_cast<std::size_t>(position)].IsActive();
}

void CEnvironments::SetActive(std::string_view label, bool active)
{
    // The search must include inactive environments, or one that is switched off could not be
    // switched on again. An unknown label is ignored.
    const std::int32_t position = FindEnvironment(label, false);
    if (position >= 0)
        m_environments[static_cast<std::size_t>(position)].SetActive(active);
}

void CEnvironments::SetAllActive(bool active)
{
    for (CEnvironment& environment : m_environments)
        environment.SetActive(active);
}

bool CEnvironments::AreNamesNumeric() const
{
    // Inactive environments are tested as well. A sign or decimal point fails the test, so a level
    // named "2.5" makes the result false.
    const auto isDigits = [](const CEnvironment& environment)
    {
        const std::string& name = environment.GetName();
        return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return std::all_of(m_environments.begin(), m_environments.end(), isDigits);
}

std::string CEnvironments::FormatActiveList(bool useNames, bool quoted) const
{
    std::vector<std::string> items;
    long number = 0;
    for (const CEnvironment& environment : m_environments)
    {
        if (!environment.IsActive())
            continue;
        // With A and C active and B between them inactive, the numbers are "1,2", not "1,3";
        // number k belongs to GetEnvironment(k - 1, true). The quoted flag has no effect on
        // numbers.
        ++number;
        if (!useNames)
            items.push_back(FormatString("%ld", number));
        else
            items.push_back(quoted ? QuoteForEngine(environment.GetName()) : environment.GetName());
    }
    return JoinStrings(items, ",");
}
