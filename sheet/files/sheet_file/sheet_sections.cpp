/*
 * Writes the optional tail of a version-3 file: Sheet_File_Flags turns the state of the sheet into
 * a flags word, and Write_Trailing_Sections walks its bits and writes the section belonging to
 * each. Both must be given the same sheet and plan, because the flags word is what tells a reader
 * which sections follow. Most sections first gather the columns that qualify, since their count
 * goes out ahead of the entries. Columns are named by their place in plan.columns plus one, and
 * rows are renumbered through plan.layout where the plan is passed on. A failed write is handed up
 * as 0 and ends the run, leaving the sections already sent in the sink.
 */
#include "sheet/files/sheet_file/sheet_sections.h"

#include "sheet/files/book/book_records.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_note.h"
#include "sheet/model/notes/cell_note_files.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/saved_restrictions.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// A null text is written as an empty one. A negative limit means no limit; otherwise the text is
// cut to that many bytes. Write_Long_Text signals failure by a negative result, so 0 still counts
// as written.
bool Put_Text(Book_Sink& sink, const char* text, int32_t limit = -1)
{
    int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (limit >= 0)
        n = std::min(n, limit);
    return Write_Long_Text(sink, text ? text : "", n) >= 0;
}

// The sheet has its own missing value, so it is replaced by the fixed marker of the file here; a
// value written with plain Put_Double would keep the sheet's number.
bool Put_File_Double(Book_Sink& sink, double value, double missing)
{
    return Put_Double(sink, Is_Missing_Value(value, missing) ? FILE_MISSING_VALUE : value);
}

// Finds the column by comparing pointers only, so nothing is read through the one passed in. The
// result is 1-based, which leaves 0 free to mean that the column is null or not among those
// written.
int32_t Number_Of(const Sheet_File_Plan& plan, const Column* column)
{
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
        if (plan.columns[i] == column)
            return static_cast<int32_t>(i + 1);
    return 0;
}

// A bound counts as set when it lies above the sheet's missing value, and one of the two is
// enough. With a missing value of -9999, a minimum of 0 and a maximum of -9999 make the column
// bounded. Factor and text columns are refused before their bounds are looked at.
bool Is_Bounded(const Column* column)
{
    const int32_t type = column->column_type;
    if (type == COLUMN_FACTOR || Is_Text_Column_Type(type))
        return false;
    const double missing = column->sheet->missing_value;
    return column->minimum > missing || column->maximum > missing;
}

// Matrix kinds and multi-way tables carry bounds only for their label columns.
bool Bounds_On_Label_Columns_Only(const Sheet* sheet)
{
    return Is_Matrix_Sheet(sheet) ||
           (sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1 && !sheet->tables_in_columns);
}

// One of the three parts is enough to announce the section. Write_Analysis_Section then writes all
// three, an absent one as a zero length or an empty text.
bool Has_Analysis(const Sheet* sheet)
{
    return (sheet->analysis_setup && sheet->analysis_setup_count > 0) ||
           (sheet->analysis_commands && sheet->analysis_command_count > 0) || sheet->analysis_dummy_name[0];
}

// This must stay the same test as the one that collects columns in Write_Factor_Colours, so that
// the bit is set exactly when that section has entries. A column that is not a factor qualifies
// only through its colour source.
bool Has_Factor_Colours(const Sheet_File_Plan& plan)
{
    for (const Column* column : plan.columns)
        if (column->colour_source || (column->column_type == COLUMN_FACTOR && column->level_colours))
            return true;
    return false;
}

// Gives false for a plan without columns, so no section that depends on a column is announced
// then.
template <typename Test> bool Any_Column(const Sheet_File_Plan& plan, Test test)
{
    return std::any_of(plan.columns.begin(), plan.columns.end(), test);
}

// A negative focus row is raised to 0 before the layout is asked for its place. File_Row counts
// from 0 and the file from 1, hence the added one; the column goes out just as File_Column gives
// it.
int Write_Focus(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    return Put_Int32(sink, plan.layout.File_Column(sheet->focus_column)) &&
                   Put_Int32(sink, plan.layout.File_Row(std::max(sheet->focus_row, 0)) + 1)
               ? 1
               : 0;
}

