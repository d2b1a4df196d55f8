/*
 * Turns the cells held in an Excel_Cell_Store into Columns of a new sheet, or of an existing
 * Vector sheet with the same number of rows. Control runs in one fixed order: the window is cut to
 * its non-blank rows, a heading row is split off, the sheet is found or made, each column is
 * planned and created, and then the values of all columns are written row by row. The Column_Plan
 * of a column carries the decisions from one stage to the next, while the row list, the sheet and
 * the messages are shared in the reader. Formats and factor levels come last, because they work on
 * filled columns.
 */
#include "sheet/formats/excel/cells_to_columns.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/formats/excel/factor_comment.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/factor_building.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/sorting/text_compare.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A text cell that stands for a missing number: a missing text, or R's NA.
bool Is_Missing_Number_Text(const char* text)
{
    // Blanks around NA are ignored, but the letters must be capitals and stand alone: " NA " is
    // missing, "NAN" and "na" do not match here. The second letter is looked at only after an N
    // was found, so an empty text is not read past its end.
    if (Is_Missing_Text(text))
        return true;
    while (*text == ' ')
        ++text;
    if (text[0] != 'N' || text[1] != 'A')
        return false;
    for (text += 2; *text == ' '; ++text)
    {
    }
    return *text == '\0';
}

// A larger number is lowered to this value, and m_limited then brings up one message for the whole
// import. Finish_Sheet writes the limit out as a text of its own, so the two must be changed
// together.
constexpr double NUMBER_LIMIT = 9.99999e307;
// Compared with the message's length before an entry is added, so the finished message can run
// over it by one entry and the closing ",..".
constexpr int LABELS_MESSAGE_LIMIT = 288;

// The whole text must match, in either case; a heading that merely begins with the word stays an
// ordinary column. A null text answers false.
bool Starts_Analysis(const char* text)
{
    return text && strcasecmp(text, "$Analysis$") == 0;
}

// Everything decided about one column of the window before its values are written.
struct Column_Plan
{
    int32_t window_column = 0; // worksheet column
    // Starts as a variate, is raised to a text type by Scan_Types and can be overruled in
    // Plan_Column by the heading's note, format code or marker.
    int32_t type = COLUMN_VARIATE;
    // Set by a cell of any kind but empty, so a column holding nothing but missing texts still
    // counts as having values.
    bool has_value = false;
    // Stays set when a note or marker changes the type, so that a column turned back into text by
    // a marker becomes long text again.
    bool long_text = false;
    bool factor = false;
    int32_t format = 0; // 0 none, 2 exponent, 3 fixed, 5 date or time
    int32_t decimals = -1;
    bool time = false;
    bool date_and_time = false;
    std::string name;
    std::string description;
    std::string factor_note; // the factor part of the heading's note, from its '!'
    // Null until Make_Column has succeeded.
    Column* column = nullptr;
    // The cell being written. With a fill it is handed out anew for each row; without one it steps
    // along the chain the column was created with.
    Cell_Node* node = nullptr;
    // Numbers and short texts are written row after row into memory neither cleared nor linked
    // before (Column_Fill): on a million rows the clearing and linking of the chains ahead was a
    // pass over 24 bytes a cell as costly as the filling. Long texts keep their chain.
    std::unique_ptr<Column_Fill> fill;
    // Length in bytes of the longest text stored, after any cut; Finish_Column puts it in the
    // column's nlevels.
    int32_t longest = 0;
    // 0 means that no text of the column has been read as a date yet.
    int32_t text_date_format = 0;     // the date format of a date column of texts, once chosen
    std::vector<std::string> reports; // Output window lines of texts read into the column
    // The first number is the row counted from the store's first row, starting at 1. Run adds the
    // column's place when it joins the message, as the cells are met row by row but reported
    // column by column.
    std::vector<std::pair<long, long>> label_cells;
};

// A format code: ':' and a digit, D, E or T; false when `code` is none.
bool Read_Format_Code(char code, Column_Plan* plan)
{
    // A digit gives fixed format with that many decimals, so '3' means three.
    if (code >= '0' && code <= '9')
    {
        plan->format = FORMAT_FIXED;
        plan->decimals = code - '0';
        plan->time = false;
        return true;
    }
    switch (code)
    {
    case 'D':
    case 'd':
        plan->format = FORMAT_DATE;
        plan->time = false;
        return true;
    case 'T':
    case 't':
        plan->format = FORMAT_DATE;
        plan->time = true;
        return true;
    // The time flag is left as it was, which is why Plan_Column reads the code of a name into a
    // fresh plan and copies all three settings from there.
    case 'E':
    case 'e':
        plan->format = FORMAT_EXPONENT;
        plan->decimals = -1;
        return true;
    default:
        return false;
    }
}

// The note on the heading gives the factor part, a type marker, a format and the
// description.
void Read_Comment(const char* comment, bool text_by_scan, Column_Plan* plan)
{
    // The note is taken apart from left to right: an optional factor part, one type marker, one
    // format code, and the rest as description. With "#:3Weight" the column becomes a variate in
    // fixed format with 3 decimals, described as "Weight".
    std::string text = comment;
    std::string remainder;
    const char* labels = Find_No_Case(text.c_str(), "!T(");
    const char* levels = std::strstr(text.c_str(), "!(");
    if (labels || levels)
    {
        // When both parts are present the factor note begins at whichever comes first, so it holds
        // them both.
        const char* start = labels && (!levels || labels < levels) ? labels : levels;
        std::string factor_note = start;
        // Line breaks are kept for now because the first one after the factor part ends it. The
        // cast keeps the bytes of UTF-8 characters, which can be negative as char, from being
        // taken for control characters.
        for (char& c : factor_note)
            if (static_cast<unsigned char>(c) < 32 && c != '\n')
                c = ' ';
        plan->factor = true;
        // The rest of the line on which the factor part ends still belongs to it, and what follows
        // the line break is read for markers and description. If no end or no later line break is
        // found, the whole text is factor note and nothing remains for the other parts.
        const char* end = Find_Factor_Comment_End(factor_note.c_str(), labels && levels ? 1 : 0);
        std::size_t cut = factor_note.size();
        if (end)
        {
            const std::size_t at = static_cast<std::size_t>(end - factor_note.c_str());
            const std::size_t newline = factor_note.find('\n', at);
            if (newline != std::string::npos)
            {
                remainder = factor_note.substr(newline + 1);
                cut = newline;
            }
        }
        factor_note.resize(cut);
        std::replace(factor_note.begin(), factor_note.end(), '\n', ' ');
        plan->factor_note = factor_note;
    }
    else
    {
        remainder = text;
        if (!remainder.empty() && remainder[0] == '!')
            plan->factor = true;
    }
    std::size_t at = 0;
    bool text_marker = false;
    // At most one marker is taken. A '!' here asks for a factor without giving labels or levels,
    // so factor_note stays as it is.
    if (at < remainder.size() && remainder[at] == '!')
        plan->factor = true, ++at;
    else if (at < remainder.size() && remainder[at] == '$')
        plan->type = COLUMN_TEXT, text_marker = true, ++at;
    else if (at < remainder.size() && remainder[at] == '#')
        plan->type = COLUMN_VARIATE, ++at;
    // A format code is meant for numbers. In a column found or marked as text the colon is left in
    // the description: "$:3Weight" gives a text column described as ":3Weight".
    if (!text_by_scan && !text_marker && at + 1 < remainder.size() && remainder[at] == ':' &&
        Read_Format_Code(remainder[at + 1], plan))
        at += 2;
    // One byte less than the column's field, which leaves room for the closing zero.
    std::string description = remainder.substr(at, DESCRIPTION_SIZE - 1);
    for (char& c : description)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    // A description of nothing but blanks is dropped, so the column's own description is then not
    // overwritten.
    if (description.find_first_not_of(' ') != std::string::npos)
        plan->description = description;
}

