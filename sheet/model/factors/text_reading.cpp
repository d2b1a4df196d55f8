#include "sheet/model/factors/text_reading.h"

#include "sheet/model/columns/column_formats.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_TYPE_CONVERSION = 23;
constexpr int32_t VARIATE_TEXT_LIMIT = 65;
constexpr int TIME_FALLBACKS[] = {36, 37, 38};

// The summary of failing texts: a header, then the texts joined by ", ", a line break before an
// item once the current line passes 60 characters, items added while it is below 180.
class Failure_Summary
{
public:
    void Add(const char* header, const char* text)
    {
        if (m_text.empty())
            m_text = header;
        if (m_text.size() >= 180)
            return;
        if (m_items > 0)
        {
            m_text += ", ";
            const std::size_t line_start = m_text.rfind('\n');
            const std::size_t line = m_text.size() - (line_start == std::string::npos ? 0 : line_start + 1);
            if (line > 60)
                m_text += "\n";
        }
        m_text += text;
        if (m_text.size() > 299)
            m_text.resize(299);
        ++m_items;
    }
    bool Empty() const { return m_text.empty(); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    int m_items = 0;
};

// The lines of the Output window report; the heading goes before the first line.
class Output_Report
{
public:
    explicit Output_Report(std::string heading) : m_heading(std::move(heading)) {}

    void Line(const std::string& line)
    {
        if (!m_started)
        {
            m_shown = Append_Output_Window_Text(m_heading.c_str(), false);
            m_started = true;
        }
        m_shown = Append_Output_Window_Text(line.c_str(), false) && m_shown;
    }
    // Flushes the Output window; true when every line reached it.
    bool Finish()
    {
        if (!m_started)
            return true;
        return Append_Output_Window_Text("", true) && m_shown;
    }
    bool Started() const { return m_started; }

private:
    std::string m_heading;
    bool m_started = false;
    bool m_shown = true;
};

// What the short texts of a column read as in the column's date format, in a small table
// indexed by a hash of the text: a column's dates repeat (a trial has a few hundred observation
// days in a million rows), and a text read once reads the same again as long as the base stays.
class Date_Memo
{
public:
    // The value `text` read as; false when it is not in the table.
    bool Find(const char* text, double* value) const
    {
        const std::size_t length = strnlen(text, TEXT_ROOM);
        if (length == 0 || length >= TEXT_ROOM)
            return false;
        const Entry& entry = m_entries[Slot(text, length)];
        if (std::memcmp(entry.text, text, length + 1) != 0)
            return false;
        *value = entry.value;
        return true;
    }

    void Keep(const char* text, double value)
    {
        const std::size_t length = strnlen(text, TEXT_ROOM);
        if (length == 0 || length >= TEXT_ROOM)
            return;
        Entry& entry = m_entries[Slot(text, length)];
        std::memcpy(entry.text, text, length + 1);
        entry.value = value;
    }

    // Forgets every text: what they read as holds only for the base they were read in.
    void Clear() { std::fill(m_entries.begin(), m_entries.end(), Entry{}); }

private:
    static constexpr std::size_t TEXT_ROOM = 16;
    static constexpr std::size_t SLOTS = 1024;
    struct Entry
    {
        char text[TEXT_ROOM] = {}; // empty: a free slot (an empty text is never kept)
        double value = 0;
    };

    static std::size_t Slot(const char* text, std::size_t length)
    {
        return Date_Text_Hash(text, length) % SLOTS;
    }

    std::vector<Entry> m_entries = std::vector<Entry>(SLOTS);
};

std::string Row_Line(long row, const char* text, const char* tail)
{
    std::string line = "    Row " + std::to_string(row) + ": '" + text + "' " + tail + "\n";
    return line;
}

std::string Number_Text(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g", value);
    return buffer;
}

} // namespace

