/*
 * Reads the first object of a data file written by R's save() into a sheet. The file entry looks
 * at the first bytes, uncompresses the file or turns version 3 into version-2 bytes where needed,
 * and then lets one R_Reader run over the result. The reader takes the header and the object's
 * name, and chooses a path by the object's flags word. A data frame is walked twice: a scan checks
 * the columns and notes where they start, then the sheet is made and the cells are filled by
 * seeking back. The passes share one source position and one symbol table, so symbols must be met
 * once and in file order.
 */
#include "sheet/formats/r_data/r_data_reader.h"

#include "platform/descriptor_reads.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/r_data/r_compressed.h"
#include "sheet/formats/r_data/r_items.h"
#include "sheet/formats/r_data/r_version3.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Item types of the flags word.
enum R_Type : int32_t
{
    // These are R's own type numbers as they stand in the low bits of a flags word, so they cannot
    // be renumbered. Closures, environments and promises are named here but have no case in
    // Skip_Body, which returns false for them.
    T_SYMBOL = 1,
    T_PAIRLIST = 2,
    T_CLOSURE = 3,
    T_ENVIRONMENT = 4,
    T_PROMISE = 5,
    T_LANGUAGE = 6,
    T_CHARSXP = 9,
    T_LOGICAL = 10,
    T_INTEGER = 13,
    T_REAL = 14,
    T_COMPLEX = 15,
    T_STRING = 16,
    T_DOTS = 17,
    T_LIST = 19,
    T_EXPRESSION = 20,
    T_RAW = 24,
};

// Flags words as the reader compares them: the tag bit always set.
enum Tagged_Flags : int32_t
{
    // A word is the type plus the object bit 0x100, the attribute bit 0x200 and the tag bit 0x400.
    // For example 0x70D is type 13 (integer) with all three bits, and 0x60D is the same without
    // the object bit, an integer vector that has attributes but no class.
    F_LOGICAL = 0x40A,
    F_INTEGER = 0x40D,
    F_NUMERIC = 0x40E,
    F_COMPLEX = 0x40F,
    F_CHARACTER = 0x410,
    F_LOGICAL_CLASS = 0x70A,
    // Integer dates and times carry this word too, as they are integers with a class. Scan_Factor
    // tells the two apart by the class names.
    F_FACTOR = 0x70D,
    F_NUMERIC_CLASS = 0x70E,
    F_CHARACTER_CLASS = 0x710,
    F_INTEGER_ATTRIBUTES = 0x60D,
    F_NUMERIC_ATTRIBUTES = 0x60E,
    F_CHARACTER_ATTRIBUTES = 0x610,
    F_FRAME = 0x713,
    F_LIST_ATTRIBUTES = 0x613,
    F_PAIR = 0x402,
    // The type 0xFE is R's NULL, which closes a pairlist; with the tag bit added it is 0x4FE.
    F_END = 0x4FE,
};

enum Date_Kind : int
{
    DATE_NONE = 0,
    DATE_1970 = 1,    // class "Date": days since 1 January 1970
    DATE_1960 = 2,    // class "date": days since 1 January 1960
    DATE_POSIXCT = 3, // class "POSIXct": seconds since 1 January 1970
};

// Bounds the recursion of Skip_Item and Skip_Body. An item nested deeper than this makes the skip
// fail instead of using up the stack.
constexpr int MAX_SKIP_DEPTH = 64;
constexpr double SECONDS_PER_DAY = 86400.0;

// The date kind a class names, DATE_NONE for any other class.
int Date_Kind_Of_Class(const std::string& klass, bool integers)
{
    // The comparison minds case: "Date" counts from 1970 and "date" from 1960. The second is
    // accepted for integer columns alone, which reach here through Scan_Factor with `integers`
    // set.
    if (klass == "Date")
        return DATE_1970;
    if (klass == "POSIXct")
        return DATE_POSIXCT;
    if (integers && klass == "date")
        return DATE_1960;
    return DATE_NONE;
}

// The names must match exactly. A zone that is not listed changes no value: Fill_Dates leaves its
// times in universal time as well, but keeps the zone's name for the message that Run shows.
bool Is_Universal_Time(const std::string& zone)
{
    return zone == "UTC" || zone == "GMT" || zone == "Etc/UTC" || zone == "Etc/GMT" || zone == "UCT" ||
           zone == "Etc/UCT" || zone == "Zulu" || zone == "Etc/Zulu" || zone == "Universal";
}

// The seconds a clock of the computer's own time zone is ahead of universal time at the
// instant `seconds` (since 1970, universal time). R shows times that carry no time zone in
// that zone, so the sheet shows them as R on this computer does. Looked up once a half hour of
// the times read: zones change their offset only at such instants of universal time.
class Local_Offsets
{
public:
    // Keeps the answer for the last half hour asked about, so a column of times in order costs one
    // lookup for each half hour it touches. For 3700 seconds the floor of 2.05 is 2, and the zone
    // is looked up at 3600 seconds.
    double At(double seconds)
    {
        const double hour = std::floor(seconds / 1800.0);
        if (m_known && hour == m_hour)
            return m_offset;
        m_known = true;
        m_hour = hour;
        m_offset = 0;
        // Written as a negated comparison so that a NaN is caught along with infinities and huge
        // values. Those get an offset of 0, and the cast to time_t below stays within what a
        // 64-bit integer holds.
        if (!(std::fabs(seconds) < 1e15))
            return m_offset;
        const auto instant = static_cast<std::time_t>(hour * 1800.0);
        std::tm local{};
        // When the C library cannot break the time down, the offset stays 0 and the time is shown
        // as universal time. tm_gmtoff is positive east of Greenwich, 3600 for a zone one hour
        // ahead.
        if (::localtime_r(&instant, &local))
            m_offset = static_cast<double>(local.tm_gmtoff);
        return m_offset;
    }

private:
    bool m_known = false;
    double m_hour = 0;
    double m_offset = 0;
};

// Sets the tag bit so that one constant matches a word whether or not R set the bit: 0x30D and
// 0x70D both compare equal to F_FACTOR. The other bits stay as they were.
int32_t Tagged(int32_t flags)
{
    return flags | R_TAG_BIT;
}

// The flags of a column: type, object and attribute bits, with the tag bit.
int32_t Column_Flags(int32_t flags)
{
    // Unlike Tagged, this also drops the remaining bits, so that a mark outside the type, object
    // and attribute bits cannot hide a column kind that Scan_Column knows.
    return (flags & (R_TYPE_BITS | R_OBJECT_BIT | R_ATTRIBUTE_BIT)) | R_TAG_BIT;
}

bool Is_Reference(int32_t flags)
{
    return (flags & R_TYPE_BITS) == R_REFERENCE_TYPE;
}

// Leading blanks and control characters dropped, each run of them one blank, no trailing one.
// A line break is text, not a blank: a label of two lines keeps them.
std::string Squeeze_Blanks(const std::string& text)
{
    std::string out;
    // A blank is held back here until a character that is kept follows it. So a run gives one
    // blank and a run at the end gives none: "  a \t b " becomes "a b".
    bool pending = false;
    for (const char ch : text)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n')
        {
            // Blanks before a line break are dropped with the pending mark. Blanks after it still
            // become one, as the output is no longer empty: "a  \n  b" becomes "a\n b".
            pending = false;
            out += ch;
            continue;
        }
        // The character is compared as unsigned, so the bytes of a UTF-8 character, 0x80 and
        // above, are kept and not taken for control characters.
        if (c == ' ' || c < 0x20 || c == 0x7f)
        {
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += ' ';
        pending = false;
        out += ch;
    }
    return out;
}

// A number as a cell keeps it: one beyond the largest a cell keeps is cut to it (and *large set),
// one at or below the missing value is missing.
double Kept_Number(double value, double missing, bool* large)
{
    // Infinity is cut to the largest number and minus infinity becomes missing. A NaN would fail
    // both comparisons and come back unchanged, so the binary path of Fill_From_Doubles replaces
    // it before it gets here.
    if (value > R_LARGEST_NUMBER)
    {
        *large = true;
        return R_LARGEST_NUMBER;
    }
    return value <= missing ? missing : value;
}

std::string Cut(const std::string& text, std::size_t limit)
{
    return text.substr(0, Cut_At_Character(text.c_str(), text.size(), limit));
}

// What the scan of one column learns for the second pass. It holds positions in the source and no
// values, so scanning a wide frame costs little memory, and Read_Column can seek to a column
// without walking the ones before it.
struct Column_Plan
{
    std::size_t position = 0; // the column's flags word
    int32_t flags = 0;        // as Column_Flags gives them
    int32_t length = 0;
    int date_kind = DATE_NONE;
    // Zero can stand for "none" because the file's header lies at position 0, so no levels vector
    // can start there.
    std::size_t levels = 0; // the levels vector of a factor (its flags word); 0 none
    int32_t level_count = 0;
    bool zoned = false; // POSIXct times with a "tzone" attribute other than ""
    std::string zone;   // its time zone
};

// Reads one file, once: the symbol table, the warning marks and the chosen sheet build up during
// Run and are not reset. Its methods return false on failure, usually after showing a message.
// m_short then tells bytes that ran out from a structure that is not understood, and Read_Frame
// chooses its message and its way on by it.
class R_Reader
{
public:
    // The bytes of a file in memory.
    R_Reader(const char* path, const unsigned char* data, std::size_t size)
        : m_path(path ? path : ""), m_size(size), m_source(data, size, false), m_cell_bytes(size)
    {
    }
    // The first `size` bytes of the open file `file`, read in pieces (not closed here).
    R_Reader(const char* path, int file, std::size_t size)
        : m_path(path ? path : ""), m_size(size), m_source(file, size, false), m_cell_bytes(size)
    {
    }

    // The bytes are the binary version-2 copy of a version-3 file (r_version3.h) of `file_size`
    // bytes in the ASCII form or not, whose compact sequences were expanded to
    // `sequence_values` values.
    void Read_Copy_Of(bool ascii, std::size_t file_size, int64_t sequence_values)
    {
        // Must be called before Run. The copy is binary, so the form of the user's file is kept
        // apart for the sheet's file type. The sequence values are added because a sequence of a
        // million numbers takes a few bytes in the file yet rightly fills a million cells, which
        // the size check in Read_Frame must allow.
        m_ascii_file = ascii ? 1 : 0;
        m_cell_bytes = file_size + static_cast<std::size_t>(sequence_values);
    }

