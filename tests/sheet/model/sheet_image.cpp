/*
 * Writes the state of a sheet as text, so that two states can be compared as strings and a
 * difference can be read directly. Sheet_Image writes the sheet's own fields, its rows and its
 * saved restrictions, then each column through Column_Image, and last the notes on the sheet's
 * page. Pointers are written as the content or position they lead to, never as addresses, so
 * separate sheets with equal content give equal text. The sheet is only read.
 */
#include "sheet_image.h"

#include "sheet/model/factors/level_lists.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/rows/saved_restrictions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{

// Seventeen significant digits tell any two different doubles apart: 0.1 is written as
// 0.10000000000000001. The longest result takes about 24 characters, so the buffer has room to
// spare.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A text that fills its whole field has no terminating zero, so the length is limited by the size
// of the field.
std::string Bounded(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

void Column_Image(std::ostringstream& out, const Column* column)
{
    // The calculation may be null and is then written as an empty text. A colour source is given
    // by its position, with 0 also standing for none.
    out << "column " << column->position << " type " << column->column_type << " name '" << column->name
        << "' description '" << Bounded(column->description, sizeof column->description) << "'\n"
        << "  width " << column->width << " format " << column->format << " decimals " << column->decimals
        << " justification " << column->justification << " date " << column->date_base << "/"
        << column->date_format << " hidden " << column->hidden << " protected " << column->is_protected
        << " iprint " << column->iprint << " characters " << column->characters << "\n"
        << "  bounds " << Number(column->minimum) << " " << Number(column->maximum) << " level_value "
        << Number(column->level_value) << " label '" << column->column_label << "' calculation '"
        << (column->calculation ? column->calculation : "") << "' mode " << column->calculation_mode << "\n"
        << "  colours " << column->column_text_colour << " " << column->column_background << " cell colours "
        << column->colour_count << " source " << (column->colour_source ? column->colour_source->position : 0)
        << "\n";
    // The level fields are written for factors only, so whatever they hold in other columns cannot
    // make two images differ.
    if (column->column_type == COLUMN_FACTOR)
    {
        out << "  levels " << column->nlevels << " display " << column->level_display << " level format "
            << column->level_format << " reference " << column->reference_level << "\n  level values";
        for (double value : Read_Level_Values(column))
            out << " " << Number(value);
        out << "\n  labels";
        for (const std::string& label : Read_Labels(column))
            out << " '" << label << "'";
        out << "\n  level colours";
        // Level colours are optional; without them the heading is still written, with nothing
        // after it.
        for (int32_t i = 0; column->level_colours && i < column->nlevels; ++i)
            out << " " << column->level_colours[i];
        out << "\n";
    }
    out << "  values " << column->value_count << ":";
    int32_t row = 0;
    // The column type decides which member of a node's value is read; reading the other one would
    // take a number for a pointer or the reverse.
    const bool text = Is_Text_Column_Type(column->column_type);
    // The walk stops at the end of the chain or at value_count, whichever comes first. A chain
    // that is too short therefore shows as fewer values than the count written before them.
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
    {
        if (text)
            out << " '" << (node->value.text ? node->value.text : "") << "'";
        else
            out << " " << Number(node->value.number);
    }
    out << "\n";
}

// A vector or scalar sheet has no structure of its own: its structure name is not its state.
bool Has_Structure_Name(const Sheet* sheet)
{
    return sheet->sheet_type != SHEET_VECTOR && sheet->sheet_type != SHEET_SCALARS;
}

} // namespace

// With `selection` off the selected marks of rows are left out, so sheets that differ only in
// those marks give the same image. A null sheet gives a fixed text instead of failing.
std::string Sheet_Image(const Sheet* sheet, bool selection)
{
    std::ostringstream out;
    if (!sheet)
        return "no sheet\n";
    // The structure name and the margin level are written only where they apply; otherwise an
    // empty text or 0 takes their place, so leftover values do not count as a difference.
    out << "sheet type " << sheet->sheet_type << " rows " << sheet->row_count << " columns "
        << sheet->column_count << " label columns " << sheet->label_column_count << " missing "
        << Number(sheet->missing_value) << "\n"
        << "structure '" << (Has_Structure_Name(sheet) ? sheet->structure_name : "") << "' page '"
        << sheet->page_name << "' protected " << sheet->is_protected << " frozen " << sheet->frozen_count
        << "\n"
        << "table ways " << sheet->table_ways << " kind " << sheet->table_kind << " margins "
        << sheet->has_margins << " in columns " << sheet->tables_in_columns << " margin '"
        << sheet->margin_name << "' level " << (sheet->has_margins ? sheet->margin_level : 0) << "\n"
        << "column factor '" << sheet->row_factor_name << "' '" << sheet->column_factor_description
        << "' kind " << sheet->row_factor_kind << " number " << sheet->row_factor_number << " decimals "
        << sheet->row_factor_decimals << " labels " << sheet->use_column_labels << "\n"
        << "restriction active " << sheet->restriction_active << " count " << sheet->restricted_count
        << " shown " << sheet->show_restricted << "\nrows:";
    int32_t row = 0;
    // A row at position 3 that is both restricted and selected is written as "3rs", or as "3r"
    // when the selection is not wanted.
    for (const Row_Record* record = sheet->first_row; record; record = record->next, ++row)
        out << " " << record->position << (record->restricted ? "r" : "")
            << (selection && record->selected ? "s" : "");
    out << "\n";
    // Only the set flags are listed, by index from 0: flags 0, 1, 0, 1 give " 1 3". A restriction
    // without flags still shows its name and row count.
    for (int32_t k = 0; sheet->saved_restrictions && k < sheet->saved_restriction_count; ++k)
    {
        const Saved_Restriction& saved = sheet->saved_restrictions[k];
        out << "saved restriction '" << saved.name << "' rows " << saved.row_count << ":";
        for (int32_t i = 0; saved.flags && i < saved.row_count; ++i)
            if (saved.flags[i])
                out << " " << i;
        out << "\n";
    }
    for (const Column* column = sheet->first_column; column; column = column->next)
        Column_Image(out, column);
    // The note list covers all pages, so notes of other pages are passed over; the rest keep the
    // order of the list.
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
    {
        const Cell_Note& note = Get_Cell_Notes()[i];
        // The text is taken by its stored length, not up to a zero. A negative length is raised to
        // 0 first, since converting it to an unsigned size would ask for an enormous string.
        if (note.page == sheet->page_index)
            out << "note " << note.row << "," << note.column << " '"
                << (note.text
                        ? std::string(note.text, static_cast<std::size_t>(std::max(note.text_length, 0)))
                        : "")
                << "' kind " << note.text_kind << " window " << note.window_rect.top << ","
                << note.window_rect.left << "," << note.window_rect.bottom << "," << note.window_rect.right
                << "\n";
    }
    return out.str();
}