class Cells_Reader
{
public:
    // The selection and the store are kept by pointer and reference and must outlive the reader. A
    // null selection means the whole used area with the settings of the spreadsheet options.
    Cells_Reader(Excel_Import_Selection* selection, const char* path, const Excel_Cell_Store& store)
        : m_selection(selection), m_path(path ? path : ""), m_store(store)
    {
    }

    int Run(Sheet* target, int32_t excel_version, int32_t file_type);

private:
    bool Overrun(int64_t index) const;
    bool Scan_Rows();
    void Find_Heading();
    std::string Worksheet_Name() const;
    bool Make_Target(Sheet* target, int32_t excel_version, int32_t file_type);
    void Plan_Column(int32_t window_column, Column_Plan* plan);
    void Scan_Types(std::vector<Column_Plan>& plans);
    bool Make_Column(Column_Plan* plan);
    void Fill_Values(std::vector<Column_Plan>& plans);
    void Put_Text_Value(Column_Plan* plan, const char* text);
    void Put_Numeric_Value(Column_Plan* plan, int64_t index, int32_t row, int32_t sheet_row);
    double Read_Text_Date(Column_Plan* plan, const char* text, int32_t from_row);
    void Make_Gregorian(Column_Plan* plan, int32_t filled);
    void Finish_Column(Column_Plan* plan);
    void Finish_Sheet(int32_t first_column, int32_t last_column);
    void Report();
    bool Store_Analysis(int32_t first_row);

    Excel_Import_Selection* m_selection;
    std::string m_path;
    const Excel_Cell_Store& m_store;
    // The target or the newly created sheet; null until Make_Target has run.
    Sheet* m_sheet = nullptr;
    // True when columns go into an existing sheet. Its link, page name, undo steps and former busy
    // state are then left in place.
    bool m_added = false;
    // The window's bounds are worksheet positions counted from 0, with both ends included.
    int32_t m_first_column = 0;
    int32_t m_last_column = -1;
    int32_t m_first_row = 0;
    int32_t m_last_row = -1;
    // Worksheet row of the headings, or -1 when there are none; it is taken out of m_data_rows
    // once found.
    int32_t m_heading_row = -1;
    int32_t m_analysis_column = -1;
    // The place of a row in this list is its row in the sheet. If worksheet rows 3 and 5 hold data
    // and row 4 is blank, they become sheet rows 0 and 1.
    std::vector<int32_t> m_data_rows; // worksheet rows, in order
    bool m_limited = false;
    int32_t m_data_column_number = 0; // 1-based place of the column being filled
    std::string m_output;
    std::string m_labels;
    bool m_labels_cut = false;
    int32_t m_label_count = 0;
};

bool Cells_Reader::Overrun(int64_t index) const
{
    if (index >= 0 && index <= m_store.Capacity())
        return false;
    char text[120];
    std::snprintf(text, sizeof text, "Internal Spreadsheet Error: Data overrun (%li > %li)",
                  static_cast<long>(index), static_cast<long>(m_store.Capacity()));
    Show_Sheet_Message(text, MESSAGE_ERROR);
    return true;
}

std::string Cells_Reader::Worksheet_Name() const
{
    if (!m_selection || !m_selection->worksheets || m_selection->chosen < 0 ||
        m_selection->chosen >= m_selection->worksheet_count)
        return std::string();
    // The name can fill its array without a closing zero, so its length is bounded by the array's
    // size. An unnamed worksheet is called by the column letters of its place in the list.
    const Worksheet_Entry& entry = m_selection->worksheets[m_selection->chosen];
    if (entry.name[0])
        return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
    char letters[4];
    Column_Letters(letters, m_selection->chosen);
    return letters;
}

// Steps 2 and 3: the window and its non-blank rows.
bool Cells_Reader::Scan_Rows()
{
    m_first_column = m_store.min_column;
    m_last_column = m_store.max_column;
    m_first_row = m_store.min_row;
    m_last_row = m_store.max_row;
    // The selection can only narrow the used area: rows 0 to 99 chosen on a sheet used from 4 to
    // 20 give 4 to 20.
    if (m_selection)
    {
        m_first_column = std::max(m_selection->first_column, m_first_column);
        m_last_column = std::min(m_selection->last_column, m_last_column);
        m_first_row = std::max(m_selection->first_row, m_first_row);
        m_last_row = std::min(m_selection->last_row, m_last_row);
    }
    // An empty window is no failure here; the row list stays empty and Run reports that there is
    // no valid data.
    if (m_first_column > m_last_column || m_first_row > m_last_row)
        return true;
    // The columns are tested apart from the corner indexes, because a column beyond the store's
    // width can still give an index within its capacity while belonging to another row.
    if (Overrun(m_store.Index(m_first_row, m_first_column)) ||
        Overrun(m_store.Index(m_last_row, m_last_column)) || m_first_column < m_store.first_column ||
        m_last_column - m_store.first_column >= m_store.column_count)
        return false;
    const int32_t width = m_last_column - m_first_column + 1;
    // Room for every row of the window at once (at most the format's million rows): grown as
    // rows came, the list of a million rows was copied at each of some twenty doublings.
    m_data_rows.reserve(static_cast<std::size_t>(m_last_row - m_first_row) + 1);
    // The cells of a row lie next to each other in the store, so one call tests the whole width of
    // the window. Only columns inside the window count: a row with values elsewhere is dropped as
    // blank.
    for (int32_t row = m_first_row; row <= m_last_row; ++row)
        if (!m_store.Is_Blank(m_store.Index(row, m_first_column), width))
            m_data_rows.push_back(row);
    return true;
}

