// Repeated and hidden column names of a sheet: finding them and renaming them as one undo
// group.

#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Finds column names that repeat within a sheet, or that start with an underscore, and renames
// them so that one undo takes all of it back. Names are compared in their normalised form, and the
// walks begin behind the sheet's first column. New names are all chosen before the first column is
// changed; Rename_In_Group then records and applies them. Check_Repeat_Names_in_Sheet decides
// whether repeats are corrected or only reported, and a flag keeps it from running inside its own
// correction.
constexpr int MAX_RENAME_NUMBER = 999;

std::string Comparison_Form(const char* name)
{
    char out[NAME_BUFFER_SIZE];
    Normalise_Name(name, out);
    return out;
}

std::string Base_Of(const std::string& name)
{
    return name.substr(0, name.find('['));
}

std::string Suffix_Of(const std::string& name)
{
    const std::size_t open = name.find('[');
    return open == std::string::npos ? std::string() : name.substr(open);
}

// Equal, or one carries a bracket suffix and the other is its base.
bool Names_Clash(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // "Yield" clashes with "Yield[1]", because the plain name is the base of the other, whereas
    // "Yield[1]" and "Yield[2]" can stand side by side.
    const bool a_suffixed = a.find('[') != std::string::npos;
    const bool b_suffixed = b.find('[') != std::string::npos;
    return (a_suffixed && !b_suffixed && Base_Of(a) == b) || (b_suffixed && !a_suffixed && Base_Of(b) == a);
}

bool Clashes_With_Any(const std::string& name, const std::vector<std::string>& names)
{
    for (const std::string& other : names)
        if (Names_Clash(name, other))
            return true;
    return false;
}

bool Takes_Unique_Names(const Sheet* sheet)
{
    if (sheet->sheet_type == SHEET_VECTOR || sheet->sheet_type == SHEET_SCALARS)
        return true;
    // A table qualifies only with one way or with its tables in columns. Make_Column_Names_Unique
    // leaves sheets of other kinds unchanged.
    return sheet->sheet_type == SHEET_TABLE && (sheet->table_ways == 1 || sheet->tables_in_columns);
}

// A free name for a column whose name clashes with an earlier one.
std::string New_Name_For(const Sheet* sheet, const std::string& name, const std::vector<std::string>& earlier)
{
    std::string stem = Base_Of(name);
    const std::string suffix = Suffix_Of(name);
    int number = 1;
    const std::size_t n = stem.size();
    // A name that already ends in '_' and one digit goes on counting from it: "Yield_3" tries 3
    // again, clashes, and goes on to "Yield_4". "Yield" starts with "Yield_1", and "Yield_12" with
    // "Yield_12_1", since only a single digit is recognised.
    if (n >= 2 && stem[n - 2] == '_' && stem[n - 1] >= '0' && stem[n - 1] <= '9')
    {
        number = stem[n - 1] - '0';
        stem.pop_back();
    }
    else if (stem.size() < 30 && (stem.empty() || stem.back() != '_'))
        stem += '_';
    for (; number <= MAX_RENAME_NUMBER; ++number)
    {
        const std::string digits = std::to_string(number);
        // The stem gives way to the number, so the digits stay within the significant base: with a
        // base length of 32, a two-digit number leaves 30 characters of stem.
        std::string candidate = stem.substr(0, NAME_BASE_LENGTH - digits.size()) + digits + suffix;
        candidate.resize(std::min<std::size_t>(candidate.size(), NAME_LENGTH));
        // The candidate must be free among the earlier columns and in the other open sheets. Later
        // columns of this sheet are not looked at, as they are checked against this name when
        // their turn comes.
        if (!Clashes_With_Any(Comparison_Form(candidate.c_str()), earlier) &&
            !Find_Sheet_Holding_Name(sheet, candidate.c_str()))
            return candidate;
    }
    // An empty result means that no number up to the limit was free, and the caller then leaves
    // the column's name alone.
    return {};
}

// The old name goes into the description: " old" or " old: description" when that fits.
bool Keep_Old_Name(Column* column, const char* old_name)
{
    const bool was_empty = column->description[0] == '\0';
    std::string text = std::string(" ") + old_name;
    if (!was_empty)
        text += std::string(": ") + column->description;
    // A text that does not fit leaves the description as it was; it is not cut.
    if (text.size() < sizeof column->description)
        Copy_Bounded_String(column->description, sizeof column->description, text.c_str());
    return was_empty;
}

// Renames the columns as one undo group; true when an empty description was filled with an
// old name.
bool Rename_In_Group(Sheet* sheet, const std::vector<std::pair<Column*, std::string>>& renames,
                     uintptr_t code, bool keep_old_names)
{
    // Returning here avoids recording an undo group with nothing in it.
    if (renames.empty())
        return false;
    bool filled_empty = false;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    for (const auto& [column, name] : renames)
    {
        // Must come before the description and the name change, so that the undo entry holds the
        // old ones.
        Record_Undo(sheet, UNDO_ATTRIBUTES, column);
        char old_name[NAME_BUFFER_SIZE];
        // Rename_Column overwrites the name, so the old one is copied first.
        Copy_Bounded_String(old_name, sizeof old_name, column->name);
        if (keep_old_names && Keep_Old_Name(column, old_name))
            filled_empty = true;
        Rename_Column(column, name.c_str(), 0);
    }
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(code));
    return filled_empty;
}

