#include "sheet/files/text_output/sheet_text_writer.h"

#include "platform/descriptor_writes.h"
#include "platform/hierarchical_memory.h"
#include "platform/usable_cores.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/saved_files.h"
#include "sheet/files/scratch_writeback.h"
#include "sheet/files/text_output/wrapped_line.h"
#include "sheet/model/dates_numbers/date_options.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int32_t PRINT_ROW_LIMIT = 65500;
constexpr int32_t FACTOR_LABEL_CHARACTERS = 90;

// The keep-masks of one output, freed with it.
struct Masks
{
    int32_t* columns = nullptr;
    int32_t* rows = nullptr;
    ~Masks() { Free_Row_Column_Masks(&columns, &rows); }
};

bool Is_Text_Type(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

void Drop_Restricted_Rows(Sheet* sheet, Masks* masks)
{
    if (!masks->rows)
    {
        Free_Row_Column_Masks(&masks->columns, &masks->rows);
        Get_Unrestricted_Row_Mask(sheet, &masks->columns, &masks->rows);
        return;
    }
    int32_t kept = 0;
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
    {
        if (record->restricted)
            masks->rows[row] = 0;
        kept += masks->rows[row];
    }
    masks->rows[sheet->row_count] = kept;
}

// Which rows and columns go out. false when nothing can be written.
bool Choose_Rows_And_Columns(Sheet* sheet, int16_t drop_empty, bool printing, Masks* masks)
{
    const bool hides = sheet->restriction_active && !sheet->show_restricted;
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    const auto displayed_only = [&](const char* question)
    {
        if (!sheet->restriction_active)
            return false;
        if (!hides || printing || sheet->selection_mode == SELECT_ROWS)
            return true;
        return Ask_Sheet_Question(question, QUESTION_YES_NO, 1) == ANSWER_YES;
    };
    if (drop_empty && !symmetric)
    {
        Get_Row_Column_Masks(sheet, &masks->columns, &masks->rows, 1);
        if (masks->rows && masks->rows[sheet->row_count] == 0)
            return false;
        if (displayed_only("This spreadsheet is restricted.\nSave only displayed rows to file?"))
            Drop_Restricted_Rows(sheet, masks);
        return true;
    }
    if (!symmetric && Get_Spreadsheet_Options()->auto_ignore_empty)
    {
        Get_Row_Column_Masks(sheet, &masks->columns, &masks->rows, 1);
        // A sheet of missing cells only would leave no column and so no file at all: its
        // headings go out instead, every one of them, over no rows.
        if (masks->columns && masks->columns[sheet->column_count] == 0)
        {
            platform::MemFree(masks->columns);
            masks->columns = nullptr;
        }
        if (displayed_only("This spreadsheet is restricted.\nSave only displayed rows to file?"))
            Drop_Restricted_Rows(sheet, masks);
        return true;
    }
    if (hides)
    {
        const bool leave_out =
            printing ||
            Ask_Sheet_Question("This spreadsheet is restricted.\nSave only displayed rows to text file?",
                               QUESTION_YES_NO, 1) == ANSWER_YES;
        if (leave_out)
            Drop_Restricted_Rows(sheet, masks);
    }
    return true;
}

// A text as a single-quoted literal (an empty one as one blank) or as it stands.
std::string Quoted(const char* text, bool quote, int32_t limit)
{
    std::string out;
    if (!quote)
        return std::string(First_Text_Characters(text ? text : "", limit));
    if (!text || !*text)
        return " ";
    out.push_back('\'');
    Double_Single_Quotes(&out, text, limit);
    out.push_back('\'');
    return out;
}

// Appends a text as a comma-separated field: as it stands, or in double quotes with inner ones
// doubled when it holds a comma, a quote or a line break or has blanks at its ends.
void Append_Csv_Field(std::string* out, std::string_view text)
{
    bool quoted = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    for (std::size_t i = 0; i < text.size() && !quoted; ++i)
    {
        const char c = text[i];
        quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (!quoted)
    {
        out->append(text);
        return;
    }
    out->push_back('"');
    for (const char c : text)
    {
        if (c == '"')
            out->push_back('"');
        out->push_back(c);
    }
    out->push_back('"');
}

// The text std::to_chars gives a number of at most eight decimals, fewer than 2^51 in units of
// its last one and not below 0.001, which is what a trial's measurements are, made without its
// general search: null for any other number. The number m * 10^-k with the fewest decimals k
// that reads back (m / 10^k, both exact, rounds as reading the text does) has the fewest digits
// there are, as no other text of k decimals comes as near below 2^51; to_chars writes those
// digits in fixed notation unless the exponent form is shorter, which among these numbers only
// happens to whole numbers with many trailing zeros, left to it too.
char* Short_Decimal(char* out, double x)
{
    static constexpr double POWERS[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    constexpr double LIMIT = 2251799813685248.0; // 2^51
    if (x == 0 && !std::signbit(x))
    {
        *out = '0';
        return out + 1;
    }
    const double magnitude = std::fabs(x);
    if (!(magnitude >= 1e-3 && magnitude < LIMIT))
        return nullptr;
    for (int k = 0; k < static_cast<int>(std::size(POWERS)); ++k)
    {
        const double scaled = magnitude * POWERS[k];
        if (scaled >= LIMIT)
            return nullptr;
        const double nearest = std::nearbyint(scaled);
        if (nearest / POWERS[k] != magnitude)
            continue;
        char digits[24];
        const auto m = static_cast<uint64_t>(nearest);
        const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
        if (k == 0)
        {
            int zeros = 0;
            while (zeros < count - 1 && digits[count - 1 - zeros] == '0')
                ++zeros;
            if (zeros > 4 + (count - zeros > 1 ? 1 : 0))
                return nullptr;
        }
        if (x < 0)
            *out++ = '-';
        if (count <= k)
        {
            *out++ = '0';
            *out++ = '.';
            for (int z = count; z < k; ++z)
                *out++ = '0';
            std::memcpy(out, digits, static_cast<std::size_t>(count));
            return out + count;
        }
        std::memcpy(out, digits, static_cast<std::size_t>(count - k));
        out += count - k;
        if (k > 0)
        {
            *out++ = '.';
            std::memcpy(out, digits + count - k, static_cast<std::size_t>(k));
            out += k;
        }
        return out;
    }
    return nullptr;
}

// Appends a number with every digit it holds: the shortest text that reads back to the same
// double.
void Append_Full_Number(std::string* out, double x)
{
    char buffer[40];
    char* end = Short_Decimal(buffer, x);
    if (!end)
        end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    out->append(buffer, end);
}

// Appends a date as yyyy-mm-dd, from the days of the column's date base (the spreadsheet's
// from 1899-12-30, or the engine's).
void Append_Iso_Date(std::string* out, const Column* column, double days)
{
    if (column->date_base)
        days -= ENGINE_EXCEL_OFFSET;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::year{1899} / 12 / 30} +
                                           std::chrono::days{static_cast<int64_t>(std::floor(days))}};
    const int year = static_cast<int>(date.year());
    const auto month = static_cast<unsigned>(date.month());
    const auto day = static_cast<unsigned>(date.day());
    if (year >= 0 && year <= 9999 && month <= 99 && day <= 99)
    {
        // The common case by hand: a million dates through printf took a tenth of a CSV save.
        const char text[10] = {static_cast<char>('0' + year / 1000),
                               static_cast<char>('0' + year / 100 % 10),
                               static_cast<char>('0' + year / 10 % 10),
                               static_cast<char>('0' + year % 10),
                               '-',
                               static_cast<char>('0' + month / 10),
                               static_cast<char>('0' + month % 10),
                               '-',
                               static_cast<char>('0' + day / 10),
                               static_cast<char>('0' + day % 10)};
        out->append(text, sizeof text);
        return;
    }
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", year, month, day);
    out->append(buffer);
}

// The threads a sheet's text is made on: the usable cores, at most 8.
std::size_t Thread_Count()
{
    return platform::UsableCores(8);
}

// Runs work(k) for every k below count on up to `threads` threads, this one among them, each
// taking the next k left; in order on this thread alone when only one thread is to be had.
void Run_Side_By_Side(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&]()
    {
        for (std::size_t k = next++; k < count; k = next++)
            work(k);
    };
    std::vector<std::thread> workers;
    try
    {
        for (std::size_t t = 1; t < std::min(threads, count); ++t)
            workers.emplace_back(run);
    }
    catch (const std::system_error&)
    {
        // Fewer threads: those started and this one share the work.
    }
    run();
    for (std::thread& worker : workers)
        worker.join();
}

