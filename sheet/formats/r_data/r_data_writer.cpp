#include "sheet/formats/r_data/r_data_writer.h"

#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/saved_files.h"
#include "sheet/formats/r_data/r_items.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int OBJECT_NAME_LENGTH = 90;

enum class Written_As
{
    NOTHING,
    NUMBERS,
    DATES,
    FACTOR,
    TEXTS,
};

Written_As Kind_Of(const Column* column)
{
    switch (column->column_type)
    {
    case COLUMN_SCALAR:
    case COLUMN_VARIATE:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_TABLE_BODY:
    case COLUMN_MARGIN:
        return column->format == FORMAT_DATE ? Written_As::DATES : Written_As::NUMBERS;
    case COLUMN_FACTOR:
        return Written_As::FACTOR;
    case COLUMN_TEXT:
    case COLUMN_LONG_TEXT:
        return Written_As::TEXTS;
    default:
        return Written_As::NOTHING;
    }
}

bool Is_Ascii_Text(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The object name: the file name without folder and extension, made a legal structure name.
std::string Object_Name(const char* path)
{
    std::string_view name(path);
    for (const char separator : {'\\', '/', ':'})
    {
        const std::size_t at = name.rfind(separator);
        if (at != std::string_view::npos)
        {
            name.remove_prefix(at + 1);
            break;
        }
    }
    std::string cut(name.substr(0, OBJECT_NAME_LENGTH));
    const std::size_t dot = cut.rfind('.');
    if (dot != std::string::npos)
        cut.resize(dot);
    char legal[OBJECT_NAME_LENGTH + 2] = {};
    std::memcpy(legal, cut.data(), cut.size());
    Make_Legal_Name(legal);
    return legal;
}

// The sheet's symbols "levels" and "class": the first use writes one in full and gives it the
// next entry of R's symbol table, every later use its reference word.
class Symbol_Table
{
public:
    void Write(const char* name, int32_t* entry, R_Item_Sink& sink)
    {
        if (*entry)
        {
            Write_R_Integer(R_Reference_Word(*entry), sink);
            return;
        }
        *entry = m_next++;
        Write_Symbol(name, sink);
    }
    static void Write_Symbol(const char* name, R_Item_Sink& sink)
    {
        Write_R_Integer(R_SYMBOL, sink);
        Write_R_Integer(R_SYMBOL_NAME, sink);
        Write_R_String(name, sink);
    }
    int32_t levels = 0;
    int32_t klass = 0;

private:
    int32_t m_next = 2; // entry 1 is the object's name
};

void Write_Element(std::string_view text, R_Item_Sink& sink)
{
    // Texts are UTF-8: a mark on every text beyond ASCII makes R read them as such whatever
    // the reading session's locale.
    Write_R_Integer(Is_Ascii_Text(text) ? R_STRING : R_UTF8_STRING, sink);
    Write_R_String(text, sink);
}

void Write_Class(const char* klass, Symbol_Table& symbols, R_Item_Sink& sink)
{
    Write_R_Integer(R_TAGGED_PAIR, sink);
    symbols.Write("class", &symbols.klass, sink);
    Write_R_Integer(R_CHARACTER, sink);
    Write_R_Integer(1, sink);
    Write_Element(klass, sink);
}

void Write_Levels(const std::vector<std::string_view>& levels, Symbol_Table& symbols, R_Item_Sink& sink)
{
    Write_R_Integer(R_TAGGED_PAIR, sink);
    symbols.Write("levels", &symbols.levels, sink);
    Write_R_Integer(R_CHARACTER, sink);
    Write_R_Integer(static_cast<int32_t>(levels.size()), sink);
    for (const std::string_view level : levels)
        Write_Element(level, sink);
    Write_Class("factor", symbols, sink);
    Write_R_Integer(R_END_OF_LIST, sink);
}

struct Output_Rows
{
    const int32_t* mask = nullptr; // null: every row
    int32_t row_count = 0;
    int32_t kept = 0;
    bool Keep(int32_t row) const { return !mask || mask[row]; }
};

// What is written: the rows, the data columns and the column naming the rows.
struct Frame_Plan
{
    Sheet* sheet = nullptr;
    int32_t* column_mask = nullptr;
    int32_t* row_mask = nullptr;
    Output_Rows rows;
    Column* label_column = nullptr;
    std::vector<Column*> columns;

    Frame_Plan() = default;
    Frame_Plan(const Frame_Plan&) = delete;
    Frame_Plan& operator=(const Frame_Plan&) = delete;
    ~Frame_Plan() { Free_Row_Column_Masks(&column_mask, &row_mask); }
};

// The kept rows' cells of a column's chain as runs of items, each run written by one call of
// `write(items, count)`: `take(node)` gives a cell's item (null for rows beyond the chain).
template <typename Item, typename Take, typename Write>
void Write_Runs(const Column* column, const Output_Rows& rows, Take take, Write write)
{
    constexpr std::size_t RUN = 4096;
    Item run[RUN];
    std::size_t filled = 0;
    const Cell_Node* node = column->value_first;
    for (int32_t r = 0; r < rows.row_count; ++r, node = node ? node->next : nullptr)
    {
        if (!rows.Keep(r))
            continue;
        run[filled++] = take(node);
        if (filled == RUN)
        {
            write(run, filled);
            filled = 0;
        }
    }
    write(run, filled);
}

void Write_Numbers(Column* column, const Output_Rows& rows, double missing, R_Item_Sink& sink)
{
    Write_R_Integer(R_NUMERIC, sink);
    Write_R_Integer(rows.kept, sink);
    Write_Runs<double>(
        column, rows, [missing](const Cell_Node* node) { return node ? node->value.number : missing; },
        [&](const double* values, std::size_t count) { Write_R_Doubles(values, count, missing, sink); });
}

void Write_Dates(Column* column, const Output_Rows& rows, double missing, Symbol_Table& symbols,
                 R_Item_Sink& sink)
{
    const int saved_base = Get_Date_Base();
    Set_Date_Base(column->date_base);
    const double base = Make_Date(1, 1, 1970);
    Set_Date_Base(saved_base);
    Write_R_Integer(R_NUMERIC_OBJECT, sink);
    Write_R_Integer(rows.kept, sink);
    Write_Runs<double>(
        column, rows,
        [missing, base](const Cell_Node* node)
        {
            const double v = node ? node->value.number : missing;
            return v >= 0 ? v - base : missing;
        },
        [&](const double* values, std::size_t count) { Write_R_Doubles(values, count, missing, sink); });
    Write_Class("Date", symbols, sink);
    Write_R_Integer(R_END_OF_LIST, sink);
}

void Write_Factor(Column* column, const Output_Rows& rows, Symbol_Table& symbols, R_Item_Sink& sink)
{
    Write_R_Integer(R_INTEGER_OBJECT, sink);
    Write_R_Integer(rows.kept, sink);
    Write_Runs<int32_t>(
        column, rows,
        [](const Cell_Node* node)
        {
            const double v = node ? node->value.number : 0;
            return v > 0 && v < 2147483648.0 ? static_cast<int32_t>(v) : R_NA_INTEGER;
        },
        [&](const int32_t* items, std::size_t count) { Write_R_Integers(items, count, sink); });
    // Labels come from one walk of the label list (a level without one has the empty text), as
    // finding each in turn walked it once a level; the texts of other levels one by one.
    const auto level_count = static_cast<std::size_t>(column->nlevels > 0 ? column->nlevels : 0);
    std::vector<std::string> labels;
    if (column->level_display == LEVELS_LABELS)
    {
        labels = Level_Label_Texts(column);
        if (!labels.empty())
            labels.erase(labels.begin());
        labels.resize(level_count);
    }
    else
    {
        labels.resize(level_count);
        for (int32_t level = 1; level <= column->nlevels; ++level)
            Get_Level_Label(column, level, &labels[static_cast<std::size_t>(level - 1)]);
    }
    const std::vector<std::string_view> levels(labels.begin(), labels.end());
    Write_Levels(levels, symbols, sink);
}

// A text column is written as a factor: its distinct texts in order of first appearance. An
// empty cell is a missing one, NA in R, not a level of the empty text.
void Write_Texts(Column* column, const Output_Rows& rows, Symbol_Table& symbols, R_Item_Sink& sink)
{
    Write_R_Integer(R_INTEGER_OBJECT, sink);
    Write_R_Integer(rows.kept, sink);
    std::unordered_map<std::string_view, int32_t> codes;
    codes.reserve(1024);
    std::vector<std::string_view> levels;
    std::string_view previous;
    int32_t previous_code = 0;
    Write_Runs<int32_t>(
        column, rows,
        [&](const Cell_Node* node)
        {
            const std::string_view text =
                node && node->value.text ? std::string_view(node->value.text) : std::string_view();
            if (text.empty())
                return R_NA_INTEGER;
            // Runs of one text (blocks, empty comments) are common: they cost no lookup.
            if (previous_code == 0 || text != previous)
            {
                const auto [found, added] = codes.try_emplace(text, static_cast<int32_t>(levels.size() + 1));
                if (added)
                    levels.push_back(text);
                previous = text;
                previous_code = found->second;
            }
            return previous_code;
        },
        [&](const int32_t* items, std::size_t count) { Write_R_Integers(items, count, sink); });
    Write_Levels(levels, symbols, sink);
}

std::string Row_Name(const Column* label_column, const Cell_Node* node, int32_t row, double missing)
{
    if (label_column && node)
    {
        if (label_column->column_type == COLUMN_UNIT_TEXT)
        {
            if (node->value.text && node->value.text[0])
                return node->value.text;
        }
        else if (label_column->column_type == COLUMN_UNIT_NUMBER && node->value.number > missing)
            return Format_Double(node->value.number, std::chars_format::general, 15);
    }
    return std::to_string(static_cast<long>(row) + 1);
}

// Chooses the rows and columns; 0 (after the message, unless quiet) when nothing is written.
int Plan_Frame(Sheet* sheet, int selection_only, bool quiet, Frame_Plan* plan)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
    {
        if (!quiet)
            Show_Sheet_Message("Write R File - cannot export symmetric matrix to R data.frame.",
                               MESSAGE_ERROR);
        return 0;
    }
    if (sheet->row_count < 1 || sheet->column_count < 1 || !sheet->first_column)
        return 0;
    plan->sheet = sheet;
    if (selection_only)
    {
        // Without a selection the whole sheet is written: masks of every row and column would
        // keep all, at a pass over the rows.
        const int32_t mode = sheet->selection_mode;
        if (mode == SELECT_CELL_RANGE || mode == SELECT_COLUMNS || mode == SELECT_ROWS)
            Get_Row_Column_Masks(sheet, &plan->column_mask, &plan->row_mask, 0);
    }
    else if (Get_Spreadsheet_Options()->auto_ignore_empty)
        Get_Row_Column_Masks(sheet, &plan->column_mask, &plan->row_mask, 1);
    const int32_t kept_columns =
        plan->column_mask ? plan->column_mask[sheet->column_count] : sheet->column_count;
    const int32_t kept_rows = plan->row_mask ? plan->row_mask[sheet->row_count] : sheet->row_count;
    if (kept_rows < 1 || kept_columns < 1)
    {
        if (!quiet)
            Show_Sheet_Message(
                "The Remove empty rows and columns on save option is selected and there no data in "
                "the spreadsheet to save.",
                MESSAGE_WARNING);
        return 0;
    }
    plan->rows = Output_Rows{plan->row_mask, sheet->row_count, kept_rows};

    // The data columns follow the label columns; a unit column besides the row index names the
    // rows instead.
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1)
            continue;
        if (column->position < sheet->label_column_count)
        {
            if (!plan->label_column &&
                (column->column_type == COLUMN_UNIT_TEXT || column->column_type == COLUMN_UNIT_NUMBER))
                plan->label_column = column;
            continue;
        }
        const bool kept = !plan->column_mask || plan->column_mask[column->position - 1];
        // A column of a kind R has no vector for is left out altogether, from the names too.
        if (kept && Kind_Of(column) != Written_As::NOTHING)
            plan->columns.push_back(column);
    }
    return 1;
}

