/*
 * Changes columns to variates or factors. Convert_Columns picks the columns and hands them one by
 * one to To_Variate or To_Factor, which go through Change_Column_Type, or through Text_to_Variate
 * for texts read as dates. For a column selection it also holds one undo group around the whole
 * run, and a cancelled date question ends the run but keeps the columns already converted.
 */
#include "sheet/commands/convert_columns.h"

#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <cstdio>
#include <vector>

namespace
{

// The undo group of a type conversion, of one column or of the selected ones.
constexpr uintptr_t GROUP_TYPE_CONVERSION = 23;

// Gives the date test access by row to the column's linked cells. It holds the cells' text
// pointers, not copies, so it is good only until the conversion changes the column. Text does not
// check the row, which must be below Count.
class Column_Texts : public Date_Text_Source
{
public:
    explicit Column_Texts(Column* column)
    {
        for (Cell_Node* node = column->value_first; node; node = node->next)
            m_texts.push_back(node->value.text);
    }
    long Count() const override { return static_cast<long>(m_texts.size()); }
    const char* Text(long row) const override
    {
        const char* text = m_texts[static_cast<std::size_t>(row)];
        // A null and an empty text both count as no text.
        return text && *text ? text : nullptr;
    }

private:
    std::vector<const char*> m_texts;
};

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT;
}

enum class Outcome
{
    done,
    stop, // the user cancelled: no further column
};

Outcome To_Variate(Column* column, bool several)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (column->column_type == COLUMN_FACTOR)
    {
        Change_Column_Type(column, COLUMN_FACTOR, COLUMN_VARIATE, options->ignore_text_case,
                           options->ignore_blanks, options->sort_levels, -1.0);
        return Outcome::done;
    }
    // Other types, variates among them, are left alone and reported as done, so that the run goes
    // on to the next column.
    if (!Is_Text_Kind(column->column_type))
        return Outcome::done;
    Sheet* sheet = column->sheet;
    const Column_Texts texts(column);
    // A format of 0 means that the texts do not look like dates, and no question is asked.
    const int format =
        Find_Date_Format(texts, column->date_base, sheet->missing_value, column->date_format, 0, 0, 0);
    bool as_dates = false;
    if (format != 0)
    {
        // The fixed words take 63 characters, so 80 beyond NAME_LENGTH leaves room for them and
        // the terminator.
        char question[NAME_LENGTH + 80];
        std::snprintf(question, sizeof question,
                      "The text in %s look like dates\nDo you want to read them as dates?", column->name);
        const int answer =
            Ask_Sheet_Question(question, several ? QUESTION_YES_NO_CANCEL : QUESTION_YES_NO, 1);
        if (several && answer == ANSWER_CANCEL)
            return Outcome::stop;
        // Answering No does not keep the text: the column still becomes a variate, only without
        // the date format.
        as_dates = answer == ANSWER_YES;
    }
    if (!as_dates)
    {
        Change_Column_Type(column, column->column_type, COLUMN_VARIATE, options->ignore_text_case,
                           options->ignore_blanks, options->sort_levels, -1.0);
    }
    else if (!column->is_protected && !sheet->is_protected)
    {
        // This branch calls Text_to_Variate directly, so it makes its own protection test and undo
        // group. With a protected column or sheet nothing is converted.
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
        Set_Column_Changed(column, 1);
        Text_to_Variate(column, 1, format);
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
    }
    Get_Sheet_Grid().Redraw_Column(sheet, column->position);
    return Outcome::done;
}

void To_Factor(Column* column, bool several)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int32_t type = column->column_type;
    if (type != COLUMN_VARIATE && !Is_Text_Kind(type))
        return;
    Sheet* sheet = column->sheet;
    // With several columns the group is already open in Convert_Columns; a single text column gets
    // no group here.
    const bool own_group = !several && type == COLUMN_VARIATE;
    if (own_group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Change_Column_Type(column, type, COLUMN_FACTOR, options->ignore_text_case, options->ignore_blanks,
                       options->sort_levels, -1.0);
    if (own_group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
}

} // namespace

void Convert_Columns(Sheet* sheet, bool to_factor)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // A live link lifts both the view-only and the vector sheet condition.
    const bool live_link = sheet->dde_linked && sheet->dde_active;
    if (!live_link && (sheet->view_only || sheet->sheet_type != SHEET_VECTOR))
        return;
    Column* current = Get_Column_Pointer(sheet, sheet->focus_column);
    if (!current || current->column_type == COLUMN_ROW_LABEL)
        return;

    std::vector<Column*> columns;
    // When the current column is not part of the selection, only the current column is converted
    // and the selection is ignored.
    const bool several = sheet->selection_mode == SELECT_COLUMNS && current->selected;
    if (several)
    {
        // Gathered before the first conversion, so the walk along next does not depend on what a
        // conversion does to the list.
        for (Column* column = sheet->first_column; column; column = column->next)
            if (column->selected && !column->is_protected && column->column_type != COLUMN_ROW_LABEL)
                columns.push_back(column);
    }
    else if (!current->is_protected)
    {
        columns.push_back(current);
    }
    // Leaving before the group is opened keeps an empty step out of the undo ring.
    if (columns.empty())
        return;

    if (several)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    for (Column* column : columns)
    {
        if (to_factor)
            To_Factor(column, several);
        else if (To_Variate(column, several) == Outcome::stop)
            break;
    }
    // Reached after a cancel too, since the loop breaks instead of returning; the group opened
    // above must be closed on that path as well.
    if (several)
    {
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
        Clear_Selection(sheet);
    }
}
