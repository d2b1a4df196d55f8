/*
 * Writes one planned page of a sheet as a BIFF worksheet, from BOF to EOF. Plan_Xls_Page settles
 * the columns and rows first; Write_Xls_Worksheet hands that plan to a Worksheet_Writer, which
 * walks the cell lists of the planned columns in step, row by row, and appends records to the
 * shared Xls_Storage. Numbers waiting in pending_rk must reach the stream before a label, a blank
 * or the next row, which is what Flush is for. Stream positions noted on the way end up in the
 * DBCELL and INDEX records, so the order of the steps is the order of the records.
 */
#include "sheet/formats/excel/xls_sheet_writer.h"

#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/formats/compound/compound_writer.h"
#include "sheet/formats/excel/biff8_notes.h"
#include "sheet/formats/excel/biff_records.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// A row block is up to 32 ROW records, the cells of those rows, then one DBCELL. The INDEX space
// reserved in Write() counts blocks of this size, so both have to use the same number.
constexpr int32_t BLOCK_ROWS = 32;
constexpr std::size_t MAX_DECIMALS_FORMATS = 258;
constexpr std::size_t NOTE_LIST_LIMIT = 959;
constexpr std::size_t NOTE_DESCRIPTION_LIMIT = 880;
constexpr std::size_t NOTE_LIMIT = 1060;
// Four bytes of record head and 16 of body. The first offset in a DBCELL counts from the end of
// the block's first ROW record, so this must equal what Write_Row_Record appends.
constexpr int32_t ROW_RECORD_SIZE = 20;

// Excel 2 streams get neither INDEX nor DBCELL records; Write() asks here before it reserves,
// collects or fills them.
bool Excel2(const Xls_Storage& s)
{
    return s.bare_stream && s.excel2;
}

// The description is a fixed array that may be full without a closing NUL, so strnlen bounds the
// copy.
std::string Description_Of(const Column* column)
{
    return std::string(column->description, strnlen(column->description, sizeof column->description));
}

// For these types Data_Cell takes the node's number as the cell's value. Factors are not among
// them: their nodes hold level numbers counted from 1, for which a label or level value may have
// to be looked up.
bool Is_Numeric_Cell_Column(int32_t type)
{
    switch (type)
    {
    case COLUMN_SCALAR:
    case COLUMN_VARIATE:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_TABLE_BODY:
    case COLUMN_MARGIN:
    case COLUMN_UNIT_NUMBER:
        return true;
    default:
        return false;
    }
}