class Sheet_Text
{
public:
    Sheet_Text(Sheet* sheet, const Text_Output_Options& options, const Masks& masks)
        : m_sheet(sheet), m_options(options), m_masks(masks)
    {
        int32_t index = 0;
        for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
             column = column->next, ++index)
            if (!masks.columns || masks.columns[index])
                m_columns.push_back(column);
        for (const Column* column : m_columns)
        {
            std::vector<std::string> labels = Level_Label_Texts(column);
            if (!labels.empty())
                m_label_texts.emplace(column, std::move(labels));
        }
    }

    // Where the next kept text of a column lies: its number, its chunk and its offset there.
    struct Take_Position
    {
        std::size_t next = 0;
        std::size_t chunk = 0;
        std::size_t offset = 0;
    };

    // What the making of row lines carries from row to row: each column's next kept text, the
    // node of the row `node_row` in each column made as it goes, the line and a cell's text
    // made again.
    struct Row_Cursor
    {
        std::vector<Take_Position> positions;
        std::vector<const Cell_Node*> nodes;
        int32_t node_row = 0;
        std::string line;
        std::string cell;
    };

    bool Has_Columns() const { return !m_columns.empty(); }

    // A cursor on the first row.
    Row_Cursor Cursor() const
    {
        Row_Cursor cursor;
        cursor.positions.resize(m_columns.size());
        cursor.nodes.resize(m_columns.size(), nullptr);
        for (std::size_t i = 0; i < m_direct.size(); ++i)
            if (m_direct[i] != Direct::NO)
                cursor.nodes[i] = m_columns[i]->value_first;
        return cursor;
    }

    // Cursors on the first rows of the blocks of `block_rows` rows, so that the blocks' lines can
    // be made side by side; none when a column's texts were not all kept (its cells are then
    // made again, which only this thread may do) or for a symmetric matrix.
    std::vector<Row_Cursor> Block_Cursors(int32_t block_rows, std::size_t threads) const
    {
        if (m_sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || m_kept.size() != m_columns.size())
            return {};
        for (const Kept_Texts& kept : m_kept)
            if (kept.given_up)
                return {};
        const int32_t rows = m_sheet->row_count;
        const std::size_t blocks = static_cast<std::size_t>((rows + block_rows - 1) / block_rows);
        std::vector<Row_Cursor> cursors(blocks, Cursor());
        for (std::size_t b = 0; b < blocks; ++b)
            cursors[b].node_row = static_cast<int32_t>(b) * block_rows;
        Run_Side_By_Side(m_columns.size(), threads,
                         [&](std::size_t i)
                         {
                             const Column* column = m_columns[i];
                             if (Is_Direct(i))
                             {
                                 // The node of each block's first row, down the chain.
                                 const Cell_Node* node = column->value_first;
                                 int32_t row = 0;
                                 for (std::size_t b = 0; b < blocks; ++b)
                                 {
                                     for (const int32_t start = static_cast<int32_t>(b) * block_rows;
                                          row < start && node; ++row)
                                         node = node->next;
                                     cursors[b].nodes[i] = node;
                                 }
                                 return;
                             }
                             Take_Position at;
                             int32_t row = 0;
                             for (std::size_t b = 0; b < blocks; ++b)
                             {
                                 const int32_t start = static_cast<int32_t>(b) * block_rows;
                                 std::size_t texts = 0;
                                 for (; row < start; ++row)
                                     texts += Row_Written(row) && Cell_Written(column, row) ? 1 : 0;
                                 m_kept[i].Skip(&at, std::min(texts, m_kept[i].lengths.size() - at.next));
                                 cursors[b].positions[i] = at;
                             }
                         });
        return cursors;
    }

    bool Row_Written(int32_t row) const { return !m_masks.rows || m_masks.rows[row]; }

    int32_t Rows_Written() const
    {
        return m_masks.rows ? m_masks.rows[m_sheet->row_count] : m_sheet->row_count;
    }

    // The field width of every column written, from the widest cell of the rows written. The
    // cell texts are kept as they are made, so that the row lines take them instead of making
    // them a second time.
    void Measure()
    {
        m_kept.assign(m_columns.size(), Kept_Texts{});
        m_widths.assign(m_columns.size(), 0);
        Choose_Direct_Columns();
        // Columns whose cells are made without the program's shared state (no date settings,
        // no messages) are measured side by side, one thread a column; the others after them.
        // Comma-separated columns made as their lines are made need no measuring.
        std::vector<std::size_t> apart;
        std::vector<std::size_t> here;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (!Is_Direct(i))
                (Measured_Apart(m_columns[i]) ? apart : here).push_back(i);
        std::vector<char> failed(apart.size(), 0);
        Run_Side_By_Side(apart.size(), Thread_Count(),
                         [&](std::size_t k)
                         {
                             try
                             {
                                 Measure_Column(apart[k]);
                             }
                             catch (const std::bad_alloc&)
                             {
                                 failed[k] = 1;
                             }
                         });
        // A column that ran out of memory on its thread is measured again here, as before.
        for (std::size_t k = 0; k < apart.size(); ++k)
            if (failed[k])
                here.push_back(apart[k]);
        for (const std::size_t i : here)
            Measure_Column(i);
    }

    // The line of column names.
    std::string Names_Line() const
    {
        std::string line;
        if (m_options.tabs || m_options.csv)
        {
            for (std::size_t i = 0; i < m_columns.size(); ++i)
            {
                if (i > 0)
                    line.push_back(m_options.csv ? ',' : '\t');
                // Other programs take a name as it stands: no factor marker ("Env!" is R's
                // "Env.").
                if (m_options.csv)
                    Append_Csv_Field(&line, m_columns[i]->name);
                else
                    line += Name_Of(m_columns[i]);
            }
            return line;
        }
        std::vector<std::string> cells; // the line as one character per cell
        int32_t field_start = 0;
        int32_t previous_end = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
        {
            const Column* column = m_columns[i];
            std::string name = Name_Of(column);
            if (m_options.commas)
                name.push_back(',');
            const int32_t length = Text_Characters(name);
            const int32_t width = m_widths[i];
            int32_t start = field_start;
            if (!Name_Left_Aligned(column))
                start = field_start + width - 1 - length;
            if (start < field_start)
                start = field_start;
            start = std::max(start, previous_end);
            Place(&cells, start, name);
            previous_end = start + length;
            field_start += width;
        }
        for (const std::string& cell : cells)
            line += cell;
        return line;
    }

    // The line of one row, built in `line` (kept from row to row). Every field is padded to its
    // width (counted in UTF-8 characters); a cell's text, cut to the width less one, lies wholly
    // inside its field, so the line is built left to right.
    const std::string& Row_Line(int32_t row, Row_Cursor* cursor) const
    {
        cursor->line.clear();
        if (m_options.csv)
        {
            Append_Csv_Row(row, cursor, &cursor->line);
            return cursor->line;
        }
        std::string& line = cursor->line;
        int32_t field_start = 0;
        int32_t characters = 0; // characters in the line so far
        bool any = false;
        std::string_view text;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
        {
            Column* column = m_columns[i];
            const int32_t width = m_widths[i];
            bool ascii = false;
            const bool written = Kept_Cell(i, column, row, cursor, &text, &ascii);
            if (m_options.tabs)
            {
                if (!written)
                    continue;
                if (any)
                    line.push_back('\t');
                any = true;
                line += First_Text_Characters(text, width - 1);
                continue;
            }
            if (written)
            {
                int32_t length = 0;
                if (ascii)
                {
                    // One byte a character: the cut and the count need no scan.
                    text = text.substr(0, static_cast<std::size_t>(std::max(width - 1, 0)));
                    length = static_cast<int32_t>(text.size());
                }
                else
                {
                    text = First_Text_Characters(text, width - 1);
                    length = Text_Characters(text);
                }
                int32_t start = field_start + width - 1 - length; // right-aligned
                if (column->justification == 1 ||
                    (column->justification == 0 && column->format == FORMAT_TEXT))
                    start = field_start;
                else if (column->justification == 3)
                    start = field_start + (width - 1 - length) / 2;
                line.append(static_cast<std::size_t>(std::max(0, start - characters)), ' ');
                line += text;
                characters = std::max(characters, start) + length;
            }
            const int32_t last = field_start + width - 1;
            line.append(static_cast<std::size_t>(std::max(0, last - characters)), ' ');
            line.push_back(m_options.commas ? ',' : ' ');
            characters = last + 1;
            field_start += width;
        }
        return line;
    }

    // Appends the comma-separated line of one row (without its line end): every field has its
    // place, written or not. The cursor's nodes move down to the row.
    void Append_Csv_Row(int32_t row, Row_Cursor* cursor, std::string* line) const
    {
        const std::size_t start = line->size();
        const int32_t steps = row - cursor->node_row;
        cursor->node_row = row;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
        {
            if (i > 0)
                line->push_back(',');
            Column* column = m_columns[i];
            if (Is_Direct(i))
            {
                const Cell_Node*& node = cursor->nodes[i];
                for (int32_t step = 0; step < steps && node; ++step)
                    node = node->next;
                if (node && Cell_Written(column, row))
                    Append_Direct_Cell(i, column, node, line);
                continue;
            }
            std::string_view text;
            bool ascii = false;
            if (Kept_Cell(i, column, row, cursor, &text, &ascii))
                line->append(text);
        }
        // A row of one empty field is no blank line, which readers pass over.
        if (line->size() == start)
            line->append("\"\"");
    }