    int Run(Sheet* sheet, int ascii);

private:
    // Messages.
    void Show(const char* form, const char* phrase, int kind)
    {
        // The form must take two strings, the path and then the phrase, in that order. Forms that
        // need no phrase end in an extra %s and are given an empty one. A longer message is cut to
        // the buffer.
        char text[400];
        std::snprintf(text, sizeof text, form, m_path.c_str(), phrase);
        Show_Sheet_Message(text, kind);
    }
    // Returns false in all cases, so that a caller can show the message and fail in one statement.
    // Series_Error and Invalid work the same way.
    bool Frame_Error(const char* phrase)
    {
        Show("%.100s %s in R XDR V2 data.frame", phrase, MESSAGE_ERROR);
        return false;
    }
    bool Series_Error(const char* phrase)
    {
        Show("%.100s %s in R XDR V2 time.series", phrase, MESSAGE_ERROR);
        return false;
    }
    bool Invalid()
    {
        Show("%.100s is not a valid R XDR V2 data.frame%s", "", MESSAGE_ERROR);
        return false;
    }

    // Items.
    bool Word(int32_t* word)
    {
        // Read_R_Integer gives 0 on success. A failure is remembered in m_short, since callers
        // often return a bare false and the message is chosen further up.
        if (Read_R_Integer(word, m_source) == 0)
            return true;
        m_short = true;
        return false;
    }
    bool Length(int32_t* length, std::size_t item_bytes);
    bool Print_Name(std::string* name);
    bool Tag(std::string* name, bool* bad_name);
    bool Strings(int32_t count, std::vector<std::string>* out, const char* bad_element, std::size_t limit);
    bool Skip_Values(int32_t type, int32_t count);
    bool Skip_Item(int depth);
    bool Skip_Body(int32_t flags, int depth);
    bool Skip_Attributes_Of(int32_t flags, int depth)
    {
        // Vectors and strings are followed by their attributes, so this must be called after the
        // values have been passed. The pairlist kinds carry theirs in front, and Skip_Body reads
        // those itself.
        return !(flags & R_ATTRIBUTE_BIT) || Skip_Item(depth + 1);
    }
    bool Expect_End(const char* phrase)
    {
        int32_t word = 0;
        // The word is consumed even when it is not the end; the callers give up in that case.
        if (!Word(&word) || Tagged(word) != F_END)
            return Frame_Error(phrase);
        return true;
    }

    // Structure.
    bool Header();
    bool Scan_Column(Column_Plan* plan);
    bool Scan_Date(Column_Plan* plan);
    bool Scan_Date_Attributes(Column_Plan* plan, bool integers);
    bool Scan_Factor(Column_Plan* plan);
    void Read_Frame_Attributes(int32_t n);
    bool Make_Target(Sheet* sheet, int32_t rows, int32_t columns);
    bool Read_Column(const Column_Plan& plan, const std::string& name);
    bool Read_Row_Names();
    bool Read_Frame(Sheet* sheet, bool top_factor);
    bool Read_Vector(Sheet* sheet, int32_t flags);
    bool Read_Series(Sheet* sheet, int32_t flags);
    bool Read_Matrix(Sheet* sheet, int32_t flags);

    // Columns.
    // A column of the sheet's rows whose cells `fill` gives in row order.
    Column* New_Column(int32_t type, const std::string& name, Column_Fill* fill);
    template <typename Keep> bool Fill_From_Doubles(Column_Fill& fill, int32_t length, Keep keep);
    template <typename Keep> bool Fill_From_Integers(Column_Fill& fill, int32_t length, Keep keep);
    bool Fill_Numbers(Column_Fill& fill, int32_t flags, int32_t length);
    bool Fill_Texts(Column* column, Column_Fill& fill, int32_t length);
    bool Fill_Factor(Column* column, Column_Fill& fill, const Column_Plan& plan);
    bool Fill_Dates(Column* column, Column_Fill& fill, const Column_Plan& plan);
    bool Fill_Unit_Texts(const std::vector<std::string>& texts, std::size_t limit);
    double Keep_Number(double value) { return Kept_Number(value, m_sheet->missing_value, &m_large_numbers); }

    template <typename Decode> bool Value_Pieces(std::size_t item_bytes, int32_t count, Decode decode);

    // Kept for messages, for the path of a new sheet and for its source note; a null path becomes
    // empty text.
    std::string m_path;
    std::size_t m_size;
    std::vector<unsigned char> m_piece; // the values of a column read from the file, in turn
    R_Item_Source m_source;
    // What the cells of a frame can stand for: a byte of the file each, or a value of a compact
    // sequence, which no byte stands for.
    std::size_t m_cell_bytes;
    int m_ascii_file = -1; // the form of the file read, when it is not the form of the bytes
    // The most bytes kept of one text. Run replaces this with the user's option before it reads
    // anything, but goes no lower than 90.
    std::size_t m_text_limit = 10000;
    // Entries must be made in file order and once for each symbol, because later references count
    // them. The second pass therefore seeks to values, levels and row names, none of which hold
    // symbols, and does not walk an attribute's tag again.
    std::vector<std::string> m_symbols; // R's symbol table: entry k at k - 1
    std::string m_object_name;
    std::size_t m_object_position = 0; // the object's flags word
    // Set by Make_Target; New_Column begins its columns with this many cells.
    int32_t m_rows = 0;
    std::vector<std::string> m_names;
    // Set once the names have been read whole and fit the columns; while it is false, Read_Frame
    // makes default names.
    bool m_names_found = false;
    std::size_t m_row_names = 0; // the value of the "row.names" attribute; 0 none
    // Null until Make_Target has chosen or made the sheet. It stays set when a later step fails,
    // and Run then still shows the warnings and updates the title for what was filled.
    Sheet* m_sheet = nullptr;
    // True when the columns went into the caller's own sheet. That sheet keeps its file path, its
    // type and its undo steps.
    bool m_added = false;
    // Set when the bytes ran out or a length was negative or larger than the bytes left.
    bool m_short = false;
    // This mark and the next ones are collected while cells are filled and reported by Run at the
    // end, so that a file with many such cells gives one message of each kind.
    bool m_complex = false;
    bool m_early_dates = false;
    bool m_large_numbers = false;
    std::string m_foreign_zone; // a time zone whose times are shown in universal time
    // The day numbers of 1 January 1970 and 1960 in date base 1, the base Fill_Dates gives its
    // columns. Run works them out before the first read.
    double m_base_1970 = 0;
    double m_base_1960 = 0;
};

// Hands `decode` the binary values of a column (`count` items of `item_bytes`) in pieces, and
// passes over them. From a file they are read into one small buffer that stays in the cache,
// past the source's window, which holds the items around them.
template <typename Decode> bool R_Reader::Value_Pieces(std::size_t item_bytes, int32_t count, Decode decode)
{
    const std::size_t start = m_source.Position();
    const std::size_t size = item_bytes * static_cast<std::size_t>(count);
    const int file = m_source.File();
    if (file < 0)
    {
        // Bytes in memory are handed over in one piece. If none come back, the call still succeeds
        // for an empty column, which has nothing to decode.
        const unsigned char* bytes = m_source.Take(size);
        if (!bytes)
            return size == 0;
        decode(bytes, static_cast<std::size_t>(count));
        return true;
    }
    // Moves the source past the values before they are read. A column longer than the file fails
    // here before any work, and the source already stands at the next item when the pieces are
    // done. The reads below give their own offsets from `start`.
    if (!m_source.Skip_Bytes(size))
        return false;
    constexpr std::size_t PIECE_BYTES = std::size_t{128} << 10;
    // At most 128 KiB, which is 16384 doubles, and less for a short column. The floor of 1 keeps
    // the buffer from being empty when the column is.
    m_piece.resize(std::min(PIECE_BYTES, std::max<std::size_t>(size, 1)));
    for (std::size_t done = 0; done < size;)
    {
        // Rounds the piece down to whole items so that no value is split between two calls of
        // `decode`. The last piece is whatever is left.
        const std::size_t wanted = std::min(m_piece.size() / item_bytes * item_bytes, size - done);
        // A file cut short while it is read fails here as one cut short before.
        if (platform::ReadAllAt(file, m_piece.data(), wanted, start + done) != static_cast<ssize_t>(wanted))
            return false;
        decode(m_piece.data(), wanted / item_bytes);
        done += wanted;
    }
    return true;
}

// Reads a vector's length and checks it before anything is sized by it. `item_bytes` is the least
// that one item takes in the binary form; in the ASCII form the least is two bytes, a digit and
// its line break.
bool R_Reader::Length(int32_t* length, std::size_t item_bytes)
{
    if (!Word(length))
        return false;
    // A long vector (-1 and a 64-bit length) holds more rows than a sheet can: refused, as is
    // a length that the bytes left cannot hold.
    const std::size_t least = m_source.Is_Ascii() ? 2 : item_bytes;
    // The product is made in 64 bits and cannot overflow with a 31-bit length. A thousand doubles,
    // for example, need 8000 bytes still to come. m_short is set too, so that callers treat the
    // file as damaged.
    if (*length < 0 || static_cast<uint64_t>(*length) * least > m_source.Remaining())
    {
        m_short = true;
        return Invalid();
    }
    return true;
}

// Reads the text of a symbol whose own flags word has been taken already, and enters it in the
// symbol table.
bool R_Reader::Print_Name(std::string* name)
{
    int32_t flags = 0;
    if (!Word(&flags))
        return false;
    // No bytes, Latin-1 or UTF-8 mark below bit 16; the cache and ASCII marks above it pass.
    if (((flags & 0xFFFF) & ~0x1400) != T_CHARSXP)
        return false;
    if (Read_R_String(name, m_text_limit, m_source, flags))
    {
        m_short = true;
        return false;
    }
    // Also reached for symbols that Skip_Body passes over. Leaving those out would shift the
    // numbers, and later references would give the wrong names.
    m_symbols.push_back(*name);
    return true;
}

