/*
 * Drives the reading of package parts: it opens the zip's current entry, feeds its bytes to expat
 * or to the worksheet scanner, and reports failures through Show_Sheet_Message. Goto_Zip_Entry
 * selects the entry that the reading functions then open and close themselves. Worksheets go to
 * the scanner first and fall back to the expat route when it declines them. Handlers report
 * trouble through the error flag in the shared read state, which the parses test after each step
 * and do not clear, so a flag already set makes them fail. The text buffer and cell reference
 * helpers at the end stand apart from the zip.
 */
#include "sheet/formats/xlsx/xlsx_package_reading.h"

#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/formats/xlsx/xlsx_worksheet_scanner.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <minizip/unzip.h>
#include <new>
#include <vector>

namespace
{

// Shown for a raised error flag, and also when a worksheet's buffer reaches its limit or memory
// runs out, so this text does not always mean malformed XML.
constexpr const char* ILL_FORMED = "Ill formed XML contents in Excel 2007-2010 file";

// The null encoding lets expat take the encoding from the document itself. The caller owns the
// parser and must free it on each path out.
XML_Parser Make_Parser(void* user, Xml_Start_Handler start, Xml_End_Handler end, Xml_Text_Handler text)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
    {
        Show_Sheet_Message("Couldn't allocate memory for Excel 2007-2010 XML parser", MESSAGE_WARNING);
        return nullptr;
    }
    XML_SetUserData(parser, user);
    XML_SetElementHandler(parser, start, end);
    XML_SetCharacterDataHandler(parser, text);
    return parser;
}

// Must run before XML_ParserFree, since line and error code are read from the live parser. The 250
// character limit keeps the expat text well inside the buffer.
void Show_Parse_Error(XML_Parser parser)
{
    char message[400];
    std::snprintf(message, sizeof message, "XML Parse error at line %lu:\n%.250s\n",
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                  XML_ErrorString(XML_GetErrorCode(parser)));
    Show_Sheet_Message(message, MESSAGE_ERROR);
}

// A null or empty password takes the plain open, so callers can pass on whatever they hold.
int Open_Entry(unzFile zip, const char* password)
{
    return password && *password ? unzOpenCurrentFilePassword(zip, password) : unzOpenCurrentFile(zip);
}

// Closes the current part; with `read` (the part was read and taken), false and a message when
// its bytes fail the CRC the package stores for them: a damaged file is refused, as openpyxl
// refuses it, rather than read to cells that may not be what was written.
bool Close_Entry(unzFile zip, bool read)
{
    // The close is the left operand so that it runs even when `read` is false. A partly read entry
    // gets no CRC message, because its caller has already reported why it stopped or is about to
    // read the entry again.
    if (unzCloseCurrentFile(zip) != UNZ_CRCERROR || !read)
        return true;
    // Closing leaves the directory position unchanged, so the entry's name can still be fetched.
    // The zeroed array and the size less one keep a name of 199 or more characters terminated.
    char part[200] = {};
    unz_file_info64 entry{};
    unzGetCurrentFileInfo64(zip, &entry, part, sizeof part - 1, nullptr, 0, nullptr, 0);
    char message[320];
    std::snprintf(message, sizeof message,
                  "The Excel 2007-2010 file is damaged: its part %s fails its CRC check.", part);
    Show_Sheet_Message(message, MESSAGE_ERROR);
    return false;
}

} // namespace