// The order top, left, bottom, right is part of the format, as the four numbers carry no labels.
int Write_Window(Sheet* sheet, Book_Sink& sink)
{
    const Window_Rect& rect = sheet->window_rect;
    return Put_Int32(sink, rect.top) && Put_Int32(sink, rect.left) && Put_Int32(sink, rect.bottom) &&
                   Put_Int32(sink, rect.right)
               ? 1
               : 0;
}

// The frozen part covers at least the label columns and one more, but no more columns than are
// written. The upper limit is applied last so that it wins: a frozen count of 1 with 3 label
// columns gives 4, or 2 when only 2 columns are written.
int Write_Frozen(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    const auto written = static_cast<int32_t>(plan.columns.size());
    const int32_t frozen = std::min(std::max(sheet->frozen_count, sheet->label_column_count + 1), written);
    return Put_Int32(sink, frozen) ? 1 : 0;
}

int Write_Column_Factor(Sheet* sheet, Book_Sink& sink)
{
    const int32_t number = sheet->row_factor_number;
    // A negative number is stored as 64 plus its size, so -3 becomes 67, while zero and positive
    // numbers go out unchanged.
    const int32_t date_word = number < 0 ? 64 - number : number;
    // Decimals are held to the range -1 to 18: 25 is written as 18 and -5 as -1.
    const int32_t decimals = std::min<int32_t>(std::max<int32_t>(sheet->row_factor_decimals, -1), 18);
    // The kind of the levels is a display format, 1 to 5; a table that never had one set shows
    // its levels in the general format.
    const int32_t kind = sheet->row_factor_kind >= FORMAT_GENERAL && sheet->row_factor_kind <= FORMAT_DATE
                             ? int32_t{sheet->row_factor_kind}
                             : int32_t{FORMAT_GENERAL};
    return Put_Text(sink, sheet->column_factor_description, SHEET_FILE_DESCRIPTION_LIMIT) &&
                   Put_Int32(sink, kind) && Put_Int32(sink, date_word) && Put_Int32(sink, decimals)
               ? 1
               : 0;
}

// Writes a count and then pairs of column number and level. A reference level of 0 or below means
// none is set, and the flags word uses the same test.
int Write_Reference_Levels(Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<const Column*> factors;
    for (const Column* column : plan.columns)
        if (column->column_type == COLUMN_FACTOR && column->reference_level > 0)
            factors.push_back(column);
    if (!Put_Int32(sink, static_cast<int32_t>(factors.size())))
        return 0;
    for (const Column* column : factors)
        if (!Put_Int32(sink, Number_Of(plan, column)) || !Put_Int32(sink, column->reference_level))
            return 0;
    return 1;
}

// The places are noted while walking the plan, so no search through Number_Of is needed when they
// are written.
int Write_Hidden(Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<int32_t> numbers;
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
        if (plan.columns[i]->hidden)
            numbers.push_back(static_cast<int32_t>(i + 1));
    if (!Put_Int32(sink, static_cast<int32_t>(numbers.size())))
        return 0;
    for (int32_t number : numbers)
        if (!Put_Int32(sink, number))
            return 0;
    return 1;
}

// An entry is the column number, the number of its colour source or 0, and for a factor also a
// level count with that many colours.
int Write_Factor_Colours(Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<const Column*> coloured;
    for (const Column* column : plan.columns)
        if (column->colour_source || (column->column_type == COLUMN_FACTOR && column->level_colours))
            coloured.push_back(column);
    if (!Put_Int32(sink, static_cast<int32_t>(coloured.size())))
        return 0;
    for (const Column* column : coloured)
    {
        // A source that is dead or not written is forgotten: the reader would find another column.
        const Column* source = column->colour_source;
        const int32_t source_number = Is_Live_Column(source) ? Number_Of(plan, source) : 0;
        if (!Put_Int32(sink, Number_Of(plan, column)) || !Put_Int32(sink, source_number))
            return 0;
        // Other columns end here without even a zero count, so a reader has to know the type of
        // the column to find where the next entry starts.
        if (column->column_type != COLUMN_FACTOR)
            continue;
        // A factor listed only for its colour source has no level colours and writes a count of 0;
        // a negative level count is treated the same way.
        const int32_t count = column->level_colours ? std::max(column->nlevels, 0) : 0;
        if (!Put_Int32(sink, count))
            return 0;
        for (int32_t i = 0; i < count; ++i)
            if (!Put_Int32(sink, column->level_colours[i]))
                return 0;
    }
    return 1;
}