// A symbol in full or a reference to one. bad_name tells a bad print name from a bad reference.
bool R_Reader::Tag(std::string* name, bool* bad_name)
{
    *bad_name = false;
    int32_t word = 0;
    if (!Word(&word))
        return false;
    if (word == T_SYMBOL || Tagged(word) == (T_SYMBOL | R_TAG_BIT))
    {
        *bad_name = true;
        return Print_Name(name);
    }
    if (!Is_Reference(word))
        return false;
    // The number of the symbol is packed above the type byte; a zero there means that it follows
    // as a word of its own. A packed 2 gives entry 1 of the table. The shift is done unsigned so
    // that a set top bit does not give a negative number.
    int32_t index = static_cast<int32_t>(static_cast<uint32_t>(word) >> 8);
    if (index == 0 && !Word(&index))
        return false;
    // A reference can name symbols met before it and nothing else; a number outside the table
    // fails the tag instead of reading past its end.
    if (index < 1 || static_cast<std::size_t>(index) > m_symbols.size())
        return false;
    *name = m_symbols[static_cast<std::size_t>(index - 1)];
    return true;
}

// Walks `count` string elements. With a null `out` they are checked and passed over, which is how
// the scan uses it; with a null `bad_element` a wrong element fails without a message. `limit` is
// the most bytes kept of each text.
bool R_Reader::Strings(int32_t count, std::vector<std::string>* out, const char* bad_element,
                       std::size_t limit)
{
    if (out)
        out->clear();
    std::string text;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t flags = 0;
        if (!Word(&flags))
            return false;
        // The mask drops bits 12 and up, where R marks a string's encoding, so that Latin-1, UTF-8
        // and plain strings all pass. A set object or attribute bit is still refused.
        if ((Tagged(flags) & 0xFFF) != R_STRING)
            return bad_element ? Frame_Error(bad_element) : false;
        if (Read_R_String(&text, limit, m_source, flags))
        {
            m_short = true;
            return false;
        }
        if (out)
            out->push_back(Cut(text, limit));
    }
    return true;
}

// Passes over numbers without decoding them. Ten complex values, for example, are 160 bytes in the
// binary form and 20 lines in the ASCII form, where the real and imaginary parts stand on lines of
// their own.
bool R_Reader::Skip_Values(int32_t type, int32_t count)
{
    std::size_t per_item = 0;
    std::size_t lines = static_cast<std::size_t>(count); // ASCII: one line an item
    switch (type)
    {
    case T_LOGICAL:
    case T_INTEGER:
        per_item = 4;
        break;
    case T_REAL:
        per_item = 8;
        break;
    case T_COMPLEX:
        per_item = 16;
        lines *= 2;
        break;
    case T_RAW:
        per_item = 1;
        break;
    default:
        // Fails without setting m_short: the type is not one of numbers, which does not mean that
        // the bytes ran out.
        return false;
    }
    const bool ok = m_source.Is_Ascii() ? m_source.Skip_Lines(lines)
                                        : m_source.Skip_Bytes(per_item * static_cast<std::size_t>(count));
    if (!ok)
        m_short = true;
    return ok;
}

// Passes over one item of any kind a data file holds outside closures and environments.
bool R_Reader::Skip_Item(int depth)
{
    int32_t flags = 0;
    return depth <= MAX_SKIP_DEPTH && Word(&flags) && Skip_Body(flags, depth);
}

// The same for an item whose flags word has been read.
bool R_Reader::Skip_Body(int32_t flags, int depth)
{
    // Checked here as well as in Skip_Item, because the tail of a dotted pair comes straight here
    // without passing through Skip_Item.
    if (depth > MAX_SKIP_DEPTH)
        return false;
    const int32_t type = flags & R_TYPE_BITS;
    switch (type)
    {
    case 0xFE: // NULL
    case 0xFD: // the global environment
    case 0xFB: // the missing argument
    case 0xFA: // the base namespace
    case 0xFC: // the base environment
    case 0xF2: // the empty environment
    case 0xF1: // the unbound value
        return true;
    case R_REFERENCE_TYPE:
    {
        int32_t index = 0;
        // The reference's number is not needed, but when it is not packed into the flags word its
        // own word must still be consumed.
        return (static_cast<uint32_t>(flags) >> 8) != 0 || Word(&index);
    }
    case T_SYMBOL:
    {
        std::string name;
        return Print_Name(&name);
    }
    case T_PAIRLIST:
    case T_LANGUAGE:
    case T_DOTS:
    {
        // Attributes, tag, value, then the rest of the list: walked, not recursed.
        int32_t node = flags;
        // Walking the nodes in a loop keeps the depth for real nesting. Were the rest of the list
        // recursed into, a plain list of more than 64 entries would pass the depth limit and fail.
        for (;;)
        {
            if ((node & R_ATTRIBUTE_BIT) && !Skip_Item(depth + 1))
                return false;
            if ((node & R_TAG_BIT) && !Skip_Item(depth + 1))
                return false;
            if (!Skip_Item(depth + 1))
                return false;
            if (!Word(&node))
                return false;
            const int32_t next = node & R_TYPE_BITS;
            // The closing NULL is consumed here, so that a whole pairlist counts as one item for
            // callers such as Skip_Attributes_Of.
            if (next == 0xFE)
                return true;
            if (next != T_PAIRLIST && next != T_LANGUAGE && next != T_DOTS)
                return Skip_Body(node, depth + 1); // a dotted pair ends in another item
        }
    }
    case T_CHARSXP:
    {
        std::string text;
        if (Read_R_String(&text, 0, m_source, flags))
        {
            m_short = true;
            return false;
        }
        return Skip_Attributes_Of(flags, depth);
    }
    case T_LOGICAL:
    case T_INTEGER:
    case T_REAL:
    case T_COMPLEX:
    case T_RAW:
    {
        int32_t length = 0;
        // Four bytes is a loose lower bound for doubles and complex values; Skip_Values then asks
        // for their full size.
        if (!Length(&length, type == T_RAW ? 1 : 4))
            return false;
        return Skip_Values(type, length) && Skip_Attributes_Of(flags, depth);
    }
    case T_STRING:
    case T_LIST:
    case T_EXPRESSION:
    {
        int32_t length = 0;
        // A string element takes at least its flags and length words, 8 bytes. A list element may
        // be a lone NULL of one word, hence 4.
        if (!Length(&length, type == T_STRING ? 8 : 4))
            return false;
        for (int32_t i = 0; i < length; ++i)
            if (!Skip_Item(depth + 1))
                return false;
        return Skip_Attributes_Of(flags, depth);
    }
    default:
        return false;
    }
}

