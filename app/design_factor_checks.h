#pragma once

// The checks a new field-trial data configuration passes before the data dialog keeps it: each
// design factor name becomes one data structure in the engine, so no factor may be named like a
// trait and no two factors may share a name. A clash is reported in one error box on the data
// dialog, with the focus on the control whose choice is at fault.

#include <cstdint>
#include <string>

class CSEAPipeline;
class CTraits;

namespace toolkit
{
class Dialog;
}

// Control ids of the data dialog that the checks focus.
inline constexpr int kChosenTraitsControl = 3211;
inline constexpr int kLinesControl = 2846;
inline constexpr int kTestersControl = 2847;
inline constexpr int kReplicatesControl = 3212;
inline constexpr int kSubBlocksControl = 3142;
inline constexpr int kColumnsControl = 3214;

// True when a clash was found and reported, false when every name is acceptable. Throws
// CQXException "Invalid arguments checking for duplicate names" when either argument is null.
bool CheckDesignFactors(const CSEAPipeline* configuration, toolkit::Dialog* dialog);

// 1 when the name is empty or names no trait; otherwise reports "The name of the <label>
// (<name>) must not be in\nthe list of traits.\n", focuses the control and returns 0.
std::int16_t CheckFactorNotTrait(toolkit::Dialog& dialog, int controlId, const CTraits& traits,
                                 const std::string& name, const std::string& label);

// 1 unless both names are non-empty and equal; otherwise reports "The name of the <label>
// (<name>) must not be the\nsame as the <otherLabel>.\n", focuses the control and returns 0.
std::int16_t CheckFactorNamesDiffer(toolkit::Dialog& dialog, int controlId, const std::string& name,
                                    const std::string& label, const std::string& otherName,
                                    const std::string& otherLabel);
