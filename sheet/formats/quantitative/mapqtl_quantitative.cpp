/*
 * Reads a MapQTL quantitative text file into a new vector sheet, or adds its traits as columns to
 * an existing one. The header gives the trait count, the individual count and the missing code;
 * the trait names follow, then the values, individual by individual. The values are read twice
 * from the same starting line: the first pass settles each trait's type and width, the second
 * fills the cells of the columns made in between. Lines and values are views into one text buffer,
 * which must stay alive and unchanged until the reader is done.
 */
#include "sheet/formats/quantitative/mapqtl_quantitative.h"

#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace
{

constexpr int kHeaderLineLimit = 1000;
constexpr long kNameLineLimit = 100000;
// The description and name limits count characters, not bytes, because Trim_Copy applies them.
constexpr std::size_t kDescriptionLength = 200;
constexpr std::size_t kTraitNameLength = 60;
constexpr std::size_t kTraitDescriptionLength = 80;
constexpr std::size_t kMissingCodeLength = 20;
// Numbers above this, infinity included, are stored as this value by Fill_Cells.
constexpr double kLargestValue = 9.99999e307;

// The form must hold one string conversion. Its precision, such as %.200s, keeps a long path from
// pushing the rest of the message out of the buffer.
void Show_Path_Message(const char* form, const std::string& path, int kind)
{
    char text[400];
    std::snprintf(text, sizeof text, form, path.c_str());
    Show_Sheet_Message(text, kind);
}

// Returns 0 so that callers can report and leave in one statement. It may follow a more specific
// message.
int Fail(const std::string& path)
{
    Show_Path_Message("Could not read quantitative data file %.200s", path, MESSAGE_ERROR);
    return 0;
}

// The lines of the text: LF, CR LF and a lone CR each end one.
std::vector<std::string_view> Split_Lines(std::string_view text)
{
    // The views point into the caller's text. "a\r\nb" gives "a" and "b": the LF after a CR is
    // skipped, and a last line without a line end is kept.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string_view Before_Comment(std::string_view line)
{
    return line.substr(0, line.find(';'));
}

// At most `limit` characters (whole UTF-8 characters) of the text without leading blanks and
// control characters, other control characters turned into blanks and one trailing blank dropped.
std::string Trim_Copy(std::string_view text, std::size_t limit)
{
    std::size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = start; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool continuation = (byte & 0xC0) == 0x80;
        // The limit is tested just at the first byte of a character, so a multi-byte character is
        // kept whole or left out whole. Continuation bytes pass without being counted.
        if (!continuation && characters++ == limit)
            break;
        out += byte < ' ' || byte == 0x7F ? ' ' : static_cast<char>(byte);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Folds ASCII letters only; bytes of other characters must be identical.
bool Equal_No_Case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::size_t Find_No_Case_In(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (Equal_No_Case(text.substr(i, word.size()), word))
            return i;
    return std::string_view::npos;
}

// The text after the '=' that follows the item (the whole rest when there is none).
std::string_view Item_Value(std::string_view content, std::size_t at)
{
    // The search starts behind the item, so several items on one line each find their own '='.
    // With no '=' the result is empty, which Read_Count turns into 0.
    const std::size_t equals = content.find('=', at);
    return equals == std::string_view::npos ? std::string_view() : content.substr(equals + 1);
}

// A decimal count as atol reads one; negative counts are none.
int64_t Read_Count(std::string_view text)
{
    const std::string copy(text);
    const char* p = copy.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // Stopping at INT32_MAX keeps the sum from overflowing on a long digit string and lets the
        // count fit the sheet's 32-bit row count.
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return negative ? 0 : value;
}

struct Trait
{
    std::string name;
    std::string description;
    // Set by Scan_Values as soon as one value that is not the missing code fails to read as a
    // number; the whole column then becomes text.
    bool text = false;
    std::size_t longest = 0; // characters of the longest value
};

// Hands out the values separated by blanks and tabs, with comments removed. Line ends carry no
// meaning, so one individual may span several lines or share a line with another. `line` is the
// next line to load and `rest` the unread part of the current one.
struct Value_Reader
{
    const std::vector<std::string_view>* lines;
    std::size_t line;
    std::string_view rest;

    // The next value, or false at the end of the file.
    bool Next(std::string_view* value)
    {
        for (;;)
        {
            std::size_t start = 0;
            while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t'))
                ++start;
            if (start < rest.size())
            {
                std::size_t end = start;
                while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
                    ++end;
                *value = rest.substr(start, end - start);
                rest.remove_prefix(end);
                return true;
            }
            if (line >= lines->size())
                return false;
            rest = Before_Comment((*lines)[line++]);
        }
    }
};

// Counts UTF-8 characters by leaving out the continuation bytes, so widths do not grow with the
// encoding.
std::size_t Characters(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The number the value is when all of it reads as one.
bool Whole_Number(std::string_view value, double* number)
{
    const std::string copy(value);
    bool out_of_range = false;
    const std::size_t used = Parse_Double(copy.c_str(), number, &out_of_range);
    // Comparing the used length with the full length makes "12a" text. The range flag is not
    // consulted: a number too large still counts as a number and is limited in Fill_Cells.
    return used > 0 && used == copy.size();
}

// Reads one file per object: Run calls the steps in a fixed order and each relies on members set
// by those before it.
class Quantitative_Reader
{
public:
    explicit Quantitative_Reader(const char* path) : m_path(path ? path : "") {}
    int Run(Sheet* target, std::string_view text);

private:
    bool Read_Header();
    bool Read_Names();
    void Scan_Values();
    bool Make_Target(Sheet* target);
    void Make_Columns();
    void Fill_Cells();

    std::string m_path;
    std::vector<std::string_view> m_lines;
    // Next unread line. Read_Header and Read_Names both move it on, and where it ends up is the
    // start of the data.
    std::size_t m_line = 0;
    std::string m_description;
    int64_t m_traits = 0;
    int64_t m_individuals = 0;
    std::string m_missing;
    std::vector<Trait> m_trait_list;
    std::size_t m_data_line = 0;
    // Number of traits that become columns; it can be smaller than the trait list when the column
    // limit cuts it.
    std::size_t m_used_traits = 0;
    Sheet* m_sheet = nullptr;
    bool m_added = false;
    // Entry t belongs to trait t. The list may be shorter than the trait list but has no gaps.
    std::vector<Column*> m_columns;
};

bool Quantitative_Reader::Read_Header()
{
    bool found[3] = {false, false, false};
    static constexpr std::string_view kItems[3] = {"ntrt", "nind", "miss"};
    int found_count = 0;
    // Reading ends with the line that supplies the third item, at the line limit or at the end of
    // the text. An item that was not found leaves its count at 0 or the missing code empty; Run
    // checks the counts.
    for (int read = 0; m_line < m_lines.size() && read < kHeaderLineLimit && found_count < 3; ++read)
    {
        const std::string_view line = m_lines[m_line++];
        const std::string_view content = Before_Comment(line);
        bool item = false;
        for (int i = 0; i < 3; ++i)
        {
            const std::size_t at = Find_No_Case_In(content, kItems[i]);
            if (at == std::string_view::npos)
                continue;
            item = true;
            const std::string_view value = Item_Value(content, at + kItems[i].size());
            if (i == 0)
                m_traits = Read_Count(value);
            else if (i == 1)
                m_individuals = Read_Count(value);
            else
            {
                m_missing = Trim_Copy(value, std::string::npos);
                // Trim_Copy drops a single trailing blank, so the others go here. A code with a
                // blank at its end could not equal a value, as values are split at blanks.
                while (!m_missing.empty() && m_missing.back() == ' ')
                    m_missing.pop_back();
                m_missing = m_missing.substr(
                    0, Cut_At_Character(m_missing.c_str(), m_missing.size(), kMissingCodeLength));
            }
            if (!found[i])
                found[i] = true, ++found_count;
        }
        // The sheet description comes from the comment of the very first line, provided no header
        // item stands before the semicolon.
        if (read == 0 && !item && line.find(';') != std::string_view::npos)
            m_description = Trim_Copy(line.substr(line.find(';') + 1), kDescriptionLength);
    }
    return true;
}

bool Quantitative_Reader::Read_Names()
{
    // With a trait count of 0 nothing is read and the result is true, which leaves the message
    // about missing data to Run.
    while (static_cast<int64_t>(m_trait_list.size()) < m_traits)
    {
        // The text or the line limit ran out before all announced names were found.
        if (m_line >= m_lines.size() || static_cast<long>(m_line) >= kNameLineLimit)
            return false;
        const std::string_view line = m_lines[m_line++];
        const std::size_t semicolon = line.find(';');
        const std::string_view name_part = line.substr(0, semicolon);
        const std::string description = semicolon == std::string_view::npos
                                            ? std::string()
                                            : Trim_Copy(line.substr(semicolon + 1), kTraitDescriptionLength);
        // Several names on one line are separated by tabs; a single name keeps its blanks.
        std::size_t start = 0;
        bool first = true;
        // For "len\twidth ; cm" the names are "len" and "width", and "cm" goes to "len", the first
        // name of the line. Empty pieces, as from two tabs in a row, are skipped and do not count
        // as traits. Names beyond the announced count are ignored.
        while (start <= name_part.size() && static_cast<int64_t>(m_trait_list.size()) < m_traits)
        {
            std::size_t tab = name_part.find('\t', start);
            if (tab == std::string_view::npos)
                tab = name_part.size();
            std::string name = Trim_Copy(name_part.substr(start, tab - start), kTraitNameLength);
            if (!name.empty())
            {
                Trait trait;
                trait.name = std::move(name);
                if (first)
                    trait.description = description;
                first = false;
                m_trait_list.push_back(std::move(trait));
            }
            start = tab + 1;
        }
    }
    return true;
}

// First pass over the data, needed because a column's type must be known when it is created. With
// two traits the values 1.5 a 2 b give trait 0 the numbers 1.5 and 2, and trait 1 the texts a and
// b. A text that ends early is accepted; the traits keep what was found so far.
void Quantitative_Reader::Scan_Values()
{
    Value_Reader reader{&m_lines, m_data_line, {}};
    std::string_view value;
    for (int64_t individual = 0; individual < m_individuals; ++individual)
        for (Trait& trait : m_trait_list)
        {
            if (!reader.Next(&value))
                return;
            // The missing code affects neither type nor width, so a code such as "*" does not turn
            // a numeric trait into text.
            if (!m_missing.empty() && Equal_No_Case(value, m_missing))
                continue;
            double number = 0;
            if (!Whole_Number(value, &number))
                trait.text = true;
            trait.longest =
                std::max(trait.longest, std::min<std::size_t>(Characters(value), TEXT_CELL_LENGTH));
        }
}

bool Quantitative_Reader::Make_Target(Sheet* target)
{
    // Both checks come before anything is changed, so a refused sheet stays as it was. The row
    // counts must agree because the new columns get one cell per individual. A null or invalid
    // target leads to a new sheet instead.
    if (target && Is_Valid_Sheet(target))
    {
        if (target->sheet_type != SHEET_VECTOR)
        {
            Show_Sheet_Message(
                "Cannot add quantitative data file - current spreadsheet is an invalid type: It must be a "
                "vector sheet.",
                MESSAGE_ERROR);
            return false;
        }
        if (target->row_count != m_individuals)
        {
            Show_Sheet_Message("Cannot add quantitative data file file - number of rows do not match.",
                               MESSAGE_ERROR);
            return false;
        }
        m_sheet = target;
        m_added = true;
        return true;
    }
    m_sheet = Create_Spreadsheet_Window();
    if (!m_sheet)
        return false;
    Set_Sheet_File_Path(m_sheet, m_path.c_str());
    m_sheet->file_type = FILE_MAPQTL_QUANTITATIVE;
    m_sheet->read_file_type = FILE_MAPQTL_QUANTITATIVE;
    m_sheet->sheet_type = SHEET_VECTOR;
    m_sheet->row_count = static_cast<int32_t>(m_individuals);
    m_sheet->missing_value = DEFAULT_MISSING_VALUE;
    return Create_Row_Index(m_sheet) != 0;
}

void Quantitative_Reader::Make_Columns()
{
    const int32_t widest = Get_Spreadsheet_Limits().max_column_width;
    for (std::size_t i = 0; i < m_used_traits; ++i)
    {
        const Trait& trait = m_trait_list[i];
        char name[NAME_LENGTH + 1] = {};
        // The buffer starts zeroed and has one byte more than the name limit, so the copied name
        // stays terminated.
        std::memcpy(name, trait.name.data(),
                    Cut_At_Character(trait.name.c_str(), trait.name.size(), NAME_LENGTH));
        Make_Legal_Name(name);
        Column* column = Create_Column_With_Values(m_sheet, trait.text ? COLUMN_TEXT : COLUMN_VARIATE, name,
                                                   static_cast<int32_t>(m_individuals));
        // Columns made so far are kept. Stopping here, not skipping ahead, keeps column and trait
        // numbers equal, which Fill_Cells depends on.
        if (!column)
            break;
        // Two characters are added to the wider of heading and values: a 5-character name over
        // values of up to 8 gives 10, unless the spreadsheet's widest column is smaller.
        const std::size_t width = std::max(Characters(trait.name), trait.longest) + 2;
        column->width = static_cast<int32_t>(std::min<std::size_t>(width, static_cast<std::size_t>(widest)));
        // For a text column this field receives the length of its longest value.
        if (trait.text)
            column->nlevels = static_cast<int32_t>(trait.longest);
        if (!trait.description.empty())
        {
            const std::size_t kept =
                Cut_At_Character(trait.description.c_str(), trait.description.size(), DESCRIPTION_SIZE - 1);
            std::memcpy(column->description, trait.description.data(), kept);
            column->description[kept] = '\0';
        }
        m_columns.push_back(column);
    }
}

void Quantitative_Reader::Fill_Cells()
{
    // One position per column, moved a node down for each individual, so the cell lists are walked
    // once and not searched from the top.
    std::vector<Cell_Node*> cells;
    for (Column* column : m_columns)
        cells.push_back(column->value_first);
    // Starts at the same line as Scan_Values and so yields the same values in the same order,
    // which is what makes the chosen types valid here.
    Value_Reader reader{&m_lines, m_data_line, {}};
    std::string_view value;
    // When columns are added to an existing sheet this is that sheet's own missing value.
    const double missing = m_sheet->missing_value;
    for (int64_t individual = 0; individual < m_individuals; ++individual)
        for (std::size_t t = 0; t < m_trait_list.size(); ++t)
        {
            if (!reader.Next(&value))
                return;
            // The value has already been taken from the reader at this point. Values of traits
            // without a column must be consumed too, or those of the next trait would land in the
            // wrong place.
            if (t >= m_columns.size())
                continue;
            Cell_Node* node = cells[t];
            if (!node)
                continue;
            // Moves on before any later exit, so a missing text or a failed allocation cannot
            // shift the following rows.
            cells[t] = node->next;
            Column* column = m_columns[t];
            const bool is_missing = !m_missing.empty() && Equal_No_Case(value, m_missing);
            if (column->column_type == COLUMN_TEXT)
            {
                // The cell keeps the content it was created with.
                if (is_missing)
                    continue;
                const std::size_t kept = Cut_At_Character(value.data(), value.size(), TEXT_CELL_LENGTH);
                char* text = Allocate_Cell_Text(column, node->value.text, static_cast<int32_t>(kept));
                if (!text)
                    continue;
                std::memcpy(text, value.data(), kept);
                // The value is a view into the file text without a terminator, so one is added.
                text[kept] = '\0';
                node->value.text = text;
                continue;
            }
            double number = missing;
            if (!is_missing)
            {
                const std::string copy(value);
                bool out_of_range = false;
                // The result needs no check: a value that does not read in full would have made
                // this a text column during the first pass.
                Parse_Double(copy.c_str(), &number, &out_of_range);
                // NaN and numbers below the missing value are stored as missing, so no stored
                // number lies under it.
                if (std::isnan(number) || number < missing)
                    number = missing;
                else if (number > kLargestValue)
                    number = kLargestValue;
            }
            node->value.number = number;
        }
}

int Quantitative_Reader::Run(Sheet* target, std::string_view text)
{
    m_lines = Split_Lines(text);
    Read_Header();
    if (!Read_Names())
        return Fail(m_path);
    m_data_line = m_line;
    // One value of each individual takes a byte at least: a header that announces more
    // individuals than the data part holds bytes is not a file of this kind.
    std::size_t data_bytes = 0;
    // The added 1 stands for the line end. Data lines "1 2" and "3 4" give 8 bytes, so a header
    // announcing 9 individuals is refused before any column of that length is created.
    for (std::size_t i = m_data_line; i < m_lines.size(); ++i)
        data_bytes += m_lines[i].size() + 1;
    if (m_individuals > static_cast<int64_t>(data_bytes))
        return Fail(m_path);
    Scan_Values();

    // Only this count is cut by the column limit; the trait list stays complete because the values
    // of surplus traits must still be read past. With 5 traits and a limit of 3, three columns are
    // made and the reader still takes five values per individual.
    m_used_traits = m_trait_list.size();
    const int32_t limit = Get_Spreadsheet_Options()->maximum_columns;
    if (m_traits > limit)
    {
        char message[200];
        std::snprintf(
            message, sizeof message,
            "Maximum number of columns (%li) exceeded, ignoring extra columns.\nThe column limit can be "
            "increased in the Spreadsheet options.",
            static_cast<long>(limit));
        Show_Sheet_Message(message, MESSAGE_WARNING);
        m_used_traits = static_cast<std::size_t>(std::max<int32_t>(limit, 0));
    }
    // Reached when the header lacks a count or gives zero or a negative one, and also for an empty
    // file.
    if (m_traits == 0 || m_individuals == 0)
    {
        Show_Path_Message("No valid data in MapQTL quantitative data file %.200s.", m_path, MESSAGE_ERROR);
        return Fail(m_path);
    }
    // A refused target has shown its own reason by now; the general message follows it.
    if (!Make_Target(target))
        return Fail(m_path);
    Make_Columns();
    Fill_Cells();
    Set_Data_Source_Note(m_sheet, m_path.c_str(), m_added ? 1 : 0, FILE_MAPQTL_QUANTITATIVE);
    if (!m_description.empty())
    {
        std::string line = m_description;
        Append_Sheet_Description(m_sheet, line.data());
    }
    // The undo store is cleared for a newly made sheet but left alone for a sheet that was added
    // to.
    if (!m_added)
        Clear_Undo(m_sheet, 0);
    // Callers that pass no sheet find the new one through the current sheet, as Convert does.
    Set_Current_Sheet(m_sheet);
    return 1;
}

} // namespace

// Loads all that remains in the source into one string, which lives until Run returns and so
// outlasts the views the reader holds. A size of 0 is no read failure; Run reports it as a file
// without data.
int ReadMapQtlQuantitativeSource(Sheet* sheet, const char* path, Byte_Source& source)
{
    const std::uint64_t size = source.Remaining();
    std::string text;
    if (size > text.max_size())
        return Fail(path ? path : "");
    text.resize(static_cast<std::size_t>(size));
    if (size > 0 && !source.Read(text.data(), text.size()))
        return Fail(path ? path : "");
    Quantitative_Reader reader(path);
    return reader.Run(sheet, text);
}

int ReadMapQtlQuantitative(Sheet* sheet, const char* path)
{
    const std::string shown = path ? path : "";
    struct stat status
    {
    };
    // Checking for a regular file first keeps directories and devices from being opened. A null
    // path takes the same way out as a file that does not exist.
    std::FILE* file =
        path && ::stat(path, &status) == 0 && S_ISREG(status.st_mode) ? std::fopen(path, "rb") : nullptr;
    if (!file)
    {
        Show_Path_Message("MapQTL quantitative data file %.100s not found.", shown, MESSAGE_ERROR);
        return Fail(shown);
    }
    File_Byte_Source source(file);
    const int result = ReadMapQtlQuantitativeSource(sheet, path, source);
    std::fclose(file);
    return result;
}