// "%.12g" of a level value.
std::string Level_Text(double value)
{
    // Twelve significant digits with sign, point and exponent stay well under 40 bytes. 1/3 gives
    // "0.333333333333" and 2.50 gives "2.5".
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// A label of a note's label list: quoted, with its quotes doubled, when it holds a comma, a
// quote or a ')'.
std::string Quoted_Label(const std::string& label)
{
    // A bare comma or ')' would end the label or the whole list too early. The label it's becomes
    // 'it''s', and a,b becomes 'a,b'.
    if (label.find_first_of(",')") == std::string::npos)
        return label;
    std::string out = "'";
    for (const char c : label)
    {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// The first `limit` bytes of a UTF-8 text, not cutting a character.
void Cut_Utf8(std::string* text, std::size_t limit)
{
    if (text->size() <= limit)
        return;
    std::size_t end = limit;
    // The byte at `limit` is the first one dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so the end moves back to that character's first byte, which
    // goes too: "abcé" is five bytes, and a limit of 4 leaves "abc".
    while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80)
        --end;
    text->resize(end);
}

// The lines of one analysis block, NUL-ended one after another.
std::vector<const char*> Block_Lines(const char* lines, int32_t count, int32_t length)
{
    // The pointers lead into the sheet's own buffer and hold as long as that block is unchanged. A
    // null block gives no lines, and the walk ends at `length` even when `count` promises more.
    // The five bytes "AB", NUL, "C", NUL give lines at 0 and 3.
    std::vector<const char*> out;
    int32_t at = 0;
    for (int32_t i = 0; lines && i < count && at < length; ++i)
    {
        out.push_back(lines + at);
        at += static_cast<int32_t>(strnlen(lines + at, static_cast<std::size_t>(length - at))) + 1;
    }
    return out;
}

// One written column while its worksheet is written.
struct Output_Column
{
    Column* column = nullptr;
    const Cell_Node* node = nullptr; // the value of the sheet row being written
    int32_t xf = 0;
    bool dates = false;     // converted to the workbook's date base
    int32_t label_mode = 0; // how factor levels are written
    // Filled for LEVELS_VALUES alone, as `labels` is for LEVELS_LABELS. Entry k belongs to level k
    // + 1.
    std::vector<double> level_values;
    std::vector<std::string> labels;
};

// One object writes one worksheet: Write() fills m_out and runs its cell cursors through the data,
// so it is called once. The int methods return 0 on failure, and the first 0 ends the worksheet.
class Worksheet_Writer
{
public:
    Worksheet_Writer(Xls_Storage& storage, Xls_Page_Plan& plan, std::vector<int>& decimals,
                     const Xls_Worksheet_Settings& settings)
        : m_storage(storage), m_plan(plan), m_decimals(decimals), m_settings(settings)
    {
    }
    int Write();

private:
    // Writes the RK numbers collected for this row. Running it before a label or blank keeps the
    // cells in column order; running it at the end of a row keeps numbers out of the next row.
    int Flush(int32_t row) { return m_storage.pending_rk.empty() ? 1 : Write_Mulrk_Record(m_storage, row); }
    int Label(int32_t row, int32_t column, const char* text)
    {
        // The first column whose texts lose characters to the code page is named afterwards.
        if (m_lossy_column < 0 && !Text_Fits_Code_Page(m_storage, text))
            m_lossy_column = column;
        return Flush(row) && Write_Label_Record(m_storage, row, column, text);
    }
    void Warn_Of_Lost_Characters() const;
    // Only the first and the last output column get a BLANK record for a missing value; the cells
    // between are simply absent. When $Analysis$ is written, m_columns counts it, so it is the
    // last column here.
    int Missing(int32_t row, int32_t column)
    {
        if (!Flush(row))
            return 0;
        return column == 0 || column == m_columns - 1 ? Write_Blank_Record(m_storage, row, column) : 1;
    }
    int Heading_Row();
    int Description_Row();
    int Data_Cell(Output_Column& out, int32_t row, int32_t column, int32_t sheet_row);
    int Analysis_Cell(int32_t row, int32_t data_row);
    int Notes();

    Xls_Storage& m_storage;
    Xls_Page_Plan& m_plan;
    std::vector<int>& m_decimals;
    const Xls_Worksheet_Settings& m_settings;
    std::vector<Output_Column> m_out;
    int32_t m_columns = 0;
    // Includes the heading rows: 10 kept rows below a heading and a description row make 12.
    int32_t m_rows = 0;
    int32_t m_first_data_row = 1;
    bool m_analysis = false;
    bool m_description_row = false;
    int32_t m_lossy_column = -1; // the output column of the first text the code page cannot hold
    std::vector<const char*> m_analysis_lines;
};

// Output column i is m_out[i] in this row as in the data rows, and $Analysis$ takes the index
// after the last of them.
int Worksheet_Writer::Heading_Row()
{
    for (std::size_t i = 0; i < m_out.size(); ++i)
    {
        char heading[NAME_LENGTH + 8];
        Xls_Column_Heading(m_out[i].column, heading, sizeof heading);
        if (!Label(0, static_cast<int32_t>(i), heading))
        {
            Show_Sheet_Message("Write XLS File - could not write column names.", MESSAGE_ERROR);
            return 0;
        }
    }
    return !m_analysis || Label(0, static_cast<int32_t>(m_out.size()), "$Analysis$");
}

int Worksheet_Writer::Description_Row()
{
    // One described column is enough for the row to exist, so the others pass an empty text here.
    for (std::size_t i = 0; i < m_out.size(); ++i)
        if (!Label(1, static_cast<int32_t>(i), Description_Of(m_out[i].column).c_str()))
            return 0;
    return !m_analysis || Label(1, static_cast<int32_t>(m_out.size()), "");
}

int Worksheet_Writer::Data_Cell(Output_Column& out, int32_t row, int32_t column, int32_t sheet_row)
{
    Column* c = out.column;
    Sheet* sheet = m_plan.sheet;
    // A column can hold fewer values than the sheet has rows. Below its end nothing is written,
    // not even a blank.
    if (!out.node || sheet_row >= c->value_count)
        return 1;
    // One triangle of a symmetric matrix is written. With label_column_count 2, the column at
    // position 4 gives 4 - 2 = 2, so sheet rows 0 and 1 are left out and its cells start at row 2.
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && c->position >= sheet->label_column_count &&
        c->position - sheet->label_column_count > sheet_row)
        return 1;
    const double missing = sheet->missing_value;
    if (Is_Numeric_Cell_Column(c->column_type))
    {
        double value = out.node->value.number;
        if (out.dates)
            Engine_Date_To_Excel(&value, missing);
        // Whatever lies at or below the missing value counts as missing. The test comes after the
        // date conversion, so a missing date has to leave that conversion still at or below it.
        if (value <= missing)
            return Missing(row, column);
        return Write_Number_Cell(m_storage, row, column, out.xf, value);
    }
    if (c->column_type == COLUMN_FACTOR)
    {
        const double level = out.node->value.number;
        // The negated comparison also catches NaN, along with 0 and negative levels.
        if (!(level > 0))
            return Missing(row, column);
        if (level > c->nlevels)
        {
            // In a table, one level past the last is the margin: with nlevels 3, level 4 gets the
            // margin's name. Other levels above nlevels are written as plain numbers.
            if (sheet->sheet_type == SHEET_TABLE && level == c->nlevels + 1)
                return Label(row, column, sheet->margin_name);
            return Write_Number_Cell(m_storage, row, column, out.xf, level);
        }
        // Levels count from 1, the lists from 0. A level for which the list has no entry falls
        // through to the end of this branch and is written as its number.
        const std::size_t k = static_cast<std::size_t>(level) - 1;
        if (out.label_mode == LEVELS_LABELS && k < out.labels.size())
        {
            if (out.labels[k].empty())
                return Missing(row, column);
            return Label(row, column, out.labels[k].c_str());
        }
        if (out.label_mode == LEVELS_VALUES && k < out.level_values.size())
        {
            double value = out.level_values[k];
            if (out.dates)
                Engine_Date_To_Excel(&value, missing);
            if (value <= missing)
                return Missing(row, column);
            return Write_Number_Cell(m_storage, row, column, out.xf, value);
        }
        return Write_Number_Cell(m_storage, row, column, out.xf, level);
    }
    if (Is_Text_Column_Type(c->column_type))
    {
        const char* text = out.node->value.text;
        if (!text || !*text)
            return Missing(row, column);
        return Label(row, column, text);
    }
    // Other column types give no cell, and the 1 lets the row go on.
    return 1;
}

// From the first data row down, this column holds the count of setup lines, the count of command
// lines, the dummy name, then the setup lines followed by the commands. With 2 setup lines and 3
// commands, setup stands at data rows 3 and 4 and the commands at 5 to 7; the two counts tell them
// apart.
int Worksheet_Writer::Analysis_Cell(int32_t row, int32_t data_row)
{
    const int32_t column = static_cast<int32_t>(m_out.size());
    const Sheet* sheet = m_plan.sheet;
    if (data_row == 0)
        return Write_Number_Cell(m_storage, row, column, 0, sheet->analysis_setup_count);
    if (data_row == 1)
        return Write_Number_Cell(m_storage, row, column, 0, sheet->analysis_command_count);
    if (data_row == 2)
        return Label(row, column, sheet->analysis_dummy_name);
    const std::size_t k = static_cast<std::size_t>(data_row - 3);
    if (k < m_analysis_lines.size())
        return Label(row, column, m_analysis_lines[k]);
    // Sheets with more rows than lines come here. As this is the last output column, Missing
    // writes a BLANK.
    return Missing(row, column);
}

int Worksheet_Writer::Notes()
{
    const std::vector<Xls_Cell_Note> notes = Xls_Page_Notes(m_plan);
    // Notes of an Excel 97 workbook belong to a drawing, so with no drawing id they are left out
    // and the worksheet still succeeds. Older workbooks and bare streams take plain NOTE records.
    if (m_storage.excel97 && !m_storage.bare_stream)
        return m_settings.drawing.id < 1 || Write_Biff8_Notes(m_storage, m_settings.drawing, notes);
    for (const Xls_Cell_Note& note : notes)
        if (!Write_Note_Record(m_storage, note.row, note.column, note.text.c_str()))
            return 0;
    return 1;
}

int Worksheet_Writer::Write()
{
    Sheet* sheet = m_plan.sheet;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    m_analysis = options->save_analysis_in_excel &&
                 (sheet->analysis_command_count > 0 || sheet->analysis_setup_count > 0);
    m_description_row = Xls_Description_Row(m_plan);
    m_first_data_row = m_description_row ? 2 : 1;
    m_rows = m_first_data_row + m_plan.kept_rows;
    m_columns = static_cast<int32_t>(m_plan.columns.size());
    if (m_analysis)
    {
        m_analysis_lines =
            Block_Lines(sheet->analysis_setup, sheet->analysis_setup_count, sheet->analysis_setup_length);
        const std::vector<const char*> commands = Block_Lines(
            sheet->analysis_commands, sheet->analysis_command_count, sheet->analysis_commands_length);
        m_analysis_lines.insert(m_analysis_lines.end(), commands.begin(), commands.end());
        // The counts, the name and every line, below the heading rows.
        m_rows = std::max(m_rows, m_first_data_row + 3 + static_cast<int32_t>(m_analysis_lines.size()));
        ++m_columns;
    }

    // Taken before BOF is appended, as the position moves on with the record.
    if (m_settings.bof_position)
        *m_settings.bof_position = m_storage.position;
    if (!Write_Bof_Record(m_storage, 0))
        return 0;
    // Rounds up; m_rows is at least 1 because of the heading row. The block loop below runs just
    // as often, so its DBCELL positions fit the space reserved here: 100 rows give 99 / 32 + 1 = 4
    // blocks.
    const int32_t blocks = (m_rows - 1) / BLOCK_ROWS + 1;
    uint32_t index_position = 0;
    if (!Excel2(m_storage))
    {
        index_position = m_storage.position;
        // INDEX stands ahead of the cells but lists DBCELL positions known only after them, so its
        // space is taken now and filled near the end. Four blocks need (4 + 4) * 4 = 32 bytes, or
        // 36 in an Excel 97 workbook.
        const long reserved =
            (static_cast<long>(blocks) + 4) * 4 + (m_storage.excel97 && !m_storage.bare_stream ? 4 : 0);
        // Append_Xls_Bytes returns 0 on success, the reverse of the Write_ functions around it.
        if (Append_Xls_Bytes(m_storage, nullptr, reserved) != 0)
            return 0;
    }
    // A bare stream is its own workbook: it names the code page of its texts (Windows-1252),
    // without which readers take them for ASCII.
    static const unsigned char codepage[6] = {0x42, 0x00, 0x02, 0x00, 0xE4, 0x04};
    if (m_storage.bare_stream && Append_Xls_Bytes(m_storage, codepage, sizeof codepage) != 0)
        return 0;
    uint32_t defcolwidth_position = 0;
    if (!m_storage.bare_stream)
    {
        if (!Write_Page_Setup_Records(m_storage))
            return 0;
        // INDEX also points at the DEFCOLWIDTH record, which is 6 bytes with its head. This takes
        // it to be the last record of the page setup; one more record after it would make the
        // position wrong.
        defcolwidth_position = m_storage.position - 6;
    }

    for (Column* column : m_plan.columns)
    {
        Output_Column out;
        out.column = column;
        out.node = column->value_first;
        out.xf = Xls_Column_Xf(column, &m_decimals);
        // An index the workbook does not define must not reach a cell, so it falls back to 0.
        // Without known_dates the next test takes away 21 to 24 and the fixed decimals alike.
        if (!m_settings.known_formats && out.xf >= 25)
            out.xf = 0;
        if (!m_settings.known_dates && out.xf >= 21)
            out.xf = 0;
        // Time columns and columns without a date base keep their numbers unconverted.
        out.dates = column->format == FORMAT_DATE && column->date_base != 0 && !Is_Time_Column(column);
        if (column->column_type == COLUMN_FACTOR)
        {
            out.label_mode = column->level_display;
            // Every form keeps the level values in the note: the cells hold the labels.
            if (out.label_mode == LEVELS_VALUES && column->nlabels > 0 && column->nlevel_values > 0)
                out.label_mode = LEVELS_LABELS;
            if (out.label_mode == LEVELS_LABELS)
                out.labels = Read_Labels(column);
            if (out.label_mode == LEVELS_VALUES)
                out.level_values = Read_Level_Values(column);
        }
        const int32_t index = static_cast<int32_t>(m_out.size());
        if (!Write_Colinfo_Record(m_storage, index, column->width, out.xf))
        {
            Show_Sheet_Message("Write_XLS_File - could not write column information.", MESSAGE_ERROR);
            return 0;
        }
        m_out.push_back(std::move(out));
    }
    if (m_analysis && !Write_Colinfo_Record(m_storage, static_cast<int32_t>(m_out.size()), 20, 0))
    {
        Show_Sheet_Message("Write_XLS_File - could not write column information.", MESSAGE_ERROR);
        return 0;
    }
    if (!Write_Dimensions_Record(m_storage, m_rows, m_columns))
        return 0;

    std::vector<uint32_t> dbcells;
    int32_t sheet_row = 0;
    const int32_t* row_mask = m_plan.row_mask;
    for (int32_t first = 0; first < m_rows; first += BLOCK_ROWS)
    {
        const int32_t count = std::min(BLOCK_ROWS, m_rows - first);
        const uint32_t block_start = m_storage.position;
        for (int32_t i = 0; i < count; ++i)
            if (!Write_Row_Record(m_storage, first + i, m_columns))
                return 0;
        std::vector<uint16_t> offsets;
        // The DBCELL offsets form a chain: the first leads from the end of the block's first ROW
        // record to its first cell, each later one from the start of one row's cells to the start
        // of the next. In a block of 32 rows the first is 32 * 20 - 20 = 620.
        uint32_t previous = block_start + ROW_RECORD_SIZE;
        for (int32_t row = first; row < first + count; ++row)
        {
            offsets.push_back(static_cast<uint16_t>(m_storage.position - previous));
            previous = m_storage.position;
            int ok = 1;
            if (row == 0)
                ok = Heading_Row();
            else if (row < m_first_data_row)
                ok = Description_Row();
            else
            {
                // The next sheet row the row mask keeps; dropped rows write nothing.
                while (row_mask && sheet_row < m_plan.sheet->row_count && !row_mask[sheet_row])
                {
                    // The cursors move together with sheet_row, over dropped rows too; otherwise
                    // the columns would show values of another row.
                    for (Output_Column& out : m_out)
                        out.node = out.node ? out.node->next : nullptr;
                    ++sheet_row;
                }
                // Analysis lines can reach below the data; such rows hold the analysis cell alone.
                const bool has_data = sheet_row < m_plan.sheet->row_count;
                for (std::size_t i = 0; ok && has_data && i < m_out.size(); ++i)
                    ok = Data_Cell(m_out[i], row, static_cast<int32_t>(i), sheet_row);
                if (ok && m_analysis)
                    ok = Analysis_Cell(row, row - m_first_data_row);
                if (has_data)
                {
                    for (Output_Column& out : m_out)
                        out.node = out.node ? out.node->next : nullptr;
                    ++sheet_row;
                }
            }
            // Numbers still pending belong to this row and must be out before the next row's
            // offset is taken.
            if (!ok || !Flush(row))
                return 0;
        }
        if (!Excel2(m_storage))
        {
            dbcells.push_back(m_storage.position);
            unsigned char head[8] = {0xD7, 0x00, 0, 0, 0, 0, 0, 0};
            // Four bytes for the distance back to the block's first ROW record and two for each
            // row's offset: 68 for a full block.
            const uint32_t length = 4 + 2 * static_cast<uint32_t>(offsets.size());
            const uint32_t back = m_storage.position - block_start;
            head[2] = static_cast<unsigned char>(length);
            head[3] = static_cast<unsigned char>(length >> 8);
            for (int b = 0; b < 4; ++b)
                head[4 + b] = static_cast<unsigned char>(back >> (8 * b));
            std::vector<unsigned char> record(head, head + 8);
            for (const uint16_t offset : offsets)
            {
                record.push_back(static_cast<unsigned char>(offset));
                record.push_back(static_cast<unsigned char>(offset >> 8));
            }
            if (Append_Xls_Bytes(m_storage, record.data(), static_cast<long>(record.size())) != 0)
                return 0;
        }
    }

    if (!Notes())
        return 0;
    if (!m_storage.bare_stream &&
        (!Write_Window_Records(m_storage, sheet->frozen ? sheet->frozen_count : 0, m_settings.not_active) ||
         !Write_Gcw_Record(m_storage, m_columns)))
        return 0;
    // Fills the space reserved after BOF, now that the DBCELL positions are known.
    if (!Excel2(m_storage) &&
        !Write_Index_Record(m_storage, index_position, dbcells.data(), static_cast<int>(dbcells.size()),
                            defcolwidth_position, m_rows))
        return 0;
    const unsigned char eof[4] = {0x0A, 0x00, 0x00, 0x00};
    if (Append_Xls_Bytes(m_storage, eof, 4) != 0)
        return 0;
    // Reached by a worksheet written to its end; a failure returns earlier without this warning.
    Warn_Of_Lost_Characters();
    return 1;
}

void Worksheet_Writer::Warn_Of_Lost_Characters() const
{
    if (m_lossy_column < 0)
        return;
    // An index equal to m_out.size() is the $Analysis$ column, which has no Column behind it.
    const char* name = static_cast<std::size_t>(m_lossy_column) < m_out.size()
                           ? m_out[static_cast<std::size_t>(m_lossy_column)].column->name
                           : "$Analysis$";
    char message[400];
    std::snprintf(
        message, sizeof message,
        "Column %.60s holds characters that the Excel 95 code page (Windows-1252) cannot hold; they "
        "are written as '_'.\nSave as Excel 97 or as an xlsx workbook to keep them.",
        name);
    Show_Sheet_Message(message, MESSAGE_WARNING);
}

} // namespace