// One colour is enough to list a column, and both are written, so the one that is not set goes out
// as 0.
int Write_Column_Colours(Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<const Column*> coloured;
    for (const Column* column : plan.columns)
        if (column->column_text_colour || column->column_background)
            coloured.push_back(column);
    if (!Put_Int32(sink, static_cast<int32_t>(coloured.size())))
        return 0;
    for (const Column* column : coloured)
        if (!Put_Int32(sink, Number_Of(plan, column)) || !Put_Int32(sink, column->column_text_colour) ||
            !Put_Int32(sink, column->column_background))
            return 0;
    return 1;
}

// Notes go through the note list's own section writer, which writes into any byte sink.
int Write_Notes(Sheet* sheet, Book_Sink& sink)
{
    // The plan is not passed on, so rows and columns are not renumbered for the notes here. The
    // notes bit is set only when drop_empty is off.
    return Write_Cell_Notes(sheet, sink);
}

// Gives the colour entries of a column that survive the save, with their rows renumbered. The
// flags word and Write_Cell_Colours both use it, so a column whose coloured rows are all left out
// neither sets the bit nor appears in the section.
std::vector<Cell_Colour> Written_Cell_Colours(const Column* column, const Sheet_File_Plan& plan)
{
    std::vector<Cell_Colour> written;
    if (column->colour_count <= 0 || !column->cell_colours)
        return written;
    const auto* entries = static_cast<const Cell_Colour*>(column->cell_colours);
    for (int32_t i = 0; i < column->colour_count; ++i)
    {
        // The entry is copied because its row is changed below, and the sheet must keep its own
        // row numbers.
        Cell_Colour entry = entries[i];
        // The range is tested first, so the layout is asked only about rows that the sheet has.
        if (entry.row < 0 || entry.row >= column->sheet->row_count || !plan.layout.Keeps_Row(entry.row))
            continue;
        // These rows stay counted from 0; the one that Write_Focus adds is not added here.
        entry.row = plan.layout.File_Row(entry.row);
        written.push_back(entry);
    }
    return written;
}

} // namespace

