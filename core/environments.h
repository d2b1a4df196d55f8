#pragma once

// The trial and environment factors of a data configuration with its list of environments.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pugi
{
class xml_node;
}

// One environment: a trial site or a level of the environment factor. The label is the name,
// followed by " - " and the trial when the trial is not empty.
class CEnvironment
{
public:
    CEnvironment(std::string_view name, std::string_view trial, bool active);

    void SetNameAndTrial(std::string_view name, std::string_view trial);

    const std::string& GetLabel() const { return m_label; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetTrial() const { return m_trial; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    bool operator==(const CEnvironment& other) const = default;

private:
    std::string m_label;
    bool m_active;
    std::string m_name;
    std::string m_trial;
};

class CEnvironments
{
public:
    CEnvironments() = default;
    CEnvironments(std::string_view trialFactor, std::string_view environmentFactor);

    void SetTrialFactor(std::string_view name) { m_trialFactor = name; }
    void SetEnvironmentFactor(std::string_view name) { m_environmentFactor = name; }
    const std::string& GetTrialFactor() const { return m_trialFactor; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }

    // Appends unless an environment with the same label exists; true when appended.
    bool Add(const CEnvironment& environment);
    // Adds an active environment with an empty trial for each of `count` factor levels, named
    // labels[i] when labels is given, else values[i] in "%.12g" form when values is given,
    // else i+1. Each array, when given, must hold `count` items. Duplicates and empty labels are
    // skipped.
    void AddLevels(const char* const* labels, const double* values, std::int32_t count);
    // Removes every environment; the factor names stay.
    void Clear() { m_environments.clear(); }

    std::int32_t CountActive() const;
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_environments.size()); }
    bool IsEmpty() const { return m_environments.empty(); }
    const std::vector<CEnvironment>& GetAll() const { return m_environments; }

    // A copy of the n-th environment (0-based), counting only the active ones when activeOnly;
    // an environment with empty name and trial, active, when there is none.
    CEnvironment GetEnvironment(std::int32_t n, bool activeOnly) const;
    // The names (not labels) of the active environments, in order.
    std::vector<std::string> GetActiveNames() const;
    // The position of the first active environment; when none is active the position of the
    // last one; -1 for an empty list.
    std::int32_t GetFirstActiveIndex() const;
    // The position in the whole list of the first environment with that label; with
    // activeOnly, inactive environments are skipped (but counted). -1 when none has it.
    std::int32_t FindEnvironment(std::string_view label, bool activeOnly) const;
    // The folder of the environment's results below a run's base folder, for the label of an
    // environment of this list (or of one that would be appended). The label with "/" and "\"
    // made "_"; empty for "", "." and "..", which cannot name a folder. The name must be free:
    // "Combined" in any case is the combined results' folder, and a label that is a folder name
    // as it stands keeps it. A label whose name is not free gets "_" added, then "_2", "_3", ...
    // until it is, the environments taking their names in list order: with "X_Y" and "X/Y",
    // "X/Y" gets "X_Y_"; "Combined" gets "Combined_".
    std::string GetFolderName(std::string_view label) const;
    // The active flag of the first environment with that label; false when none has it.
    bool IsActive(std::string_view label) const;
    // Sets the active flag of the first environment with that label.
    void SetActive(std::string_view label, bool active);
    void SetAllActive(bool active);
    // True when every name consists of the digits 0 to 9 only (an empty name and an empty
    // list count as numeric).
    bool AreNamesNumeric() const;

    // For each active environment, joined by ",": its name (an engine string when quoted), or
    // with useNames false a running number that counts the active environments only.
    std::string FormatActiveList(bool useNames, bool quoted) const;

    // Equal factor names and, item by item, equal label, active flag, name and trial.
    bool operator==(const CEnvironments& other) const = default;

    // Appends an "Environments" element ("trialname", "name" for the two factors) with one
    // "Environment" ("trial", "name", "active"; not the label) per environment; nothing at all,
    // not even the factor names, for an empty list.
    void WriteXml(pugi::xml_node parent) const;
    // The environments of an "Environments" element. The factor attributes are optional; the
    // environment factor is checked with ValidateStructureName as the "environments factor". At
    // least one "Environment" with "name" and "active" is required ("trial" is optional); each is
    // added through Add, so a repeated label is dropped.
    static CEnvironments ReadXml(pugi::xml_node element);

private:
    std::string m_trialFactor;
    std::string m_environmentFactor;
    std::vector<CEnvironment> m_environments;
};