// The items of the file; false when a write failed.
bool Write_Frame(const Frame_Plan& plan, const char* path, R_Item_Sink& sink)
{
    const bool ascii = sink.Is_Ascii();
    Sheet* sheet = plan.sheet;
    const Output_Rows& rows = plan.rows;
    const std::vector<Column*>& columns = plan.columns;
    Column* label_column = plan.label_column;
    const int32_t kept_rows = rows.kept;
    const double missing = sheet->missing_value;
    sink.Append(ascii ? R_ASCII_HEADER : R_BINARY_HEADER);
    Write_R_Integer(R_FORMAT_VERSION, sink);
    Write_R_Integer(R_WRITER_VERSION, sink);
    Write_R_Integer(R_OLDEST_READER, sink);
    Write_R_Integer(R_TAGGED_PAIR, sink);
    Symbol_Table::Write_Symbol(Object_Name(path).c_str(), sink);
    Write_R_Integer(R_LIST_OBJECT, sink);
    Write_R_Integer(static_cast<int32_t>(columns.size()), sink);

    Symbol_Table symbols;
    for (Column* column : columns)
    {
        switch (Kind_Of(column))
        {
        case Written_As::NUMBERS:
            Write_Numbers(column, rows, missing, sink);
            break;
        case Written_As::DATES:
            Write_Dates(column, rows, missing, symbols, sink);
            break;
        case Written_As::FACTOR:
            Write_Factor(column, rows, symbols, sink);
            break;
        case Written_As::TEXTS:
            Write_Texts(column, rows, symbols, sink);
            break;
        case Written_As::NOTHING:
            break;
        }
    }

    Write_R_Integer(R_TAGGED_PAIR, sink);
    Symbol_Table::Write_Symbol("names", sink);
    Write_R_Integer(R_CHARACTER, sink);
    Write_R_Integer(static_cast<int32_t>(columns.size()), sink);
    for (const Column* column : columns)
        Write_Element(column->name, sink);
    Write_R_Integer(R_TAGGED_PAIR, sink);
    Symbol_Table::Write_Symbol("class", sink);
    Write_R_Integer(R_CHARACTER, sink);
    Write_R_Integer(1, sink);
    Write_Element("data.frame", sink);
    Write_R_Integer(R_TAGGED_PAIR, sink);
    Symbol_Table::Write_Symbol("row.names", sink);
    if (!label_column && kept_rows == sheet->row_count)
    {
        // Every row, numbered 1 to n: R's compact form c(NA, -n), not n strings.
        Write_R_Integer(R_PLAIN_INTEGER, sink);
        Write_R_Integer(2, sink);
        Write_R_Integer(R_NA_INTEGER, sink);
        Write_R_Integer(-kept_rows, sink);
    }
    else
    {
        Write_R_Integer(R_CHARACTER, sink);
        Write_R_Integer(kept_rows, sink);
        const Cell_Node* label = label_column ? label_column->value_first : nullptr;
        for (int32_t r = 0; r < sheet->row_count; ++r, label = label ? label->next : nullptr)
            if (rows.Keep(r))
                Write_Element(Row_Name(label_column, label, r, missing), sink);
    }
    Write_R_Integer(R_END_OF_LIST, sink);
    Write_R_Integer(R_END_OF_LIST, sink);
    return sink.Flush();
}

