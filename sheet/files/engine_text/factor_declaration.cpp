/*
 * Writes a factor column as a FACTOR statement, either whole or cut down to the rows of a mask.
 * Both writers gather level values and labels first, choose by the number of levels between
 * writing the lists inside the statement and sending them ahead as _levels_ and _labels_, and then
 * close the option bracket with the reference level and the name. The subset writer renumbers the
 * levels and goes on to write the data, while the whole declaration stops after the statement.
 * Neither makes the final Append_Command_Text call itself, so the caller ends the sequence.
 */
#include "sheet/files/engine_text/factor_declaration.h"

#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/files/engine_text/statement_parts.h"
#include "sheet/files/engine_text/structure_marks.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Room for a label of LABEL_LENGTH characters in which every one is doubled.
constexpr int32_t QUOTED_LABEL = 2 * LABEL_LENGTH;

// Gives the largest number of levels whose lists are still written inside the FACTOR statement.
// Each caller passes its own limit for a factor with neither values nor labels, because only the
// subset writer has a list to write in that case.
int32_t Inline_Limit(bool values, bool labels, int32_t neither)
{
    if (values && labels)
        return 30;
    if (values)
        return 57;
    if (labels)
        return 61;
    return neither;
}

std::string Quoted(const std::string& text)
{
    char quoted[QUOTED_LABEL + 2];
    Quote_Engine_Text(quoted, text.c_str(), QUOTED_LABEL);
    return "'" + std::string(quoted) + "'";
}

// The level values for the levels 1..count: a value that is missing, or not held, is the
// level's ordinal, since it cannot stand for a level.
std::vector<double> Level_Values(const Column* column, int32_t count, double missing)
{
    std::vector<double> values = Read_Level_Values(column);
    // A short list is padded with the missing value, which the loop then turns into ordinals: 10
    // and 20 held for 4 levels give 10, 20, 3, 4.
    values.resize(static_cast<std::size_t>(count), missing);
    for (int32_t i = 0; i < count; ++i)
        if (!(values[static_cast<std::size_t>(i)] > missing))
            values[static_cast<std::size_t>(i)] = i + 1;
    return values;
}

// The labels for the levels 1..count; an empty label becomes "<n>", in the column too.
std::vector<std::string> Labels(Column* column, int32_t count)
{
    std::vector<std::string> labels(static_cast<std::size_t>(count));
    Cell_Node* node = column->labels;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string label = node && node->value.text ? node->value.text : "";
        if (label.empty())
        {
            label = "<" + std::to_string(i + 1) + ">";
            // Writes up to LABEL_LENGTH + 1 bytes into the cell's own text, so that buffer must be
            // at least that large. A level without a node or text gets its label only in the
            // returned list.
            if (node && node->value.text)
                std::snprintf(node->value.text, LABEL_LENGTH + 1, "%s", label.c_str());
        }
        labels[static_cast<std::size_t>(i)] = label;
        if (node)
            node = node->next;
    }
    return labels;
}

// The NVALUES count and the numbers up to the ':' come from the same vector, so they agree. This
// has to be written before the FACTOR statement that refers to #_levels_.
void Declare_Levels(const Sheet* sheet, const std::vector<double>& values, Command_Target target)
{
    Put_Statement("DELETE [REDEFINE=yes] _levels_\nVARIATE [NVALUES=", target);
    Put_Statement(std::to_string(values.size()) + (Prints_Data_Summary(sheet)
                                                       ? "] _levels_\nREAD _levels_\n"
                                                       : "] _levels_\nREAD [PRINT=*] _levels_\n"),
                  target);
    for (double value : values)
        Put_Number(value, sheet->missing_value, false, false, target);
    Put_Data(":\n", target);
}

void Declare_Labels(const Sheet* sheet, const std::vector<std::string>& labels, Command_Target target)
{
    Put_Statement("DELETE [REDEFINE=yes] _labels_\nTEXT [NVALUES=", target);
    Put_Statement(std::to_string(labels.size()) + (Prints_Data_Summary(sheet)
                                                       ? "] _labels_\nREAD _labels_\n"
                                                       : "] _labels_\nREAD [PRINT=*] _labels_\n"),
                  target);
    for (const std::string& label : labels)
        Put_Data(Quoted(label) + " ", target);
    Put_Data(":\n", target);
}