int Text_to_Variate(Column* column, int16_t as_dates, int32_t date_format)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) ||
        !(column->column_type == COLUMN_TEXT || column->column_type == COLUMN_LONG_TEXT ||
          column->column_type == COLUMN_UNIT_TEXT))
        return 0;
    Sheet* sheet = column->sheet;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const double missing = sheet->missing_value;
    const int32_t rows = column->value_count;

    const int32_t undo_before = sheet->undo_newest;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // The texts as typed are kept whole: reading them back from numbers would not give them.
    if (Record_Column_Copy(column, "This operation cannot be undone due memory restrictions.",
                           "conversion of", "convert the column") < 0)
    {
        Roll_Back_Undo(sheet, undo_before);
        return 0;
    }

    int format = 0;
    int base = 0;
    if (as_dates)
    {
        if (date_format != 0)
        {
            format = date_format < 0 ? -date_format : date_format;
            base = date_format < 0 ? 1 : 0;
        }
        else
        {
            format = options->date_format;
            base = options->gregorian_dates;
        }
        column->date_format = format;
    }
    Set_Decimal_Comma(1);

    std::vector<double> values(static_cast<std::size_t>(std::max(rows, 0)), missing);
    Failure_Summary summary;
    Output_Report report(
        as_dates
            ? "\n  Errors occurred while converting text in " + std::string(column->name) + " to a dates:\n"
            : "\n  Non-numerical text converted in Column " + std::string(column->name) + ":\n");
    const bool time_format = format > 35 && format != 40;
    Date_Memo dates;
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < rows; node = node->next, ++row)
    {
        const char* text = node->value.text ? node->value.text : "";
        const long shown_row = row + 1;
        if (!text[0] || std::strcmp(text, "*") == 0)
            continue;
        double& value = values[static_cast<std::size_t>(row)];
        if (as_dates)
        {
            if (dates.Find(text, &value))
                ;
            else if (Read_Date(text, &value, base, format, missing, 0) && value > missing)
                dates.Keep(text, value);
            else
            {
                bool read = false;
                const int* list = time_format ? TIME_FALLBACKS : OTHER_DATE_FORMATS;
                const std::size_t count =
                    time_format ? std::size(TIME_FALLBACKS) : std::size(OTHER_DATE_FORMATS);
                for (std::size_t i = 0; i < count && !read; ++i)
                {
                    read = Read_Date(text, &value, base, list[i], missing, 0) && value > missing;
                    if (!read && list[i] == 38 && std::strchr(text, '.'))
                    {
                        const double hours = std::atof(text) / 24;
                        if (hours != 0)
                        {
                            value = hours;
                            read = true;
                        }
                    }
                }
                if (!read)
                    value = missing;
                Record_Undo(sheet, row, column);
                summary.Add("Some text did not read correctly as dates (See Output Window):\n", text);
                if (read)
                {
                    std::string written;
                    Write_Date(&written, value, base, format);
                    report.Line(Row_Line(
                        shown_row, text,
                        ((time_format ? "read as time (" : "read as date (") + written + ")").c_str()));
                }
                else
                    report.Line(Row_Line(shown_row, text, "set to missing value (*)"));
            }
            if (value < 0 && value > missing && base == 0)
            {
                // A date before the Excel base: the whole column moves to the engine base.
                for (int32_t r = 0; r <= row; ++r)
                    Excel_Date_To_Engine(&values[static_cast<std::size_t>(r)], missing);
                base = 1;
                dates.Clear();
            }
            continue;
        }
        int16_t not_clean = 0;
        int16_t mended = 0;
        value = Text_To_Number(text, missing, options->text_conversion, &not_clean, &mended);
        if (mended)
        {
            Record_Undo(sheet, row, column);
            summary.Add("Some text did not read correctly as numbers:\n", text);
            report.Line(Row_Line(shown_row, text,
                                 value > missing ? ("set to " + Number_Text(value)).c_str()
                                                 : "set to missing value (*)"));
            continue;
        }
        // What is left after the number: the decimal comma of this run reads as a point.
        std::string plain = text;
        if (const std::size_t comma = plain.find(','); comma != std::string::npos)
            plain[comma] = '.';
        double read = 0;
        bool out_of_range = false;
        const std::size_t used = Parse_Double(plain.c_str(), &read, &out_of_range);
        const char* rest = plain.c_str() + used;
        if (used == 0 || out_of_range || !(rest[0] == '\0' || std::strcmp(rest, "*") == 0))
        {
            Record_Undo(sheet, row, column);
            summary.Add("Some text had non-numerical content", text);
            report.Line(Row_Line(shown_row, text,
                                 value > missing ? ("set to " + Number_Text(value)).c_str()
                                                 : "set to missing value (*)"));
        }
        else if (not_clean)
            Record_Undo(sheet, row, column); // a separator was changed
    }

    // The numbers go into the column's own nodes when its texts can be freed without them (a
    // column read from a file), else into a chain of their own.
    const bool in_place = rows > 0 && Free_Texts_Keeping_Nodes(column);
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    int32_t blocks = 0;
    if (rows > 0 && !in_place)
    {
        blocks = Allocate_Column_Values(column, COLUMN_VARIATE, rows, 0, &first, &last, &table);
        if (blocks == 0)
        {
            Set_Decimal_Comma(0);
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
            return 0;
        }
    }
    auto* out = in_place ? column->value_first : static_cast<Cell_Node*>(first);
    for (std::size_t r = 0; out && r < values.size(); ++r, out = out->next)
        out->value.number = values[r];

    const bool shown = report.Finish();
    if (!shown && !summary.Empty())
        Show_Sheet_Message(summary.Text().c_str(), MESSAGE_WARNING);

    Record_Undo(sheet, UNDO_TYPE, column);
    if (!in_place)
    {
        Free_Column_Values(column, column->column_type);
        column->value_first = static_cast<Cell_Node*>(first);
        column->value_last = static_cast<Cell_Node*>(last);
        column->value_blocks = table;
        column->value_block_count = blocks;
        column->value_count = blocks > 0 ? rows : 0;
    }
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
    column->text_limit = VARIATE_TEXT_LIMIT;
    if (as_dates)
    {
        column->date_format = format;
        column->date_base = static_cast<int16_t>(base);
        column->format = FORMAT_DATE;
    }
    else
        column->format = FORMAT_GENERAL;
    column->decimals = -1;
    column->column_type = COLUMN_VARIATE;
    column->nlevels = 0;
    // Times of day are fractions of any day: they are kept in the engine's base, which the
    // engine reads without a conversion.
    if (as_dates && Is_Time_Column(column))
        column->date_base = 1;
    Drop_Calculation(column);
    Set_Column_Changed(column, 1);
    Refresh_Column_Justification(column);
    Set_Column_Heading_Icon(column);
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
    Set_Decimal_Comma(0);
    return 1;
}
