/*
 * Turns table sheets into engine statements: the classifying factors are declared, a TABLE names
 * them in its CLASS list, and a READ is followed by the numbers and a closing colon.
 * Write_Table_Sheet picks the writer by the number of ways and the in-columns flag, while
 * Write_Tabbed_Table handles a book and makes its own final call. Layout_Of splits a sheet into
 * classifying factors and value columns for the writers that send a whole grid. The order of the
 * CLASS list and the order of the numbers must agree, with the column factor last because it
 * varies fastest. The change marks on columns decide what an engine update sends, whereas file
 * targets ignore them.
 */
#include "sheet/files/engine_text/table_writers.h"

#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/files/engine_text/factor_declaration.h"
#include "sheet/files/engine_text/statement_parts.h"
#include "sheet/files/engine_text/structure_marks.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int32_t DELETE_NAMES = 250;
// Compared before a name is appended, so a statement can run past this length by one name.
constexpr std::size_t DELETE_LENGTH = 3950;
// Bounds the search in Generated_Name, so a sheet where each candidate is taken cannot hold the
// loop for ever.
constexpr int32_t NAME_TRIES = 100;
// This date code has no plain DREP number written for it; Write_Date_Representation supplies the
// text instead.
constexpr int32_t USER_DATE_FORMAT = 40;

// Running numbers of generated factor names.
int32_t g_row_factor_number = 0;
// Both counters belong to the program and not to a sheet, so numbering goes on from one sheet to
// the next and two sheets without a factor of their own do not share a generated name.
int32_t g_class_factor_number = 0;

// Either mark is enough. The table writers have no partial form, so a column with just a list of
// changes is sent again with its full set of values.
bool Has_Changed(const Column* column)
{
    return column->whole_changed || column->list_present;
}

// A file target takes the column whatever its marks say; for other targets an unchanged column is
// left out.
bool Writes(const Column* column, Command_Target target)
{
    return Is_File_Target(target) || Has_Changed(column);
}

// Works on a copy, so the column or sheet keeps the name it shows. Write_Table differs: it passes
// the stored names themselves to Make_Legal_Name and so changes them.
std::string Legal(const char* name)
{
    char legal[NAME_BUFFER_SIZE];
    std::snprintf(legal, sizeof legal, "%s", name);
    Make_Legal_Name(legal);
    return legal;
}

// A free name of the stem and the next running number; the last one tried when none is free.
std::string Generated_Name(Sheet* sheet, const char* stem, int32_t* counter)
{
    std::string name;
    for (int32_t tries = 0; tries < NAME_TRIES; ++tries)
    {
        // The counter goes up before it is used, so the first name for "%tfc_" is "%tfc_1". A
        // rejected number is used up and is not tried again by a later call.
        name = stem + std::to_string(++*counter);
        if (Is_Name_Unique(name.c_str(), sheet, nullptr, nullptr))
            break;
    }
    return name;
}

// The text starts with its own separator, so it must follow an option already in the bracket.
// Values other than 1 and 2 add nothing.
std::string Table_Iprint(int32_t iprint)
{
    if (iprint == 2)
        return "; IPRINT=extra";
    if (iprint == 1)
        return "; IPRINT=identifier";
    return std::string();
}

// Also closes the option bracket, so this has to be the last option put, with the table name
// directly after it.
std::string Margins(const Sheet* sheet)
{
    return sheet->has_margins ? "; MARGINS=yes] " : "; MARGINS=no] ";
}

// These settings stand behind the structure name, after the bracket is closed, unlike the IPRINT
// and MARGINS options.
std::string Structure_Options(const Column* column)
{
    return Decimals_Option(column) + Extra_Option(column) + Bounds_Options(column) + Date_Option(column);
}

// The buffer has room for twice the name length, enough when each character of the text is written
// as two, for example a name made up of quotes.
std::string Quoted(const char* text)
{
    char quoted[2 * NAME_LENGTH + 2];
    Quote_Engine_Text(quoted, text, 2 * NAME_LENGTH);
    return "'" + std::string(quoted) + "'";
}

// The leading classifying factors and the value columns after them.
struct Table_Layout
{
    std::vector<Column*> factors;
    std::vector<Column*> values;
};