// The first non-blank row is the heading row unless it holds a number.
void Cells_Reader::Find_Heading()
{
    if (m_data_rows.empty())
        return;
    // Blank rows are already gone, so headings may stand below empty lines at the top of the
    // window.
    const int32_t candidate = m_data_rows.front();
    if (candidate < m_store.first_row || candidate > m_data_rows.back())
    {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Heading row given outside the data range of the selected page in %.80s",
                      m_path.c_str());
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return;
    }
    const int64_t base = m_store.Index(candidate, m_first_column);
    // One number or date anywhere in the row makes it data, and the columns then get default
    // names. A numeral stored as text does not count: "2020" as a text cell can be a heading.
    for (int32_t j = 0; j <= m_last_column - m_first_column; ++j)
    {
        const uint8_t kind = m_store.Kind(base + j);
        if (kind == EXCEL_CELL_NUMBER || kind == EXCEL_CELL_DATE)
            return;
    }
    m_heading_row = candidate;
    // From here on the list holds data rows only. A window with a single row of texts is left with
    // none, and Run then ends with the message about no valid data.
    m_data_rows.erase(m_data_rows.begin());
}

bool Cells_Reader::Make_Target(Sheet* target, int32_t excel_version, int32_t file_type)
{
    // The row count is final only after Run has removed the heading and the rows that hold nothing
    // but analysis lines, so this must be called after both.
    const int32_t rows = static_cast<int32_t>(m_data_rows.size());
    if (target && Is_Valid_Sheet(target))
    {
        if (target->sheet_type != SHEET_VECTOR)
        {
            Show_Sheet_Message(
                "Cannot add Spreadsheet file - Current Spreadsheet is an invalid type: It must be a "
                "Vector sheet.",
                MESSAGE_ERROR);
            return false;
        }
        // New columns share the rows of the sheet, and values are placed by order alone, so a
        // different count is refused instead of being padded or cut.
        if (target->row_count != rows)
        {
            Show_Sheet_Message("Cannot add Spreadsheet file - Number of rows do not match.", MESSAGE_ERROR);
            return false;
        }
        m_sheet = target;
        m_added = true;
        return true;
    }
    // Reached with no target, or with one that is not a valid sheet.
    m_sheet = Create_Spreadsheet_Window();
    if (!m_sheet)
        return false;
    m_sheet->sheet_type = SHEET_VECTOR;
    m_sheet->row_count = rows;
    Set_Sheet_File_Path(m_sheet, m_path.c_str());
    m_sheet->file_type = file_type;
    m_sheet->read_file_type = file_type;
    if (file_type == FILE_EXCEL || file_type == FILE_XLSX)
    {
        // Dates of Excel sheets stay Excel serial numbers.
        if (m_sheet->view_options)
            m_sheet->view_options->default_date_base = 0;
        m_sheet->excel_version = static_cast<int16_t>(excel_version);
        m_sheet->excel_workbook = excel_version > 4 ? 1 : 0;
    }
    // The row index is created after row_count has been set on the sheet.
    return Create_Row_Index(m_sheet) == 1;
}

// Steps 12 to 14 for one column: name, note, markers.
void Cells_Reader::Plan_Column(int32_t window_column, Column_Plan* plan)
{
    // Taken before the note is read, because the note can change the type. Later sources overrule
    // earlier ones: the scan, the note, the format code in the name, then the marker in the name.
    // The cells' number styles are asked only when no format has been given.
    const bool text_by_scan = plan->type == COLUMN_TEXT || plan->type == COLUMN_LONG_TEXT;
    char name[NAME_BUFFER_SIZE + 8] = {};
    if (m_heading_row >= 0)
    {
        const int64_t index = m_store.Index(m_heading_row, window_column);
        // A heading cell that is empty leaves the name blank, and the column gets a default one
        // below.
        if (m_store.Kind(index) == EXCEL_CELL_TEXT)
            std::snprintf(name, NAME_BUFFER_SIZE, "%s", m_store.Text(index));
        int32_t count = 0;
        const Excel_Comment* comments = Get_Excel_Comments(&count);
        // The first note with a text on the heading cell is used; notes on data cells are not
        // read.
        for (int32_t i = 0; comments && i < count; ++i)
            if (comments[i].row == m_heading_row && comments[i].column == window_column && comments[i].text)
            {
                Read_Comment(comments[i].text, text_by_scan, plan);
                break;
            }
    }
    if (!name[0])
        Default_Column_Name(name, 0);
    // "Yield:2" becomes "Yield" in fixed format with 2 decimals. If the character after the first
    // colon is no code, the colon stays for Make_Legal_Name to deal with. A colon at the very end
    // meets the closing zero, which is no code, so the move never starts beyond the text.
    if (char* colon = std::strchr(name, ':'))
    {
        Column_Plan code;
        if (Read_Format_Code(colon[1], &code))
        {
            plan->format = code.format;
            plan->decimals = code.decimals;
            plan->time = code.time;
            std::memmove(colon, colon + 2, std::strlen(colon + 2) + 1);
        }
    }
    // A date format outranks the scan: a column of texts becomes a variate, and Put_Numeric_Value
    // reads each text as a date.
    if (plan->format == FORMAT_DATE)
        plan->type = COLUMN_VARIATE;
    // The markers exclude one another and are tried in this order. A variate marker turns a text
    // column into numbers, so its texts are converted and reported; variate and text markers also
    // discard labels or levels given in the note.
    if (Strip_Factor_Marker(name))
        plan->factor = true;
    else if (Strip_Variate_Marker(name))
    {
        plan->type = COLUMN_VARIATE;
        plan->factor_note.clear();
    }
    else if (Strip_Text_Marker(name))
    {
        plan->type = plan->long_text ? COLUMN_LONG_TEXT : COLUMN_TEXT;
        plan->factor_note.clear();
    }
    // A '$' in the note sets the plain text type even where the scan found long texts; this puts
    // the long type back.
    if (plan->type == COLUMN_TEXT && plan->long_text)
        plan->type = COLUMN_LONG_TEXT;
    Strip_Type_Markers(name);
    // Markers have to be gone before the name is made legal, and the cut to NAME_LENGTH follows so
    // that it applies to the final form.
    Make_Legal_Name(name);
    name[NAME_LENGTH] = '\0';
    plan->name = name;
    // A text marker can come after a date code; the date format is then dropped.
    if (plan->type != COLUMN_VARIATE)
        plan->format = plan->format == FORMAT_DATE ? 0 : plan->format;
    // The cells' own number styles.
    const Column_Format_Statistics* statistics = m_selection ? m_selection->format_statistics : nullptr;
    // The counts cover a range of columns of their own, so the column must lie inside it before
    // the table is indexed. The row list must not be empty, as its first and last rows are
    // compared below.
    if (plan->type == COLUMN_VARIATE && plan->format == 0 && statistics && statistics->counts &&
        window_column >= statistics->first_column &&
        window_column - statistics->first_column < statistics->column_count && !m_data_rows.empty())
    {
        // The table is one block with STYLE_CATEGORY_COUNT entries for each column. If it starts
        // at column 1, the entries of column 3 begin at twice that number.
        const Style_Category_Count* counts =
            statistics->counts +
            static_cast<std::size_t>(window_column - statistics->first_column) * STYLE_CATEGORY_COUNT;
        int best = -1;
        // The category with the most cells wins, and on a tie the lower one. A category whose rows
        // all lie outside the data rows is passed over, so a style used only in the heading has no
        // say.
        for (int k = 0; k < STYLE_CATEGORY_COUNT; ++k)
            if (counts[k].count > 0 && counts[k].first_row <= m_data_rows.back() &&
                counts[k].last_row >= m_data_rows.front() &&
                (best < 0 || counts[k].count > counts[best].count))
                best = k;
        // Categories 0 to 9 are numbers of decimals, and from 10 on they are dates, with 11 for
        // times and 12 for date and time. With 40 cells in category 2 and 5 in category 11 the
        // column gets fixed format with 2 decimals.
        if (best >= 10)
        {
            plan->format = FORMAT_DATE;
            plan->time = best == 11;
            plan->date_and_time = best == 12;
        }
        else if (best >= 0)
        {
            plan->format = FORMAT_FIXED;
            plan->decimals = best;
        }
    }
    else if (plan->type == COLUMN_VARIATE && plan->format == 0 && !(statistics && statistics->counts))
    {
        // Without style counts (the XLS reader), the cells' own kinds: a column whose numbers
        // are mostly in a date format is a date column.
        int64_t dates = 0;
        int64_t numbers = 0;
        // Texts and empty cells count for neither side, and a tie leaves the column without a
        // format: 3 dates against 3 numbers are shown as numbers.
        for (const int32_t row : m_data_rows)
        {
            const uint8_t kind = m_store.Kind(m_store.Index(row, window_column));
            dates += kind == EXCEL_CELL_DATE ? 1 : 0;
            numbers += kind == EXCEL_CELL_NUMBER ? 1 : 0;
        }
        if (dates > numbers)
            plan->format = FORMAT_DATE;
    }
}