// The plan owns its two masks, but not the sheet or the columns it points to.
Xls_Page_Plan::~Xls_Page_Plan()
{
    Free_Row_Column_Masks(&column_mask, &row_mask);
}

int Plan_Xls_Page(Sheet* sheet, int selected, Xls_Page_Plan* plan)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    plan->sheet = sheet;
    plan->columns.clear();
    // A plan can be filled again, so the masks of an earlier call go first. Below, a null mask
    // means that all rows or columns are kept.
    Free_Row_Column_Masks(&plan->column_mask, &plan->row_mask);
    if (sheet->sheet_type != SHEET_SYMMETRIC_MATRIX)
    {
        if (selected)
            Get_Row_Column_Masks(sheet, &plan->column_mask, &plan->row_mask, 0);
        else if (Get_Spreadsheet_Options()->auto_ignore_empty)
            Get_Row_Column_Masks(sheet, &plan->column_mask, &plan->row_mask, 1);
    }
    // The row mask has one entry past the sheet's rows, and that entry is the number of rows kept.
    plan->kept_rows = plan->row_mask ? plan->row_mask[sheet->row_count] : sheet->row_count;
    // Column positions count from 1 and the mask from 0. Columns at a position below 1 are not
    // written.
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= 1 && (!plan->column_mask || plan->column_mask[column->position - 1]))
            plan->columns.push_back(column);
    return 1;
}