bool R_Reader::Header()
{
    // The seven bytes are the magic line "RDX2" or "RDA2" with its line break and the format
    // letter with its own. The digit must be 2 here, as version 3 has been turned into version 2
    // before a reader is made.
    unsigned char header[7] = {};
    m_source.Seek(0);
    const bool whole = m_source.Read_Bytes(header, 7);
    auto upper = [](unsigned char c)
    { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
    const bool binary = whole && upper(header[0]) == 'R' && upper(header[1]) == 'D' &&
                        upper(header[2]) == 'X' && header[3] == '2';
    const bool ascii = whole && upper(header[0]) == 'R' && upper(header[1]) == 'D' &&
                       upper(header[2]) == 'A' && header[3] == '2';
    if (!binary && !ascii)
    {
        Show("%.100s is not a R Data file.%s", "", MESSAGE_WARNING);
        return false;
    }
    // The form is the one the header names, whichever the caller expected.
    m_source.Set_Ascii(ascii);
    m_source.Seek(0);
    std::string line;
    if (ascii)
    {
        // In the ASCII form the magic and the format letter are a line each. They are passed as
        // lines so that the numbers after them start at the beginning of one.
        m_source.Read_Line(&line, 90);
        m_source.Read_Line(&line, 90);
    }
    else
        m_source.Skip_Bytes(7);

    int32_t version = 0;
    int32_t writer = 0;
    int32_t oldest = 0;
    // The second word, the version of R that wrote the file, is read to pass over it and is not
    // compared.
    if (!Word(&version) || version != R_FORMAT_VERSION || !Word(&writer) || !Word(&oldest) ||
        (oldest != R_OLDEST_READER && oldest != R_OLDEST_READER_NEWER))
        return Invalid();
    int32_t word = 0;
    // The file is a pairlist whose tags are the names of the saved objects. The first tag must be
    // a symbol in full, since the table is still empty and a reference could point at nothing.
    if (!Word(&word) || Tagged(word) != F_PAIR || !Word(&word) || word != T_SYMBOL)
        return Invalid();
    if (!Print_Name(&m_object_name))
        return Invalid();
    // The position of the first object's flags word. Run reads that word and may come back to it;
    // the objects after the first are not read.
    m_object_position = m_source.Position();
    return true;
}

// For double and logical columns with a class. Integer ones come through Scan_Factor, which has
// read the pair word and the class by the time it joins in at Scan_Date_Attributes.
bool R_Reader::Scan_Date(Column_Plan* plan)
{
    int32_t word = 0;
    if (!Word(&word) || Tagged(word) != F_PAIR)
        return Frame_Error("Date details missing");
    return Scan_Date_Attributes(plan, false);
}

// The attributes of a date column from the first one's tag on, its pair word read: the class
// names the kind, "tzone" the time zone of POSIXct times (readxl gives "UTC" to every date it
// reads), and other attributes are passed over.
bool R_Reader::Scan_Date_Attributes(Column_Plan* plan, bool integers)
{
    for (;;)
    {
        std::string name;
        bool bad_name = false;
        if (!Tag(&name, &bad_name))
            return Frame_Error("Date list invalid");
        if (name == "class" || name == "tzone")
        {
            int32_t flags = 0;
            int32_t count = 0;
            if (!Word(&flags) || Tagged(flags) != F_CHARACTER)
                return Frame_Error("Date class details have invalid mode");
            if (!Length(&count, 8))
                return false;
            std::vector<std::string> texts;
            if (!Strings(count, &texts, "Date class mode is incorrect", m_text_limit))
                return false;
            if (name == "class")
            {
                // Names that mean no date leave the kind as it is. With c("POSIXct", "POSIXt") the
                // first sets DATE_POSIXCT and the second does not undo it.
                for (const std::string& klass : texts)
                    if (const int kind = Date_Kind_Of_Class(klass, integers); kind != DATE_NONE)
                        plan->date_kind = kind;
            }
            else if (!texts.empty() && !texts.front().empty())
            {
                // R may store several names in "tzone"; the first one is the zone itself and the
                // one used.
                plan->zoned = true;
                plan->zone = texts.front();
            }
        }
        else if (!Skip_Item(1))
            return m_short ? Invalid() : Frame_Error("Date structure not as expected");
        int32_t word = 0;
        if (!Word(&word))
            return Frame_Error("Date structure not as expected");
        if (Tagged(word) == F_END)
            return true;
        if (Tagged(word) != F_PAIR)
            return Frame_Error("Date structure not as expected");
    }
}

// Reads the attributes of an integer column with a class. Up to two are taken, "levels" and
// "class" in either order, and then the list must end. A class that means dates leaves the loop
// for Scan_Date_Attributes, and a "names" attribute has to be the last one.
bool R_Reader::Scan_Factor(Column_Plan* plan)
{
    for (int attribute = 0; attribute < 2 && plan->date_kind == DATE_NONE; ++attribute)
    {
        int32_t word = 0;
        if (!Word(&word))
            return Frame_Error("factor details missing");
        if (attribute == 1 && Tagged(word) == F_END)
            return true;
        if (Tagged(word) != F_PAIR)
            return Frame_Error("factor details missing");
        std::string name;
        bool bad_name = false;
        if (!Tag(&name, &bad_name))
            return Frame_Error(bad_name ? "factor detail list invalid" : "factor component unexpected");
        // Taken before the flags word, because Fill_Factor seeks here and reads the flags and the
        // count once more.
        const std::size_t value = m_source.Position();
        int32_t flags = 0;
        int32_t count = 0;
        if (name == "levels" || name == "names")
        {
            if (!Word(&flags) || Tagged(flags) != F_CHARACTER)
                return Frame_Error("factor labels have invalid mode");
            // The labels are checked but not kept. They are read again when the column is filled,
            // so the labels of a frame's factors are not all in memory together.
            if (!Length(&count, 8) ||
                !Strings(count, nullptr, "factor label mode is incorrect", m_text_limit))
                return false;
            if (name == "levels")
            {
                plan->levels = value;
                plan->level_count = count;
            }
            else
                return Expect_End("factor structure not as expected");
        }
        else if (name == "class")
        {
            if (!Word(&flags) || Tagged(flags) != F_CHARACTER)
                return Frame_Error("factor class details have invalid mode");
            std::vector<std::string> classes;
            if (!Length(&count, 8) ||
                !Strings(count, &classes, "factor class mode is incorrect", m_text_limit))
                return false;
            // Integer columns may also be of the class "date", which counts from 1960; hence
            // `true`, where Scan_Date passes false.
            for (const std::string& klass : classes)
                if (const int kind = Date_Kind_Of_Class(klass, true); kind != DATE_NONE)
                    plan->date_kind = kind;
            if (plan->date_kind != DATE_NONE)
            {
                // Integer dates and times: their other attributes (a time zone) as a date's.
                const std::size_t before = m_source.Position();
                int32_t next = 0;
                if (!Word(&next))
                    return Frame_Error("factor structure not as expected");
                if (Tagged(next) == F_END)
                    return true;
                if (Tagged(next) != F_PAIR)
                {
                    // Puts the unexpected word back so that Expect_End reads it and shows the
                    // message.
                    m_source.Seek(before);
                    return Expect_End("factor structure not as expected");
                }
                return Scan_Date_Attributes(plan, true);
            }
        }
        else
            return Frame_Error("factor component unexpected");
    }
    return Expect_End("factor structure not as expected");
}

// First pass over one column: fills the plan, checks the structure and leaves the source after the
// column's last attribute. No sheet exists yet in this pass, so a column that fails here costs the
// user nothing but the message.
bool R_Reader::Scan_Column(Column_Plan* plan)
{
    plan->position = m_source.Position();
    int32_t flags = 0;
    if (!Word(&flags))
        return false;
    // Set before anything else can fail. Read_Frame takes flags other than 0 on a failed scan to
    // mean a known kind of column that is broken, which ends the read.
    plan->flags = Column_Flags(flags);
    const int32_t type = flags & R_TYPE_BITS;
    switch (plan->flags)
    {
    case F_LOGICAL:
    case F_INTEGER:
    case F_NUMERIC:
    case F_COMPLEX:
        return Length(&plan->length, type == T_COMPLEX ? 16
                                     : type == T_REAL  ? 8
                                                       : 4) &&
               Skip_Values(type, plan->length);
    case F_CHARACTER:
    case F_CHARACTER_ATTRIBUTES:
        if (!Length(&plan->length, 8) || !Strings(plan->length, nullptr, "column name mode is incorrect", 0))
            return false;
        // The attribute list with its closing NULL is one item, so a single skip passes over it
        // however many attributes there are.
        return plan->flags == F_CHARACTER || Skip_Item(1);
    case F_NUMERIC_ATTRIBUTES:
    case F_INTEGER_ATTRIBUTES:
    {
        if (!Length(&plan->length, type == T_REAL ? 8 : 4) || !Skip_Values(type, plan->length))
            return false;
        // One attribute, such as names: an integer or a character vector.
        int32_t word = 0;
        if (!Word(&word) || Tagged(word) != F_PAIR)
            return Frame_Error("Vector Name mode is incorrect");
        std::string name;
        bool bad_name = false;
        if (!Tag(&name, &bad_name))
            return Frame_Error("Vector Name mode is incorrect");
        int32_t value = 0;
        int32_t count = 0;
        if (!Word(&value))
            return false;
        if (Tagged(value) == F_INTEGER)
        {
            if (!Length(&count, 4) || !Skip_Values(T_INTEGER, count))
                return false;
        }
        else if (Tagged(value) == F_CHARACTER)
        {
            if (!Length(&count, 8) || !Strings(count, nullptr, "Vector Name mode is incorrect", 0))
                return false;
        }
        else
            return Frame_Error("vector name mode not supported");
        const std::size_t before = m_source.Position();
        // The end word belongs to this column and is consumed; another word is put back for the
        // next read.
        if (!Word(&word) || Tagged(word) != F_END)
            m_source.Seek(before);
        return true;
    }
    case F_NUMERIC_CLASS:
    case F_LOGICAL_CLASS:
        return Length(&plan->length, type == T_REAL ? 8 : 4) && Skip_Values(type, plan->length) &&
               Scan_Date(plan);
    case F_FACTOR:
        return Length(&plan->length, 4) && Skip_Values(T_INTEGER, plan->length) && Scan_Factor(plan);
    case F_CHARACTER_CLASS:
    {
        // The class of a text column is checked for its form and then dropped; Read_Column fills
        // such a column like plain text.
        if (!Length(&plan->length, 8) || !Strings(plan->length, nullptr, "column name mode is incorrect", 0))
            return false;
        int32_t word = 0;
        if (!Word(&word) || Tagged(word) != F_PAIR)
            return Frame_Error("factor details missing");
        std::string name;
        bool bad_name = false;
        if (!Tag(&name, &bad_name))
            return Frame_Error("factor class missing");
        int32_t count = 0;
        if (!Word(&word) || Tagged(word) != F_CHARACTER)
            return Frame_Error("factor labels mode is incorrect");
        if (!Length(&count, 8) || !Strings(count, nullptr, "factor label type is incorrect", 0))
            return false;
        return Expect_End("factor structure not as expected");
    }
    default:
        // Zero marks a kind of column that is not known. Read_Frame then keeps the columns scanned
        // before it, which it does not do for a broken one.
        plan->flags = 0;
        return false;
    }
}

// The data frame's own attributes: the column names and where the row names are.
void R_Reader::Read_Frame_Attributes(int32_t n)
{
    // Nothing is returned, because faults here need not end the read. The message is shown,
    // m_names_found stays false and the frame gets default names. Bytes that ran out are the
    // exception: Read_Frame looks at m_short afterwards.
    for (;;)
    {
        int32_t word = 0;
        if (!Word(&word) || Tagged(word) == F_END)
            break;
        if (Tagged(word) != F_PAIR)
        {
            if (!m_names_found)
                Frame_Error("column names missing");
            break;
        }
        std::string name;
        bool bad_name = false;
        if (!Tag(&name, &bad_name))
        {
            Frame_Error(bad_name ? "column name list invalid" : "column names structure invalid");
            break;
        }
        const std::size_t value = m_source.Position();
        if (name == "names")
        {
            int32_t flags = 0;
            int32_t count = 0;
            if (!Word(&flags) || Tagged(flags) != F_CHARACTER)
            {
                Frame_Error("column names have invalid mode");
                break;
            }
            if (!Length(&count, 8))
                break;
            // The names are used by column number in Read_Frame, so a list of another length
            // cannot be used at all.
            if (count != n)
            {
                Frame_Error("mismatch in number of column names");
                break;
            }
            std::vector<std::string> names;
            if (!Strings(count, &names, "column name mode is incorrect", LABEL_LENGTH))
                break;
            // Moved in after the whole list was read, so that m_names does not hold part of one.
            m_names = std::move(names);
            m_names_found = true;
            continue;
        }
        // Remembered and passed over. Whether row names fit can be judged once the number of rows
        // is settled, after the scan.
        if (name == "row.names")
            m_row_names = value;
        if (!Skip_Item(1))
            break;
    }
}

// Makes a column and readies `fill` to hand out its cells. Make_Target must have run, as both the
// sheet and m_rows come from it. Null means that the column or its cells could not be made.
Column* R_Reader::New_Column(int32_t type, const std::string& name, Column_Fill* fill)
{
    Column* column = Create_Column_With_Values(m_sheet, type, name.c_str(), 0);
    if (!column)
        return nullptr;
    if (m_rows > 0 && !fill->Begin(column, m_rows))
        return nullptr;
    // The row count is raised when the column is longer than the sheet, and is not lowered.
    if (m_rows > m_sheet->row_count)
        m_sheet->row_count = m_rows;
    return column;
}

// `length` doubles of the column into the next cells, each as `keep` makes it from the value
// Read_R_Double gives; binary values are taken straight from the file's bytes.
template <typename Keep> bool R_Reader::Fill_From_Doubles(Column_Fill& fill, int32_t length, Keep keep)
{
    if (!m_source.Is_Ascii())
    {
        const bool read = Value_Pieces(8, length,
                                       [&](const unsigned char* bytes, std::size_t count)
                                       {
                                           for (std::size_t i = 0; i < count; ++i, bytes += 8)
                                           {
                                               uint64_t bits = 0;
                                               std::memcpy(&bits, bytes, sizeof bits);
                                               // R writes its binary numbers with the highest byte
                                               // first, so the bytes are turned round for this
                                               // machine. They go through memcpy because they may
                                               // lie at an address that is not aligned for a
                                               // double.
                                               bits = __builtin_bswap64(bits);
                                               double x = 0;
                                               std::memcpy(&x, &bits, sizeof x);
                                               // R's NA for doubles is itself a NaN, so NA and NaN
                                               // cannot be told apart by isnan; both become
                                               // R_MISSING before `keep` sees them.
                                               const double value = keep(std::isnan(x) ? R_MISSING : x);
                                               if (Cell_Node* node = fill.Next())
                                                   node->value.number = value;
                                           }
                                       });
        // Sets m_short and gives false in one expression: the values ran out, or the file was cut
        // while it was read.
        return read || (m_short = true, false);
    }
    for (int32_t i = 0; i < length; ++i)
    {
        double x = 0;
        if (Read_R_Double(&x, m_source))
            return m_short = true, false;
        const double value = keep(x);
        if (Cell_Node* node = fill.Next())
            node->value.number = value;
    }
    return true;
}

// The same for integers (and logicals and factor codes), R's NA as R_NA_INTEGER.
template <typename Keep> bool R_Reader::Fill_From_Integers(Column_Fill& fill, int32_t length, Keep keep)
{
    if (!m_source.Is_Ascii())
    {
        const bool read = Value_Pieces(4, length,
                                       [&](const unsigned char* bytes, std::size_t count)
                                       {
                                           for (std::size_t i = 0; i < count; ++i, bytes += 4)
                                           {
                                               uint32_t bits = 0;
                                               std::memcpy(&bits, bytes, sizeof bits);
                                               // The bytes are turned round unsigned and then taken
                                               // as signed. R's NA is the bit pattern 0x80000000,
                                               // which becomes the most negative integer, the one
                                               // that `keep` looks for.
                                               const double value =
                                                   keep(static_cast<int32_t>(__builtin_bswap32(bits)));
                                               if (Cell_Node* node = fill.Next())
                                                   node->value.number = value;
                                           }
                                       });
        return read || (m_short = true, false);
    }
    for (int32_t i = 0; i < length; ++i)
    {
        int32_t x = 0;
        if (Read_R_Integer(&x, m_source))
            return m_short = true, false;
        const double value = keep(x);
        if (Cell_Node* node = fill.Next())
            node->value.number = value;
    }
    return true;
}

// Doubles, integers or logicals into a numeric column's cells; NA gives the missing value.
bool R_Reader::Fill_Numbers(Column_Fill& fill, int32_t flags, int32_t length)
{
    // The missing value and the flag in locals: read through `this`, both were loaded again for
    // every cell, as any cell's store might have changed them.
    const double missing = m_sheet->missing_value;
    if ((flags & R_TYPE_BITS) == T_REAL)
    {
        bool large = false;
        const bool read = Fill_From_Doubles(
            fill, length, [missing, &large](double x) { return Kept_Number(x, missing, &large); });
        // Joined with the old mark, so that a later column without large numbers does not clear
        // what an earlier one found.
        m_large_numbers = m_large_numbers || large;
        return read;
    }
    // Logicals come this way too and are stored as 1 for TRUE and 0 for FALSE.
    return Fill_From_Integers(
        fill, length, [missing](int32_t x) { return x == R_NA_INTEGER ? missing : static_cast<double>(x); });
}

// Reads the strings straight into the cells, one at a time, so that the column's texts are not
// first gathered in a vector as Strings would do.
bool R_Reader::Fill_Texts(Column* column, Column_Fill& fill, int32_t length)
{
    std::string text;
    int32_t longest = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        int32_t flags = 0;
        if (!Word(&flags))
            return false;
        if ((Tagged(flags) & 0xFFF) != R_STRING)
            return Frame_Error("column name mode is incorrect");
        if (Read_R_String(&text, m_text_limit, m_source, flags))
            return m_short = true, false;
        // Two limits apply one after the other: m_text_limit when the string is read, and the
        // length of a text cell here.
        const std::size_t kept = Cut_At_Character(text.c_str(), text.size(), TEXT_CELL_LENGTH);
        if (Cell_Node* node = fill.Next())
        {
            // Carved to the text's length: a file's texts cost their bytes, not a 91-byte slot.
            node->value.text = Carve_Cell_Text(column, text.data(), static_cast<int32_t>(kept));
            if (!node->value.text)
                return false;
        }
        longest = std::max(longest, static_cast<int32_t>(kept));
    }
    // For a text column this field holds the length in bytes of its longest kept text, not a
    // number of levels.
    column->nlevels = longest;
    return true;
}

