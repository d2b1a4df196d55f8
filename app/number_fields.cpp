/*
 * Converts between the text of dialog fields and numbers, and checks integer fields against
 * bounds. The functions on plain strings hold the rules; the ones that take a dialog fetch or set
 * a control's text and pass it through them. Real numbers are read leniently and fall back to a
 * default, while integers are read strictly and yield no value on a stray character. Results reach
 * the caller's output only on success.
 */
#include "app/number_fields.h"

#include "app/dialog_utilities.h"
#include "app/message_boxes.h"
#include "core/format_string.h"
#include "toolkit/dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{

// The longest text a number field gives its reader.
constexpr size_t kNumberTextLength = 98;

} // namespace

double NumberFromFieldText(const std::string& text, double defaultValue)
{
    const std::string limited = text.substr(0, kNumberTextLength);
    // Only a leading asterisk counts. With a blank before it the text goes on to strtod, which
    // finds no number, and the default is returned.
    if (!limited.empty() && limited[0] == '*')
        return kMissingNumber;
    if (limited.empty())
        return defaultValue;
    const char* start = limited.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good number look bad.
    errno = 0;
    const double value = std::strtod(start, &end);
    // "12abc" gives 12, since only the start has to be a number; "abc" leaves end at start and
    // "1e999" sets ERANGE, so both give the default.
    if (end == start || errno == ERANGE || errno == EDOM)
        return defaultValue;
    return value;
}

std::string NumberFieldText(double value)
{
    // The comparison takes in everything from -1e307 down, so negative infinity also shows as "*".
    if (value <= kMissingNumber)
        return "*";
    char text[64];
    // Twelve significant digits are kept, so a value with more does not come back exactly when the
    // field is read again.
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

std::optional<unsigned long> UnsignedFieldValue(const std::string& text)
{
    size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
    // An empty text and one of blanks alone both end here. Blanks are skipped only in front: "12 "
    // fails in the digit loop.
    if (position == text.size())
        return std::nullopt;
    // The field holds a 32-bit unsigned number, as the dialogs' integer fields always did.
    constexpr unsigned long kHighest = std::numeric_limits<std::uint32_t>::max();
    unsigned long value = 0;
    for (; position < text.size(); ++position)
    {
        const char c = text[position];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > kHighest)
            return std::nullopt;
    }
    return value;
}

std::optional<long> SignedFieldValue(const std::string& text)
{
    size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
    const bool negative = position < text.size() && text[position] == '-';
    if (negative)
        ++position;
    // Catches a lone "-" as well as an empty text. A blank after the minus is refused by the digit
    // loop.
    if (position == text.size())
        return std::nullopt;
    // Counted as a magnitude so that the lowest 32-bit value still fits.
    const long long highest = negative ? -static_cast<long long>(std::numeric_limits<std::int32_t>::min())
                                       : std::numeric_limits<std::int32_t>::max();
    long long magnitude = 0;
    for (; position < text.size(); ++position)
    {
        const char c = text[position];
        if (c < '0' || c > '9')
            return std::nullopt;
        // The check follows each digit, so the magnitude is at most 2147483648 before the next one
        // and the product fits a long long. "-2147483648" is accepted, while "2147483648" exceeds
        // the positive limit and is refused.
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > highest)
            return std::nullopt;
    }
    return static_cast<long>(negative ? -magnitude : magnitude);
}

std::optional<std::string> DimensionFieldError(const std::string& text, long lowest, long highest,
                                               const char* name, long& value)
{
    const std::optional<unsigned long> read = UnsignedFieldValue(text);
    if (!read)
        return std::string("Invalid value for dimension.");
    const auto number = static_cast<long>(*read);
    // With bounds 1 and 10, "0" earns "must be greater than 0" and "11" earns "must be less than
    // or equal to 10". For whole numbers, greater than lowest - 1 is the same as at least lowest.
    if (number < lowest)
        return FormatString("The %s must be greater than %ld.", name, lowest - 1);
    if (number > highest)
        return FormatString("The %s must be less than or equal to %ld.", name, highest);
    value = number;
    return std::nullopt;
}

bool GetNumberField(toolkit::Dialog& dialog, int fieldId, double* value, double defaultValue,
                    const char* fieldName)
{
    if (value == nullptr || dialog.FindControl(fieldId) == nullptr)
        return false;
    std::string text;
    if (fieldName != nullptr)
    {
        // With a name the field is required, and a failure returns before the output is touched.
        // The default still applies afterwards to a text that holds no number.
        if (!GetRequiredText(dialog, fieldId, text, fieldName))
            return false;
    }
    else
    {
        text = dialog.ControlText(fieldId);
    }
    *value = NumberFromFieldText(text, defaultValue);
    return true;
}

void SetNumberField(toolkit::Dialog& dialog, int fieldId, double value)
{
    dialog.SetControlText(fieldId, NumberFieldText(value));
}

bool CheckDimensionField(toolkit::Dialog& dialog, int fieldId, long* value, long lowest, long highest,
                         const char* name)
{
    // The name is needed because it fills the %s of the range messages.
    if (value == nullptr || name == nullptr)
        return false;
    long checked = 0;
    if (const std::optional<std::string> error =
            DimensionFieldError(dialog.ControlText(fieldId), lowest, highest, name, checked))
    {
        // The focus is set after the box has returned, so the user lands on the field to correct.
        // Showing the error also raises the count behind CountErrorMessagesShown.
        ShowMessage(*error, kMessageError, &dialog);
        dialog.FocusControl(fieldId);
        return false;
    }
    *value = checked;
    return true;
}

std::optional<unsigned long> GetUnsignedField(const toolkit::Dialog& dialog, int fieldId)
{
    return UnsignedFieldValue(dialog.ControlText(fieldId));
}

std::optional<long> GetSignedField(const toolkit::Dialog& dialog, int fieldId)
{
    return SignedFieldValue(dialog.ControlText(fieldId));
}