// Walks the columns once in sheet order, so the order of both lists is the order of the CLASS
// names and of the values in a row.
Table_Layout Layout_Of(Sheet* sheet)
{
    Table_Layout layout;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1)
            continue;
        // A factor counts as classifying only while no value column has been met. One standing
        // further right matches neither branch and is left out of the layout.
        if (column->column_type == COLUMN_FACTOR && layout.values.empty())
            layout.factors.push_back(column);
        else if (column->column_type == COLUMN_TABLE_BODY || column->column_type == COLUMN_MARGIN)
            layout.values.push_back(column);
    }
    return layout;
}

// Values are stored column by column but the table is read row by row, so one cursor per column
// moves down in step. Columns holding 1,2 and 3,4 go out as 1 3 2 4.
void Write_Values_By_Row(Sheet* sheet, const std::vector<Column*>& values, Command_Target target)
{
    // The columns together form one table, so the first of them decides the date conversion for
    // all.
    const bool convert = !values.empty() && Converts_Dates(values.front());
    std::vector<const Cell_Node*> cursors;
    for (const Column* column : values)
        cursors.push_back(column->value_first);
    for (int32_t row = 0; row < sheet->row_count; ++row)
        for (std::size_t c = 0; c < cursors.size(); ++c)
        {
            if (!cursors[c])
            {
                Show_Internal_Error("Internal Spreadsheet Error: Null Table value pointer in Write_Table.");
                break;
            }
            Put_Number(cursors[c]->value.number, sheet->missing_value, convert, false, target);
            cursors[c] = cursors[c]->next;
        }
    Put_Data(":\n", target);
}

// Ends at the end of the list or at value_count, whichever comes first, and the colon then closes
// the READ data.
void Write_Column_Values(Sheet* sheet, Column* column, Command_Target target)
{
    const bool convert = Converts_Dates(column);
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; node && row < column->value_count; ++row, node = node->next)
        Put_Number(node->value.number, sheet->missing_value, convert, false, target);
    Put_Data(":\n", target);
}