// Fills the codes first and notes the highest, then seeks to the labels and checks that there are
// enough of them. This order lets the codes go straight into the cells. The source is left after
// the labels, which does no harm because Read_Column seeks for the next column.
bool R_Reader::Fill_Factor(Column* column, Column_Fill& fill, const Column_Plan& plan)
{
    int32_t highest = 0;
    const double missing = m_sheet->missing_value;
    if (!Fill_From_Integers(fill, plan.length,
                            [&highest, missing](int32_t code)
                            {
                                // Catches R's NA, the most negative integer, together with zero
                                // and other codes that name no level.
                                if (code < 1)
                                    return missing;
                                highest = std::max(highest, code);
                                return static_cast<double>(code);
                            }))
        return false;
    if (!fill.Finish())
        return false;
    std::vector<std::string> labels;
    if (plan.levels)
    {
        m_source.Seek(plan.levels);
        int32_t flags = 0;
        int32_t count = 0;
        if (!Word(&flags) || !Length(&count, 8) || !Strings(count, &labels, nullptr, m_text_limit))
            return false;
    }
    // A highest code of 5 with three labels is refused, since codes 4 and 5 would have no text. A
    // factor whose values are all missing needs no labels and passes.
    if (static_cast<int32_t>(labels.size()) < highest)
    {
        char text[200];
        std::snprintf(text, sizeof text, "R Factor structure %s has too few labels!", column->name);
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return false;
    }
    const bool squeeze = Get_Spreadsheet_Options()->ignore_blanks != 0;
    for (std::string& label : labels)
    {
        label = Cut(squeeze ? Squeeze_Blanks(label) : label, LABEL_LENGTH);
        // A label can be empty from the start or become so when its blanks are squeezed; it gets a
        // visible text instead.
        if (label.empty())
            label = "<NA>";
    }
    if (!labels.empty() && !Install_Labels(column, labels))
        return false;
    column->nlevels = static_cast<int32_t>(labels.size());
    if (!labels.empty())
    {
        column->level_display = LEVELS_LABELS;
        column->format = FORMAT_TEXT;
    }
    return true;
}

// Turns day or second counts into the sheet's day numbers. Days have the day number of their
// origin added. Seconds are shifted to the zone they are shown in, divided by 86400 and added to
// that of 1970, so the time of day ends up in the fraction.
bool R_Reader::Fill_Dates(Column* column, Column_Fill& fill, const Column_Plan& plan)
{
    column->format = FORMAT_DATE;
    // Must agree with the date base under which Run worked out m_base_1970 and m_base_1960;
    // otherwise the dates of the column would be shifted.
    column->date_base = 1;
    const bool posixct = plan.date_kind == DATE_POSIXCT;
    column->date_format = posixct ? 33 : 2;
    const double base = plan.date_kind == DATE_1960 ? m_base_1960 : m_base_1970;
    const double missing = m_sheet->missing_value;
    // Dates before the first day the spreadsheet knows are missing.
    const auto kept = [this, missing](double value)
    {
        // The missing value is itself negative, so it is let through first; otherwise missing
        // cells would raise the warning about early dates.
        if (value != missing && value < 0)
        {
            m_early_dates = true;
            return missing;
        }
        return value;
    };
    // POSIXct: seconds since 1970 in universal time, shown at the time of day R shows them: in
    // their "tzone", else in the computer's own zone. A zone other than universal time is not
    // looked up; its times are shown in universal time, which a message says once.
    const bool local = posixct && !plan.zoned;
    // The first such zone in the file is the one kept, as one message is shown for the whole file.
    if (posixct && plan.zoned && !Is_Universal_Time(plan.zone) && m_foreign_zone.empty())
        m_foreign_zone = plan.zone;
    Local_Offsets offsets;
    const double base_1970 = m_base_1970;
    const auto time_of = [&](double seconds)
    {
        // For example 129600 seconds is 1.5 days, noon on 2 January 1970. In a local zone one hour
        // ahead it becomes 133200 seconds, and the cell shows 13:00.
        const double shown = local ? seconds + offsets.At(seconds) : seconds;
        return kept(shown / SECONDS_PER_DAY + base_1970);
    };
    if ((plan.flags & R_TYPE_BITS) == T_REAL)
        return Fill_From_Doubles(fill, plan.length,
                                 [&](double x)
                                 {
                                     // Written as a negated comparison so that a NaN would count
                                     // as missing too. The value returned is the sheet's own
                                     // missing value, which may differ in a sheet given by the
                                     // caller.
                                     if (!(x > DEFAULT_MISSING_VALUE))
                                         return missing;
                                     return posixct ? time_of(x) : kept(x + base);
                                 });
    return Fill_From_Integers(fill, plan.length,
                              [&](int32_t x)
                              {
                                  if (x == R_NA_INTEGER)
                                      return missing;
                                  return posixct ? time_of(x) : kept(x + base);
                              });
}

