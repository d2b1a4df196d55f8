#include "sheet/formats/csv/csv_reader.h"

#include "core/text_conversion.h"
#include "platform/hierarchical_memory.h"
#include "platform/mapped_file.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr long RECORD_LIMIT = 262140;
constexpr int32_t NO_LIMIT = 2147483647;

void Show(const char* format, const char* text, int kind)
{
    char message[400];
    std::snprintf(message, sizeof message, format, text);
    Show_Sheet_Message(message, kind);
}

bool Begins_With(const std::string& line, const char* prefix, std::size_t length)
{
    return length > 0 && line.size() >= length && std::memcmp(line.data(), prefix, length) == 0;
}

// Loses a trailing CR, then LF, then CR.
void Drop_Line_End(std::string* line)
{
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    if (!line->empty() && line->back() == '\n')
        line->pop_back();
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
}

void Drop_Trailing_Blanks(std::string* line)
{
    while (!line->empty() && (line->back() == ' ' || line->back() == '\t'))
        line->pop_back();
}

// The physical lines of the file, each read whole.
class Line_Source
{
public:
    explicit Line_Source(std::string_view bytes) : m_bytes(bytes) {}
    bool Next(std::string* line)
    {
        if (m_at >= m_bytes.size())
            return false;
        const std::size_t end = m_bytes.find('\n', m_at);
        const std::size_t stop = end == std::string::npos ? m_bytes.size() : end + 1;
        line->assign(m_bytes.data() + m_at, stop - m_at);
        m_at = stop;
        return true;
    }
    // The next line as a view, for the plain path that copies it once.
    bool Next(const char** begin, std::size_t* length)
    {
        if (m_at >= m_bytes.size())
            return false;
        const void* found = std::memchr(m_bytes.data() + m_at, '\n', m_bytes.size() - m_at);
        const std::size_t stop =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_bytes.data()) + 1
                  : m_bytes.size();
        *begin = m_bytes.data() + m_at;
        *length = stop - m_at;
        m_at = stop;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// The import asks of the caller's line count only whether it passes this (Text_To_Sheet).
constexpr int32_t SHORT_TEXT_LINES = 10;

// The lines of the text, counted up to `limit`: a file's worth of counting is not needed.
int32_t Count_Lines(std::string_view text, int32_t limit)
{
    int32_t count = 0;
    for (const char *p = text.data(), *end = p + text.size(); count < limit; ++count)
    {
        const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!found)
            break;
        p = static_cast<const char*>(found) + 1;
    }
    return count;
}

// Whether the text holds one line that is not blank: a file of a heading alone, of which the
// import makes no sheet.
bool Holds_One_Line(std::string_view text)
{
    int lines = 0;
    for (std::size_t at = 0; at < text.size() && lines < 2;)
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (text.substr(at, end - at).find_first_not_of(" \t\r") != std::string_view::npos)
            ++lines;
        at = end + 1;
    }
    return lines == 1;
}

void Free_Block(char* block)
{
    platform::MemFree(block);
}

// The text's bytes, with room for a closing line end and a NUL after them. A file is mapped
// (platform::MappedFile): its bytes are read where the system's file cache holds them, without
// a buffer of the file's size taken as fresh memory, cleared and copied into, and a file that
// another program shortens meanwhile reads as zeros from there on (Truncated()) instead of
// ending the program. Memory's bytes, and a file that cannot be mapped, are copied into a block
// of the program's allocator.
class File_Bytes
{
public:
    File_Bytes() = default;
    File_Bytes(const File_Bytes&) = delete;
    File_Bytes& operator=(const File_Bytes&) = delete;
    ~File_Bytes() { Reset(); }

    bool Map(int fd, std::size_t size)
    {
        if (!m_mapping.Map(fd, size, 1))
            return false;
        m_text = m_mapping.Data();
        m_size = size;
        Skip_Byte_Order_Mark();
        return true;
    }

    bool Read(std::FILE* file, std::size_t size)
    {
        if (!Allocate(size))
            return false;
        std::rewind(file);
        Take(std::fread(m_block, 1, size, file));
        return true;
    }