// The column factor, one level per value column (less the margin column). heading_options adds
// the DREP or DECIMALS of the headings (two-way tables).
void Declare_Column_Factor(Sheet* sheet, const std::string& name, const std::vector<Column*>& values,
                           bool heading_options, Command_Target target)
{
    // The margin column is taken to be the last value column: five value columns with margins give
    // four levels, and the loop below covers indexes 0 to 3. Without value columns the count stays
    // 0.
    const int32_t levels =
        static_cast<int32_t>(values.size()) - (sheet->has_margins && !values.empty() ? 1 : 0);
    const bool with_values = sheet->table_kind == 1 || sheet->table_kind == 3;
    const bool with_labels = sheet->table_kind == 2 || sheet->table_kind == 3;
    // The longest list that is written inside the FACTOR statement itself; a longer one is first
    // read into a helper structure. With 40 levels, kind 3 passes its limit of 30 and uses
    // _levels_ and _labels_, while kind 1 stays below 57 and is written inline.
    int32_t limit = 1000000;
    if (with_values && with_labels)
        limit = 30;
    else if (with_values)
        limit = 57;
    else if (with_labels)
        limit = 61;

    std::vector<double> level_values;
    std::vector<std::string> labels;
    for (int32_t i = 0; i < levels; ++i)
    {
        Column* column = values[static_cast<std::size_t>(i)];
        // The missing marker is treated as the lowest number, so a value equal to it or below it
        // counts as absent. The ordinal is stored in the column itself and stays there after the
        // write.
        if (with_values && !(column->level_value > sheet->missing_value))
            column->level_value = i + 1; // a heading without its number takes its ordinal
        level_values.push_back(column->level_value);
        labels.push_back(Quoted(column->name));
    }
    std::string levels_option;
    std::string labels_option;
    if (limit < levels)
    {
        if (with_values)
        {
            // The old _levels_ is deleted first because the name is reused by each long factor,
            // which may need another length. PRINT=* keeps the READ quiet unless the sheet asks
            // for a data summary.
            Put_Statement("DELETE [REDEFINE=yes] _levels_\nVARIATE [NVALUES=" + std::to_string(levels) +
                              (Prints_Data_Summary(sheet) ? "] _levels_\nREAD _levels_\n"
                                                          : "] _levels_\nREAD [PRINT=*] _levels_\n"),
                          target);
            for (double value : level_values)
                Put_Number(value, sheet->missing_value, false, false, target);
            Put_Data(":\n", target);
            // The # puts the values read into _levels_ in the place of a written-out list.
            levels_option = "; LEVELS=!(#_levels_)";
        }
        if (with_labels)
        {
            // Labels get a helper of their own, since kind 3 needs both structures at the same
            // time.
            Put_Statement("DELETE [REDEFINE=yes] _labels_\nTEXT [NVALUES=" + std::to_string(levels) +
                              "] _labels_\nREAD _labels_\n",
                          target);
            for (const std::string& label : labels)
                Put_Data(label + " ", target);
            Put_Data(":\n", target);
            labels_option = "; LABELS=!t(#_labels_)";
        }
    }
    Put_Statement("FACTOR [MODIFY=no" + Iprint_Option(sheet->iprint), target);
    if (!levels_option.empty())
        Put_Statement(levels_option, target);
    else if (with_values)
    {
        Put_Statement("; LEVELS=!(", target);
        for (std::size_t i = 0; i < level_values.size(); ++i)
            Put_Statement((i > 0 ? "," : "") + Engine_Number(level_values[i], sheet->missing_value), target);
        Put_Statement(")", target);
    }
    else if (limit >= levels)
        Put_Statement("; LEVELS=" + std::to_string(levels), target);
    if (!labels_option.empty())
        Put_Statement(labels_option, target);
    else if (with_labels)
    {
        // The comma leads each further label: no line ends between two quoted texts and a comma.
        Put_Statement("; LABELS=!t(", target);
        for (std::size_t i = 0; i < labels.size(); ++i)
            Put_Statement((i > 0 ? "," : "") + labels[i], target);
        Put_Statement(")", target);
    }
    std::string heading;
    if (heading_options && sheet->row_factor_kind == FORMAT_DATE)
    {
        // The sign of the stored code tells the date base and is not part of the format, so -12
        // gives DREP=12.
        const int32_t code = std::abs(sheet->row_factor_number);
        if (code == USER_DATE_FORMAT)
            Write_Date_Representation(&heading);
        else
            heading = "; DREP=" + std::to_string(code);
    }
    else if (heading_options && sheet->row_factor_kind == FORMAT_FIXED && sheet->row_factor_decimals >= 0)
        heading = "; DECIMALS=" + std::to_string(sheet->row_factor_decimals);
    // Closes the option bracket opened with FACTOR; the heading settings belong after the name.
    Put_Statement("] " + name + heading + "\n", target);
}

// The 0 is the count of values: a classifying factor is declared with its levels but has no data
// to read. The change mark is cleared for the engine alone, because writing a file does not bring
// the engine up to date.
void Declare_Factor_If_Due(Column* factor, Command_Target target)
{
    if (!Writes(factor, target))
        return;
    Write_Factor_Declaration(factor, 0, target);
    if (target == COMMAND_TARGET_ENGINE)
        Clear_Column_Changed(factor);
}

// The one DELETE of the changed one-way tables, 250 names or 3950 characters a statement.
void Delete_Changed_Tables(Sheet* sheet, Command_Target target)
{
    std::vector<std::string> names;
    bool listed_before = false;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1)
            continue;
        const bool listed = (column->column_type == COLUMN_TABLE_BODY && Writes(column, target)) ||
                            (listed_before && column->column_type != COLUMN_FACTOR);
        if (listed)
            names.push_back(column->name);
        listed_before = listed;
    }
    if (names.empty())
        return;
    std::string statement = "DELETE [REDEFINE=yes] ";
    int32_t in_statement = 0;
    for (const std::string& name : names)
    {
        // Flushing before the name is added means that a name always follows, so no empty DELETE
        // goes out. 600 short names give statements of 250, 250 and 100, and the count restarts so
        // that each begins without a comma.
        if (in_statement >= DELETE_NAMES || statement.size() > DELETE_LENGTH)
        {
            Put_Statement(statement + "\n", target);
            statement = "DELETE [REDEFINE=yes] ";
            in_statement = 0;
        }
        statement += (in_statement > 0 ? "," : "") + name;
        ++in_statement;
    }
    Put_Statement(statement + "\n", target);
}

} // namespace