// The conditions here mirror those by which the section writers pick their content. When one
// changes, the other has to follow, or a section is announced with nothing in it or left out
// although there is something to save.
int32_t Sheet_File_Flags(Sheet* sheet, const Sheet_File_Plan& plan)
{
    int32_t flags = 0;
    auto set = [&flags](Sheet_File_Flag bit, bool on)
    {
        if (on)
            flags |= Sheet_Flag_Mask(bit);
    };
    // These are tables of two or more ways whose tables are not kept in columns, the same tables
    // for which Bounds_On_Label_Columns_Only holds.
    const bool column_factor =
        sheet->sheet_type == SHEET_TABLE && sheet->table_ways >= 2 && !sheet->tables_in_columns;
    set(SHEET_BIT_PAGE_NAME, std::strcmp(sheet->page_name, "Sheet1") != 0);
    set(SHEET_BIT_COLUMN_FACTOR, column_factor);
    // A drop-empty save keeps only the bits set above this point, so moving a set() call across it
    // changes what such a file contains. The focus and creation date bits below are unconditional,
    // so other files have both.
    if (plan.drop_empty)
        return flags;
    set(SHEET_BIT_CELL_NOTES, Sheet_Has_Cell_Notes(sheet));
    set(SHEET_BIT_ANALYSIS, Has_Analysis(sheet));
    set(SHEET_BIT_DESCRIPTION, sheet->description_line_count > 0);
    set(SHEET_BIT_FOCUS, true);
    set(SHEET_BIT_POINTERS, sheet->pointer_count > 0 && sheet->pointers);
    set(SHEET_BIT_WINDOW, sheet->window != nullptr);
    set(SHEET_BIT_TWO_HEADINGS, sheet->heading_lines != 0);
    set(SHEET_BIT_CONDITIONAL_FORMATS,
        Any_Column(plan, [](const Column* c) { return c->has_conditional_format != 0; }));
    set(SHEET_BIT_BOUNDS, Count_Bounded_Columns(sheet, plan) > 0);
    set(SHEET_BIT_DDE_LINK, sheet->dde_linked != 0);
    set(SHEET_BIT_CONDITIONAL_BACKGROUND,
        Any_Column(plan, [](const Column* c) { return c->background_kind > 0; }));
    set(SHEET_BIT_SUBSET_ON_UPDATE, sheet->subset_on_update != 0);
    set(SHEET_BIT_CREATION_DATES, true);
    set(SHEET_BIT_FROZEN, sheet->frozen != 0);
    set(SHEET_BIT_SAVED_RESTRICTIONS, sheet->saved_restriction_count > 0 && sheet->saved_restrictions);
    set(SHEET_BIT_REFERENCE_LEVELS,
        Any_Column(plan, [](const Column* c)
                   { return c->column_type == COLUMN_FACTOR && c->reference_level > 0; }));
    set(SHEET_BIT_CELL_COLOURS,
        Any_Column(plan, [&](const Column* c) { return !Written_Cell_Colours(c, plan).empty(); }));
    set(SHEET_BIT_IPRINT,
        sheet->iprint > 0 || Any_Column(plan, [](const Column* c) { return c->iprint > 0; }));
    set(SHEET_BIT_HIDDEN_COLUMNS, Any_Column(plan, [](const Column* c) { return c->hidden != 0; }));
    set(SHEET_BIT_FACTOR_COLOURS, Has_Factor_Colours(plan));
    set(SHEET_BIT_COLOUR_TEXT, sheet->colour_text != 0);
    set(SHEET_BIT_COLUMN_COLOURS,
        Any_Column(plan,
                   [](const Column* c) { return c->column_text_colour != 0 || c->column_background != 0; }));
    set(SHEET_BIT_TABLES_IN_COLUMNS, sheet->tables_in_columns != 0);
    return flags;
}

// Sections carry no tag of their own; the ascending order of the bits is the only thing that tells
// them apart, so it must match the order in which they are read.
int Write_Trailing_Sections(Book_Sink& sink, Sheet* sheet, int32_t flags, const Sheet_File_Plan& plan)
{
    for (int bit = 0; bit < 32; ++bit)
    {
        // The test is made on unsigned values so that bit 31 can be shifted and masked without
        // touching the sign.
        if (!(static_cast<uint32_t>(flags) & (uint32_t{1} << bit)))
            continue;
        // Starts as success, because some bits carry their whole meaning in the flags word and
        // write nothing.
        int written = 1;
        switch (bit)
        {
        case SHEET_BIT_CELL_NOTES:
            written = Write_Notes(sheet, sink);
            break;
        case SHEET_BIT_ANALYSIS:
            written = Write_Analysis_Section(sheet, sink);
            break;
        case SHEET_BIT_DESCRIPTION:
            written = Write_Description_Section(sheet, sink);
            break;
        case SHEET_BIT_FOCUS:
            written = Write_Focus(sheet, sink, plan);
            break;
        case SHEET_BIT_POINTERS:
            written = Write_Pointer_Section(sheet, sink);
            break;
        case SHEET_BIT_WINDOW:
            written = Write_Window(sheet, sink);
            break;
        case SHEET_BIT_CONDITIONAL_FORMATS:
            written = Write_Conditional_Formats(sheet, sink, plan);
            break;
        case SHEET_BIT_BOUNDS:
            // The count is worked out again by the function that decided the bit, so it is above 0
            // here when the flags came from the same sheet and plan.
            written = Write_Bounds_Section(sheet, sink, Count_Bounded_Columns(sheet, plan), plan);
            break;
        case SHEET_BIT_CONDITIONAL_BACKGROUND:
            written = Write_Conditional_Background(sheet, sink, plan);
            break;
        case SHEET_BIT_CREATION_DATES:
            written = Write_Creation_Dates(sheet, sink, plan);
            break;
        case SHEET_BIT_FROZEN:
            written = Write_Frozen(sheet, sink, plan);
            break;
        case SHEET_BIT_SAVED_RESTRICTIONS:
            written = Write_Saved_Restrictions(sheet, sink, plan);
            break;
        case SHEET_BIT_PAGE_NAME:
            written = Put_Text(sink, sheet->page_name) ? 1 : 0;
            break;
        case SHEET_BIT_COLUMN_FACTOR:
            written = Write_Column_Factor(sheet, sink);
            break;
        case SHEET_BIT_REFERENCE_LEVELS:
            written = Write_Reference_Levels(sink, plan);
            break;
        case SHEET_BIT_CELL_COLOURS:
            written = Write_Cell_Colours(sheet, sink, plan);
            break;
        case SHEET_BIT_IPRINT:
            written = Write_IPRINT_Settings(sheet, sink, plan);
            break;
        case SHEET_BIT_HIDDEN_COLUMNS:
            written = Write_Hidden(sink, plan);
            break;
        case SHEET_BIT_FACTOR_COLOURS:
            written = Write_Factor_Colours(sink, plan);
            break;
        case SHEET_BIT_COLUMN_COLOURS:
            written = Write_Column_Colours(sink, plan);
            break;
        default: // the bits without a section
            break;
        }
        if (!written)
            return 0;
    }
    return 1;
}