// The type of every column, found for all columns at once, row by row.
void Cells_Reader::Scan_Types(std::vector<Column_Plan>& plans)
{
    // Must run before Plan_Column, which starts from the type and the long_text flag found here.
    const int long_limit = Get_Spreadsheet_Options()->maximum_text_length;
    const std::size_t width = plans.size();
    for (int32_t row : m_data_rows)
    {
        const int64_t base = m_store.Index(row, m_first_column);
        for (std::size_t j = 0; j < width; ++j)
        {
            Column_Plan& plan = plans[j];
            const int64_t index = base + (plan.window_column - m_first_column);
            const uint8_t kind = m_store.Kind(index);
            if (kind == EXCEL_CELL_EMPTY)
                continue;
            plan.has_value = true;
            // Numbers and dates do not change the type, and a column already known to hold long
            // texts needs no further look.
            if (kind != EXCEL_CELL_TEXT || plan.long_text)
                continue;
            const char* text = m_store.Text(index);
            // Missing texts leave the column numeric, so 1, 2, NA stays a variate. One other text
            // is enough to make it text: 1, 2, "low" becomes a text column, and Fill_Values writes
            // its numbers as texts.
            if (Is_Missing_Number_Text(text))
                continue;
            plan.type = COLUMN_TEXT;
            // When the option equals the plain cell length there are no long text columns, and
            // longer texts are cut when stored.
            if (long_limit != TEXT_CELL_LENGTH &&
                std::strlen(text) > static_cast<std::size_t>(TEXT_CELL_LENGTH))
            {
                plan.long_text = true;
                plan.type = COLUMN_LONG_TEXT;
            }
        }
    }
}

bool Cells_Reader::Make_Column(Column_Plan* plan)
{
    const int32_t rows = static_cast<int32_t>(m_data_rows.size());
    // Text cells are carved to the length of what the worksheet holds rather than given a
    // 91-byte slot each.
    const bool filled = plan->type != COLUMN_LONG_TEXT && rows > 0;
    plan->column = Create_Column_With_Values(m_sheet, plan->type, plan->name.c_str(), filled ? 0 : rows);
    if (!plan->column)
        return false;
    if (filled)
    {
        plan->fill = std::make_unique<Column_Fill>();
        if (!plan->fill->Begin(plan->column, rows))
            return false;
    }
    // Written before the dropped suffix is added, since this replaces the whole description and
    // would wipe the suffix out.
    if (!plan->description.empty())
        std::snprintf(plan->column->description, DESCRIPTION_SIZE, "%s", plan->description.c_str());
    if (Has_Dropped_Suffix())
        Append_Dropped_Suffix(plan->column->description);
    // Base 0 means that dates are Excel serial numbers. Make_Gregorian changes it to 1 if a date
    // read from a text needs it.
    if (plan->type == COLUMN_VARIATE)
        plan->column->date_base = 0;
    plan->node = plan->fill ? nullptr : plan->column->value_first;
    return true;
}

