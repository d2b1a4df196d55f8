/*
 * Handles names with a bracketed suffix before their structures are sent. Build_Suffix_Pointers
 * first gathers, per prefix, the quoted suffixes in use, then gives numbered names of those
 * prefixes a quoted number too, and last writes a POINTER statement per prefix with the collected
 * list. Collecting has to finish before converting, and converting before writing, because each
 * step works on the list left by the one before. Write_Bracket_Deletes separately clears the
 * prefixes of columns whose names start with an underscore or a bracket.
 */
#include "sheet/files/engine_text/suffix_pointers.h"

#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr std::size_t PREFIX_LENGTH = NAME_BASE_LENGTH;
constexpr std::size_t NEW_NAME_LENGTH = 59;

struct Suffix_Entry
{
    std::string prefix;
    std::vector<std::string> suffixes; // each with its single quotes
};

// One name the walk looks at: a column's, or a whole-sheet structure name changed in place.
struct Walked_Name
{
    Column* column;   // null for a structure name
    char* name;       // the name's buffer
    std::size_t size; // its size
};

// Ignores case, so suffixes 'a' and 'A' count as one; the prefixes in Find_Entry are compared
// exactly.
bool Same_Text(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool Holds(const std::vector<std::string>& list, const std::string& text)
{
    for (const std::string& item : list)
        if (Same_Text(item, text))
            return true;
    return false;
}

// The pointer leads into the vector and is valid only until an entry is added.
Suffix_Entry* Find_Entry(std::vector<Suffix_Entry>& entries, const std::string& prefix)
{
    for (Suffix_Entry& entry : entries)
        if (entry.prefix == prefix)
            return &entry;
    return nullptr;
}

bool Is_Multi_Way_Table(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1 && !sheet->tables_in_columns;
}

std::vector<Walked_Name> Names_To_Walk(Sheet* sheet)
{
    std::vector<Walked_Name> names;
    const bool table = Is_Multi_Way_Table(sheet);
    const bool matrix = Is_Matrix_Sheet(sheet) != 0;
    // Both breaks end the walk at the first body column, so that column and those after it are not
    // looked at. The body is represented by the single structure name added below.
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (table && column->column_type == COLUMN_TABLE_BODY)
            break;
        if (matrix && column->column_type >= COLUMN_MATRIX && column->column_type <= COLUMN_SYMMETRIC)
            break;
        names.push_back({column, column->name, sizeof column->name});
    }
    if (table)
        names.push_back(
            {nullptr, sheet->row_factor_name, sizeof sheet->row_factor_name}); // the column factor
    // In a book kept as a single structure the table's name lives in the book, so that buffer is
    // walked in place of the sheet's structure_name.
    if (table && Is_Live_Book(sheet->book) && sheet->book->single_structure && sheet->book->table_name)
        names.push_back({nullptr, sheet->book->table_name, std::strlen(sheet->book->table_name) + 1});
    else if (table || matrix)
        names.push_back({nullptr, sheet->structure_name, sizeof sheet->structure_name});
    return names;
}

// Collecting and converting both cut the prefix here, so a long name finds the same entry in
// either step.
std::string Prefix_Of(const char* name, const char* open_bracket)
{
    return std::string(name, static_cast<std::size_t>(open_bracket - name)).substr(0, PREFIX_LENGTH);
}

void Collect_Text_Suffix(std::vector<Suffix_Entry>& entries, const char* name)
{
    const char* open = std::strchr(name, '[');
    if (!open || open[1] != '\'')
        return;
    // The search starts after the opening quote, so that quote cannot be taken for the closing
    // one. For "y['a']" the suffix kept is 'a' with both quotes.
    const char* close = std::strstr(open + 2, "']");
    if (!close)
        return;
    const std::string suffix(open + 1, static_cast<std::size_t>(close - open));
    const std::string prefix = Prefix_Of(name, open);
    Suffix_Entry* entry = Find_Entry(entries, prefix);
    if (!entry)
    {
        entries.push_back({prefix, {}});
        entry = &entries.back();
    }
    if (!Holds(entry->suffixes, suffix))
        entry->suffixes.push_back(suffix);
}

