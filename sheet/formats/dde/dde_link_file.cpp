/*
 * Turns a small text description of one link into a running link with its Sheet.
 * Read_DDE_Link_File makes sure of the DDE instance, lets Read_DDE_Link_Lines parse the text into
 * a new DDE_Link, and hands that record to Start_DDE_Link. The start runs between a push of the
 * current sheet and a pop or discard, so a failed start leaves the earlier sheet current. The
 * record belongs to Read_DDE_Link_File after parsing, and it is freed there unless the list of
 * live links holds it.
 */
#include "sheet/formats/dde/dde_link_file.h"

#include "sheet/formats/dde/dde_link.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace
{

constexpr const char* LINK_HEADER = "[QuarNel DDE Link]\n";
// Both sizes count the terminating zero. What a longer line holds beyond them is not skipped but
// comes back from the next Read_Line.
constexpr size_t LONG_LINE = 400;  // header, option and name lines: 399 characters
constexpr size_t SHORT_LINE = 300; // service, topic and item lines: 299 characters

// Reads one line of at most size - 1 characters with its line end, as fgets does; false at the
// end of the file. A carriage return before the line feed is read as the line end alone.
bool Read_Line(FILE* file, std::string& line, size_t size)
{
    std::string buffer(size, '\0');
    if (!std::fgets(buffer.data(), static_cast<int>(size), file))
        return false;
    line.assign(buffer.c_str());
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n')
        line.erase(line.size() - 2, 1);
    return true;
}

// Takes off one character at most. That is enough for a line end, because Read_Line has already
// made a carriage return and line feed into one character; a last line without a line end loses
// nothing.
void Drop_Last_Control(std::string& line)
{
    if (!line.empty() && std::iscntrl(static_cast<unsigned char>(line.back())))
        line.pop_back();
}

void Drop_Trailing_Controls(std::string& line)
{
    while (!line.empty() && std::iscntrl(static_cast<unsigned char>(line.back())))
        line.pop_back();
}

// The format must hold exactly one %s with a precision. The callers cut the path to 100
// characters, so message and path fit in the 200 bytes.
void Report_File(const char* format, const char* path)
{
    char text[200];
    std::snprintf(text, sizeof text, format, path);
    Report_DDE_Error("Unknown Server", "Unknown Topic", text, 0);
}

// One option line into the link; false when it holds no key.
bool Read_Option(DDE_Link* link, const std::string& line)
{
    // Finds the key anywhere in the line, with its letter case as written, and gives the text
    // after it, or null when the key is absent.
    const auto value_of = [&](const char* key) -> const char*
    {
        const size_t at = line.find(key);
        return at == std::string::npos ? nullptr : line.c_str() + at + std::strlen(key);
    };
    // Tested before the other keys, so that a workbook path which happens to contain "HotLink=" or
    // another key is still taken as a path.
    if (line.find("File=") != std::string::npos)
    {
        const char* value = line.c_str() + line.find('=') + 1;
        std::snprintf(link->file, sizeof link->file, "%.300s", value);
        return true;
    }
    if (const char* value = value_of("HotLink="))
    {
        // Any positive number is stored as 1. Text without leading digits reads as 0, so
        // "HotLink=yes" leaves the link cold.
        link->hot_link = std::atoi(value) > 0 ? 1 : 0;
        return true;
    }
    if (const char* value = value_of("SendBack="))
    {
        link->send_back = std::atoi(value) > 0 ? 1 : 0;
        return true;
    }
    if (const char* value = value_of("SizeLimit="))
    {
        // The field starts as 1, so a file without this line keeps the limit, and only a value of
        // 0 or less, or no number, turns it off.
        link->size_limit = std::atoi(value) > 0 ? 1 : 0;
        return true;
    }
    if (const char* value = value_of("GetNames="))
    {
        // Keeps the number itself, unlike the other options: Read_DDE_Link_Lines needs to tell 1
        // from 2 or more, which announces column names in the file.
        link->get_names = static_cast<int16_t>(std::atoi(value));
        return true;
    }
    return false;
}

void Remove_Temporary(const char* path, int16_t keep_file)
{
    if (!keep_file)
        ::unlink(path);
}

} // namespace