    bool Copy(const char* bytes, std::size_t size)
    {
        if (!Allocate(size))
            return false;
        std::memcpy(m_block, bytes, size);
        Take(size);
        return true;
    }

    // Ends the text with a line end; the NUL after it is there already.
    void End_Last_Line()
    {
        if (m_size > 0 && m_text[m_size - 1] != '\n')
        {
            m_text[m_size++] = '\n';
            m_text[m_size] = '\0';
        }
    }

    std::string_view View() const { return {m_text, m_size}; }
    std::size_t Size() const { return m_size; }
    // Whether the mapped file was shortened while it was read, also once reset.
    bool Truncated() const { return m_mapping.Truncated(); }
    // A mapped file's pages of [begin, end) go back to the file cache: the import has passed them,
    // and all before them. So do those of the 2 MiB before `begin`: the file cache holds a file in
    // pieces of up to 2 MiB, and a page fault maps the cached pages of the piece it falls in, some
    // of those given back last time among them (13 of the million-row trial's 80 MiB stayed
    // beside its cells).
    void Release(const char* begin, const char* end)
    {
        constexpr std::ptrdiff_t CACHE_PIECE = 2 << 20;
        const char* start = m_mapping.Data();
        m_mapping.Release(begin - std::min(begin - start, CACHE_PIECE), end);
    }

    void Reset()
    {
        m_mapping.Close();
        platform::MemFree(m_block);
        m_block = nullptr;
        m_text = nullptr;
        m_size = 0;
    }

private:
    bool Allocate(std::size_t size)
    {
        m_block = static_cast<char*>(platform::MemAlloc(size + 2, nullptr));
        return m_block != nullptr;
    }

    // The block holds `size` bytes of text: a UTF-8 byte-order mark (a spreadsheet program's
    // "CSV UTF-8") is no part of the first name.
    void Take(std::size_t size)
    {
        m_text = m_block;
        m_size = size;
        m_block[m_size] = '\0';
        Skip_Byte_Order_Mark();
    }

    void Skip_Byte_Order_Mark()
    {
        if (m_size >= 3 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0)
        {
            m_text += 3;
            m_size -= 3;
        }
    }

    platform::MappedFile m_mapping;
    char* m_block = nullptr;
    char* m_text = nullptr;
    std::size_t m_size = 0;
};

struct Reading
{
    const char* start = nullptr;
    std::size_t start_length = 0;
    const char* end_text = nullptr;
    std::size_t end_length = 0;
    int32_t first_line = 0;
    int32_t header_line = -1;
    int32_t limit = NO_LIMIT;
    int16_t skip_start_line = 0;
    int32_t lines_per_record = 1;
};

// Appends a record to the kept text: line ends dropped; until the first non-blank line, trailing
// blanks too, and lines then empty are not kept.
void Store_Line(std::string* line, std::string* text, bool* stored_any, int32_t* stored)
{
    Drop_Line_End(line);
    if (!*stored_any)
    {
        Drop_Trailing_Blanks(line);
        if (line->empty())
            return;
        *stored_any = true;
    }
    text->append(*line);
    text->push_back('\n');
    ++*stored;
}

// Appends the target's new columns from a sheet of the same rows and deletes the new sheet.
void Append_To_Target(Sheet* target, Sheet* made, const char* path)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    std::vector<Column*> columns;
    for (Column* column = made->first_column ? made->first_column->next : nullptr; column;
         column = column->next)
        columns.push_back(column);
    for (Column* column : columns)
    {
        Unlink_Column(column);
        const int32_t name_width = static_cast<int32_t>(std::strlen(column->name)) + 1;
        int32_t width = std::max(Column_Value_Width(column), name_width);
        if (!options->use_full_name_width)
            width = std::min(width, 12);
        column->width = std::max(width, 3);
        platform::MemMove(column, target);
        Link_Column(target, column, target->column_count + 1);
    }
    Deallocate_Sheet(made, 0, 0);
    char note[PATH_SIZE + 40];
    std::snprintf(note, sizeof note, "Concatenated File: %s", path);
    Append_Sheet_Description(target, note);
    Set_Current_Sheet(target);
}