void Show_Open_Failure(const char* path)
{
    char message[160];
    std::snprintf(message, sizeof message, "Writing R File - could not open file: %.100s", path);
    Show_Sheet_Message(message, MESSAGE_ERROR);
}

} // namespace

int Write_R_Data_File(Sheet* sheet, const char* path, int selection_only, int ascii)
{
    const bool quiet = Is_Internal_Save() != 0;
    Frame_Plan plan;
    if (!path || !Plan_Frame(sheet, selection_only, quiet, &plan))
        return 0;
    const platform::SaveErrorBox& box = quiet ? platform::SaveErrorBox() : Sheet_Error_Box();
    if (!platform::CheckFileWritable(path, box))
        return 0;
    // The file is written beside the target and replaces it only when it is complete.
    std::string scratch;
    std::FILE* file = platform::MakeSaveTempName(scratch, path) ? std::fopen(scratch.c_str(), "wb") : nullptr;
    if (!file)
    {
        if (!scratch.empty())
            std::remove(scratch.c_str());
        if (!quiet)
            Show_Open_Failure(path);
        errno = 0;
        return 0;
    }
    // The sink gathers the bytes in large blocks of its own: the stream adds no second copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    R_Item_Sink sink(ascii != 0, file);
    bool written = Write_Frame(plan, path, sink);
    if (std::fclose(file) != 0)
        written = false;
    const int error = errno;
    const bool committed = platform::FinishSafeSave(
        scratch, path, written, written || platform::ReportFileError(error, box) == 1, box);
    errno = 0;
    if (!committed)
        return 0;
    if (!selection_only && !quiet)
    {
        Set_Sheet_File_Path(sheet, path);
        sheet->file_type = ascii ? FILE_R_DATA_ASCII : FILE_R_DATA_XDR;
        sheet->read_file_type = sheet->file_type;
        Set_Sheet_Saved(sheet, 1, 1);
    }
    return 1;
}