int32_t Xls_Column_Xf(const Column* column, std::vector<int>* decimals)
{
    switch (column->format)
    {
    case FORMAT_EXPONENT:
        return 21;
    case FORMAT_DATE:
        if (column->date_format >= 21 && column->date_format <= 26)
            return 22;
        if (column->date_format >= 36 && column->date_format <= 39)
            return 24;
        return 23;
    case FORMAT_FIXED:
    {
        if (column->decimals < 0)
            return 0;
        // The list is only appended to, so indices handed out earlier stay good. With {2, 0}, a
        // column of 0 decimals gets 26, and a new one of 4 decimals is added and gets 27.
        const auto found = std::find(decimals->begin(), decimals->end(), column->decimals);
        if (found != decimals->end())
            return 25 + static_cast<int32_t>(found - decimals->begin());
        // 258 entries reach up to index 282; any further number of decimals falls back to 0.
        if (decimals->size() >= MAX_DECIMALS_FORMATS)
            return 0;
        decimals->push_back(column->decimals);
        return 25 + static_cast<int32_t>(decimals->size() - 1);
    }
    default:
        return 0;
    }
}

void Xls_Column_Heading(const Column* column, char* out, std::size_t size)
{
    // A factor named site becomes "site!", a column yield with 2 fixed decimals "yield:2", and a
    // factor shown as a date "site!:D".
    std::string heading(column->name, strnlen(column->name, sizeof column->name));
    if (column->column_type == COLUMN_FACTOR)
        heading += '!';
    // Longer names go without a format marker. The marker is two characters, which is why decimals
    // above 9 get none.
    if (heading.size() < 56)
    {
        if (column->format == FORMAT_EXPONENT)
            heading += ":E";
        else if (column->format == FORMAT_FIXED && column->decimals >= 0 && column->decimals <= 9)
            heading += ":" + std::to_string(column->decimals);
        else if (column->format == FORMAT_DATE)
            heading += column->date_format < 36 ? ":D" : ":T";
    }
    std::snprintf(out, size, "%s", heading.c_str());
}