// Second pass for one column: makes the sheet column that fits the kind found by the scan and
// fills it. It starts from the plan's position, so it does not matter where the column before it
// left the source.
bool R_Reader::Read_Column(const Column_Plan& plan, const std::string& name)
{
    m_source.Seek(plan.position);
    int32_t flags = 0;
    int32_t length = 0;
    // Both words were checked in the scan and are read here to step over them; the plan's flags
    // and length are the ones used.
    if (!Word(&flags) || !Word(&length))
        return false;
    Column_Fill fill;
    switch (plan.flags)
    {
    case F_CHARACTER:
    case F_CHARACTER_ATTRIBUTES:
    case F_CHARACTER_CLASS:
    {
        Column* column = New_Column(COLUMN_TEXT, name, &fill);
        return column && Fill_Texts(column, fill, plan.length) && fill.Finish();
    }
    case F_LOGICAL:
    case F_INTEGER:
    case F_NUMERIC:
    case F_NUMERIC_ATTRIBUTES:
    case F_INTEGER_ATTRIBUTES:
    {
        Column* column = New_Column(COLUMN_VARIATE, name, &fill);
        return column && Fill_Numbers(fill, plan.flags, plan.length);
    }
    case F_COMPLEX:
    {
        Column_Fill imaginary_fill;
        Column* real = New_Column(COLUMN_VARIATE, name, &fill);
        // The name is cut to 56 bytes before the suffix is added, so the suffix is not lost with a
        // long name and the result has at most 58 bytes.
        Column* imaginary =
            real ? New_Column(COLUMN_VARIATE, Cut(name, 56) + "_i", &imaginary_fill) : nullptr;
        if (!imaginary)
            return false;
        m_complex = true;
        // The file holds the two parts of each value side by side, so both columns are filled in
        // one loop, with a cell taken from each fill at every step.
        for (int32_t i = 0; i < plan.length; ++i)
        {
            double x = 0;
            double y = 0;
            if (Read_R_Double(&x, m_source) || Read_R_Double(&y, m_source))
                return m_short = true, false;
            Cell_Node* re = fill.Next();
            Cell_Node* im = imaginary_fill.Next();
            if (re && im)
            {
                re->value.number = Keep_Number(x);
                im->value.number = Keep_Number(y);
            }
        }
        return true;
    }
    case F_FACTOR:
    {
        // An integer column with a class is a factor or holds dates, as Scan_Factor decided from
        // the class names. Dates are stored as a variate, not as a factor.
        Column* column =
            New_Column(plan.date_kind == DATE_NONE ? COLUMN_FACTOR : COLUMN_VARIATE, name, &fill);
        if (!column)
            return false;
        return plan.date_kind == DATE_NONE ? Fill_Factor(column, fill, plan) : Fill_Dates(column, fill, plan);
    }
    case F_NUMERIC_CLASS:
    case F_LOGICAL_CLASS:
    {
        Column* column = New_Column(COLUMN_VARIATE, name, &fill);
        return column && Fill_Dates(column, fill, plan);
    }
    default:
        Show_Sheet_Message("Unknown column type in the R XDR V2 data.frame", MESSAGE_ERROR);
        return false;
    }
}

// A text unit column "RowName" of the row names.
bool R_Reader::Fill_Unit_Texts(const std::vector<std::string>& texts, std::size_t limit)
{
    // Used for the row names of frames and of matrices, which differ in `limit`. The rows must
    // have been set by Make_Target before, since the column is made with m_rows cells.
    Column_Fill fill;
    Column* column = New_Column(COLUMN_UNIT_TEXT, "RowName", &fill);
    if (!column)
        return false;
    const bool squeeze = Get_Spreadsheet_Options()->ignore_blanks != 0;
    int32_t longest = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        Cell_Node* node = fill.Next();
        if (!node)
            break;
        const std::string text = Cut(squeeze ? Squeeze_Blanks(texts[i]) : texts[i], limit);
        node->value.text = Carve_Cell_Text(column, text.data(), static_cast<int32_t>(text.size()));
        if (!node->value.text)
            return false;
        longest = std::max(longest, static_cast<int32_t>(text.size()));
    }
    column->nlevels = longest;
    return fill.Finish() == 1;
}

// Character row names other than 1, 2, ... become a "RowName" column; R's compact integer
// row names and plain row numbers make none.
bool R_Reader::Read_Row_Names()
{
    if (!m_row_names)
        return true;
    m_source.Seek(m_row_names);
    int32_t flags = 0;
    int32_t count = 0;
    if (!Word(&flags))
        return Invalid();
    // Integer row names are how R stores plain row numbers, so they make no column and are not an
    // error.
    if (Tagged(flags) != F_CHARACTER)
        return true;
    if (!Length(&count, 8))
        return false;
    // Names that do not match the rows one to one are left out and the frame is kept.
    if (count != m_rows)
        return true;
    // Compared in place first: the plain row numbers, the usual case, make no column.
    const std::size_t strings = m_source.Position();
    std::string text;
    bool plain = true;
    char number[16];
    for (int32_t i = 0; i < count && plain; ++i)
    {
        int32_t element = 0;
        if (!Word(&element) || (Tagged(element) & 0xFFF) != R_STRING ||
            Read_R_String(&text, m_text_limit, m_source, element))
            return Invalid();
        // The sizes are compared first, so that "1" does not match "10". With the names "1", "2",
        // "4" the third differs from "3", the loop stops and the column is made.
        const int length = std::snprintf(number, sizeof number, "%ld", static_cast<long>(i) + 1);
        plain = text.size() == static_cast<std::size_t>(length) &&
                std::memcmp(text.data(), number, text.size()) == 0;
    }
    if (plain)
        return true;
    // Back to the first string, after the flags and the count, which is where Strings expects the
    // source to stand.
    m_source.Seek(strings);
    std::vector<std::string> names;
    if (!Strings(count, &names, nullptr, m_text_limit))
        return Invalid();
    return Fill_Unit_Texts(names, LABEL_LENGTH);
}

// Where the columns go: the given vector sheet when it has the file's rows, else a new sheet.
bool R_Reader::Make_Target(Sheet* sheet, int32_t rows, int32_t columns)
{
    m_rows = rows;
    // A sheet that does not fit is not the end of the read: the message is shown, m_sheet stays
    // null and the columns go into a new sheet below.
    if (sheet && Is_Valid_Sheet(sheet))
    {
        if (sheet->sheet_type != SHEET_VECTOR)
            Show_Sheet_Message(
                "Cannot add R file - Current Spreadsheet is an invalid type: It must be a Vector sheet.",
                MESSAGE_ERROR);
        else if (sheet->row_count != rows)
            Show_Sheet_Message("Cannot add R file - Number of rows do not match.", MESSAGE_ERROR);
        else
        {
            m_sheet = sheet;
            m_added = true;
        }
    }
    if (!m_sheet)
    {
        m_sheet = Create_Spreadsheet_Window();
        if (!m_sheet)
            return false;
        Set_Sheet_File_Path(m_sheet, m_path.c_str());
        // For a version-3 file the source holds a binary copy, so the form noted by Read_Copy_Of
        // goes first; without one, the form of the bytes read is the file's own.
        const bool ascii = m_ascii_file >= 0 ? m_ascii_file != 0 : m_source.Is_Ascii();
        m_sheet->file_type = ascii ? FILE_R_DATA_ASCII : FILE_R_DATA_XDR;
        m_sheet->read_file_type = m_sheet->file_type;
        m_sheet->sheet_type = SHEET_VECTOR;
        m_sheet->row_count = rows;
        m_sheet->missing_value = DEFAULT_MISSING_VALUE;
        if (rows > 0 && !Create_Row_Index(m_sheet))
            return false;
        // The buffer starts as zeros and one byte more than the name may take, so the copied name
        // is closed by a zero whatever its length.
        char name[NAME_LENGTH + 1] = {};
        std::memcpy(name, m_object_name.data(),
                    Cut_At_Character(m_object_name.c_str(), m_object_name.size(), NAME_LENGTH));
        Make_Legal_Name(name);
        std::memcpy(m_sheet->structure_name, name, sizeof name);
    }
    const int32_t limit = Get_Spreadsheet_Options()->maximum_columns;
    // This warns and does not fail. The loops in Read_Frame and Read_Matrix are what stop at the
    // limit.
    if (columns + m_sheet->column_count > limit)
    {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "Maximum number of columns (%li) exceeded, ignoring extra columns.\nThe column limit can be "
            "increased in the Spreadsheet options.",
            static_cast<long>(limit));
        Show_Sheet_Message(text, MESSAGE_WARNING);
    }
    return true;
}

// Reads a list of columns, or a factor that stands alone, which is handled as a frame of one
// column because it needs the same scan. In that case there is no list header, and the source must
// stand at the factor's own flags word.
bool R_Reader::Read_Frame(Sheet* sheet, bool top_factor)
{
    int32_t n = 1;
    if (!top_factor)
    {
        int32_t flags = 0;
        Word(&flags);
        if (!Word(&n) || n <= 0)
        {
            Show_Sheet_Message("The number of columns in the R XDR V2 data.frame is invalid", MESSAGE_ERROR);
            return false;
        }
        // Every column takes at least its flags and length words.
        if (static_cast<uint64_t>(n) * (m_source.Is_Ascii() ? 4 : 8) > m_source.Remaining())
            return Invalid();
    }
    std::vector<Column_Plan> plans;
    bool names_missing = false;
    int32_t rows = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Column_Plan plan;
        if (!Scan_Column(&plan))
        {
            // A known kind that is broken, or bytes that ran out, ends the read. What goes on
            // below is an unknown kind of column, and the known ones before it are kept.
            if (plan.flags != 0 || m_short)
                return m_short ? Invalid() : false;
            Show_Sheet_Message("Unknown column type in the R XDR V2 data.frame", MESSAGE_ERROR);
            if (i == 0)
                return false;
            Show_Sheet_Message("Reading known column types only,\nbut the column names will be missing",
                               MESSAGE_ERROR);
            // The length of the unknown column cannot be told, so nothing after it can be reached.
            // That includes the frame's attributes, which follow the columns, and so the names are
            // lost as well.
            n = i;
            names_missing = true;
            break;
        }
        // The longest column sets the rows of the sheet.
        rows = std::max(rows, plan.length);
        plans.push_back(plan);
    }
    if (top_factor)
    {
        // A factor that stands alone has no list of names; its column is called after the object.
        m_names.assign(1, m_object_name);
        m_names_found = true;
    }
    else if (!names_missing)
    {
        Read_Frame_Attributes(n);
        // The list of the file's objects ends after the frame: a file cut short fails here.
        int32_t end = 0;
        if (m_short || !Word(&end))
            return Invalid();
    }
    // Every cell of a frame R writes takes at least two bytes of the file or is a value of a
    // compact sequence; a frame of short columns beside a long one would make far more cells
    // than the file holds.
    if (static_cast<uint64_t>(n) * static_cast<uint64_t>(rows) > m_cell_bytes)
        return Invalid();
    if (!m_names_found)
    {
        m_names.assign(static_cast<std::size_t>(n), std::string());
        Default_R_Column_Names(m_names.data(), n);
    }
    // Made after the scan and the size check, so that a damaged or refused file leaves no empty
    // sheet behind.
    if (!Make_Target(sheet, rows, n))
        return false;
    for (int32_t i = 0; i < n; ++i)
    {
        // Looked at again before each column, because a complex column adds two to the count.
        if (m_sheet->column_count >= Get_Spreadsheet_Options()->maximum_columns)
            break;
        const Column_Plan& plan = plans[static_cast<std::size_t>(i)];
        if (!Read_Column(plan, m_names[static_cast<std::size_t>(i)]))
            return false;
    }
    // Comes last, so the "RowName" column stands after the data columns of a frame.
    return Read_Row_Names();
}