namespace
{

// Lines kept one after another, each ended by a NUL: their total length (one terminator each),
// and when that is positive their count and the lines as texts.
int Write_Line_Block(Book_Sink& sink, const char* block, int32_t count)
{
    // The block is split before anything is written because its total length comes first. A null
    // block gives no lines; otherwise it must really hold `count` terminated lines, since nothing
    // else stops the walk.
    std::vector<std::string> lines;
    const char* at = block;
    for (int32_t i = 0; at && i < count; ++i)
    {
        lines.emplace_back(at);
        // Steps over the text and its NUL to the start of the next line.
        at += lines.back().size() + 1;
    }
    // The lines "ab" and "" give 3 + 1 = 4, so even empty lines make the total positive, and 0
    // means that there are no lines.
    int32_t total = 0;
    for (const std::string& line : lines)
        total += static_cast<int32_t>(line.size()) + 1;
    if (!Put_Int32(sink, total))
        return 0;
    // After a total of 0 neither a line count nor texts follow, and a reader must stop there as
    // well.
    if (total <= 0)
        return 1;
    if (!Put_Int32(sink, static_cast<int32_t>(lines.size())))
        return 0;
    for (const std::string& line : lines)
        if (Write_Long_Text(sink, line.data(), static_cast<int32_t>(line.size())) < 0)
            return 0;
    return 1;
}

} // namespace

int Write_Description_Section(Sheet* sheet, Book_Sink& sink)
{
    return Write_Line_Block(sink, sheet->description_lines, sheet->description_line_count);
}

// The setup lines, the dummy name and the command lines are written in this order whether or not
// they hold anything, so the parts are found by position alone.
int Write_Analysis_Section(Sheet* sheet, Book_Sink& sink)
{
    if (!Write_Line_Block(sink, sheet->analysis_setup, sheet->analysis_setup_count))
        return 0;
    // A dummy name whose flag is clear is written after a "-".
    std::string dummy = sheet->analysis_dummy_name;
    // An empty name gets no mark and stays an empty text. A name D1 with its flag clear goes out
    // as "-D1".
    if (!dummy.empty() && !sheet->analysis_dummy_flag)
        dummy.insert(dummy.begin(), '-');
    if (Write_Long_Text(sink, dummy.data(), static_cast<int32_t>(dummy.size())) < 0)
        return 0;
    return Write_Line_Block(sink, sheet->analysis_commands, sheet->analysis_command_count);
}