// Set while repeats are being renamed; a check started during that time returns 0 at once.
bool g_checking_repeats = false;

} // namespace

void Make_Column_Names_Unique(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || !Takes_Unique_Names(sheet))
        return;
    std::vector<std::string> earlier;
    std::vector<std::pair<Column*, std::string>> renames;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        std::string form = Comparison_Form(column->name);
        if (Clashes_With_Any(form, earlier))
        {
            const std::string name = New_Name_For(sheet, column->name, earlier);
            if (!name.empty())
            {
                renames.emplace_back(column, name);
                // The new name joins the earlier ones, so a later column that already bears it is
                // renamed in turn: "Yield", "Yield", "Yield_1" become "Yield", "Yield_1",
                // "Yield_2".
                form = Comparison_Form(name.c_str());
            }
        }
        earlier.push_back(form);
    }
    // A description that was empty may now need the heading's second line.
    if (Rename_In_Group(sheet, renames, GROUP_UNIQUE_NAMES, true))
        Get_Spreadsheet_Shell().Set_Heading_Lines(
            sheet, sheet->view_options ? sheet->view_options->show_descriptions : 0);
}

int Check_Repeat_Names_in_Sheet(Sheet* sheet, int quiet)
{
    if (g_checking_repeats)
        return 0;
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in Check Repeat Names in Sheet.");
        return 0;
    }
    if (!Has_Column_Structures(sheet) || sheet->column_count <= 1 || !sheet->first_column)
        return 0;

    std::vector<std::string> names;
    std::vector<std::string> bases;
    for (const Column* column = sheet->first_column->next; column; column = column->next)
    {
        const std::string form = Comparison_Form(column->name);
        names.push_back(form);
        const std::string base = Base_Of(form);
        // Each base is added once, so "Y[1]" and "Y[2]" alone show no repeat, while a plain "Y"
        // beside them meets the added base and does.
        if (base != form && std::find(bases.begin(), bases.end(), base) == bases.end())
            bases.push_back(base);
    }
    names.insert(names.end(), bases.begin(), bases.end());
    // Sorting puts equal names next to each other, which the search for neighbours relies on.
    std::sort(names.begin(), names.end());
    const bool repeats = std::adjacent_find(names.begin(), names.end()) != names.end();

    int result = 0;
    if (repeats)
    {
        // A check that is not quiet corrects whatever the option says; a quiet one corrects only
        // with the option on and otherwise reports 1.
        if (!quiet || Get_Spreadsheet_Options()->autocorrect_names)
        {
            g_checking_repeats = true;
            // The sheet counts as being in a dialog while it is renamed, and gets its former value
            // back, which may already have been 1.
            const int16_t was_in_dialog = sheet->in_dialog;
            sheet->in_dialog = 1;
            Make_Column_Names_Unique(sheet);
            sheet->in_dialog = was_in_dialog;
            g_checking_repeats = false;
        }
        else
            result = 1;
    }
    // A quiet check leaves the pending mark in place, even when it has renamed columns.
    if (!quiet)
        sheet->name_check_pending = 0;
    return result;
}

int Check_Underscore_Names(Sheet* sheet, int ask)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return 0;
    std::string list;
    bool list_full = false;
    std::vector<Column*> columns;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        if (column->name[0] != '_')
            continue;
        columns.push_back(column);
        if (list_full)
            continue;
        const std::string item = (list.empty() ? "" : ", ") + std::string(column->name);
        // Limits only the text of the question. Columns behind the "..." are still collected and
        // renamed.
        if (list.size() + item.size() > 99)
        {
            list += "...";
            list_full = true;
        }
        else
            list += item;
    }
    if (columns.empty())
        return 0;

    const char prefix = Name_Prefix_Character();
    if (ask)
    {
        std::string question =
            "Column names starting with an underscore _\ni.e. " + list +
            "\nwill not display in available data lists.\n\nDo you want to change the leading '_' "
            "to a '" +
            std::string(1, prefix) + "' character?";
        // Declining also gives 1, since the result tells that such names exist and not that they
        // were changed.
        if (Ask_Sheet_Question(question.c_str(), QUESTION_YES_NO, 1) != ANSWER_YES)
            return 1;
    }
    // The prefix takes the underscore's place, so the name keeps its length.
    std::vector<std::pair<Column*, std::string>> renames;
    for (Column* column : columns)
        renames.emplace_back(column, std::string(1, prefix) + (column->name + 1));
    Rename_In_Group(sheet, renames, GROUP_UNDERSCORE_NAMES, false);
    return 1;
}
