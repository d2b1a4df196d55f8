/*
 * Walks a list of names and a Sheet's columns side by side, letting each name first convert its
 * column and then rename it. Dates and times go through To_Dates, which converts only if
 * Find_Date_Format recognises the column's texts; the other types go straight to
 * Change_Column_Type. The markers have to be read from the full name before they are stripped for
 * the rename.
 */
#include "sheet/formats/dde/dde_link_names.h"

#include "sheet/formats/csv/text_import.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <cstdio>
#include <cstring>

namespace
{

// The texts of a text column, for the date-format guess.
class Link_Column_Texts : public Date_Text_Source
{
public:
    explicit Link_Column_Texts(Column* column)
    {
        for (Cell_Node* node = column->value_first; node; node = node->next)
            m_texts.push_back(node->value.text);
    }
    long Count() const override { return static_cast<long>(m_texts.size()); }
    const char* Text(long row) const override
    {
        // An empty text is given as null, the same as a cell without text. The row counts from 0
        // and must be below Count().
        const char* text = m_texts[static_cast<size_t>(row)];
        return text && *text ? text : nullptr;
    }

private:
    // Borrowed from the column's cells, not copied, so they must not be read once the column has
    // been converted.
    std::vector<const char*> m_texts;
};

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT;
}

// Leaves a column that is not text as it is. A format of 0 means that none was found, and the
// column then stays text.
void To_Dates(Sheet* sheet, Column* column, bool times)
{
    if (!Is_Text_Kind(column->column_type))
        return;
    const Link_Column_Texts texts(column);
    const int format =
        Find_Date_Format(texts, column->date_base, sheet->missing_value,
                         times ? 36 : Get_Text_Import_Settings().Date_Format, 0, 1, times ? 1 : 0);
    if (format != 0)
        Text_to_Variate(column, 1, format);
}

} // namespace

void Apply_DDE_Link_Names(Sheet* sheet, const std::vector<std::string>& names)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int16_t ignore_case = options ? options->ignore_text_case : 1;
    const int16_t ignore_blanks = options ? options->ignore_blanks : 1;
    const int16_t sort_levels = options ? options->sort_levels : 1;
    // The walk starts at the node after first_column, so names[0] belongs to that second node. It
    // stops at the shorter of the two lists, and an empty name uses up its column without changing
    // it.
    Column* column = sheet->first_column->next;
    for (size_t i = 0; i < names.size() && column; ++i, column = column->next)
    {
        const std::string& name = names[i];
        if (name.empty())
            continue;
        // The first marker that matches in this chain wins, so ":d" beats "$". The "!" test stands
        // outside the chain: "Site$!" makes the column text and then a factor, with the column's
        // type read afresh for the second step.
        if (name.find(":d") != std::string::npos || name.find(":D") != std::string::npos)
            To_Dates(sheet, column, false);
        else if (name.find(":t") != std::string::npos || name.find(":T") != std::string::npos)
            To_Dates(sheet, column, true);
        else if (name.find('$') != std::string::npos)
            Change_Column_Type(column, column->column_type, COLUMN_TEXT, ignore_case, ignore_blanks,
                               sort_levels, -1.0);
        else if (name.find('#') != std::string::npos)
            Change_Column_Type(column, column->column_type, COLUMN_VARIATE, ignore_case, ignore_blanks,
                               sort_levels, -1.0);
        if (name.find('!') != std::string::npos)
            Change_Column_Type(column, column->column_type, COLUMN_FACTOR, ignore_case, ignore_blanks,
                               sort_levels, -1.0);
        char plain[NAME_LENGTH + 1];
        std::snprintf(plain, sizeof plain, "%s", name.c_str());
        // Has to run before Strip_Type_Markers, which takes the marker out of the text.
        Apply_Decimals_Marker(column, plain);
        Strip_Type_Markers(plain);
        if (*plain && std::strcmp(plain, column->name) != 0)
            Rename_Column(column, plain, 1);
    }
}