void Cells_Reader::Put_Text_Value(Column_Plan* plan, const char* text)
{
    // The node is null when the fill could not provide one; the value is then skipped.
    Cell_Node* node = plan->node;
    if (!node)
        return;
    std::size_t kept = 0;
    bool copied = false; // a carved text is a copy already
    if (plan->type == COLUMN_TEXT)
    {
        // Only the first 91 bytes matter to a slot of 90 characters.
        const std::size_t length = strnlen(text, TEXT_CELL_LENGTH + 1);
        // The length was measured only up to one byte past the limit, enough to see that a text is
        // too long without walking all of it. Cut_At_Character then chooses where a long text
        // ends.
        kept = length <= static_cast<std::size_t>(TEXT_CELL_LENGTH)
                   ? length
                   : Cut_At_Character(text, length, TEXT_CELL_LENGTH);
        // An empty text carves nothing and leaves the pointer null, and Fill_Values then gives the
        // cell its empty text.
        if (kept > 0)
        {
            char* cell = Carve_Cell_Text(plan->column, text, static_cast<int32_t>(kept));
            if (!cell)
                return;
            node->value.text = cell;
            copied = true;
        }
    }
    else
    {
        // Long texts are cut by bytes at the length set in the options.
        kept = std::min(std::strlen(text),
                        static_cast<std::size_t>(Get_Spreadsheet_Options()->maximum_text_length));
        node->value.text = Allocate_Cell_Text(plan->column, node->value.text, static_cast<int32_t>(kept));
    }
    char* out = node->value.text;
    if (!out)
        return;
    if (!copied)
    {
        std::memcpy(out, text, kept);
        out[kept] = '\0';
    }
    // A line break in the cell stays (a sheet text holds one); a lone CR is a blank.
    for (char* p = static_cast<char*>(std::memchr(out, '\r', kept)); p; p = std::strchr(p + 1, '\r'))
        *p = ' ';
    plan->longest = std::max(plan->longest, static_cast<int32_t>(kept));
}

// A Column without the engine base takes it once a date read from text lies before 1900: its
// values so far are converted.
void Cells_Reader::Make_Gregorian(Column_Plan* plan, int32_t filled)
{
    // A fill in progress has linked every node it handed out: the first `filled` are walked.
    Cell_Node* node = plan->column->value_first;
    // The walk stops before the row being read, whose value is stored afterwards and is in the
    // engine base already; converting it here would shift it twice.
    for (int32_t i = 0; i < filled && node; ++i, node = node->next)
        Excel_Date_To_Engine(&node->value.number, m_sheet->missing_value);
    // With the base changed, Put_Numeric_Value converts the Excel numbers of all later rows as it
    // stores them.
    plan->column->date_base = 1;
}

// The first text of a date column chooses the format that reads the most of its texts.
double Cells_Reader::Read_Text_Date(Column_Plan* plan, const char* text, int32_t from_row)
{
    const double missing = m_sheet->missing_value;
    // The choice is made once per column, at its first text that is not missing. Earlier rows held
    // no such text, so counting from from_row onward covers all that matter.
    if (plan->text_date_format == 0)
    {
        // Time columns try formats 36 to 39 and date columns 1 to 35.
        const int first = plan->time ? 36 : 1;
        const int last = plan->time ? 39 : 35;
        int best = first;
        long best_count = -1;
        for (int format = first; format <= last; ++format)
        {
            if (format == 29 || format == 31 || format == 32)
                continue;
            long count = 0;
            for (std::size_t r = static_cast<std::size_t>(from_row); r < m_data_rows.size(); ++r)
            {
                const int64_t index = m_store.Index(m_data_rows[r], plan->window_column);
                double value = 0;
                if (m_store.Kind(index) == EXCEL_CELL_TEXT &&
                    Read_Date(m_store.Text(index), &value, 1, format, missing, 1))
                    ++count;
            }
            // On equal counts the lower format stays, except that 33 to 35 displace an earlier one
            // if they read at least one text. Formats 1 and 9 with 5 texts each give 1; formats 1
            // and 33 with 5 each give 33. Starting from -1 makes sure a format is chosen even when
            // none reads anything.
            if (count > best_count || (count == best_count && count > 0 && format >= 33 && format <= 35))
            {
                best = format;
                best_count = count;
            }
        }
        plan->text_date_format = best;
    }
    // Starts as missing, so a text that the chosen format cannot read has a defined result.
    double value = missing;
    Read_Date(text, &value, 1, plan->text_date_format, missing, 0);
    return value;
}

// The position comes in twice: row is the worksheet row, used for naming the cell, and sheet_row
// is the place among the data rows, used for the column.
void Cells_Reader::Put_Numeric_Value(Column_Plan* plan, int64_t index, int32_t row, int32_t sheet_row)
{
    Cell_Node* node = plan->node;
    if (!node)
        return;
    const double missing = m_sheet->missing_value;
    const uint8_t kind = m_store.Kind(index);
    // The node's memory is not cleared beforehand, so an empty cell must be written as missing
    // explicitly.
    if (kind == EXCEL_CELL_EMPTY)
    {
        node->value.number = missing;
        return;
    }
    const bool dates = plan->format == FORMAT_DATE;
    if (kind != EXCEL_CELL_TEXT)
    {
        double value = m_store.Number(index);
        if (value > NUMBER_LIMIT)
        {
            value = NUMBER_LIMIT;
            m_limited = true;
        }
        if (dates)
        {
            // Serial numbers of the 1904 system start 1462 days later than those of the 1900
            // system: 0 there and 1462 here are both 1 January 1904. This comes before the change
            // of base, which expects 1900 serials.
            if (Get_Excel_Date_1904())
                value += 1462;
            if (plan->column->date_base)
                Excel_Date_To_Engine(&value, missing);
        }
        node->value.number = value;
        return;
    }
    const char* text = m_store.Text(index);
    // A missing text is an ordinary missing value: it is neither converted nor reported.
    if (Is_Missing_Number_Text(text))
    {
        node->value.number = missing;
        return;
    }
    // For plain numbers the selection's text_conversion decides how a text is read; the value 5
    // there, or no selection at all, hands the choice to the spreadsheet options.
    double value = missing;
    if (dates)
    {
        value = Read_Text_Date(plan, text, sheet_row);
        // Valid values lie above the missing value, so this comparison asks whether a date was
        // read. Text dates arrive in the engine base and must be brought to the column's: those
        // above the offset become Excel serials, and the first one at or below it moves the whole
        // column to the engine base.
        if (value > missing && !plan->column->date_base)
        {
            if (value > ENGINE_EXCEL_OFFSET)
                Engine_Date_To_Excel(&value, missing);
            else
                Make_Gregorian(plan, sheet_row);
        }
    }
    else
        value = Text_To_Number(text, missing,
                               m_selection ? m_selection->text_conversion == 5
                                                 ? Get_Spreadsheet_Options()->text_conversion
                                                 : m_selection->text_conversion
                                           : Get_Spreadsheet_Options()->text_conversion,
                               nullptr, nullptr);
    node->value.number = value;

    // The text is named in the labels message and listed in the Output window.
    plan->label_cells.emplace_back(static_cast<long>(row - m_store.first_row + 1), 0L);
    char letters[4];
    Column_Letters(letters, plan->window_column);
    char line[400];
    // A text that could not be converted is listed with '*', the sign for a missing value.
    if (value > missing)
        std::snprintf(line, sizeof line, "  Cell %s%li: '%.200s' read as %.12g in column %s row %li\n",
                      letters, static_cast<long>(row) + 1, text, value, plan->name.c_str(),
                      static_cast<long>(sheet_row) + 1);
    else
        std::snprintf(line, sizeof line, "  Cell %s%li: '%.200s' read as * in column %s row %li\n", letters,
                      static_cast<long>(row) + 1, text, plan->name.c_str(), static_cast<long>(sheet_row) + 1);
    // Kept per column because the filling goes across the columns; Run strings the lines together
    // column by column.
    plan->reports.emplace_back(line);
}