// Both callers pass at least one value; an empty vector would leave the list as !().
void Put_Value_List(const std::vector<double>& values, double missing, Command_Target target)
{
    Put_Statement("; LEVELS=!(", target);
    for (std::size_t i = 0; i < values.size(); ++i)
        Put_Statement((i > 0 ? "," : "") + Engine_Number(values[i], missing), target);
    Put_Statement(")", target);
}

// The comma leads each further label, so that no line ends between two quoted texts with a
// comma (the form of one string split over two lines).
void Put_Label_List(const std::vector<std::string>& labels, Command_Target target)
{
    Put_Statement("; LABELS=!t(", target);
    for (std::size_t i = 0; i < labels.size(); ++i)
        Put_Statement((i > 0 ? "," : "") + Quoted(labels[i]), target);
    Put_Statement(")", target);
}

// A nameless column at position 3 is declared as F3.
std::string Name_Part(const Column* column)
{
    return column->name[0] != '\0' ? std::string(column->name) : "F" + std::to_string(column->position);
}

// These options follow the structure's name, so the option bracket must be closed before them; the
// newline ends the statement.
std::string Trailing_Options(const Column* column)
{
    std::string text = Decimals_Option(column) + Extra_Option(column);
    if (column->characters > 0)
        text += "; CHARACTERS=" + std::to_string(column->characters);
    return text + Date_Option(column) + "\n";
}

bool Is_Temp_Missing_Cell(const Column* column, int32_t row)
{
    return column->sheet->has_cell_notes && Is_Temp_Missing(column->sheet, row, column->position);
}

} // namespace

int Write_Factor_Declaration(Column* column, int32_t nvalues, Command_Target target)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    const Sheet* sheet = column->sheet;
    const int32_t levels = column->nlevels > 0 ? column->nlevels : 2;
    // The held counts are either the full number of levels or 0, so they serve both as flags and
    // as list lengths. A column with values for only some levels still gets a full list from
    // Level_Values.
    const int32_t held_values = column->nlevel_values > 0 ? levels : 0;
    const int32_t held_labels = column->nlabels > 0 ? levels : 0;
    const int32_t limit = Inline_Limit(held_values > 0, held_labels > 0, 1000000);
    const std::vector<double> values = Level_Values(column, held_values, sheet->missing_value);
    const std::vector<std::string> labels = Labels(column, held_labels);
    const std::string count_option =
        sheet->sheet_type == SHEET_TABLE
            ? std::string()
            : (nvalues > 0 ? "; NVALUES=" + std::to_string(nvalues) : "; NVALUES=*");
    // One limit decides for both lists: 40 levels with values and labels exceed 30, so both go
    // ahead of the statement, while 40 levels with values alone stay within 57 and are written
    // inline.
    if (limit < levels)
    {
        if (held_values)
            Declare_Levels(sheet, values, target);
        if (held_labels)
            Declare_Labels(sheet, labels, target);
        Put_Statement("FACTOR [MODIFY=no" + count_option, target);
        if (limit < held_values)
            Put_Statement("; LEVELS=!(#_levels_)", target);
        if (limit < held_labels)
            Put_Statement("; LABELS=!t(#_labels_)", target);
    }
    else
    {
        Put_Statement("FACTOR [MODIFY=no" + count_option, target);
        if (held_values)
            Put_Value_List(values, sheet->missing_value, target);
        else
            Put_Statement("; LEVELS=" + std::to_string(levels), target);
        if (held_labels)
            Put_Label_List(labels, target);
    }
    const int32_t reference =
        column->reference_level >= 1 && column->reference_level <= levels ? column->reference_level : 1;
    Put_Statement(Iprint_Option(column->iprint) + "; REFERENCE=" + std::to_string(reference) + "] " +
                      Name_Part(column),
                  target);
    Put_Statement(Trailing_Options(column), target);
    return 1;
}