// The reader of both roads: `size` bytes that `load` puts into the block, from the file or the
// caller's memory, once the options have been heard. `path` names the text in messages and in
// the Sheet made.
int16_t Read_CSV_Text(Sheet* target, const char* path, std::size_t size,
                      const std::function<bool(File_Bytes*)>& load, CSV_Import_Options* options)
{
    if (size <= 1)
    {
        Show("CSV file %.100s is empty.", path, MESSAGE_ERROR);
        return 0;
    }

    int16_t check_only = 0;
    const char* separators = nullptr;
    int16_t tab = 0;
    Reading reading;
    if (options)
    {
        if (options->Record_Path && (!options->Concatenating || Get_CSV_Read_Count() == 0))
        {
            options->Last_Path = path;
            if (options->Path_Only)
                return 0;
        }
        check_only = options->Concatenating && Get_CSV_Read_Count() > 0
                         ? 0
                         : static_cast<int16_t>(options->Check_Only);
        if (options->Separators[0])
        {
            separators = options->Separators;
            tab = options->Separators[0] == '\t';
        }
        reading.lines_per_record = std::max(options->Lines_Per_Record, 1);
        if (options->Use_Markers)
        {
            reading.start_length = strnlen(options->Start_String, sizeof options->Start_String);
            reading.start = reading.start_length ? options->Start_String : nullptr;
            reading.end_length = strnlen(options->End_String, sizeof options->End_String);
            reading.end_text = reading.end_length ? options->End_String : nullptr;
            reading.first_line = options->First_Line >= 2 ? options->First_Line : 0;
            reading.header_line = options->Header_Line;
            reading.limit = options->Max_Data_Lines > 0 ? options->Max_Data_Lines : NO_LIMIT;
            reading.skip_start_line = options->Skip_Start_Line;
        }
    }

    File_Bytes bytes;
    if (!load(&bytes))
        return 0;
    const std::string_view file_text = bytes.View();

    const bool plain = !reading.start && !reading.end_text && reading.first_line == 0 &&
                       reading.header_line < 0 && reading.limit == NO_LIMIT && reading.lines_per_record == 1;
    std::string text;
    try
    {
        if (!plain && std::memchr(file_text.data(), '\r', file_text.size()))
            text.reserve(file_text.size() + 8198);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    Line_Source lines(file_text);
    std::string line;
    long line_number = 0;
    int32_t data_lines = 0;
    int32_t stored = 0;
    bool stored_any = false;
    bool start_pending = reading.start != nullptr;
    bool end_found = false;
    const bool as_read = plain && !file_text.empty() && file_text[0] != ' ' && file_text[0] != '\t' &&
                         file_text[0] != '\n' && file_text[0] != '\r' &&
                         !std::memchr(file_text.data(), '\r', file_text.size());
    std::string_view kept_text;
    // The lines kept from a plain file that cannot be read as it stands: never longer than the
    // file with a closing line end.
    std::unique_ptr<char, decltype(&Free_Block)> kept_lines{nullptr, &Free_Block};
    if (as_read)
    {
        // Lines without CR whose first line is not blank are kept as they stand, in the file's
        // own bytes: no copy.
        bytes.End_Last_Line();
        kept_text = bytes.View();
        stored = Count_Lines(kept_text, SHORT_TEXT_LINES + 1);
        data_lines = stored;
    }
    else if (plain)
    {
        // The usual file: every line kept, each copied once, into a block of the program's
        // allocator, which gives a large one huge pages where the system allows (a file's worth
        // of small pages, each faulted in and cleared, costs as much as the rest of the read).
        kept_lines.reset(static_cast<char*>(platform::MemZalloc(file_text.size() + 2, nullptr)));
        if (!kept_lines)
            return 0;
        char* out = kept_lines.get();
        const char* begin = nullptr;
        std::size_t length = 0;
        while (lines.Next(&begin, &length))
        {
            ++line_number;
            std::size_t kept = length;
            if (kept && begin[kept - 1] == '\n')
                --kept;
            if (kept && begin[kept - 1] == '\r')
                --kept;
            if (!stored_any)
            {
                while (kept && (begin[kept - 1] == ' ' || begin[kept - 1] == '\t'))
                    --kept;
                if (!kept)
                    continue;
                stored_any = true;
            }
            std::memcpy(out, begin, kept);
            out += kept;
            *out++ = '\n';
            ++stored;
        }
        *out = '\0';
        kept_text = std::string_view(kept_lines.get(), static_cast<std::size_t>(out - kept_lines.get()));
        data_lines = stored;
    }
    while (!plain && lines.Next(&line))
    {
        ++line_number;
        const bool header = line_number == reading.header_line;
        if (line_number < reading.first_line && !header)
            continue;
        if (start_pending)
        {
            if (!Begins_With(line, reading.start, reading.start_length))
            {
                if (!header)
                    continue;
            }
            else
            {
                start_pending = false;
                if (reading.skip_start_line)
                    continue;
            }
        }
        if (!header)
        {
            ++data_lines;
            if (data_lines > reading.limit)
                break;
            if (reading.end_text && Begins_With(line, reading.end_text, reading.end_length))
            {
                end_found = true;
                break;
            }
        }
        if (reading.lines_per_record >= 2 && !start_pending)
        {
            std::string chunk;
            for (int32_t joined = 1; joined < reading.lines_per_record; ++joined)
            {
                Drop_Line_End(&line);
                Drop_Trailing_Blanks(&line);
                if (line.empty() || line.back() != ',')
                    line.push_back(',');
                if (static_cast<long>(line.size()) + 4 > RECORD_LIMIT)
                {
                    char message[160];
                    std::snprintf(message, sizeof message,
                                  "Combined CSV line length > maximum %li at line %li", RECORD_LIMIT,
                                  line_number);
                    Show_Sheet_Message(message, MESSAGE_WARNING);
                    break;
                }
                if (!lines.Next(&chunk))
                    break;
                ++line_number;
                line += chunk;
            }
        }
        Store_Line(&line, &text, &stored_any, &stored);
    }

    if (start_pending)
    {
        Show("CSV Read Error: Start string '%s' not found.", reading.start, MESSAGE_ERROR);
        return 0;
    }
    if (reading.end_text && !end_found)
        Show("CSV Read Warning: End string '%s' not found.", reading.end_text, MESSAGE_WARNING);
    if (reading.limit != NO_LIMIT && data_lines < reading.limit)
    {
        char message[200];
        std::snprintf(
            message, sizeof message,
            "CSV Read Warning: Only %li data lines were found\n when a maximum of %li were specified.",
            static_cast<long>(data_lines), static_cast<long>(reading.limit));
        Show_Sheet_Message(message, MESSAGE_WARNING);
    }

    if (!as_read)
    {
        bytes.Reset();
        if (!plain)
            kept_text = text;
    }
    const std::size_t path_length = std::strlen(path);
    if (path_length >= 4 && strcasecmp(path + path_length - 4, ".tab") == 0 &&
        kept_text.find('\t') != std::string_view::npos)
        tab = 1;

    // The kept text as UTF-8: valid UTF-8 is read where it lies (both buffers end in a NUL),
    // anything else is converted.
    std::string utf8;
    const char* import_text = kept_text.data();
    if (!IsValidUtf8(kept_text))
    {
        utf8 = AnsiToUtf8(kept_text);
        bytes.Reset();
        kept_lines.reset();
        std::string().swap(text);
        import_text = utf8.c_str();
    }

    // The file's bytes read as they stand are given back as the import passes them: the cells
    // are made beside a few hundred KB of the file, not beside all of it.
    const Text_Passed_Hook give_back{[](void* context, const char* begin, const char* end)
                                     { static_cast<File_Bytes*>(context)->Release(begin, end); },
                                     &bytes};
    Push_Current_Sheet();
    int16_t result = 0;
    Sheet* made = nullptr;
    if (!kept_text.empty())
    {
        const Text_Import_Result imported =
            Text_To_Sheet(import_text, check_only, 1, tab, stored, separators,
                          options ? options->Keep_Names : 0, 0, options ? options->Size_Columns : 0,
                          as_read && import_text == kept_text.data() ? &give_back : nullptr);
        if (bytes.Truncated())
        {
            // What was read is not the file: its end went missing on the way.
            if (imported.outcome == TEXT_IMPORT_SHEET)
                Deallocate_Sheet(imported.sheet, 0, 0);
            Show("CSV file %.100s changed while it was read.", path, MESSAGE_ERROR);
        }
        else if (imported.outcome == TEXT_IMPORT_NONE && Holds_One_Line(import_text))
            Show("CSV file %.100s holds column names but no data rows.", path, MESSAGE_ERROR);
        else if (imported.outcome == TEXT_IMPORT_ACCEPTED)
            result = 1;
        else if (imported.outcome == TEXT_IMPORT_SHEET)
        {
            made = imported.sheet;
            result = 1;
            if (target && options && options->Append_Columns && Is_Live_Sheet(target) &&
                target->row_count == made->row_count)
            {
                Append_To_Target(target, made, path);
                made = target;
            }
            else
            {
                made->file_type = FILE_CSV_TEXT;
                made->read_file_type = FILE_CSV_TEXT;
                Set_Sheet_File_Path(made, path);
                Set_Data_Source_Note(made, path, 0, FILE_CSV_TEXT);
                Update_Sheet_Title(made);
                Clear_Undo(made, 0);
                Set_Current_Sheet(made);
            }
        }
    }
    if (made)
        Discard_Saved_Current_Sheet();
    else
        Pop_Current_Sheet();
    if (result)
        Note_CSV_File_Read();
    return result;
}

} // namespace