// The values of every made column, filled for all at once, row by row, each column's chain written in order.
void Cells_Reader::Fill_Values(std::vector<Column_Plan>& plans)
{
    // Counts data rows, not worksheet rows, and so goes up once for each entry of the list.
    int32_t sheet_row = 0;
    char number[32];
    for (int32_t row : m_data_rows)
    {
        const int64_t base = m_store.Index(row, m_first_column);
        for (Column_Plan& plan : plans)
        {
            if (!plan.column)
                continue;
            const bool text_column = plan.type == COLUMN_TEXT || plan.type == COLUMN_LONG_TEXT;
            if (plan.fill)
            {
                // The fill's node is written on every path below (a text one may stay empty).
                plan.node = plan.fill->Next();
                // The node's memory is not cleared, so without this a row left empty would keep a
                // stray pointer that the test further down takes for a text.
                if (plan.node && text_column)
                    plan.node->value.text = nullptr;
            }
            const int64_t index = base + (plan.window_column - m_first_column);
            if (text_column)
            {
                const uint8_t kind = m_store.Kind(index);
                if (kind == EXCEL_CELL_TEXT)
                {
                    const char* text = m_store.Text(index);
                    // In a factor a missing text is stored as an empty one, so that it does not
                    // become a level with that name.
                    Put_Text_Value(&plan, plan.factor && Is_Missing_Text(text) ? "" : text);
                }
                else if (kind != EXCEL_CELL_EMPTY)
                {
                    // Twelve significant digits are kept: 0.25 becomes "0.25" and 1234567890123
                    // becomes "1.23456789012e+12". A date cell in a text column is written as its
                    // serial number.
                    std::snprintf(number, sizeof number, "%.12g", m_store.Number(index));
                    Put_Text_Value(&plan, number);
                }
            }
            else
                Put_Numeric_Value(&plan, index, row, sheet_row);
            if (plan.fill)
            {
                // A carved text column's empty cell holds an empty text, as Column_Fill gives.
                if (plan.node && text_column && !plan.node->value.text)
                    plan.node->value.text = Carve_Cell_Text(plan.column, "", 0);
            }
            else if (plan.node)
                plan.node = plan.node->next;
        }
        ++sheet_row;
    }
    for (Column_Plan& plan : plans)
        if (plan.fill)
        {
            // The fill has to be finished before Finish_Column works on the column's values; the
            // node it handed out last is let go with it.
            plan.fill->Finish();
            plan.fill.reset();
            plan.node = nullptr;
        }
}

// A filled column's last touches: its text length, factor levels and format.
void Cells_Reader::Finish_Column(Column_Plan* plan)
{
    Column* column = plan->column;
    const bool text = plan->type == COLUMN_TEXT || plan->type == COLUMN_LONG_TEXT;
    // In a text column nlevels holds the text length. It is set before the change into a factor
    // below, which works on the same column.
    if (text)
        column->nlevels = plan->longest;
    if (plan->format && !text)
    {
        // Text columns are left out, since any format their plan still carries is for numbers.
        Set_Column_Format(column, plan->format, 0);
        if (plan->format == FORMAT_DATE)
        {
            const int16_t base = column->date_base;
            // A date with time is shown in format 33, a time in 36 and a plain date in 9,
            // whichever format read the texts. For times date_format is set before Is_Time_Column
            // is asked about the column, and its answer becomes the base.
            column->date_format = plan->date_and_time ? 33 : plan->time ? 36 : 9;
            column->date_base = plan->time ? Is_Time_Column(column) : base;
            column->decimals = -1;
        }
        else
            column->decimals = plan->decimals;
    }
    if (plan->factor)
    {
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        const int16_t sort = m_selection ? m_selection->sort_levels : options->sort_levels;
        const int made =
            text ? Text_to_Factor(column, options->ignore_text_case, options->ignore_blanks, sort, 0)
                 : Variate_to_Factor(column, 1, sort, -1, 0);
        // The note's labels and levels are applied only once the column really is a factor.
        if (made == 1 && !plan->factor_note.empty())
        {
            // Apply_Factor_Comment takes a modifiable text, so it gets a copy with its own closing
            // zero.
            std::vector<char> factor_note(plan->factor_note.begin(), plan->factor_note.end());
            factor_note.push_back('\0');
            Apply_Factor_Comment(column, factor_note.data());
        }
    }
    Default_Column_width(column);
}

void Cells_Reader::Finish_Sheet(int32_t first_column, int32_t last_column)
{
    const std::string worksheet = Worksheet_Name();
    // Run has made sure that at least one data row is left. The heading is not part of this range.
    const long first_row = m_data_rows.front();
    const long last_row = m_data_rows.back();
    if (!m_added)
    {
        std::snprintf(m_sheet->link_application, sizeof m_sheet->link_application, "EXCEL");
        std::snprintf(m_sheet->link_topic, sizeof m_sheet->link_topic, "[%s]%s", m_path.c_str(),
                      worksheet.c_str());
        // The link counts rows and columns from 1: worksheet rows 1 to 9 and columns 0 to 2 give
        // "R2C1:R10C3".
        std::snprintf(m_sheet->link_item, sizeof m_sheet->link_item, "R%liC%li:R%liC%li", first_row + 1,
                      static_cast<long>(first_column) + 1, last_row + 1, static_cast<long>(last_column) + 1);
        if (m_sheet->file_type == FILE_EXCEL)
            std::snprintf(m_sheet->link_path, sizeof m_sheet->link_path, "%s", m_path.c_str());
        if (!worksheet.empty())
        {
            std::snprintf(m_sheet->page_name, sizeof m_sheet->page_name, "%s",
                          worksheet.substr(0, MAX_EXCEL_SHEET_NAME).c_str());
            Make_Unique_Sheet_Name(m_sheet->book, m_sheet);
        }
    }
    // Filled before the description is put together, which quotes it.
    Format_Cell_Range(m_sheet->source_range, first_column, first_row, last_column, last_row);
    std::snprintf(m_sheet->source_worksheet, sizeof m_sheet->source_worksheet, "%s", worksheet.c_str());
    char description[200];
    std::snprintf(description, sizeof description, " taken from sheet \"%.60s\", cells %s", worksheet.c_str(),
                  m_sheet->source_range);
    Append_Sheet_Description(m_sheet, description);
    Has_Sparse_Factor(m_sheet);
    if (m_label_count > 0)
    {
        Show_Sheet_Message(m_labels.c_str(), MESSAGE_WARNING);
        Set_Current_Sheet(m_sheet);
    }
    if (m_limited)
    {
        char text[300];
        std::snprintf(text, sizeof text, "Numbers in %.100s greater than %s have been set to this value.",
                      m_path.c_str(), "9.99999E+307");
        Show_Sheet_Message(text, MESSAGE_ERROR);
    }
    // A new sheet starts without undo steps, while those of a sheet that was added to are kept.
    if (!m_added)
        Clear_Undo(m_sheet, 0);
    Set_Sheet_Saved(m_sheet, 1, 0);
    Update_Sheet_Title(m_sheet);
    Set_Current_Sheet(m_sheet);
}