// Gives a numbered name of a prefix with text suffixes the text form of its number.
void Convert_Numbered_Name(Sheet* sheet, std::vector<Suffix_Entry>& entries, const Walked_Name& walked)
{
    const char* name = walked.name;
    const char* open = std::strchr(name, '[');
    if (!open || open[1] < '0' || open[1] > '9')
        return;
    Suffix_Entry* entry = Find_Entry(entries, Prefix_Of(name, open));
    if (!entry)
        return;
    char* rest = nullptr;
    errno = 0;
    long number = std::strtol(open + 1, &rest, 10);
    // A number too large for a long would be read as another number; a name whose number and
    // every one after it are taken has no text form to take. Either keeps its name.
    if (errno == ERANGE)
        return;
    std::string text;
    // Looks for the first free number from the name's own upwards: with '1' and '2' taken, y[1]
    // becomes y['3'].
    for (;;)
    {
        text = "'" + std::to_string(number) + "'";
        if (!Holds(entry->suffixes, text))
            break;
        if (number == std::numeric_limits<long>::max())
            return;
        ++number;
    }
    // A number below the list's size takes that place, counted from 1: y[2] with 'a','b','c' gives
    // 'a','2','b','c'. Any other number goes to the end. Being in the list also makes the text
    // taken for the names converted after it.
    if (number >= 1 && number < static_cast<long>(entry->suffixes.size()))
        entry->suffixes.insert(entry->suffixes.begin() + (number - 1), text);
    else
        entry->suffixes.push_back(text);

    // Whatever followed the number, normally the closing bracket, is carried over, so "y[2]"
    // becomes "y['2']"; an unclosed name gets its bracket here.
    std::string renamed = entry->prefix + "[" + text + (*rest != '\0' ? std::string(rest) : std::string("]"));
    renamed.resize(std::min(renamed.size(), NEW_NAME_LENGTH));
    if (walked.column)
    {
        Rename_Column(walked.column, renamed.c_str(), 0);
        return;
    }
    // A structure name has no column to rename, so its buffer is overwritten within its size, and
    // the sheet and its book are marked modified here.
    std::snprintf(walked.name, walked.size, "%s", renamed.c_str());
    Set_Sheet_Modified(sheet, 1);
    if (Is_Live_Book(sheet->book))
        sheet->book->modified = 1;
}

} // namespace

int Build_Suffix_Pointers(Sheet* sheet, Command_Target target, int16_t write)
{
    // Tested before the sheet is, so with the option off even a bad sheet answers 1.
    if (!Get_Spreadsheet_Options()->allow_text_suffixes)
        return 1;
    if (!Is_Live_Sheet(sheet))
        return 0;
    std::vector<Suffix_Entry> entries;
    const std::vector<Walked_Name> names = Names_To_Walk(sheet);
    // Every name is collected before any is converted, so that a y[1] standing ahead of y['a']
    // still finds the entry for y.
    for (const Walked_Name& walked : names)
        Collect_Text_Suffix(entries, walked.name);
    if (entries.empty())
        return 1;
    for (const Walked_Name& walked : names)
        Convert_Numbered_Name(sheet, entries, walked);
    // Without write the renaming above has still been done; only the statements are left out.
    if (!write)
        return 1;
    for (const Suffix_Entry& entry : entries)
    {
        // For prefix y with suffixes 'a' and '2' the pieces join to "POINTER
        // [NVALUE=!T('a','2');EXTEND=yes] y".
        Append_Command_Text("POINTER [NVALUE=!T(", 1, 0, target);
        for (std::size_t i = 0; i < entry.suffixes.size(); ++i)
        {
            // The comma leads the next item, so that no line ends between two quoted texts
            // with a comma (the pattern of one string split over two lines).
            const std::string item = (i > 0 ? "," : "") + entry.suffixes[i];
            Append_Command_Text(item.c_str(), 1, 0, target);
        }
        const std::string end = ");EXTEND=yes] " + entry.prefix + "\n";
        Append_Command_Text(end.c_str(), 1, 0, target);
    }
    return 1;
}

void Write_Bracket_Deletes(Sheet* sheet, Command_Target target)
{
    if (!Is_Live_Sheet(sheet))
        return;
    std::vector<std::string> prefixes;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        // Uses the last bracket, so "_a[1][2]" has the prefix "_a[1]". A name such as "y[1]",
        // which starts with neither an underscore nor the bracket, is passed over.
        const char* open = std::strrchr(column->name, '[');
        if (!open || (open != column->name && column->name[0] != '_'))
            continue;
        // Marked even when the prefix turns out empty or is already listed, so each column that
        // qualifies is sent again.
        Set_Column_Changed(column, 0);
        // An empty prefix names nothing the engine could delete.
        const std::string prefix(
            column->name, std::min<std::size_t>(static_cast<std::size_t>(open - column->name), NAME_LENGTH));
        // Columns _x[1] and _x[2] share one entry, so _x is named once in the DELETE.
        if (!prefix.empty() && !Holds(prefixes, prefix))
            prefixes.push_back(prefix);
    }
    if (prefixes.empty())
        return;
    Append_Command_Text("DELETE [REDEFINE=yes] ", 1, 0, target);
    for (std::size_t i = 0; i < prefixes.size(); ++i)
    {
        const std::string item = (i > 0 ? "," : "") + prefixes[i];
        Append_Command_Text(item.c_str(), 1, 0, target);
    }
    Append_Command_Text("\n", 1, 0, target);
}