// Works on one column at a time: the call with first set must come before the others of the same
// sheet, as it declares the factor that their TABLE statements name.
int Write_Table_Column(Sheet* sheet, Column* column, int16_t first, Command_Target target,
                       int16_t /*selection_only*/)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Column(column))
        return 0;
    // The head of the column list is stepped over, and the classifying factor is looked for in the
    // second node.
    Column* factor = sheet->first_column ? sheet->first_column->next : nullptr;
    const bool own_factor = factor && factor->column_type == COLUMN_FACTOR;
    // Kept between calls because the factor is declared once while each later column needs its
    // name. Columns of two sheets must therefore not be written in turn.
    static std::string generated;
    if (first)
    {
        if (own_factor)
            Write_Factor_Declaration(factor, 0, target);
        else
        {
            generated = Generated_Name(sheet, "%tfc_", &g_class_factor_number);
            // The option list takes its separator before LEVELS.
            Put_Statement("FACTOR [MODIFY=no" + Iprint_Option(sheet->iprint) +
                              "; LEVELS=" + std::to_string(sheet->row_count) + "] " + generated + "\n",
                          target);
        }
    }
    // The tables are classified by this factor, so a change to it makes the columns after it due
    // as well. This works because the caller goes from left to right and reaches them later.
    if (column->column_type == COLUMN_FACTOR && target == COMMAND_TARGET_ENGINE && Has_Changed(column))
        for (Column* later = column->next; later; later = later->next)
            if (!Has_Changed(later))
                Set_Column_Changed(later, 0);
    // Factor and margin columns have no TABLE of their own, and passing over them counts as
    // success.
    if (column->column_type != COLUMN_TABLE_BODY)
        return 1;
    if (target == COMMAND_TARGET_ENGINE && !Has_Changed(column))
        return 1;
    const std::string factor_name = own_factor ? std::string(factor->name) : generated;
    const std::string iprint = own_factor ? Table_Iprint(factor->iprint) : std::string();
    std::string options = column->decimals >= 0 ? " ; DECIMALS=" + std::to_string(column->decimals) : "";
    options += Extra_Option(column) + Bounds_Options(column) + Date_Option(column);
    Put_Statement("TABLE [CLASS=" + factor_name + iprint + Margins(sheet) + Legal(column->name) + options,
                  target);
    Put_Statement(Read_Form(sheet, Legal(column->name).c_str()), target);
    Write_Column_Values(sheet, column, target);
    return 1;
}

int Write_Two_Way_Table(Sheet* sheet, Command_Target target, int16_t /*selection_only*/)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    const Table_Layout layout = Layout_Of(sheet);
    std::string row_factor;
    if (!layout.factors.empty())
    {
        // Just the first factor is used as the row classification; further leading factors are not
        // part of a two-way table.
        row_factor = layout.factors.front()->name;
        Declare_Factor_If_Due(layout.factors.front(), target);
    }
    else
    {
        row_factor = Generated_Name(sheet, "%tf1_", &g_row_factor_number);
        std::string iprint = "] ";
        if (sheet->iprint == 2)
            iprint = "; IPRINT=extra] ";
        else if (sheet->iprint == 1)
            iprint = "; IPRINT=identifier] ";
        Put_Statement("FACTOR [LEVELS=" + std::to_string(sheet->row_count) + iprint + row_factor + "\n",
                      target);
    }
    const std::string column_factor = Legal(sheet->row_factor_name);
    Declare_Column_Factor(sheet, column_factor, layout.values, true, target);
    // With no value columns the two factors are still declared, and the call succeeds without a
    // TABLE.
    if (layout.values.empty())
        return 1;
    Column* first = layout.values.front();
    // The row factor precedes the column factor because the values follow row by row. Print, date
    // and decimal settings come from the first value column and hold for the whole table.
    Put_Statement("TABLE [CLASS=" + row_factor + "," + column_factor + Table_Iprint(first->iprint) +
                      Margins(sheet) + sheet->structure_name + Structure_Options(first),
                  target);
    Put_Statement(Read_Form(sheet, sheet->structure_name), target);
    Write_Values_By_Row(sheet, layout.values, target);
    return 1;
}

