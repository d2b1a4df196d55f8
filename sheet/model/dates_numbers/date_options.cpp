/*
 * Carries the spreadsheet's date choices into state that the date and number routines share.
 * Apply_Date_Options copies the options into the common settings, so a later change of the options
 * takes effect once it runs again. Format_Column_Number goes through Use_Column_Date_Settings
 * before it writes, which leaves the base and format of the last date column in force.
 */
#include "sheet/model/dates_numbers/date_options.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"

namespace
{

void Send_To_Shell(const char* text, int kind)
{
    Get_Spreadsheet_Shell().ShowMessage(text, kind, nullptr);
}

// An empty option leaves the name the settings already hold, so blanking an option does not blank
// the name.
void Copy_Name(std::string* to, const char* from)
{
    if (from[0] != '\0')
        *to = from;
}

} // namespace

void Apply_Date_Options()
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    Date_Settings* settings = Get_Date_Settings();
    for (int m = 0; m < 12; ++m)
    {
        Copy_Name(&settings->month_names[m], options->month_names[m]);
        Copy_Name(&settings->month_abbreviations[m], options->abbreviated_month_names[m]);
    }
    for (int d = 0; d < 7; ++d)
        Copy_Name(&settings->day_names[d], options->day_names[d]);
    settings->user_date_format = options->user_date_format;
    settings->has_user_date_format = true;
    settings->years_in_2000s = options->years_in_2000s;
    settings->day_for_month_year = options->day_for_mmm_yy;
    settings->no_seconds_in_times = options->no_seconds_in_times != 0;
    Set_Date_Message_Handler(&Send_To_Shell);
}

void Use_Column_Date_Settings(Column* column)
{
    if (!Is_Live_Column(column) || column->format != DISPLAY_DATE)
        return;
    // Format 0 stands for not chosen yet. The defaults are stored in the column, so a nonzero
    // default stays with it when the options change later.
    if (column->date_format == 0)
    {
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        column->date_base = options->gregorian_dates;
        column->date_format = options->date_format;
    }
    Set_Date_Base(column->date_base);
    Set_Date_Format(column->date_format);
}

void Format_Column_Number(std::string* out, Column* column, double x)
{
    if (out == nullptr)
        return;
    if (!Is_Live_Column(column))
    {
        out->clear();
        return;
    }
    Use_Column_Date_Settings(column);
    const double missing = Is_Live_Sheet(column->sheet) ? column->sheet->missing_value : DATE_MISSING_VALUE;
    Format_Number(out, x, column->format, column->decimals, missing);
}