// One plain vector becomes one column named after the object. Run has read the flags word, so the
// source stands at the length, and the plan is filled in by hand for Read_Column, which seeks back
// to the object.
bool R_Reader::Read_Vector(Sheet* sheet, int32_t flags)
{
    Column_Plan plan;
    plan.position = m_object_position;
    plan.flags = Column_Flags(flags);
    const int32_t type = flags & R_TYPE_BITS;
    if (!Length(&plan.length, type == T_COMPLEX ? 16 : type == T_REAL ? 8 : type == T_STRING ? 8 : 4))
        return false;
    // The attributes of a text vector, such as names, lie after the values and are not read.
    if (plan.flags == F_CHARACTER_ATTRIBUTES)
        plan.flags = F_CHARACTER;
    return Make_Target(sheet, plan.length, 1) && Read_Column(plan, m_object_name);
}

// Makes two columns, "Time" and the series. The attributes with the times follow the values in the
// file, so the values are passed over first and read once the times are known.
bool R_Reader::Read_Series(Sheet* sheet, int32_t flags)
{
    int32_t length = 0;
    const bool doubles = (flags & R_TYPE_BITS) == T_REAL;
    if (!Length(&length, doubles ? 8 : 4))
        return false;
    const std::size_t values = m_source.Position();
    if (!Skip_Values(flags & R_TYPE_BITS, length))
        return Invalid();
    int32_t word = 0;
    if (!Word(&word) || Tagged(word) != F_PAIR)
        return Series_Error("Time details missing");
    std::string name;
    bool bad_name = false;
    if (!Tag(&name, &bad_name))
        return Series_Error("list invalid");
    double start = 1;
    double frequency = 1;
    int32_t value = 0;
    int32_t count = 0;
    if (!Word(&value))
        return false;
    if (Tagged(value) == F_NUMERIC || Tagged(value) == F_INTEGER)
    {
        // R describes a series by three numbers: start, end and frequency. The start and the
        // frequency are used; the end follows from them and the length.
        if (!Word(&count) || count != 3)
            return Series_Error("times invalid");
        double times[3] = {};
        for (double& t : times)
        {
            if (Tagged(value) == F_NUMERIC)
            {
                if (Read_R_Double(&t, m_source))
                    return Series_Error("times invalid");
            }
            else
            {
                int32_t i = 0;
                if (Read_R_Integer(&i, m_source))
                    return Series_Error("times invalid");
                t = i;
            }
        }
        start = times[0];
        frequency = times[2];
    }
    else
        Show("%.100s times has unexpected mode in R XDR V2 time.series%s", "", MESSAGE_WARNING);
    // The negated comparison also catches a NaN. The frequency divides below, so zero, negative
    // and huge ones are replaced by 1.
    if (!(frequency > 0) || frequency > 1e300)
        frequency = 1;
    if (!Make_Target(sheet, length, 2))
        return false;
    Column_Fill times;
    Column_Fill fill;
    Column* time = New_Column(COLUMN_VARIATE, "Time", &times);
    Column* series = time ? New_Column(COLUMN_VARIATE, m_object_name, &fill) : nullptr;
    if (!series)
        return false;
    // A quarterly series from 1990 has a frequency of 4, so its fourth value, at i = 3, gets the
    // time 1990.75.
    for (int32_t i = 0; i < length; ++i)
        if (Cell_Node* node = times.Next())
            node->value.number = start + i / frequency;
    // Back from the attributes to the series' own numbers.
    m_source.Seek(values);
    return Fill_Numbers(fill, flags, length);
}

// Reads numbers with attributes but no class. With a usable "dim" of two sizes they become a
// matrix sheet; otherwise, as for a vector with names, they become a single column. The values are
// passed over first, because the attributes that decide this follow them.
bool R_Reader::Read_Matrix(Sheet* sheet, int32_t flags)
{
    const bool doubles = (flags & R_TYPE_BITS) == T_REAL;
    Show_Sheet_Message(
        doubles ? "Warning, R vectors/matrices are not fully supported, only Data.frames\nOnly the "
                  "first structure will be read in"
                : "R vectors/matrices are not fully supported, only Data.frames\nOnly the first "
                  "structure will be imported.",
        MESSAGE_ERROR);
    int32_t length = 0;
    if (!Length(&length, doubles ? 8 : 4))
        return false;
    const std::size_t values = m_source.Position();
    if (!Skip_Values(flags & R_TYPE_BITS, length))
        return Invalid();
    int32_t word = 0;
    std::string name;
    bool bad_name = false;
    if (!Word(&word) || Tagged(word) != F_PAIR || !Tag(&name, &bad_name))
        return Frame_Error("Vector Name mode is incorrect");
    int32_t matrix_rows = 0;
    int32_t matrix_columns = 0;
    if (name == "dim")
    {
        int32_t value = 0;
        int32_t count = 0;
        if (!Word(&value) || Tagged(value) != F_INTEGER || !Length(&count, 4))
            return Frame_Error("Vector Name mode is incorrect");
        std::vector<int32_t> dims(static_cast<std::size_t>(count));
        for (int32_t& d : dims)
            if (Read_R_Integer(&d, m_source))
                return Invalid();
        // Multiplied in 64 bits: 65536 times 65536 would wrap to 0 in 32 bits and could match a
        // wrong length. Sizes that do not make up the length are not used.
        if (count == 2 && dims[0] > 0 && dims[1] > 0 &&
            static_cast<int64_t>(dims[0]) * dims[1] == static_cast<int64_t>(length))
        {
            matrix_rows = dims[0];
            matrix_columns = dims[1];
        }
        else if (count >= 3)
            Show_Sheet_Message(
                doubles ? "R matrix has too many dimensions for a spreadsheet\nand will be read into a "
                          "single column"
                        : "R Matrix has too many dimensions for a spreadsheet\nand will be read into a "
                          "single column",
                MESSAGE_WARNING);
    }
    // Zero columns means that no usable pair of sizes was found. The values then go into one
    // column, which may be added to the caller's sheet.
    if (matrix_columns == 0)
    {
        m_source.Seek(values);
        if (!Make_Target(sheet, length, 1))
            return false;
        Column_Fill fill;
        return New_Column(COLUMN_VARIATE, m_object_name, &fill) && Fill_Numbers(fill, flags, length);
    }

    // The dimension names, when the next attribute holds them.
    std::vector<std::string> row_names;
    std::vector<std::string> column_names;
    // The names are optional, so a step that fails here ends the reading of names and not that of
    // the matrix. What was read is judged by its count further down.
    if (Word(&word) && Tagged(word) == F_PAIR && Tag(&name, &bad_name) && name == "dimnames" && Word(&word) &&
        (word & ~R_TAG_BIT) == T_LIST)
    {
        int32_t count = 0;
        if (Length(&count, 4) && count == 2)
        {
            for (int axis = 0; axis < 2; ++axis)
            {
                std::vector<std::string>& out = axis == 0 ? row_names : column_names;
                const int32_t wanted = axis == 0 ? matrix_rows : matrix_columns;
                int32_t element = 0;
                int32_t n = 0;
                if (!Word(&element))
                    break;
                // An axis without names is a NULL of a single word; the other axis may still have
                // some.
                if ((element & R_TYPE_BITS) == 0xFE)
                    continue;
                const int32_t type = element & R_TYPE_BITS;
                if (!Length(&n, type == T_STRING || type == T_REAL ? 8 : 4))
                    break;
                if (type == T_STRING)
                {
                    if (!Strings(n, &out, nullptr, axis == 0 ? TEXT_CELL_LENGTH : LABEL_LENGTH))
                        break;
                }
                else if (type == T_INTEGER || type == T_REAL)
                {
                    // Names stored as numbers are turned into text, doubles with up to 15
                    // significant digits.
                    for (int32_t i = 0; i < n; ++i)
                    {
                        double x = 0;
                        int32_t k = 0;
                        if (type == T_REAL ? Read_R_Double(&x, m_source) != 0
                                           : Read_R_Integer(&k, m_source) != 0)
                            break;
                        out.push_back(type == T_REAL ? Format_Double(x, std::chars_format::general, 15)
                                                     : std::to_string(k));
                    }
                }
                else
                    break;
                if (static_cast<int32_t>(out.size()) != wanted)
                    out.clear();
            }
        }
    }

    // Names that did not read whole, or that do not fit the dimensions, are not used.
    if (static_cast<int32_t>(row_names.size()) != matrix_rows)
        row_names.clear();
    if (static_cast<int32_t>(column_names.size()) != matrix_columns)
        column_names.clear();
    // The caller's sheet is not used for a matrix, as Make_Target adds to vector sheets alone. The
    // new sheet is made as a vector sheet and changed to a matrix on the next line.
    if (!Make_Target(nullptr, matrix_rows, matrix_columns))
        return false;
    m_sheet->sheet_type = SHEET_MATRIX;
    // Made before the values, so the names stand in front of the matrix columns, and they count
    // towards the column limit.
    if (!row_names.empty() && !Fill_Unit_Texts(row_names, TEXT_CELL_LENGTH))
        return false;
    m_source.Seek(values);
    // R stores a matrix column by column, so each fill goes on where the one before it stopped and
    // no seek is needed. In a matrix of 3 rows and 2 columns, values 1 to 3 fill the first column
    // and 4 to 6 the second.
    for (int32_t c = 0; c < matrix_columns; ++c)
    {
        if (m_sheet->column_count >= Get_Spreadsheet_Options()->maximum_columns)
            break;
        const std::string column_name =
            column_names.empty() ? std::to_string(c + 1) : column_names[static_cast<std::size_t>(c)];
        Column_Fill fill;
        if (!New_Column(COLUMN_MATRIX, column_name, &fill) || !Fill_Numbers(fill, flags, matrix_rows))
            return false;
    }
    return true;
}