int Write_Table(Sheet* sheet, Command_Target target, int16_t /*selection_only*/)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    const Table_Layout layout = Layout_Of(sheet);
    // The first classifying factor must also be the sheet's first positioned column, so a factor
    // that comes after some other kind of column is refused too.
    if (layout.factors.empty() || layout.factors.front()->position != 1)
    {
        Show_Internal_Error(
            "Internal Spreadsheet Error: This Multi-way Table is missing its classifying margins.");
        return 0;
    }
    Make_Legal_Name(sheet->structure_name);
    Make_Legal_Name(layout.factors.front()->name);
    Make_Legal_Name(sheet->row_factor_name);
    // The factors have to exist before the TABLE statement names them in its CLASS list.
    for (Column* factor : layout.factors)
        Declare_Factor_If_Due(factor, target);
    const std::string column_factor = sheet->row_factor_name;
    Declare_Column_Factor(sheet, column_factor, layout.values, false, target);
    std::string classes;
    for (const Column* factor : layout.factors)
        classes += (classes.empty() ? "" : ",") + std::string(factor->name);
    Put_Statement("TABLE [CLASS=" + classes + "," + column_factor + Iprint_Option(sheet->iprint) +
                      Margins(sheet) + sheet->structure_name +
                      (layout.values.empty() ? "" : Structure_Options(layout.values.front())),
                  target);
    Put_Statement(Read_Form(sheet, sheet->structure_name), target);
    Write_Values_By_Row(sheet, layout.values, target);
    return 1;
}

int Write_Table_Columns(Sheet* sheet, Command_Target target, int16_t /*selection_only*/)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    Column* first = sheet->first_column ? sheet->first_column->next : nullptr;
    if (!first || first->column_type != COLUMN_FACTOR)
    {
        Show_Internal_Error("Internal Spreadsheet Error: This table is missing its classifying margins.");
        return 0;
    }
    // Grows as the walk goes to the right, so a body column is classified by the factors before
    // it. With columns A, B, Y the table Y gets CLASS=A,B.
    std::string classes;
    for (Column* column = first; column; column = column->next)
    {
        if (column->column_type == COLUMN_FACTOR)
        {
            Declare_Factor_If_Due(column, target);
            classes += (classes.empty() ? "" : ",") + std::string(column->name);
            continue;
        }
        if (column->column_type != COLUMN_TABLE_BODY || !Writes(column, target))
            continue;
        const std::string name = Legal(column->name);
        Put_Statement("TABLE [CLASS=" + classes + Iprint_Option(column->iprint) + Margins(sheet) + name +
                          Structure_Options(column),
                      target);
        Put_Statement(Read_Form(sheet, name.c_str()), target);
        Write_Column_Values(sheet, column, target);
    }
    Put_Data(":\n", target);
    Set_Sheet_Modified(sheet, 0);
    for (Column* column = sheet->first_column; column; column = column->next)
        Clear_Column_Changed(column);
    return 1;
}

int Write_Table_Sheet(Sheet* sheet, Command_Target target, int16_t selection_only)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    // An unmodified sheet counts as done for the engine and returns before the final call; a file
    // target goes on regardless.
    if (target == COMMAND_TARGET_ENGINE && !sheet->modified)
        return 1;
    int ok = 1;
    // This test comes first because a sheet of several ways kept in columns would otherwise be
    // taken for a two-way or multi-way grid.
    if (sheet->table_ways > 1 && sheet->tables_in_columns)
        ok = Write_Table_Columns(sheet, target, selection_only);
    else if (sheet->table_ways <= 1)
    {
        // The old tables are removed in one step ahead of the loop, before any of them is defined
        // again.
        Delete_Changed_Tables(sheet, target);
        int16_t first = 1;
        for (Column* column = sheet->first_column; column && ok; column = column->next)
        {
            if (column->position < 1)
                continue;
            ok = Write_Table_Column(sheet, column, first, target, selection_only);
            // Cleared after the first positioned column, so the classifying factor is declared
            // once per sheet.
            first = 0;
        }
    }
    else if (sheet->table_ways == 2)
        ok = Write_Two_Way_Table(sheet, target, selection_only);
    else
        ok = Write_Table(sheet, target, selection_only);
    if (target == COMMAND_TARGET_ENGINE)
        Mark_Sheet_Name_Changed(sheet);
    // Also reached when a writer has failed, so the text put so far is still brought to its end.
    Append_Command_Text(nullptr, 1, 1, target);
    return ok;
}