// The analysis column's cells, from the first data row down to the window's end: the line
// counts of the two blocks, the analysis name and the lines, kept in the sheet's analysis record.
bool Cells_Reader::Store_Analysis(int32_t first_row)
{
    // Empty cells are kept as empty strings, because a blank line within a block counts as one of
    // its lines.
    std::vector<std::string> cells;
    char number[32];
    for (int32_t row = first_row; row <= m_last_row; ++row)
    {
        if (row == m_heading_row)
            continue;
        const int64_t index = m_store.Index(row, m_analysis_column);
        const uint8_t kind = m_store.Kind(index);
        if (kind == EXCEL_CELL_TEXT)
            cells.emplace_back(m_store.Text(index));
        else if (kind != EXCEL_CELL_EMPTY)
        {
            std::snprintf(number, sizeof number, "%.12g", m_store.Number(index));
            cells.emplace_back(number);
        }
        else
            cells.emplace_back();
    }
    std::size_t at = 0;
    long counts[2] = {-1, -1};
    // The first two cells that are numbers from end to end are the line counts, and other cells on
    // the way are passed over. The search for the second goes on after the first; a negative
    // number counts as 0.
    for (long& count : counts)
    {
        for (; at < cells.size(); ++at)
        {
            char* end = nullptr;
            const double value = std::strtod(cells[at].c_str(), &end);
            if (!cells[at].empty() && end && *end == '\0')
            {
                count = std::max(0L, static_cast<long>(value));
                ++at;
                break;
            }
        }
    }
    // Without both counts nothing is stored and the import goes on, so this is not a failure.
    if (counts[0] < 0 || counts[1] < 0)
        return true;
    while (at < cells.size() && cells[at].empty())
        ++at;
    if (at >= cells.size())
        return true;
    std::snprintf(m_sheet->analysis_dummy_name, sizeof m_sheet->analysis_dummy_name, "%.60s",
                  cells[at].c_str());
    m_sheet->analysis_dummy_flag = 1;
    ++at;
    // The lines are stored one after another, each with its own closing zero: "ab" and "c" take 5
    // bytes. The position in the cells is shared, so the second block begins where the first
    // ended.
    auto block = [&](long count, char** lines, int32_t* line_count, int32_t* length)
    {
        std::string text;
        long n = 0;
        // If the cells run out early, the number of lines found is recorded and not the number
        // announced.
        for (; n < count && at < cells.size(); ++n, ++at)
        {
            // A blank line becomes a single space, so that no line in the block has length 0.
            // Longer lines are cut to 82 bytes.
            std::string line = cells[at].empty() ? std::string(" ") : cells[at].substr(0, 82);
            text += line;
            text += '\0';
        }
        if (text.empty())
            return true;
        // An earlier block is released only when there are new lines to replace it. The new one
        // has an extra zero byte at its end that the stored length leaves out.
        platform::MemFree(*lines);
        *lines = static_cast<char*>(platform::MemZalloc(text.size() + 1, m_sheet));
        if (!*lines)
            return false;
        std::memcpy(*lines, text.data(), text.size());
        *line_count = static_cast<int32_t>(n);
        *length = static_cast<int32_t>(text.size());
        return true;
    };
    // The setup block must be read first, and a failed allocation there stops before the commands
    // are touched.
    return block(counts[0], &m_sheet->analysis_setup, &m_sheet->analysis_setup_count,
                 &m_sheet->analysis_setup_length) &&
           block(counts[1], &m_sheet->analysis_commands, &m_sheet->analysis_command_count,
                 &m_sheet->analysis_commands_length);
}

// The labels message and the Output window lines, column by column.
void Cells_Reader::Report()
{
    if (!m_output.empty())
    {
        m_output += "\n";
        Append_Output_Window_Text(m_output.c_str(), true);
    }
}