int Parse_Zip_Entry_Xml(Xlsx_Read_State& state, void* zip_handle, char* buffer, const char* password,
                        Xml_Start_Handler start, Xml_End_Handler end, Xml_Text_Handler text, void* user)
{
    unzFile zip = static_cast<unzFile>(zip_handle);
    if (!zip || !buffer)
        return 0;
    // Without user data of the caller's own, the handlers receive the state. The error flag tested
    // below is the state's in both cases, so handlers with other user data still need a way to
    // reach it.
    XML_Parser parser = Make_Parser(user ? user : &state, start, end, text);
    if (!parser)
        return 0;
    const int opened = Open_Entry(zip, password);
    if (opened != UNZ_OK)
    {
        char message[120];
        std::snprintf(message, sizeof message, "Error %d with zipfile opening file with password.", opened);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        XML_ParserFree(parser);
        return 0;
    }
    int result = 0;
    for (;;)
    {
        const int count = unzReadCurrentFile(zip, buffer, XLSX_READ_PIECE);
        if (count < 0)
        {
            Show_Sheet_Message("Error reading Excel 2007-2010 file", MESSAGE_ERROR);
            break;
        }
        // A short read marks the end. An entry of 32768 bytes gives two full pieces and then a
        // count of 0, and that empty call with `final` set is what lets expat check that the
        // document is complete.
        const bool final = count < XLSX_READ_PIECE;
        // Pieces may cut through a tag or a character: expat keeps the unfinished token until the
        // next call. For the same reason one run of text can reach the text handler in several
        // calls.
        if (XML_Parse(parser, buffer, count, final) == XML_STATUS_ERROR)
        {
            // A handler that stopped the parser has its own message.
            if (state.error)
                Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
            else
                Show_Parse_Error(parser);
            break;
        }
        // A handler may set the flag without stopping the parser, in which case XML_Parse still
        // reports success. This test has to come before the one for `final`, or an error in the
        // last piece would count as a good read.
        if (state.error)
        {
            Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
            break;
        }
        if (final)
        {
            result = 1;
            break;
        }
    }
    // The CRC is known only once the bytes are read, so the handlers have already run when it
    // fails. Callers must go by the result and not by what the state holds.
    if (!Close_Entry(zip, result == 1))
        result = 0;
    XML_ParserFree(parser);
    return result;
}

int Parse_Xml_Buffer(Xlsx_Read_State& state, const char* xml, std::size_t length, Xml_Start_Handler start,
                     Xml_End_Handler end, Xml_Text_Handler text, void* user)
{
    // expat takes the length as an int, so a longer text is refused before the cast could change
    // its value.
    if (!xml || length > static_cast<std::size_t>(INT32_MAX))
        return 0;
    XML_Parser parser = Make_Parser(user ? user : &state, start, end, text);
    if (!parser)
        return 0;
    int result = 0;
    if (XML_Parse(parser, xml, static_cast<int>(length), 1) == XML_STATUS_ERROR && !state.error)
        Show_Parse_Error(parser);
    else if (state.error)
        Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
    else
        result = 1;
    XML_ParserFree(parser);
    return result;
}

namespace
{

// The scanner's message for XML that is not well-formed, in the XML parser's form.
void Show_Scan_Error(const Worksheet_Scanner& scanner)
{
    char message[400];
    std::snprintf(message, sizeof message, "XML Parse error at line %lu:\n%.250s\n", scanner.Error_Line(),
                  scanner.Error());
    Show_Sheet_Message(message, MESSAGE_ERROR);
}

// The worksheet's bytes read so far must fit the buffer: a piece of 1 MiB, grown only for one
// construct longer than that, up to 1 GiB (a cell's text is at most a few kilobytes; a longer
// construct is a damaged or hostile part, refused before it takes the memory).
constexpr std::size_t SCAN_PIECE = std::size_t{1} << 20;
constexpr std::size_t SCAN_LARGEST = std::size_t{1} << 30;

} // namespace