int Write_Tabbed_Table(Book* book, Command_Target target)
{
    if (!Is_Live_Book(book) || !Is_Live_Column(book->tab_factor) || book->page_count < 1 ||
        !Is_Live_Sheet(book->pages[0]))
        return 0;
    Sheet* first = book->pages[0];
    const Table_Layout layout = Layout_Of(first);
    if (layout.factors.empty() || layout.factors.front()->position != 1)
    {
        Show_Internal_Error(
            "Internal Spreadsheet Error: This Multi-way Table is missing its classifying margins.");
        return 0;
    }
    char table_name[NAME_BUFFER_SIZE] = {};
    std::snprintf(table_name, sizeof table_name, "%s", book->table_name ? book->table_name : "");
    Make_Legal_Name(table_name);
    // The legal form is stored back, so the book and the engine use the same name from here on.
    if (book->table_name)
        std::snprintf(book->table_name, NAME_BUFFER_SIZE, "%s", table_name);
    Put_Statement("DELETE [REDEFINE=yes] " + std::string(table_name) + "\n", target);

    // The tab factor belongs to no sheet: it is declared as a factor of the first page.
    Column* tab = book->tab_factor;
    Make_Legal_Name(tab->name);
    tab->sheet = first;
    Write_Factor_Declaration(tab, 0, target);
    // The page was lent just for the declaration; afterwards the tab factor again belongs to no
    // sheet.
    tab->sheet = nullptr;
    for (Column* factor : layout.factors)
        Declare_Factor_If_Due(factor, target);
    Make_Legal_Name(first->row_factor_name);
    const std::string column_factor = first->row_factor_name;
    Declare_Column_Factor(first, column_factor, layout.values, false, target);

    // The tab factor leads because a whole page is sent before the next one. Two pages of 3 rows
    // and 4 columns give 24 numbers, with the tab level changing after the twelfth.
    std::string classes = tab->name;
    for (const Column* factor : layout.factors)
        classes += "," + std::string(factor->name);
    // MARGINS follows the book's own tab margin flag here, not the has_margins flag of the first
    // page.
    Put_Statement("TABLE [CLASS=" + classes + "," + column_factor + Iprint_Option(first->iprint) +
                      (book->margins_tab ? "; MARGINS=yes] " : "; MARGINS=no] ") + table_name +
                      (layout.values.empty() ? "" : Structure_Options(layout.values.front())),
                  target);
    Put_Statement(Read_Form(first, table_name), target);

    int32_t rows = first->row_count;
    // Margin columns are included in this count. If the tab factor has 3 levels and the book 3
    // pages, the margin page is absent, and a first page of 5 rows and 4 value columns leads to 20
    // asterisks.
    const auto columns = static_cast<int32_t>(layout.values.size());
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        const std::vector<Column*> values = Layout_Of(page).values;
        const bool convert = !values.empty() && Converts_Dates(values.front());
        std::vector<const Cell_Node*> cursors;
        for (const Column* column : values)
            cursors.push_back(column->value_first);
        for (int32_t row = 0; row < page->row_count; ++row)
            for (std::size_t c = 0; c < cursors.size(); ++c)
            {
                // A column with fewer cells than the page has rows is filled up with missing
                // values, which keeps the later numbers in their places.
                Put_Number(cursors[c] ? cursors[c]->value.number : page->missing_value, page->missing_value,
                           convert, false, target);
                if (cursors[c])
                    cursors[c] = cursors[c]->next;
            }
        page->updated = 1;
    }
    // A margin page the book does not hold is sent as missing values.
    if (book->margins_tab && book->page_count < tab->nlevels + 1)
        for (int64_t cell = 0; cell < static_cast<int64_t>(rows) * columns; ++cell)
            Put_Data("* ", target);
    Put_Data(":\n", target);
    Append_Command_Text(nullptr, 1, 1, target);
    return 1;
}
