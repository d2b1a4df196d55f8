/*
 * Small builders that give the sheet writers the same spelling for options, READ lines and
 * numbers. Most return a piece of text, empty when the column has nothing to say, which the caller
 * joins to its statement; the Put functions send text to the target at once. Print settings come
 * from the sheet or, failing that, from the global options.
 */
#include "sheet/files/engine_text/statement_parts.h"

#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/records/spreadsheet_options.h"

namespace
{

constexpr int32_t USER_DATE_FORMAT = 40;
constexpr int32_t EXTRA_LENGTH = 200;

} // namespace

void Put_Statement(const std::string& text, Command_Target target)
{
    Append_Command_Text(text.c_str(), 1, 0, target);
}

void Put_Data(const std::string& text, Command_Target target)
{
    Append_Command_Text(text.c_str(), 0, 0, target);
}

// Decided by exclusion: any target value other than these four counts as a file.
bool Is_File_Target(Command_Target target)
{
    return target != COMMAND_TARGET_ENGINE && target != COMMAND_TARGET_OUTPUT &&
           target != COMMAND_TARGET_NOWHERE && target != -3;
}

std::string Iprint_Option(int32_t iprint)
{
    if (iprint == 2)
        return ";IPRINT=extra";
    if (iprint == 1)
        return ";IPRINT=identifier";
    return std::string();
}

// The sheet's own view options win; a null sheet, or one without them, falls back to the global
// setting.
bool Prints_Data_Summary(const Sheet* sheet)
{
    if (sheet && sheet->view_options)
        return sheet->view_options->print_data_summary != 0;
    return Get_Spreadsheet_Options()->print_data_summary != 0;
}

std::string Read_Form(const Sheet* sheet, const char* name)
{
    return (Prints_Data_Summary(sheet) ? "\nREAD " : "\nREAD [PRINT=*] ") + std::string(name) + "\n";
}

// Unlike Read_Form this starts without a newline, so the text before it must have ended its own
// line.
std::string Factor_Read_Form(const Sheet* sheet, const char* name)
{
    return (Prints_Data_Summary(sheet) ? "READ " : "READ [PRINT=*] ") + std::string(name) +
           "; FREPRESENTATION=ordinal\n";
}

std::string Extra_Option(const Column* column)
{
    if (column->description[0] == '\0')
        return std::string();
    // Two characters longer than the length passed to the quoting call; change the two together.
    char quoted[EXTRA_LENGTH + 2];
    Quote_Engine_Text(quoted, column->description, EXTRA_LENGTH);
    return "; EXTRA='" + std::string(quoted) + "'";
}

std::string Decimals_Option(const Column* column)
{
    return column->decimals >= 0 ? "; DECIMALS=" + std::to_string(column->decimals) : std::string();
}

std::string Bounds_Options(const Column* column)
{
    // The missing value stands for "no bound", so a bound is written only when strictly above it.
    // A column without a sheet is measured against the default missing value.
    const double missing = column->sheet ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
    std::string text;
    if (column->minimum > missing)
        text += "; MIN=" + Format_Double(column->minimum, std::chars_format::general, 15);
    if (column->maximum > missing)
        text += "; MAX=" + Format_Double(column->maximum, std::chars_format::general, 15);
    return text;
}

std::string Date_Option(const Column* column)
{
    if (column->format != FORMAT_DATE)
        return std::string();
    // This code stands for a user-defined picture, so the option text comes from
    // Write_Date_Representation and not from the number; code 5, say, gives "; DREP=5".
    if (column->date_format == USER_DATE_FORMAT)
    {
        std::string drep;
        Write_Date_Representation(&drep);
        return drep;
    }
    return "; DREP=" + std::to_string(column->date_format);
}

std::string Engine_Number(double value, double missing)
{
    char text[40];
    const int32_t length = Format_Engine_Number(text, value, missing);
    // The length includes the closing blank: "2.5 " has length 4 and gives "2.5". The test for 0
    // keeps the subtraction from going negative and turning into a huge size.
    return std::string(text, static_cast<std::size_t>(length > 0 ? length - 1 : 0));
}

bool Converts_Dates(Column* column)
{
    return column->format == FORMAT_DATE && column->date_base == 0 && !Is_Time_Column(column);
}

void Put_Number(double value, double missing, bool convert, bool temp_missing, Command_Target target)
{
    // Conversion works on the local copy and must come before formatting. The blank that ends the
    // text is kept here, since it separates this value from the next: a temporarily missing 2.5
    // goes out as "*2.5 ".
    if (convert)
        Excel_Date_To_Engine(&value, missing);
    char text[40];
    Format_Engine_Number(text, value, missing);
    Put_Data(temp_missing ? "*" + std::string(text) : std::string(text), target);
}