int Scan_Zip_Entry_Worksheet(Xlsx_Read_State& state, void* zip_handle, char* buffer, const char* password)
{
    unzFile zip = static_cast<unzFile>(zip_handle);
    if (!zip || !buffer)
        return 0;
    const int opened = Open_Entry(zip, password);
    if (opened != UNZ_OK)
    {
        char message[120];
        std::snprintf(message, sizeof message, "Error %d with zipfile opening file with password.", opened);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return 0;
    }
    // One scanner serves the whole entry, so what it remembers carries over from piece to piece.
    Worksheet_Scanner scanner(state);
    std::vector<char> bytes;
    int result = 0;
    bool general = false;
    try
    {
        // A small worksheet gets a buffer of its own size (plus the byte that lets the last
        // read end without growing it): a fresh megabyte for each would cost more than the scan.
        // The size is the archive's word only, so the buffer still grows as bytes come.
        std::size_t first_piece = SCAN_PIECE;
        unz_file_info64 entry{};
        // A sheet of 10000 bytes gets a buffer of 10001, and one of 3000 bytes gets 4096. If the
        // directory information cannot be had, the full piece is used.
        if (unzGetCurrentFileInfo64(zip, &entry, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            entry.uncompressed_size < SCAN_PIECE)
            first_piece = std::max<std::size_t>(4096, static_cast<std::size_t>(entry.uncompressed_size) + 1);
        bytes.resize(first_piece);
        std::size_t held = 0;
        for (;;)
        {
            // The buffer is full here only when the scanner left no room, having consumed nothing
            // of a construct longer than the buffer. Doubling keeps the bytes held and makes room
            // for the next read, which would otherwise ask for 0 bytes and look like the end.
            if (held == bytes.size())
            {
                if (bytes.size() >= SCAN_LARGEST)
                {
                    Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
                    break;
                }
                bytes.resize(bytes.size() * 2);
            }
            const std::size_t room = std::min<std::size_t>(bytes.size() - held, 1u << 30);
            const int count = unzReadCurrentFile(zip, bytes.data() + held, static_cast<unsigned>(room));
            if (count < 0)
            {
                Show_Sheet_Message("Error reading Excel 2007-2010 file", MESSAGE_ERROR);
                break;
            }
            held += static_cast<std::size_t>(count);
            // Unlike the expat loop, the end is a read of 0 bytes and not a short one. The scanner
            // is then called once more on the bytes still held, now knowing that nothing follows.
            const bool final = count == 0;
            std::size_t consumed = 0;
            const Worksheet_Scanner::Outcome outcome = scanner.Scan(bytes.data(), held, final, &consumed);
            if (outcome == Worksheet_Scanner::SCAN_GENERAL_PARSER)
            {
                // Only noted here: the entry must be closed before the other parser can open it
                // again from its first byte.
                general = true;
                break;
            }
            if (outcome == Worksheet_Scanner::SCAN_FAILED)
            {
                if (state.error)
                    Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
                else
                    Show_Scan_Error(scanner);
                break;
            }
            if (state.error)
            {
                Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
                break;
            }
            if (outcome == Worksheet_Scanner::SCAN_DONE)
            {
                result = 1;
                break;
            }
            // The unconsumed tail moves to the front and the next read continues behind it. With
            // 1048576 bytes held and 1048000 consumed, 576 bytes move and reading resumes at
            // offset 576. The two areas may overlap, hence memmove.
            std::memmove(bytes.data(), bytes.data() + consumed, held - consumed);
            held -= consumed;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Control goes on to the close below, so the entry does not stay open when memory runs
        // out.
        Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
    }
    if (!Close_Entry(zip, result == 1))
        result = 0;
    if (general)
        return Parse_Zip_Entry_Xml(state, zip, buffer, password, Worksheet_Start, Worksheet_End,
                                   Worksheet_Text);
    return result;
}

int Scan_Worksheet_Xml(Xlsx_Read_State& state, const char* xml, std::size_t length)
{
    if (!xml)
        return 0;
    Worksheet_Scanner scanner(state);
    std::size_t consumed = 0;
    const Worksheet_Scanner::Outcome outcome = scanner.Scan(xml, length, true, &consumed);
    // The text is still whole in memory, so the XML parser simply starts again at its beginning.
    if (outcome == Worksheet_Scanner::SCAN_GENERAL_PARSER)
        return Parse_Xml_Buffer(state, xml, length, Worksheet_Start, Worksheet_End, Worksheet_Text);
    if (outcome == Worksheet_Scanner::SCAN_FAILED && !state.error)
    {
        Show_Scan_Error(scanner);
        return 0;
    }
    if (state.error)
    {
        Show_Sheet_Message(ILL_FORMED, MESSAGE_ERROR);
        return 0;
    }
    return outcome == Worksheet_Scanner::SCAN_DONE ? 1 : 0;
}

int Read_Zip_Entry(void* zip_handle, char* buffer, std::size_t length, const char* password)
{
    unzFile zip = static_cast<unzFile>(zip_handle);
    if (!zip || (!buffer && length > 0))
        return 0;
    const int opened = Open_Entry(zip, password);
    if (opened != UNZ_OK)
    {
        char message[120];
        std::snprintf(message, sizeof message, "Error %li with zipfile opening file stream",
                      static_cast<long>(opened));
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return 0;
    }
    std::size_t done = 0;
    while (done < length)
    {
        // Each request is capped at 1 GiB so that the returned count fits an int. A larger entry
        // takes several rounds.
        const std::size_t want = length - done < (1u << 30) ? length - done : (1u << 30);
        const int count = unzReadCurrentFile(zip, buffer + done, static_cast<unsigned>(want));
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    // Passing whether all bytes arrived means a short entry is reported as truncated below, not as
    // a CRC failure.
    if (!Close_Entry(zip, done == length))
        return 0;
    if (done < length)
    {
        Show_Sheet_Message("Error reading Excel 2007-2010 file. Truncated Zip stream", MESSAGE_ERROR);
        return 0;
    }
    return 1;
}

// The walk restarts at the first entry, so the cost grows with n and the previous position does
// not matter. On failure the current entry may have changed.
int Goto_Zip_Entry(void* zip_handle, long n)
{
    unzFile zip = static_cast<unzFile>(zip_handle);
    if (!zip || n < 0 || unzGoToFirstFile(zip) != UNZ_OK)
        return 0;
    for (long i = 0; i < n; ++i)
        if (unzGoToNextFile(zip) != UNZ_OK)
            return 0;
    return 1;
}

int Append_Text_Buffer(char** buffer, std::size_t* capacity, std::size_t* length, const char* text)
{
    if (!buffer || !capacity || !length || !text)
        return 0;
    const std::size_t add = std::strlen(text);
    if (add == 0)
        return 1;
    // A null buffer overrides whatever capacity and length the caller left in the other two
    // variables.
    if (!*buffer)
        *capacity = *length = 0;
    // Equality also grows the buffer, because the terminator needs one byte beyond the text.
    if (*length + add >= *capacity)
    {
        std::size_t step;
        if (*capacity < 16384)
            step = 4096;
        else if (*capacity < 65536)
            step = 16384;
        else if (*capacity < 262144)
            step = 65536;
        else if (*capacity < 1048576)
            step = 262144;
        else if (*capacity < 4194304)
            step = 1048576;
        else
            step = 4194304;
        // Growth is the larger of the step and four times the added text, so many small appends
        // cause few reallocations. From empty, 10 bytes give a capacity of 4096 and 2000 bytes
        // give 8000.
        std::size_t grown = *capacity + (4 * add > step ? 4 * add : step);
        if (grown <= *length + add)
            grown = *length + add + 1;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // valid and still owned by the caller.
        char* moved = static_cast<char*>(std::realloc(*buffer, grown));
        if (!moved)
            return 0;
        *buffer = moved;
        *capacity = grown;
    }
    std::memcpy(*buffer + *length, text, add);
    *length += add;
    (*buffer)[*length] = '\0';
    return 1;
}

namespace
{

bool Is_Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One cell reference from `*text` on; advances past it.
bool Read_Cell(const char** text, int32_t* column, int32_t* row)
{
    const char* p = *text;
    if (!Is_Letter(*p))
        return false;
    int32_t letters = 0;
    int32_t value = 0;
    while (Is_Letter(*p))
    {
        if (++letters > 3)
            return false;
        // Letters count in base 26 with A as 1, and setting bit 0x20 makes capitals and small
        // letters equal. "AB" gives 1, then 1 * 26 + 2 = 28, stored as column 27.
        value = value * 26 + ((*p | 0x20) - 'a' + 1);
        ++p;
    }
    *column = value - 1;
    if (*p < '0' || *p > '9')
        return false;
    int64_t number = 0;
    while (*p >= '0' && *p <= '9')
    {
        number = number * 10 + (*p - '0');
        // Testing within the loop stops a long run of digits before the number can overflow.
        if (number > 1048576)
            return false;
        ++p;
    }
    // Three letters reach past the last column: XFD gives 16383 and passes, XFE gives 16384 and is
    // refused. Row 0 is refused here too.
    if (number < 1 || *column > 16383)
        return false;
    *row = static_cast<int32_t>(number - 1);
    *text = p;
    return true;
}

} // namespace

int Parse_Cell_Range(const char* text, int32_t* first_column, int32_t* first_row, int32_t* last_column,
                     int32_t* last_row)
{
    if (!text || !first_column || !first_row)
        return 0;
    int32_t column = 0;
    int32_t row = 0;
    // Reading into locals leaves the caller's variables untouched when a cell is refused halfway,
    // as with "AB" without a row. A '$' is not a letter, so "$A$1" fails.
    if (!Read_Cell(&text, &column, &row))
        return 0;
    *first_column = column;
    *first_row = row;
    // Without both last pointers, whatever follows the first cell is ignored, so "A1:B2" succeeds
    // as A1.
    if (!last_column || !last_row)
        return 1;
    // A lone "A1" returns 0 when a range was asked for, yet the first cell is already stored, so a
    // caller can still use it.
    if (*text != ':')
        return 0;
    ++text;
    // The corners are not put in order: "B2:A1" gives a last cell that lies before the first. Text
    // after the second cell is ignored.
    if (!Read_Cell(&text, &column, &row))
        return 0;
    *last_column = column;
    *last_row = row;
    return 1;
}