bool Xls_Description_Row(const Xls_Page_Plan& plan)
{
    if (!Get_Spreadsheet_Options()->save_extra_in_excel)
        return false;
    for (const Column* column : plan.columns)
        if (column->description[0] != '\0')
            return true;
    return false;
}

std::vector<Xls_Cell_Note> Xls_Page_Notes(const Xls_Page_Plan& plan)
{
    std::vector<Xls_Cell_Note> notes;
    const bool description_row = Xls_Description_Row(plan);
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
    {
        std::string text = Xls_Column_Note(plan.columns[i], description_row, plan.sheet->column_count);
        if (!text.empty())
            notes.push_back({0, static_cast<int32_t>(i), std::move(text)});
    }
    return notes;
}

std::string Xls_Column_Note(Column* column, bool description_row, int32_t sheet_columns)
{
    const std::string description = Description_Of(column);
    const bool factor = column->column_type == COLUMN_FACTOR;
    const bool has_labels = factor && column->nlabels > 0;
    const bool has_levels = factor && column->nlevel_values > 0;
    if (!has_labels && !has_levels)
    {
        // "!(" opens the level list in the notes built below, so a description that holds it is
        // not used as a note.
        if (!description.empty() && sheet_columns < 250 && description.find("!(") == std::string::npos)
            return description;
        return {};
    }
    std::string levels = "!(";
    const std::vector<double> values = has_levels ? Read_Level_Values(column) : std::vector<double>();
    for (std::size_t i = 0; i < values.size(); ++i)
        levels += (i ? "," : "") + Level_Text(values[i]);
    levels += ")";
    std::string text;
    if (has_labels)
    {
        std::string labels = "!T(";
        const std::vector<std::string> names = Read_Labels(column);
        for (std::size_t i = 0; i < names.size(); ++i)
            labels += (i ? "," : "") + Quoted_Label(names[i]);
        labels += ")";
        // A label list past its limit is left out whole, and the level list with it.
        if (labels.size() <= NOTE_LIST_LIMIT)
        {
            // Labels of 900 bytes and levels of 200 would make 1101 with the line feed, over 1060,
            // so the labels stay alone.
            text = labels;
            // A level list that would take the note past its limit is left out whole.
            if (has_levels && levels.size() <= NOTE_LIST_LIMIT &&
                text.size() + 1 + levels.size() <= NOTE_LIMIT)
                text += "\n" + levels;
        }
    }
    else if (levels.size() <= NOTE_LIST_LIMIT)
        text = levels;
    // For a factor, a description row makes the description in the note superfluous.
    if (!description_row && !description.empty() && text.size() < NOTE_DESCRIPTION_LIMIT)
        text += (text.empty() ? "" : "\n") + description;
    // The checks above hold the factor part to NOTE_LIMIT, so what is cut here is the end of the
    // description.
    Cut_Utf8(&text, NOTE_LIMIT);
    return text;
}

int Write_Xls_Worksheet(Xls_Storage& storage, Xls_Page_Plan& plan, std::vector<int>& decimals,
                        const Xls_Worksheet_Settings& settings)
{
    // The sheet may have been closed since the plan was made, and the plan's column pointers with
    // it.
    if (!Is_Live_Sheet(plan.sheet))
        return 0;
    Worksheet_Writer writer(storage, plan, decimals, settings);
    return writer.Write();
}