int Write_Subset_Factor(Column* column, Command_Target target, int32_t /*dropped_rows*/,
                        const int32_t* row_mask)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || !row_mask)
        return 0;
    Sheet* sheet = column->sheet;
    const int32_t levels = column->nlevels;
    const int32_t rows = std::min(column->value_count, sheet->row_count);

    // Which levels occur in the rows written, and their new numbers.
    std::vector<int32_t> used(static_cast<std::size_t>(std::max(levels, 0)) + 1, 0);
    {
        const Cell_Node* node = column->value_first;
        for (int32_t row = 0; node && row < rows; ++row, node = node->next)
        {
            // The range is tested before rounding, and a number within 1..levels rounds to an
            // index in that same range. Temporarily missing cells are not left out here, so their
            // level is kept.
            const double level = node->value.number;
            if (row_mask[row] && level >= 1 && level <= levels)
                used[static_cast<std::size_t>(std::lround(level))] = 1;
        }
    }
    std::vector<int32_t> renumbered(used.size(), 0);
    int32_t kept = 0;
    // With levels 1, 3 and 4 of 5 in use, renumbered holds 1, 2 and 3 for them and stays 0 for
    // levels 2 and 5.
    for (int32_t level = 1; level <= levels; ++level)
        if (used[static_cast<std::size_t>(level)])
            renumbered[static_cast<std::size_t>(level)] = ++kept;

    // NVALUES counts the rows actually written, which are the rows of the mask.
    const int32_t written = row_mask[sheet->row_count];
    const std::string count_option =
        column->value_count > 0 ? "; NVALUES=" + std::to_string(written) : "; NVALUES=*";
    // No level occurs in the rows, so a single level is declared; each value is then written as a
    // star and the reference level is 1.
    if (kept == 0)
        Put_Statement("FACTOR [NVALUES=" + std::to_string(written) + "; LEVELS=1", target);
    else
    {
        const bool with_values = column->nlevel_values > 0;
        const bool with_labels = column->nlabels > 0;
        const std::vector<double> all_values = Level_Values(column, levels, sheet->missing_value);
        const std::vector<std::string> all_labels =
            with_labels ? Labels(column, levels) : std::vector<std::string>();
        std::vector<double> values;
        std::vector<std::string> labels;
        for (int32_t level = 1; level <= levels; ++level)
        {
            if (!used[static_cast<std::size_t>(level)])
                continue;
            // Without level values the old number becomes the value, so used levels 1, 3 and 4 are
            // declared as LEVELS=!(1,3,4) while the data hold 1, 2 and 3.
            values.push_back(with_values ? all_values[static_cast<std::size_t>(level - 1)] : level);
            if (with_labels)
                labels.push_back(all_labels[static_cast<std::size_t>(level - 1)]);
        }
        // A list of values is written here even when the column holds none, so the fallback limit
        // is 100 where the whole declaration passes 1000000.
        const int32_t limit = Inline_Limit(with_values, with_labels, 100);
        if (limit < kept)
        {
            Declare_Levels(sheet, values, target);
            if (with_labels)
                Declare_Labels(sheet, labels, target);
            Put_Statement("FACTOR [MODIFY=no" + count_option + "; LEVELS=!(#_levels_)", target);
            if (with_labels)
                Put_Statement("; LABELS=!t(#_labels_)", target);
        }
        else
        {
            Put_Statement("FACTOR [MODIFY=no" + count_option, target);
            Put_Value_List(values, sheet->missing_value, target);
            if (with_labels)
                Put_Label_List(labels, target);
        }
    }
    std::string iprint;
    if (column->iprint == 2)
        iprint = "; IPRINT=extra";
    else if (column->iprint == 1)
        iprint = "; IPRINT=identifier";
    const int32_t old_reference = column->reference_level;
    // The reference follows its level into the new numbering: with levels 1, 3 and 4 used, an old
    // reference of 3 becomes 2, and one of 2 falls back to 1.
    const int32_t reference =
        old_reference >= 1 && old_reference <= levels && used[static_cast<std::size_t>(old_reference)]
            ? renumbered[static_cast<std::size_t>(old_reference)]
            : 1;
    Put_Statement(iprint + "; REFERENCE=" + std::to_string(reference) + "] " + Name_Part(column), target);
    Put_Statement(Trailing_Options(column), target);

    Put_Statement(Factor_Read_Form(sheet, column->name), target);
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; node && row < rows; ++row, node = node->next)
    {
        if (!row_mask[row])
            continue;
        const double level = node->value.number;
        if (level < 1 || level > levels)
        {
            Put_Data("* ", target);
            continue;
        }
        const std::string number =
            std::to_string(renumbered[static_cast<std::size_t>(std::lround(level))]) + " ";
        // A temporarily missing value keeps its new level number behind the star, as in "*2 ",
        // whereas a value outside the levels is a star alone.
        Put_Data(Is_Temp_Missing_Cell(column, row) ? "*" + number : number, target);
    }
    Put_Data(":\n", target);
    // Marks change only when the text is meant for the engine; writing to a file or window leaves
    // the column's change marks as they were.
    if (target == COMMAND_TARGET_ENGINE)
    {
        Mark_Column_Name_Changed(column);
        Clear_Column_Changed(column);
    }
    return 1;
}