int16_t Read_CSV_File(Sheet* target, const char* path, CSV_Import_Options* options)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(path ? std::fopen(path, "rb") : nullptr,
                                                            &std::fclose);
    if (!file)
    {
        Show("CSV file %.100s not found.", path ? path : "", MESSAGE_ERROR);
        return 0;
    }
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::max(std::ftell(file.get()), 0L);
    std::fseek(file.get(), 0, SEEK_SET);
    return Read_CSV_Text(
        target, path, static_cast<std::size_t>(size),
        [&](File_Bytes* bytes)
        {
            const bool read = bytes->Map(::fileno(file.get()), static_cast<std::size_t>(size)) ||
                              bytes->Read(file.get(), static_cast<std::size_t>(size));
            file.reset(); // not held open while the text is read
            return read;
        },
        options);
}

int16_t Read_CSV_Memory(Sheet* target, const char* name, const char* bytes, std::size_t size,
                        CSV_Import_Options* options)
{
    if (!name)
        name = "";
    if (!bytes)
        size = 0;
    return Read_CSV_Text(
        target, name, size, [&](File_Bytes* block) { return block->Copy(bytes, size); }, options);
}

int16_t Convert_CSV_To_Book(const char* csv_path, const char* book_path, CSV_Import_Options* options)
{
    Push_Current_Sheet();
    // Batch import: the sheet is made without a window and no question is asked.
    const int windowless = Is_Windowless_Build();
    Set_Windowless_Build(1);
    int16_t result = Read_CSV_File(nullptr, csv_path, options);
    Sheet* sheet = Get_Current_Sheet();
    if (sheet)
    {
        if (result)
        {
            Check_Repeat_Names_in_Sheet(sheet, 1);
            Set_Sheet_Changed(sheet, 1, 0);
            result = Save_Spreadsheet_As(sheet, book_path, FILE_BOOK, 0);
        }
        Deallocate_Sheet(sheet, 1, 0);
    }
    Set_Windowless_Build(windowless);
    Pop_Current_Sheet();
    return result;
}

int16_t Open_CSV_File(Sheet* target, const char* path)
{
    // The open dispatcher's own record: no markers, the separators chosen from the text (tabs
    // for a ".tab" file that holds them), and columns as wide as what they show.
    CSV_Import_Options options{};
    options.Size_Columns = 1;
    return Read_CSV_File(target, path, &options);
}