private:
    // The texts of one column's written cells in the order of the rows, each with its length
    // (texts too long for the length field make the column give up keeping them). Row_Line
    // takes them back in the same order.
    struct Kept_Texts
    {
        static constexpr std::size_t CHUNK = std::size_t{1} << 20;

        // Chunks of at most CHUNK bytes (a longer text has one of its own); a text never spans
        // two, so that a chunk never moves once filled.
        std::vector<std::string> chunks;
        std::vector<uint16_t> lengths;
        bool given_up = false;
        bool ascii = true; // every text kept is plain ASCII (false: not known, so not looked for)

        void Add(const std::string& text)
        {
            if (given_up)
                return;
            if (ascii)
                for (const char c : text)
                    if (static_cast<unsigned char>(c) >= 0x80)
                    {
                        ascii = false;
                        break;
                    }
            if (text.size() > UINT16_MAX)
            {
                given_up = true;
                std::vector<std::string>().swap(chunks);
                std::vector<uint16_t>().swap(lengths);
                return;
            }
            if (chunks.empty() || chunks.back().size() + text.size() > CHUNK)
            {
                chunks.emplace_back();
                chunks.back().reserve(std::max(CHUNK, text.size()));
            }
            chunks.back() += text;
            lengths.push_back(static_cast<uint16_t>(text.size()));
        }

        // The text at `at`, which then moves to the next one.
        std::string_view Take(Take_Position* at) const
        {
            const std::size_t length = lengths[at->next++];
            if (at->offset + length > chunks[at->chunk].size())
            {
                ++at->chunk;
                at->offset = 0;
            }
            const std::string_view text(chunks[at->chunk].data() + at->offset, length);
            at->offset += length;
            return text;
        }

        // Moves `at` past `count` texts without making them.
        void Skip(Take_Position* at, std::size_t count) const
        {
            for (const std::size_t end = at->next + count; at->next < end;)
            {
                const std::size_t length = lengths[at->next++];
                if (at->offset + length > chunks[at->chunk].size())
                {
                    ++at->chunk;
                    at->offset = 0;
                }
                at->offset += length;
            }
        }
    };

    // How a comma-separated column's cells are made as the lines are: from its chain's nodes, a
    // number column as the column formats it, a text column's texts as fields, a factor's
    // labels from a table of their fields; or NO, from the texts Measure kept.
    enum class Direct
    {
        NO,
        NUMBERS,
        TEXTS,
        LABELS,
    };

    bool Is_Direct(std::size_t i) const { return i < m_direct.size() && m_direct[i] != Direct::NO; }

    // The columns of comma-separated text whose cells are made without the program's shared
    // state, from their nodes (not those of a symmetric matrix or with unloaded cells, nor
    // numbers of fixed decimals or factors that show no labels), and the fields of the factors'
    // labels by level.
    void Choose_Direct_Columns()
    {
        m_direct.assign(m_columns.size(), Direct::NO);
        m_label_fields.assign(m_columns.size(), {});
        if (!m_options.csv || m_sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
            return;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
        {
            Column* column = m_columns[i];
            if (Has_Unloaded_Values(column))
                continue;
            if (Plain_Number_Column(column) && column->format != DISPLAY_FIXED)
                m_direct[i] = Direct::NUMBERS;
            else if (Is_Text_Type(column->column_type))
                m_direct[i] = Direct::TEXTS;
            else if (column->column_type == COLUMN_FACTOR && column->level_display == LEVELS_LABELS &&
                     column->nlevels > 0)
            {
                // Level k's field, as Cell makes it, for every level a cell may hold: 1 to one
                // past the last (a table's margin).
                std::vector<std::string>& fields = m_label_fields[i];
                fields.resize(static_cast<std::size_t>(column->nlevels) + 2);
                const auto labels = m_label_texts.find(column);
                std::string label;
                for (int32_t code = 1; code <= column->nlevels + 1; ++code)
                {
                    if (labels != m_label_texts.end() &&
                        static_cast<std::size_t>(code) < labels->second.size())
                        label = labels->second[static_cast<std::size_t>(code)];
                    else
                        Get_Level_Label(column, code, &label);
                    Append_Csv_Field(&fields[static_cast<std::size_t>(code)], label);
                }
                m_direct[i] = Direct::LABELS;
            }
        }
    }

    // Appends the field of a cell of direct column i, whose node is given, as Cell makes it.
    void Append_Direct_Cell(std::size_t i, Column* column, const Cell_Node* node, std::string* line) const
    {
        switch (m_direct[i])
        {
        case Direct::NUMBERS:
            Append_Number_Text(line, column, node->value.number);
            return;
        case Direct::TEXTS:
        {
            const char* text = node->value.text ? node->value.text : "";
            // A text no longer in bytes than the limit in characters is not cut.
            const std::size_t length = strnlen(text, static_cast<std::size_t>(m_text_limit) + 1);
            std::string_view field(text, length);
            if (length > static_cast<std::size_t>(m_text_limit))
                field = First_Text_Characters(text, m_text_limit);
            Append_Csv_Field(line, field);
            return;
        }
        case Direct::LABELS:
        {
            const double level = node->value.number;
            if (level < 0.99)
                return;
            if (m_sheet->sheet_type == SHEET_TABLE && m_sheet->has_margins && level > column->nlevels)
            {
                line->append(m_sheet->margin_name);
                return;
            }
            const std::vector<std::string>& fields = m_label_fields[i];
            // A level past the table's has no label: an empty field.
            if (level + 0.5 < static_cast<double>(fields.size()))
                line->append(fields[static_cast<std::size_t>(level + 0.5)]);
            return;
        }
        case Direct::NO:
            return;
        }
    }

    // Whether a column's cells can be made on a thread of their own: a loaded number column that
    // shows no dates and no fixed decimals (the only formats that touch shared settings or may
    // show a message), or a plain text column.
    bool Measured_Apart(const Column* column) const
    {
        if (m_sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
            return false;
        if (Plain_Number_Column(column))
            return column->format != DISPLAY_DATE && column->format != DISPLAY_FIXED;
        return Is_Text_Type(column->column_type);
    }

    // The field width of column i and its kept texts.
    void Measure_Column(std::size_t i)
    {
        Column* column = m_columns[i];
        Kept_Texts& kept = m_kept[i];
        kept = Kept_Texts{};
        int32_t widest = 1;
        if (column->column_type == COLUMN_FACTOR && m_sheet->sheet_type == SHEET_TABLE &&
            m_sheet->has_margins)
            widest = static_cast<int32_t>(std::strlen(m_sheet->margin_name));
        int32_t longest_text = 0;
        std::string text;
        kept.lengths.reserve(static_cast<std::size_t>(std::max(Rows_Written(), 0)));
        // Comma-separated fields have no width and take their texts as they are: the cells are
        // kept without counting their characters or looking for non-ASCII bytes.
        const bool counted = !m_options.csv;
        kept.ascii = counted;
        const auto keep = [&](const std::string& cell)
        {
            kept.Add(cell);
            if (!counted)
                return;
            const int32_t characters = Text_Characters(cell);
            widest = std::max(widest, characters);
            longest_text = std::max(longest_text, characters);
        };
        if (Plain_Number_Column(column))
        {
            // The cells as Get_Cell_Text makes them, taken down the column's chain.
            const Cell_Node* node = column->value_first;
            for (int32_t row = 0; row < m_sheet->row_count && node; ++row, node = node->next)
            {
                if (!Row_Written(row))
                    continue;
                text.clear();
                Append_Number_Text(&text, column, node->value.number);
                keep(text);
            }
        }
        else
            for (int32_t row = 0; row < m_sheet->row_count; ++row)
            {
                if (!Row_Written(row))
                    continue;
                if (!Cell(column, row, &text))
                    continue;
                keep(text);
            }
        if (Is_Text_Type(column->column_type) && !m_options.csv)
        {
            const int32_t quotes = m_options.quote_texts ? 2 : 0;
            column->max_text_length = std::min(m_text_limit, std::max(1, longest_text - quotes));
        }
        m_widths[i] = std::max(column->width, widest + 1);
    }

    // The cell as Cell gives it, from the texts Measure kept when it kept them (the view lasts
    // until the next call); *ascii says whether the text is known to be plain ASCII.
    bool Kept_Cell(std::size_t index, Column* column, int32_t row, Row_Cursor* cursor, std::string_view* out,
                   bool* ascii) const
    {
        const Kept_Texts* kept = index < m_kept.size() ? &m_kept[index] : nullptr;
        Take_Position* at = index < cursor->positions.size() ? &cursor->positions[index] : nullptr;
        if (kept && at && !kept->given_up && Cell_Written(column, row) && at->next < kept->lengths.size())
        {
            *out = kept->Take(at);
            *ascii = kept->ascii;
            return true;
        }
        const bool written = Cell(column, row, &cursor->cell);
        *out = cursor->cell;
        *ascii = false;
        return written;
    }

    // A loaded numeric column of a plain sheet: its cells are its chain's numbers as the column
    // formats them.
    bool Plain_Number_Column(const Column* column) const
    {
        const int32_t type = column->column_type;
        return m_sheet->sheet_type != SHEET_SYMMETRIC_MATRIX && type != COLUMN_FACTOR &&
               type != COLUMN_SYMMETRIC && !Is_Text_Type(type) && Is_Numeric_Column_Type(type) &&
               !Has_Unloaded_Values(column) && column->value_count == m_sheet->row_count;
    }

    // Whether Cell writes the cell at all.
    bool Cell_Written(const Column* column, int32_t row) const
    {
        if (m_sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
            return row >= column->position - m_sheet->label_column_count;
        return row < column->value_count;
    }

    // The text of a cell as it is written; false when the cell is not written at all.
    bool Cell(Column* column, int32_t row, std::string* out) const
    {
        out->clear();
        // A symmetric matrix writes the lower triangle with the diagonal: the first data column
        // holds every row, each further one starts a row lower (label_column_count counts the
        // row-label column).
        if (!Cell_Written(column, row))
            return false;
        const bool quote = m_options.quote_texts != 0;
        const int32_t type = column->column_type;
        if (type == COLUMN_FACTOR)
        {
            const double value = Get_Cell_Number(column, row);
            Cell_Node* node = Get_Row_Pointer(column, row);
            const double level = node ? node->value.number : value;
            if (level < 0.99)
            {
                *out = m_options.csv ? "" : column->level_display == LEVELS_LABELS ? " " : "*";
                return true;
            }
            if (m_sheet->sheet_type == SHEET_TABLE && m_sheet->has_margins && level > column->nlevels)
            {
                *out = m_sheet->margin_name;
                return true;
            }
            if (column->level_display == LEVELS_ORDINALS || column->nlevels <= 0)
            {
                Format_Number(out, level, FORMAT_FIXED, 0, m_sheet->missing_value);
                return true;
            }
            const auto code = static_cast<int32_t>(level + 0.5);
            const auto labels = m_label_texts.find(column);
            std::string label;
            if (labels != m_label_texts.end() && code >= 1 &&
                static_cast<std::size_t>(code) < labels->second.size())
                label = labels->second[static_cast<std::size_t>(code)];
            else
                Get_Level_Label(column, code, &label);
            if (m_options.csv)
                Append_Csv_Field(out, label);
            else if (column->level_display == LEVELS_LABELS)
                *out = Quoted(label.c_str(), quote, FACTOR_LABEL_CHARACTERS);
            else
                *out = label;
            return true;
        }
        if (Is_Text_Type(type))
        {
            Cell_Node* node = Get_Row_Pointer(column, row);
            if (m_options.csv)
                Append_Csv_Field(out, First_Text_Characters(node && node->value.text ? node->value.text : "",
                                                            Get_Spreadsheet_Limits().max_text_length));
            else
                *out = Quoted(node ? node->value.text : nullptr, quote,
                              Get_Spreadsheet_Limits().max_text_length);
            return true;
        }
        if (Is_Numeric_Column_Type(type) && m_sheet->sheet_type != SHEET_SYMMETRIC_MATRIX)
        {
            Append_Number_Text(out, column, Get_Cell_Number(column, row));
            return true;
        }
        Get_Cell_Text(m_sheet, column->position, row, out);
        if (out->empty())
            *out = m_options.csv ? "" : "*";
        return true;
    }

    // Appends a number as it is written: missing as "*" (empty in CSV); a column of the general
    // format with every digit the number holds, as a text is no display and loses none; a date in
    // CSV as yyyy-mm-dd; otherwise as the column shows it.
    void Append_Number_Text(std::string* out, Column* column, double value) const
    {
        if (value <= m_sheet->missing_value)
        {
            if (!m_options.csv)
                out->push_back('*');
        }
        else if (m_options.csv && column->format == DISPLAY_DATE)
            Append_Iso_Date(out, column, value);
        else if (column->format == DISPLAY_GENERAL)
            Append_Full_Number(out, value);
        else
        {
            std::string shown;
            Format_Column_Number(&shown, column, value);
            if (!shown.empty())
                out->append(shown);
            else if (!m_options.csv)
                out->push_back('*');
        }
    }

    static std::string Name_Of(const Column* column)
    {
        std::string name = column->name;
        if (column->column_type == COLUMN_FACTOR)
            name.push_back('!');
        return name;
    }

    static bool Name_Left_Aligned(const Column* column)
    {
        if (Is_Text_Type(column->column_type))
            return column->justification != 2;
        if (column->column_type == COLUMN_FACTOR)
            return column->justification == 1 ||
                   (column->justification == 0 && column->level_display == LEVELS_LABELS);
        return column->justification == 1;
    }

    // Puts a text into the line of cells (one UTF-8 character each) from `start` on.
    static void Place(std::vector<std::string>* cells, int32_t start, const std::string& text)
    {
        std::size_t at = 0;
        int32_t place = start;
        while (at < text.size())
        {
            std::size_t length = 1;
            while (at + length < text.size() &&
                   (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
                ++length;
            if (static_cast<int32_t>(cells->size()) <= place)
                cells->resize(static_cast<std::size_t>(place + 1), " ");
            (*cells)[static_cast<std::size_t>(place)] = text.substr(at, length);
            at += length;
            ++place;
        }
    }

    Sheet* m_sheet;
    const Text_Output_Options& m_options;
    const Masks& m_masks;
    std::vector<Column*> m_columns;
    // The labels of the factors that show them, by level (Level_Label_Texts), made once.
    std::unordered_map<const Column*, std::vector<std::string>> m_label_texts;
    std::vector<int32_t> m_widths;
    std::vector<Kept_Texts> m_kept;
    std::vector<Direct> m_direct;
    // The fields of the labels of each direct factor column, by level.
    std::vector<std::vector<std::string>> m_label_fields;
    const int32_t m_text_limit = Get_Spreadsheet_Limits().max_text_length;
};

// Where the lines go: a file (wrapped, CR LF) or the text window.
class Line_Output
{
public:
    Line_Output(FILE* file, const Text_Output_Options& options) : m_file(file), m_options(options)
    {
        m_width = options.line_width >= 40 && options.line_width <= 399 ? options.line_width : 0;
    }

    void Put(std::string_view line)
    {
        if (m_options.commas && !line.empty() && line.back() == ',')
            line.remove_suffix(1);
        if (m_file)
        {
            m_ok = WriteWrappedLine(line, m_width, m_options.commas, m_options.tabs, m_file) && m_ok;
            m_ok = m_writeback.Sent(line.size()) && m_ok;
            return;
        }
        std::string text(line);
        text.push_back('\n');
        m_ok = Append_Output_Window_Text(text.c_str(), false) && m_ok;
    }

    // Whether whole blocks of lines may be handed over as bytes: a file whose lines do not wrap.
    bool Takes_Blocks() const { return m_file && m_width == 0; }

    // Appends the line as Put writes it to a file whose lines do not wrap.
    void Append_Line(std::string* block, std::string_view line) const
    {
        if (m_options.commas && !line.empty() && line.back() == ',')
            line.remove_suffix(1);
        if (line.empty())
            return;
        block->append(line);
        block->append("\r\n");
    }

    // Writes a block made by Append_Line. A large block goes straight to the file, not through
    // the stream's buffer as well.
    void Put_Block(const std::string& block)
    {
        if (!m_file || block.empty())
            return;
        if (block.size() < DIRECT_BLOCK)
            m_ok = std::fwrite(block.data(), 1, block.size(), m_file) == block.size() && m_ok;
        else
            m_ok = std::fflush(m_file) == 0 && platform::WriteAll(::fileno(m_file), block) && m_ok;
        m_ok = m_writeback.Sent(block.size()) && m_ok;
    }

    // Before the file is closed: false when a line or the writeback failed.
    bool Finish()
    {
        if (!m_file)
            m_ok = Append_Output_Window_Text("", true) && m_ok;
        else
            m_ok = m_writeback.Finish() && m_ok;
        return m_ok;
    }

private:
    static constexpr std::size_t DIRECT_BLOCK = std::size_t{64} << 10;

    FILE* m_file;
    const Text_Output_Options& m_options;
    int32_t m_width = 0;
    bool m_ok = true;
    // A large file goes to the disk while the rest is made, not all at the commit.
    Scratch_Writeback m_writeback{m_file};
};

// The row lines. A file whose lines do not wrap takes them in blocks of rows; a large sheet has
// its blocks made side by side, each by a thread from a cursor on its first row, and written in
// order.
void Put_Rows(const Sheet_Text& text, const Sheet* sheet, const Text_Output_Options& options,
              Line_Output* output)
{
    constexpr int32_t BLOCK_ROWS = 8192;
    if (!output->Takes_Blocks())
    {
        Sheet_Text::Row_Cursor cursor = text.Cursor();
        for (int32_t row = 0; row < sheet->row_count; ++row)
            if (text.Row_Written(row))
                output->Put(text.Row_Line(row, &cursor));
        return;
    }
    // Comma-separated lines (which never end with a comma to drop) go straight into the block.
    const bool csv = options.csv && !options.commas;
    const auto make_block =
        [&](std::size_t b, int32_t block_rows, Sheet_Text::Row_Cursor* cursor, std::string* block)
    {
        block->clear();
        const int32_t end = std::min(sheet->row_count, static_cast<int32_t>(b + 1) * block_rows);
        for (int32_t row = static_cast<int32_t>(b) * block_rows; row < end; ++row)
        {
            if (!text.Row_Written(row))
                continue;
            if (csv)
            {
                text.Append_Csv_Row(row, cursor, block);
                block->append("\r\n");
            }
            else
                output->Append_Line(block, text.Row_Line(row, cursor));
        }
    };
    const std::size_t threads = Thread_Count();
    std::vector<Sheet_Text::Row_Cursor> cursors;
    if (threads > 1 && sheet->row_count > 2 * BLOCK_ROWS)
        cursors = text.Block_Cursors(BLOCK_ROWS, threads);
    if (cursors.empty())
    {
        // Smaller blocks on one thread: the block and the file's pages it is copied to then stay
        // in the processor's cache, which took a fifth off the time a save of 100,000 rows spent
        // working.
        constexpr int32_t SMALL_BLOCK_ROWS = 2048;
        Sheet_Text::Row_Cursor cursor = text.Cursor();
        std::string block;
        const std::size_t blocks =
            static_cast<std::size_t>((sheet->row_count + SMALL_BLOCK_ROWS - 1) / SMALL_BLOCK_ROWS);
        for (std::size_t b = 0; b < blocks; ++b)
        {
            make_block(b, SMALL_BLOCK_ROWS, &cursor, &block);
            output->Put_Block(block);
        }
        return;
    }
    std::vector<std::string> blocks(threads);
    std::vector<char> failed(threads, 0);
    for (std::size_t first = 0; first < cursors.size(); first += threads)
    {
        const std::size_t count = std::min(threads, cursors.size() - first);
        Run_Side_By_Side(count, count,
                         [&](std::size_t k)
                         {
                             // The block's own cursor is worked on a copy: a block that runs out of memory is
                             // made again here from its first row.
                             Sheet_Text::Row_Cursor cursor = cursors[first + k];
                             failed[k] = 0;
                             try
                             {
                                 make_block(first + k, BLOCK_ROWS, &cursor, &blocks[k]);
                             }
                             catch (const std::bad_alloc&)
                             {
                                 failed[k] = 1;
                             }
                         });
        for (std::size_t k = 0; k < count; ++k)
        {
            if (failed[k])
                make_block(first + k, BLOCK_ROWS, &cursors[first + k], &blocks[k]);
            output->Put_Block(blocks[k]);
        }
    }
}

void Put_Title(Sheet* sheet, const char* path, bool printing, Line_Output* output)
{
    const std::tm now = Sheet_Local_Time_Now();
    long year = now.tm_year;
    if (year >= 100 && year <= 1899)
        year += 1900;
    else if (year < 100)
        year += 1900;
    char line[5000];
    if (!printing)
        std::snprintf(line, sizeof line, "\"%s  (Created by QuarNel: %li/%li/%li %li:%2li:%2li)\"", path,
                      static_cast<long>(now.tm_mday), static_cast<long>(now.tm_mon + 1), year,
                      static_cast<long>(now.tm_hour), static_cast<long>(now.tm_min),
                      static_cast<long>(now.tm_sec));
    else
        std::snprintf(line, sizeof line, "QuarNel %s     %li/%li/%li %li:%2li:%2li", sheet->title_text,
                      static_cast<long>(now.tm_mday), static_cast<long>(now.tm_mon + 1), year,
                      static_cast<long>(now.tm_hour), static_cast<long>(now.tm_min),
                      static_cast<long>(now.tm_sec));
    output->Put(line);
    const bool shows = sheet->view_options ? sheet->view_options->show_descriptions != 0 : false;
    if (printing)
        output->Put(" ");
    if ((printing || shows) && sheet->description_lines)
    {
        const char* text = sheet->description_lines;
        for (int32_t i = 0; i < sheet->description_line_count; ++i)
        {
            const std::string description = text;
            if (printing)
                output->Put(description.empty() ? " " : description);
            else
                output->Put(description.empty() ? "\" \"" : "\"" + description + "\"");
            text += description.size() + 1;
        }
    }
    if (printing)
        output->Put(" ");
}

int16_t Fail(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
    return 0;
}

} // namespace

int16_t Write_Sheet_Text(Sheet* sheet, const char* path, int16_t drop_empty, const Text_Output_Options* given,
                         int32_t text_window)
{
    if (!Is_Live_Sheet(sheet) || !path || sheet->row_count <= 0 || sheet->column_count <= 0 ||
        !sheet->first_column)
        return 0;
    const bool printing = std::strcmp(path, TEXT_TO_PRINTER) == 0;
    const Text_Output_Options options = given ? *given : Text_Output_Options();

    Masks masks;
    if (!Choose_Rows_And_Columns(sheet, drop_empty, printing, &masks))
        return 0;
    Sheet_Text text(sheet, options, masks);
    if (!text.Has_Columns())
        return 0;

    if (printing)
    {
        if (text.Rows_Written() > PRINT_ROW_LIMIT)
            return Fail(
                "This QuarNel spreadsheet it too long to print.\nPlease restrict or select the lines to "
                "print\nto be less than 65500 lines.");
        if (text_window != TEXT_WINDOW_OUTPUT)
            return 0;
    }

    std::string scratch;
    std::vector<char> stream_buffer;
    FILE* file = nullptr;
    if (!printing)
    {
        stream_buffer.resize(std::size_t{1} << 20);
        if (!platform::CheckFileWritable(path, Sheet_Error_Box()))
            return 0;
        if (platform::MakeSaveTempName(scratch, path))
            file = std::fopen(scratch.c_str(), "wb");
        // Lines go out in large writes rather than a system call every few kilobytes (a buffer
        // the stream would make itself takes no size but its own).
        if (file)
            std::setvbuf(file, stream_buffer.data(), _IOFBF, stream_buffer.size());
        if (!file)
        {
            if (!scratch.empty())
                std::remove(scratch.c_str());
            char message[200];
            std::snprintf(message, sizeof message, "Write Text File - could not open file %.100s", path);
            return Fail(message);
        }
    }

    Line_Output output(file, options);
    if (options.title)
        Put_Title(sheet, path, printing, &output);
    text.Measure();
    if (options.names)
        output.Put(text.Names_Line());
    Put_Rows(text, sheet, options, &output);
    if (file && options.end_marker)
        output.Put(":");
    bool ok = output.Finish();
    if (file)
    {
        ok = std::fflush(file) == 0 && ok;
        ok = std::fclose(file) == 0 && ok;
        // A failed write is reported below; a failed commit says itself what became of the file.
        if (!platform::FinishSafeSave(scratch, path, ok, ok, Sheet_Error_Box()) && ok)
            return 0;
    }
    if (!ok)
        return Fail(printing ? "Error printing spreadsheet." : "Error Saving Spreadsheet to Text File.");
    return 1;
}

int16_t Save_Sheet_As_Text(Sheet* sheet, const char* path, int16_t copy)
{
    // The file a user hands to other programs: comma-separated values as they read them.
    Text_Output_Options options;
    options.title = 0;
    options.names = 1;
    options.csv = 1;
    if (!Write_Sheet_Text(sheet, path, copy, &options, TEXT_WINDOW_NONE))
        return 0;
    if (!copy)
    {
        Set_Sheet_File_Path(sheet, path);
        sheet->file_type = FILE_CSV_TEXT;
        sheet->read_file_type = FILE_CSV_TEXT;
        Set_Sheet_Saved(sheet, 1, 1);
    }
    return 1;
}
