/*
 * Decides whether a column shows a time of day rather than a date, from its format code, its
 * largest value and, for the user-defined format, the codes in the pattern. Is_Time_Column judges
 * one column; the other two functions walk a chain of columns or the pages of a workbook and stop
 * at the first column that settles the answer. Nothing is remembered between calls, so a changed
 * option takes effect at the next call.
 */
#include "sheet/model/dates_numbers/time_columns.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/storage/cell_text.h"

#include <cctype>

namespace
{

constexpr int32_t USER_DATE_FORMAT = 40;

// Whether the user-defined pattern shows a time of day and no part of a date.
bool Pattern_Is_Time_Only(const char* pattern)
{
    bool time_code = false;
    for (const char* p = pattern; *p != '\0'; ++p)
    {
        // A '&' at the very end has no code letter after it. Without this test the step below
        // would land on the terminator and the loop would run on past the text.
        if (*p != '&' || p[1] == '\0')
            continue;
        switch (std::toupper(static_cast<unsigned char>(*++p)))
        {
        case 'E':
        case 'H':
        case 'O':
        case 'S':
        case 'T':
        case 'U':
            time_code = true;
            break;
        case 'A':
        case 'C':
        case 'D':
        case 'M':
        case 'N':
        case 'W':
        case 'Y':
            // One date code settles it whatever came before: "&H &D" gives false although it holds
            // an hour code.
            return false;
        default:
            break;
        }
    }
    return time_code;
}

} // namespace

int16_t Is_Time_Column(Column* column)
{
    if (!Is_Live_Column(column) || column->format != FORMAT_DATE || column->date_format <= 35)
        return 0;
    // A column without values says nothing against being a time column.
    double smallest = 0.0;
    double largest = 0.0;
    if (Get_Column_Range(column, &smallest, &largest) &&
        largest > Get_Spreadsheet_Options()->small_time_limit)
        return 0;
    if (column->date_format == USER_DATE_FORMAT &&
        !Pattern_Is_Time_Only(Get_Spreadsheet_Options()->user_date_format))
        return 0;
    return 1;
}

int16_t Has_Non_Time_Column(Column* first_column)
{
    for (Column* column = first_column; column; column = column->next)
        if (!Is_Time_Column(column))
            return 1;
    return 0;
}

int16_t Book_Has_Time_Column(Book* book)
{
    if (!Is_Live_Book(book) || !book->pages)
        return 0;
    for (int32_t page = 0; page < book->page_count; ++page)
    {
        Sheet* sheet = book->pages[page];
        if (!Is_Live_Sheet(sheet))
            continue;
        for (Column* column = sheet->first_column; column; column = column->next)
            if (column->format == FORMAT_DATE && column->date_format > 35 && column->date_base == 0 &&
                Is_Time_Column(column))
                return 1;
    }
    return 0;
}
