#pragma once

// The numeric fields of the option dialogs: real numbers shown with "%.12g", "*" standing for the
// missing value, and the check of an integer dimension field. The text rules are pure functions
// so that they are tested without a window; the field forms read and write a dialog's control.

#include <cstdint>
#include <optional>
#include <string>

namespace toolkit
{
class Dialog;
}

// The missing value of a numeric field; a field showing "*" stands for it.
inline constexpr double kMissingNumber = -1e307;

// The value of a number field's text: the missing value when the text starts with "*", else the
// number at the start of the text (the rest is ignored); the default when the text is empty,
// holds no number at its start, or the number overflows.
double NumberFromFieldText(const std::string& text, double defaultValue);
// "*" for a value at or below the missing value, else the value with "%.12g".
std::string NumberFieldText(double value);
// An unsigned integer field's value: optional leading blanks, then only digits that fit; no
// value otherwise (a sign, letters, an empty text or an overflow).
std::optional<unsigned long> UnsignedFieldValue(const std::string& text);
// A signed integer field's value: optional leading blanks, an optional "-", then only digits,
// within the 32-bit signed range; no value otherwise.
std::optional<long> SignedFieldValue(const std::string& text);
// The message a dimension field's text earns against its bounds, or none when the value is in
// range (then stored in `value`).
std::optional<std::string> DimensionFieldError(const std::string& text, long lowest, long highest,
                                               const char* name, long& value);

// Reads the field's number into `value`. With a field name an empty field shows "Please enter
// the %s." and puts the focus on it, and the result is false. Otherwise true, with the rules of
// NumberFromFieldText. False without an output.
bool GetNumberField(toolkit::Dialog& dialog, int fieldId, double* value, double defaultValue,
                    const char* fieldName);
void SetNumberField(toolkit::Dialog& dialog, int fieldId, double value);
// Checks the unsigned field against lowest and highest; a failure shows its message as an error
// box, puts the focus on the field and returns false. False without an output or a name.
bool CheckDimensionField(toolkit::Dialog& dialog, int fieldId, long* value, long lowest, long highest,
                         const char* name);
// The field's unsigned value when it translates.
std::optional<unsigned long> GetUnsignedField(const toolkit::Dialog& dialog, int fieldId);
// The field's signed value when it translates.
std::optional<long> GetSignedField(const toolkit::Dialog& dialog, int fieldId);