// Each pointer is written as its kind and name, and only the kind POINTER_MEMBERS is followed by a
// member list, so the kind decides how the rest of the entry is read. A count without its array is
// written as 0.
int Write_Pointer_Section(Sheet* sheet, Book_Sink& sink)
{
    const int32_t count = sheet->pointers ? std::max(sheet->pointer_count, 0) : 0;
    if (!Put_Int32(sink, count))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Sheet_Pointer& pointer = sheet->pointers[i];
        if (!Put_Int32(sink, pointer.kind) || !Put_Text(sink, pointer.name, SHEET_FILE_NAME_LIMIT))
            return 0;
        if (pointer.kind != POINTER_MEMBERS)
            continue;
        const int32_t members = pointer.members ? std::max(pointer.member_count, 0) : 0;
        if (!Put_Int32(sink, members))
            return 0;
        for (int32_t m = 0; m < members; ++m)
        {
            // Members lie in slots of equal size, so member m starts m slots into the block; the
            // product is formed in size_t to keep it from overflowing 32 bits.
            const char* member = pointer.members + static_cast<std::size_t>(m) * POINTER_MEMBER_SIZE;
            // The length search stops one byte short of the slot's end, so a member that fills its
            // slot does not run on into the next one.
            const auto n = static_cast<int32_t>(strnlen(member, POINTER_MEMBER_SIZE - 1));
            if (Write_Long_Text(sink, member, std::min(n, SHEET_FILE_NAME_LIMIT)) < 0)
                return 0;
        }
    }
    return 1;
}

// The sheet's colours_off setting travels at the head of this section, so it is saved only when
// some written column has a conditional format.
int Write_Conditional_Formats(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<const Column*> formatted;
    for (const Column* column : plan.columns)
        if (column->has_conditional_format)
            formatted.push_back(column);
    if (!Put_Int32(sink, sheet->colours_off) || !Put_Int32(sink, static_cast<int32_t>(formatted.size())))
        return 0;
    for (const Column* column : formatted)
    {
        if (!Put_Int32(sink, Number_Of(plan, column)))
            return 0;
        // All CONDITION_RULES rules are written, unused ones included, because the section holds
        // no count of rules.
        for (int i = 0; i < CONDITION_RULES; ++i)
            if (!Put_Int32(sink, column->condition_kinds[i]) ||
                !Put_File_Double(sink, column->condition_values[i], sheet->missing_value) ||
                !Put_Int32(sink, column->condition_colours[i]))
                return 0;
    }
    return 1;
}

int32_t Count_Bounded_Columns(Sheet* sheet, const Sheet_File_Plan& plan)
{
    // Where all columns may have bounds, the count uses the same test that Write_Bounds_Section
    // applies to each column, so the announced number is met exactly.
    if (!Bounds_On_Label_Columns_Only(sheet))
        return static_cast<int32_t>(std::count_if(plan.columns.begin(), plan.columns.end(), Is_Bounded));
    int32_t count = 0;
    if (!plan.columns.empty() && plan.columns.front()->column_type == COLUMN_UNIT_NUMBER &&
        Is_Bounded(plan.columns.front()))
        ++count;
    for (const Column* column : plan.columns)
        if (column->position == sheet->label_column_count && Is_Bounded(column))
            ++count;
    return count;
}

// Each entry is a column number with its minimum and maximum. A bound that is not set goes out as
// the missing marker of the file, so a column with only a maximum still takes a full entry.
int Write_Bounds_Section(Sheet* sheet, Book_Sink& sink, int32_t count, const Sheet_File_Plan& plan)
{
    if (!Put_Int32(sink, count))
        return 0;
    const bool labels_only = Bounds_On_Label_Columns_Only(sheet);
    int32_t written = 0;
    for (std::size_t i = 0; i < plan.columns.size() && written < count; ++i)
    {
        const Column* column = plan.columns[i];
        // Leaving the loop instead of skipping the column relies on the plan listing columns by
        // rising position.
        if (labels_only && column->position > sheet->label_column_count)
            break;
        if (!Is_Bounded(column))
            continue;
        if (!Put_Int32(sink, static_cast<int32_t>(i + 1)) ||
            !Put_File_Double(sink, column->minimum, sheet->missing_value) ||
            !Put_File_Double(sink, column->maximum, sheet->missing_value))
            return 0;
        ++written;
    }
    // The count was announced: a shortfall is filled so that the reader stays in step.
    for (; written < count; ++written)
        if (!Put_Int32(sink, 0) || !Put_Double(sink, FILE_MISSING_VALUE) ||
            !Put_Double(sink, FILE_MISSING_VALUE))
            return 0;
    return 1;
}

