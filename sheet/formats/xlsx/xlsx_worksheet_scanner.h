#pragma once

// The worksheet parts of an xlsx package are by far its largest (a million rows of seventeen
// columns are over half a gigabyte of XML), and what they hold is narrow: rows of cells with a
// reference, a type and a style, a value, inline strings, formulas and extensions that the cells
// leave out. The scanner reads that XML itself, in UTF-8, and hands each element to the worksheet
// handlers by code with only the attributes the cells read (xlsx_read_parts.h), where a general
// XML parser would copy every name and attribute first. It reads what such a parser reads of a
// worksheet: prefixed or unprefixed names, attributes in any order and either quote, the five
// entities and character references (in attribute values too), CDATA sections, comments and
// processing instructions, line ends normalised in texts. It refuses what is not well-formed in
// what it reads: tags that do not nest, an unknown entity, a character that XML does not allow or
// broken UTF-8 in a cell's text, markup left open at the end, anything after the root element.
// A document declared in another encoding than UTF-8, in UTF-16 or with a document type is left
// to the general XML parser (Scan_Zip_Entry_Worksheet in xlsx_package_reading.h), which the scanner
// says before it has handed anything on.

#include <cstddef>
#include <string>
#include <vector>

struct Xlsx_Read_State;

class Worksheet_Scanner
{
public:
    // The scanner hands the elements to the worksheet handlers with `state`, the read's.
    explicit Worksheet_Scanner(Xlsx_Read_State& state) : m_state(state) {}

    enum Outcome
    {
        SCAN_MORE,           // everything complete was read; the rest waits for more bytes
        SCAN_DONE,           // the document was read to its end
        SCAN_FAILED,         // not well-formed: Error() and Error_Line() say where
        SCAN_GENERAL_PARSER, // a document the general XML parser must read; nothing was handed on
    };

    // Reads `size` bytes from `data` on, the document's next bytes; `final` when they are its
    // last. *consumed is how many were read: the caller gives the rest again, followed by more.
    Outcome Scan(const char* data, std::size_t size, bool final, std::size_t* consumed);

    // The reason of a failed scan in the general parser's words ("mismatched tag"), and its line.
    const char* Error() const { return m_error; }
    unsigned long Error_Line() const { return m_error_line; }

private:
    enum Step
    {
        STEP_READ,   // a construct was read
        STEP_WAIT,   // the construct runs past the bytes given
        STEP_FAILED, // not well-formed
        STEP_GENERAL,
    };

    bool Check_Declaration(const char* data, const char* end, bool final, Step* step, const char** after);
    Step Read_Markup(const char*& p, const char* end);
    Step Read_Start_Tag(const char*& p, const char* end);
    Step Read_End_Tag(const char*& p, const char* end);
    Step Read_Text(const char*& p, const char* end, bool final);
    Step Hand_On_Text(const char* begin, const char* end, bool cdata);
    bool Decode(const char* begin, const char* end, bool attribute, std::string& out);
    Step Fail(const char* at, const char* reason);

    Xlsx_Read_State& m_state;
    bool m_declaration_checked = false;
    bool m_root_seen = false;
    bool m_root_closed = false;
    std::size_t m_depth = 0;
    std::vector<std::string> m_open_names; // the open elements' names, m_depth of them in use
    std::vector<int> m_open_codes;
    // An attribute value of the tag being read, NUL-terminated: a short one (every reference,
    // type and style) copied without a call, a long or decoded one in long_value.
    struct Attribute_Value
    {
        char short_value[24];
        std::string long_value;
        const char* Set(const char* begin, const char* end);
    };
    Attribute_Value m_ref, m_r, m_t, m_s;
    std::string m_text; // a text decoded
    const char* m_scan_begin = nullptr;
    unsigned long m_line = 1; // the line of the first byte of the bytes being scanned
    const char* m_error = nullptr;
    unsigned long m_error_line = 0;
};