// Sets up what the reading needs, chooses the reader by the first object's flags word, and shows
// the collected warnings at the end. It returns 1 when everything was read and 0 otherwise; after
// a 0 a sheet may still be there with the columns filled so far.
int R_Reader::Run(Sheet* sheet, int ascii)
{
    (void)ascii;
    m_text_limit = static_cast<std::size_t>(std::max(90, Get_Spreadsheet_Options()->maximum_text_length));
    // The date base is a setting shared with the rest of the program. It is changed just for the
    // two calls of Make_Date and put back before anything else runs.
    const int saved_base = Get_Date_Base();
    Set_Date_Base(1);
    m_base_1970 = Make_Date(1, 1, 1970);
    m_base_1960 = Make_Date(1, 1, 1960);
    Set_Date_Base(saved_base);

    bool read = false;
    if (Header())
    {
        int32_t flags = 0;
        if (Word(&flags))
        {
            // The readers differ in where they expect the source. Read_Frame reads the flags word
            // itself, so its cases seek back first; the others are given the flags and start at
            // the length word.
            switch (Tagged(flags))
            {
            case F_FRAME:
            case F_LIST_ATTRIBUTES:
                m_source.Seek(m_object_position);
                read = Read_Frame(sheet, false);
                break;
            case F_NUMERIC_CLASS:
            case F_LOGICAL_CLASS:
                read = Read_Series(sheet, flags);
                break;
            case F_FACTOR:
                m_source.Seek(m_object_position);
                read = Read_Frame(sheet, true);
                break;
            case F_INTEGER:
            case F_NUMERIC:
            case F_COMPLEX:
            case F_CHARACTER:
            case F_CHARACTER_ATTRIBUTES:
            case F_LOGICAL:
                read = Read_Vector(sheet, flags);
                break;
            case F_NUMERIC_ATTRIBUTES:
            case F_INTEGER_ATTRIBUTES:
                read = Read_Matrix(sheet, flags);
                break;
            default:
                Invalid();
                break;
            }
        }
        else
            Invalid();
    }

    // Also done when the read failed after the sheet was chosen, so that the title, the note and
    // the warnings match the cells that were filled.
    if (m_sheet)
    {
        if (m_complex)
            Show_Sheet_Message(
                "R Read Warning: Complex columns are not supported in QuarNel.\nThese fields are "
                "split into two columns, the imaginary part ending with _i.",
                MESSAGE_ERROR);
        if (m_early_dates)
            Show_Sheet_Message(
                "R Read Warning: Dates less than 1/3/1604 are not supported in QuarNel.\nThese dates "
                "have been set to missing.",
                MESSAGE_ERROR);
        if (m_large_numbers)
            Show("Numbers in %.100s greater than %s have been set to this value.", "9.99999E+307",
                 MESSAGE_ERROR);
        if (!m_foreign_zone.empty())
        {
            char text[300];
            std::snprintf(text, sizeof text,
                          "R Read Warning: times of the time zone %.60s are shown in universal time (UTC).",
                          m_foreign_zone.c_str());
            Show_Sheet_Message(text, MESSAGE_WARNING);
        }
        Update_Sheet_Title(m_sheet);
        Set_Data_Source_Note(m_sheet, m_path.c_str(), m_added ? 1 : 0, FILE_R_DATA_XDR);
        // A sheet that was added to keeps its earlier undo steps.
        if (!m_added)
            Clear_Undo(m_sheet, 0);
    }
    // Follows the message that names the cause, and is the only one shown when a step failed
    // without a message of its own.
    if (!read)
    {
        char text[160];
        std::snprintf(text, sizeof text, "Cannot read R data file %.80s", m_path.c_str());
        Show_Sheet_Message(text, MESSAGE_ERROR);
    }
    return read ? 1 : 0;
}

} // namespace

namespace
{

// One R object (saveRDS) has no name and no header of a data file: refused by name, from the
// first `size` bytes.
bool Refused_Single_Object(const char* path, const unsigned char* data, std::size_t size)
{
    // Such a file starts with the format letter and a line break, with no "RDX" or "RDA" line.
    // Then comes the version: in the binary form a word whose first three bytes are zero, in the
    // ASCII form the digit 2 or 3.
    if (!(size >= 6 && (data[0] == 'X' || data[0] == 'A') && data[1] == '\n' &&
          (std::memcmp(data + 2, "\0\0\0", 3) == 0 || data[2] == '2' || data[2] == '3')))
        return false;
    char text[400];
    std::snprintf(text, sizeof text,
                  "%.200s holds a single R object (saveRDS), not an R data file.\nSave it in R with save() "
                  "to open it here.",
                  path ? path : "");
    Show_Sheet_Message(text, MESSAGE_WARNING);
    return true;
}

// Takes uncompressed bytes that are whole in memory. It makes its own check for a single object,
// because for a compressed file this is the first look at the real contents.
int Read_Bytes(Sheet* sheet, const char* path, const unsigned char* data, std::size_t size, int ascii)
{
    if (Refused_Single_Object(path, data, size))
        return 0;
    // Version 3, R's default, is read as the version-2 bytes it stands for.
    if (Is_R_Version3(data, size))
    {
        std::string version2;
        std::string problem;
        int64_t sequence_values = 0;
        if (!R_Version3_To_Version2(data, size, &version2, &problem, &sequence_values))
        {
            char text[400];
            std::snprintf(text, sizeof text, "R data file %.200s cannot be read: %.150s.", path ? path : "",
                          problem.c_str());
            Show_Sheet_Message(text, MESSAGE_ERROR);
            return 0;
        }
        R_Reader reader(path, reinterpret_cast<const unsigned char*>(version2.data()), version2.size());
        // The third byte of the magic is 'A' in the ASCII form and 'X' in the binary one. It is
        // taken from the user's bytes, since the copy is binary in either case.
        reader.Read_Copy_Of(data[2] == 'A', size, sequence_values);
        return reader.Run(sheet, ascii);
    }
    R_Reader reader(path, data, size);
    return reader.Run(sheet, ascii);
}

void Show_Unreadable(const char* path, const std::string& problem)
{
    char text[400];
    // The two limits, 200 and 150 bytes, and the fixed words add up to 380, so the message fits
    // the buffer whole.
    std::snprintf(text, sizeof text, "R data file %.200s cannot be read: %.150s.", path, problem.c_str());
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

} // namespace

// Compressed bytes are not unpacked on this path: they carry no "RDX2" or "RDA2" and are turned
// away by Header.
int Read_R_Data_Bytes(Sheet* sheet, const char* path, const unsigned char* data, std::size_t size, int ascii)
{
    return Read_Bytes(sheet, path, data, size, ascii);
}

// Chooses by the first bytes how the file is brought to version-2 bytes. Compressed and version-3
// files are held whole in memory, while a version-2 file is read in pieces from the descriptor.
// This function owns the descriptor and closes it on every return.
int Read_R_Data_File(Sheet* sheet, const char* path, int ascii)
{
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat status
    {
    };
    // The tests run in this order so that fstat is asked about an open file alone. Directories,
    // pipes and devices are refused as not found, because the reader needs a size and must be able
    // to go back.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        if (fd >= 0)
            ::close(fd);
        char text[160];
        std::snprintf(text, sizeof text, "R data file %.100s not found.", path ? path : "");
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    unsigned char head[8] = {};
    // Eight bytes cover the longest signature looked for, the six of xz and of a single object. A
    // failed read counts as no bytes and so matches neither a compression nor a single object.
    const ssize_t got = platform::ReadAllAt(fd, head, sizeof head, 0);
    const std::size_t head_size = got > 0 ? static_cast<std::size_t>(got) : 0;
    static const unsigned char nothing = 0;
    int result = 0;
    if (const R_Compression compression = R_Compression_Of(head, head_size); compression != R_UNCOMPRESSED)
    {
        // A compressed file (R's default save) is uncompressed here, in memory.
        std::string bytes;
        std::string problem;
        // The tests on `head` below would see compressed bytes here, so Read_Bytes makes them
        // again on the unpacked ones. This is how a compressed saveRDS file or version-3 file is
        // recognised.
        if (Uncompress_R_File(fd, compression, size, &bytes, &problem))
            result = Read_Bytes(
                sheet, path, bytes.empty() ? &nothing : reinterpret_cast<const unsigned char*>(bytes.data()),
                bytes.size(), ascii);
        else
            Show_Unreadable(path, problem);
    }
    else if (Refused_Single_Object(path, head, head_size))
        result = 0;
    else if (Is_R_Version3(head, head_size))
    {
        // Version 3 becomes the version-2 bytes it stands for in one pass over the whole file.
        std::string bytes(size, '\0');
        // Reading fewer bytes than the size taken at the start, as when another program shortens
        // the file meanwhile, is a failure; the rest of the buffer would otherwise pass for zeros
        // of the file.
        if (size > 0 && platform::ReadAllAt(fd, bytes.data(), size, 0) != static_cast<ssize_t>(size))
            Show_Unreadable(path, "the file could not be read whole");
        else
            result =
                Read_Bytes(sheet, path, reinterpret_cast<const unsigned char*>(bytes.data()), size, ascii);
    }
    else
    {
        // Version 2 is read from the file in pieces, neither mapped nor held whole: the cells
        // take the memory, and a file that another program cuts short fails as a damaged one.
        R_Reader reader(path, fd, size);
        // The reader fetches the columns from the descriptor while it runs, so the file must stay
        // open until Run has returned.
        result = reader.Run(sheet, ascii);
    }
    ::close(fd);
    return result;
}