// A column has one background kind and one colour for all its values, so these are written once,
// followed by exactly CONDITION_RULES values without a count.
int Write_Conditional_Background(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<const Column*> shaded;
    for (const Column* column : plan.columns)
        if (column->background_kind > 0)
            shaded.push_back(column);
    if (!Put_Int32(sink, static_cast<int32_t>(shaded.size())))
        return 0;
    for (const Column* column : shaded)
    {
        if (!Put_Int32(sink, Number_Of(plan, column)) || !Put_Int32(sink, column->background_kind) ||
            !Put_Int32(sink, column->background_colour))
            return 0;
        for (int i = 0; i < CONDITION_RULES; ++i)
            if (!Put_File_Double(sink, column->background_values[i], sheet->missing_value))
                return 0;
    }
    return 1;
}

// The sheet's own date comes first. The dates of the columns follow without column numbers, as
// each written column has one and the order of the plan identifies them.
int Write_Creation_Dates(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    if (!Put_Double(sink, sheet->created) || !Put_Int32(sink, static_cast<int32_t>(plan.columns.size())))
        return 0;
    for (const Column* column : plan.columns)
        if (!Put_Double(sink, column->created))
            return 0;
    return 1;
}

// Each restriction is written as its name, its number of rows and its flags packed into bits.
int Write_Saved_Restrictions(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    const int32_t count = sheet->saved_restrictions ? std::max(sheet->saved_restriction_count, 0) : 0;
    if (!Put_Int32(sink, count))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Saved_Restriction& saved = sheet->saved_restrictions[i];
        std::vector<unsigned char> flags;
        // Flags of rows that are left out are dropped before packing, so the bits line up with the
        // rows of the file. A restriction without a flag array is written as all zeros.
        for (int32_t row = 0; row < saved.row_count; ++row)
            if (plan.layout.Keeps_Row(row))
                flags.push_back(saved.flags && saved.flags[row] ? 1 : 0);
        const auto rows = static_cast<int32_t>(flags.size());
        std::vector<unsigned char> bytes;
        // The size is rows / 8 + 1, not a rounded-up division: 20 rows take 3 bytes, 16 rows also
        // take 3, and 0 rows take 1. A reader must use the same formula or it loses its place.
        Pack_Restriction_Bits(flags, rows / 8 + 1, bytes);
        const auto n = static_cast<int32_t>(strnlen(saved.name, SAVED_RESTRICTION_NAME_SIZE - 1));
        if (Write_Long_Text(sink, saved.name, n) < 0 || !Put_Int32(sink, rows) ||
            !sink.Write(bytes.data(), bytes.size()))
            return 0;
    }
    return 1;
}

// The surviving entries are built for all columns before the first write, since the number of
// columns that still have any must go out first. The sheet itself is not needed, because each
// column leads to its own.
int Write_Cell_Colours(Sheet*, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<std::pair<int32_t, std::vector<Cell_Colour>>> columns;
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
    {
        std::vector<Cell_Colour> entries = Written_Cell_Colours(plan.columns[i], plan);
        if (!entries.empty())
            columns.emplace_back(static_cast<int32_t>(i + 1), std::move(entries));
    }
    if (!Put_Int32(sink, static_cast<int32_t>(columns.size())))
        return 0;
    for (const auto& [number, entries] : columns)
    {
        if (!Put_Int32(sink, number) || !Put_Int32(sink, static_cast<int32_t>(entries.size())))
            return 0;
        for (const Cell_Colour& entry : entries)
            if (!Put_Int32(sink, entry.row) || !Put_Int32(sink, entry.text_colour) ||
                !Put_Int32(sink, entry.background))
                return 0;
    }
    return 1;
}

// The sheet's setting is written first even when it is 0, as the section may be there only for its
// columns. Columns are listed only with a setting above 0.
int Write_IPRINT_Settings(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan)
{
    std::vector<std::pair<int32_t, int32_t>> settings;
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
        if (plan.columns[i]->iprint > 0)
            settings.emplace_back(static_cast<int32_t>(i + 1), plan.columns[i]->iprint);
    if (!Put_Int32(sink, sheet->iprint) || !Put_Int32(sink, static_cast<int32_t>(settings.size())))
        return 0;
    for (const auto& [number, setting] : settings)
        if (!Put_Int32(sink, number) || !Put_Int32(sink, setting))
            return 0;
    return 1;
}