// Every return after a successful open closes the file and passes through Remove_Temporary, so a
// new early return must do both. The output is null unless the result is 1.
int16_t Read_DDE_Link_Lines(const char* path, int16_t keep_file, DDE_Link** out)
{
    *out = nullptr;
    FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file)
    {
        Report_File("Read DDE Link File - could not open file %.100s", path ? path : "");
        return 0;
    }
    std::string line;
    if (!Read_Line(file, line, LONG_LINE))
    {
        std::fclose(file);
        Remove_Temporary(path, keep_file);
        return 0;
    }
    // The header constant ends in a line feed, so text after the bracket fails the comparison, and
    // so does a header that ends the file without a line end.
    if (strncasecmp(line.c_str(), LINK_HEADER, std::strlen(LINK_HEADER)) != 0 ||
        line.size() != std::strlen(LINK_HEADER))
    {
        Report_File("Read DDE Link File - %.100s has an incorrect format", path);
        std::fclose(file);
        Remove_Temporary(path, keep_file);
        return 0;
    }
    DDE_Link* link = new DDE_Link;
    link->keep_file = keep_file;
    char* texts[3] = {link->server, link->topic, link->item};
    for (char* text : texts)
    {
        // At the end of the file Read_Line leaves the string as it was. Without the clear, a
        // missing topic line would silently take the service's text.
        if (!Read_Line(file, line, SHORT_LINE))
            line.clear();
        Drop_Last_Control(line);
        if (line.empty())
        {
            std::fclose(file);
            Remove_Temporary(path, keep_file);
            delete link;
            return 0;
        }
        std::snprintf(text, DDE_LINK_TEXT_SIZE, "%s", line.c_str());
    }
    // Five lines are read as options, but a file may have only four and go straight on to its
    // names. The fifth line is then already the first name and is kept aside; unknown lines among
    // the first four are ignored.
    std::string last_option;
    bool fifth_is_name = false;
    for (int i = 0; i < 5; ++i)
    {
        if (!Read_Line(file, line, LONG_LINE))
            break;
        Drop_Trailing_Controls(line);
        const bool option = Read_Option(link, line);
        if (i == 4 && !option)
        {
            fifth_is_name = true;
            last_option = line;
        }
    }
    if (link->get_names >= 2)
    {
        // Back to a plain yes or no, now that the larger value has done its work of announcing the
        // names.
        link->get_names = 1;
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        const size_t limit = static_cast<size_t>(options ? options->maximum_columns : 16000);
        // Must come before the loop: names match columns by position, so losing this one would
        // move each later name one column to the left.
        if (fifth_is_name)
            link->names.push_back(last_option.substr(0, NAME_LENGTH));
        // An empty line is kept as an empty name, which holds its column's place. The count is
        // tested before the read, so no line is read beyond the limit.
        while (link->names.size() < limit && Read_Line(file, line, LONG_LINE))
        {
            Drop_Trailing_Controls(line);
            link->names.push_back(line.substr(0, NAME_LENGTH));
        }
    }
    std::fclose(file);
    Remove_Temporary(path, keep_file);
    *out = link;
    return 1;
}

int16_t Read_DDE_Link_File(const char* path, int16_t keep_file)
{
    if (!Init_DDE())
        return 0;
    Get_DDE_Window_Services().Show_Busy_Cursor();
    DDE_Link* link = nullptr;
    if (!Read_DDE_Link_Lines(path, keep_file, &link))
        return 0;
    // Starting a link can change the current sheet. Each way out below must undo this push once: a
    // pop on 0 and 2, a discard on success so that the new Sheet stays current.
    Push_Current_Sheet();
    const int16_t result = Start_DDE_Link(link);
    if (result == 2)
    {
        // No Sheet was made: what was current is current again.
        Pop_Current_Sheet();
        Free_DDE_Link(link);
        return 2;
    }
    if (result == 0)
    {
        char text[260];
        if (keep_file)
            std::snprintf(text, sizeof text, "Running the DDE Link in the file %.200s failed", path);
        else
            std::snprintf(text, sizeof text, "DDE Server Request failed");
        // Reported before the link is freed, because the server and topic texts are in its record.
        Report_DDE_Error(link->server, link->topic, text, 0);
        Pop_Current_Sheet();
        Free_DDE_Link(link);
        return 0;
    }
    Sheet* sheet = Get_Current_Sheet();
    // Only a file that stays can name anything. In a book of several pages the path goes to this
    // sheet alone; a single page passes it to the book.
    if (sheet && Is_Live_Sheet(sheet) && keep_file)
    {
        if (sheet->book && sheet->book->page_count > 1)
            Set_Sheet_File_Path(sheet, path);
        else if (sheet->book)
            Set_Book_File_Name(sheet->book, path, 0);
    }
    Discard_Saved_Current_Sheet();
    // A one-time copy is not listed: nothing else holds its record.
    if (Find_DDE_Link(link->sheet) != link)
        Free_DDE_Link(link);
    return 1;
}