int Cells_Reader::Run(Sheet* target, int32_t excel_version, int32_t file_type)
{
    if (!Scan_Rows())
        return 0;
    Find_Heading();
    const std::string worksheet = Worksheet_Name();
    if (m_data_rows.empty())
    {
        char text[400];
        if (m_selection && m_selection->worksheets && m_selection->chosen >= 0 &&
            m_selection->chosen < m_selection->worksheet_count)
            std::snprintf(text, sizeof text,
                          "Error in Reading File %.200s\nNo valid data on selected worksheet %s!",
                          m_path.c_str(), worksheet.c_str());
        else
            std::snprintf(text, sizeof text,
                          "Error in Reading File %.250s\nNo valid data on selected worksheet!",
                          m_path.c_str());
        Show_Sheet_Message(text, MESSAGE_ERROR);
        Set_Current_Sheet(nullptr);
        return 0;
    }

    // The columns the user left out are not read.
    std::vector<int32_t> columns;
    for (int32_t c = m_first_column; c <= m_last_column; ++c)
    {
        // The choices are counted from the first column of the narrowed window: with a window
        // starting at column 2, column 4 is governed by entry 2. A column beyond the end of the
        // list is left out.
        const int32_t place = c - m_first_column;
        if (m_selection && m_selection->column_choice)
        {
            m_selection->use_column_choice = 1;
            if (place >= m_selection->column_choice_count || !m_selection->column_choice[place].include)
                continue;
        }
        columns.push_back(c);
    }

    // The program's own analysis column is no Column; rows holding only its lines go.
    const int32_t first_data_row = m_data_rows.front();
    // A target that already has analysis commands keeps them; the column is then not singled out
    // and is read like the others.
    if (m_heading_row >= 0 && !(target && Is_Live_Sheet(target) && target->analysis_command_count > 0))
        for (int32_t c : columns)
        {
            const int64_t index = m_store.Index(m_heading_row, c);
            if (m_store.Kind(index) == EXCEL_CELL_TEXT && Starts_Analysis(m_store.Text(index)))
            {
                m_analysis_column = c;
                break;
            }
        }
    // Only if the lines reach the window's last row can they extend below the data. Rows are
    // removed from the bottom until one has a value in another column: with data down to row 10
    // and lines down to row 25, rows 11 to 25 go. Columns the user left out count as well.
    if (m_analysis_column >= 0 &&
        m_store.Kind(m_store.Index(m_last_row, m_analysis_column)) != EXCEL_CELL_EMPTY)
    {
        while (!m_data_rows.empty())
        {
            const int64_t base = m_store.Index(m_data_rows.back(), m_first_column);
            bool other = false;
            for (int32_t c = m_first_column; c <= m_last_column && !other; ++c)
                other =
                    c != m_analysis_column && m_store.Kind(base + (c - m_first_column)) != EXCEL_CELL_EMPTY;
            if (other)
                break;
            m_data_rows.pop_back();
        }
        if (m_data_rows.empty())
        {
            char text[300];
            std::snprintf(text, sizeof text,
                          "Error in Reading Spreadsheet %.100s\nThe selected region only contains Analysis "
                          "commands\nNo valid data on selected worksheet!",
                          m_path.c_str());
            Show_Sheet_Message(text, MESSAGE_ERROR);
            return 0;
        }
    }
    if (m_analysis_column >= 0)
        columns.erase(std::find(columns.begin(), columns.end(), m_analysis_column));

    // The target's state is saved before the sheet is marked busy for the import and put back on
    // the way out; a new sheet ends with 0.
    const int16_t busy = target ? target->busy : 0;
    if (!Make_Target(target, excel_version, file_type))
        return 0;
    Set_Data_Source_Note(m_sheet, m_path.c_str(), m_added ? 1 : 0, file_type);
    m_sheet->busy = 1;
    // Needs the sheet, so it follows Make_Target, and it uses the first data row noted before any
    // rows were removed.
    if (m_analysis_column >= 0 && !Store_Analysis(first_data_row))
    {
        m_sheet->busy = m_added ? busy : 0;
        return 0;
    }

    std::vector<Column_Plan> plans(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j)
        plans[j].window_column = columns[j];
    Scan_Types(plans);

    const int32_t limit = Get_Spreadsheet_Options()->maximum_columns;
    const bool keep_empty = m_selection && m_selection->keep_empty_columns;
    std::vector<Column_Plan> made;
    made.reserve(plans.size());
    for (Column_Plan& plan : plans)
    {
        // Empty columns are dropped unless the user asked to keep them; a kept one is marked, and
        // unless its heading makes it text it is filled with missing values.
        if (!plan.has_value && !keep_empty)
            continue;
        // Columns already in a target sheet count toward the limit, and column_count is read
        // afresh for each new one.
        if (m_sheet->column_count >= limit)
        {
            char text[200];
            std::snprintf(
                text, sizeof text,
                "Maximum number of columns (%li) exceeded, ignoring extra columns.\nThe column limit can be "
                "increased in the Spreadsheet options.",
                static_cast<long>(limit));
            Show_Sheet_Message(text, MESSAGE_WARNING);
            break;
        }
        Plan_Column(plan.window_column, &plan);
        // A column that cannot be made ends the list; those made before it are still filled and
        // finished.
        if (!Make_Column(&plan))
            break;
        if (!plan.has_value)
            plan.column->empty_mark = 1;
        made.push_back(std::move(plan));
    }
    Fill_Values(made);

    // The texts read into numeric columns, column by column.
    for (Column_Plan& plan : made)
    {
        if (plan.reports.empty())
            continue;
        if (m_output.empty())
            m_output = "\n  Errors occurred while reading " + m_path + "\n";
        for (const std::string& line : plan.reports)
            m_output += line;
        // The place is counted from 1 without the label columns: position 5 with 2 label columns
        // gives 4. It is known only now that the columns exist.
        const long place = plan.column->position - m_sheet->label_column_count + 1;
        for (const auto& cell : plan.label_cells)
        {
            char entry[48];
            std::snprintf(entry, sizeof entry, "R%liC%li", cell.first, place);
            if (m_label_count == 0)
            {
                char start[200];
                std::snprintf(start, sizeof start, "Labels in numeric column in %s at:\n%s",
                              Worksheet_Name().c_str(), entry);
                m_labels = start;
            }
            else if (!m_labels_cut)
            {
                if (m_labels.size() >= LABELS_MESSAGE_LIMIT)
                {
                    m_labels += ",..";
                    m_labels_cut = true;
                }
                else
                {
                    // Eight entries stand on a line: the ninth is added when the count is 8, after
                    // a line break. The count goes on after the message has been cut, though
                    // nothing more is added.
                    m_labels += m_label_count % 8 == 0 ? ",\n" : ", ";
                    m_labels += entry;
                }
            }
            ++m_label_count;
        }
    }
    for (Column_Plan& plan : made)
        Finish_Column(&plan);

    // If no column was made, the whole window is given as the source range.
    const int32_t first_column = made.empty() ? m_first_column : made.front().window_column;
    const int32_t last_column = made.empty() ? m_last_column : made.back().window_column;
    Finish_Sheet(first_column, last_column);
    Report();
    if (m_selection)
    {
        // The list of choices serves one import and is released here. Clearing the pointer and the
        // count keeps later code from using or freeing it again.
        delete[] m_selection->column_choice;
        m_selection->column_choice = nullptr;
        m_selection->column_choice_count = 0;
    }
    m_sheet->busy = m_added ? busy : 0;
    return 1;
}

} // namespace

// Answers 1 when the sheet was filled and 0 when the import was given up. In both cases the
// selection's column choices are gone afterwards: Run releases them on success and the branch
// below on failure, so a caller must set them anew for another import.
int Cells_To_Columns(Sheet* target, Excel_Import_Selection* selection, const char* path,
                     int32_t excel_version, const Excel_Cell_Store& store, int32_t file_type)
{
    Cells_Reader reader(selection, path, store);
    const int result = reader.Run(target, excel_version, file_type);
    if (!result && selection)
    {
        delete[] selection->column_choice;
        selection->column_choice = nullptr;
        selection->column_choice_count = 0;
    }
    return result;
}
