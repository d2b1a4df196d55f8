// The worksheet scanner against the general XML parser: every worksheet shape below must give
// the same cells, the same result and, for XML that is not well-formed, the same message through
// both, whole or fed in pieces of any size.

#include "../model/sheet_test_support.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/formats/xlsx/xlsx_worksheet_scanner.h"
#include "xlsx_worksheet_cells.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

const std::string HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string Sheet_Xml(const std::string& rows, const std::string& dimension = "A1:D4",
                      const std::string& head = HEAD)
{
    return head + "<worksheet " + NS + "><dimension ref=\"" + dimension + "\"/><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// What a parse left: its result, the error flag, the blank mark, the messages and every cell.
struct Parse_Outcome
{
    // 1 for a worksheet that was read and 0 for one that was refused. Feeding in pieces also uses
    // -1, when the scanner stops before the end.
    int result = 0;
    bool error = false;
    bool blank = false;
    std::vector<std::string> messages;
    std::vector<std::string> cells;

    // All five fields count, so two parses agree only if they also raised the same messages in the
    // same order.
    bool operator==(const Parse_Outcome& other) const
    {
        return result == other.result && error == other.error && blank == other.blank &&
               messages == other.messages && cells == other.cells;
    }
};

// GoogleTest prints both outcomes through this when a comparison fails, so that the cell that
// differs can be seen.
std::ostream& operator<<(std::ostream& out, const Parse_Outcome& outcome)
{
    out << "result " << outcome.result << (outcome.error ? " error" : "") << (outcome.blank ? " blank" : "");
    for (const std::string& message : outcome.messages)
        out << "\n  message: " << message;
    for (const std::string& cell : outcome.cells)
        out << "\n  " << cell;
    return out;
}

// Each of the three ways to parse takes a new state from Start, runs one parser over the same text
// and lets Finish turn what is left into a Parse_Outcome. This makes the general parser, the
// scanner on a whole text and the scanner on pieces directly comparable.
class Worksheet_Scanner_Test : public Sheet_Test
{
protected:
    // The shared strings the cells may name: "zero", "one".
    // A new read state for each parse, given the strings.
    Xlsx_Read_State Start()
    {
        // The messages are kept in the fixture and not in the read state, so without this those of
        // the parse before would count for this one too.
        shell.messages.clear();
        Xlsx_Read_State state;
        // The shape with long texts is built round this limit: 50 times y is over it by either
        // count, while 30 times x with six accented letters is 36 characters but 42 bytes.
        state.text_limit = 40;
        static const char* const strings[] = {"zero", "one"};
        state.strings.assign(std::begin(strings), std::end(strings));
        return state;
    }

    Parse_Outcome Finish(const Xlsx_Read_State& state, int result)
    {
        Parse_Outcome outcome;
        outcome.result = result;
        outcome.error = state.error;
        outcome.blank = state.blank;
        for (const Recorded_Message& message : shell.messages)
            outcome.messages.push_back(message.text);
        // A parse that ends before there is a cell store leaves the pointer null; its outcome then
        // has no cells.
        if (state.store)
            outcome.cells = Worksheet_Cells(*state.store);
        return outcome;
    }

    // The yardstick: the general XML parser, calling the worksheet handlers for each start tag,
    // end tag and text.
    Parse_Outcome General(const std::string& xml)
    {
        Xlsx_Read_State state = Start();
        return Finish(state, Parse_Xml_Buffer(state, xml.data(), xml.size(), Worksheet_Start, Worksheet_End,
                                              Worksheet_Text));
    }

    // The whole text in one call. This function also passes on what the scanner leaves to the
    // general parser, so such documents come back with their cells too.
    Parse_Outcome Scanned(const std::string& xml)
    {
        Xlsx_Read_State state = Start();
        return Finish(state, Scan_Worksheet_Xml(state, xml.data(), xml.size()));
    }

    // The scanner fed `piece` new bytes at a time, the bytes it left given again, as the zip
    // reader feeds it.
    Parse_Outcome Scanned_In_Pieces(const std::string& xml, std::size_t piece)
    {
        Xlsx_Read_State state = Start();
        // One scanner lives through all the pieces, as it has to remember where in the worksheet
        // it stopped.
        Worksheet_Scanner scanner(state);
        // The bytes the scanner has not used yet, followed by the next piece. A tag longer than a
        // piece grows here until the scanner can take it whole.
        std::string held;
        std::size_t next = 0;
        int result = 0;
        for (;;)
        {
            const std::size_t take = std::min(piece, xml.size() - next);
            held.append(xml, next, take);
            next += take;
            // The call that brings the last byte is already the final one; no empty call follows
            // it.
            const bool final = next == xml.size();
            std::size_t consumed = 0;
            const Worksheet_Scanner::Outcome outcome =
                scanner.Scan(held.data(), held.size(), final, &consumed);
            if (outcome == Worksheet_Scanner::SCAN_FAILED ||
                outcome == Worksheet_Scanner::SCAN_GENERAL_PARSER)
            {
                // -1 is neither the 0 of a refused worksheet nor the 1 of one that was read, so
                // stopping early cannot pass for either.
                result = -1;
                break;
            }
            if (outcome == Worksheet_Scanner::SCAN_DONE)
            {
                // The scanner can reach the end of the XML although the cells were refused; the
                // error flag tells the two apart.
                result = state.error ? 0 : 1;
                break;
            }
            // The scanner may ask for more only while there is more to come.
            EXPECT_FALSE(final);
            // Just the bytes it reported as used are dropped; the rest is offered again at the
            // front of the next call.
            held.erase(0, consumed);
        }
        return Finish(state, result);
    }
};

struct Shape
{
    const char* name;
    std::string xml;
};

// Cell values and style attributes of every length up to 20, plain, and with a reference, a
// non-ASCII character or a line end at every place: the scanner looks at several bytes a step.
std::string Values_Of_Every_Length()
{
    std::string rows;
    int row = 1;
    // Four kinds of text with 21 lengths each make 84 rows, which is why the dimension given with
    // them is A1:B84.
    for (const char* special : {"", "&amp;", "\xC3\xA9", "\r\n"})
        for (int length = 0; length <= 20; ++length, ++row)
        {
            std::string text(static_cast<std::size_t>(length), 'x');
            // The special text goes into the middle: length 5 gives "xx&amp;xxx". As the length
            // grows, its start moves from place 0 to place 10, across the borders of the steps the
            // scanner takes.
            if (*special)
                text.insert(static_cast<std::size_t>(length) / 2, special);
            const std::string r = std::to_string(row);
            // The style is 1 in each row, but with as many zeros in front as the length says, so
            // the attribute grows from 1 to 21 characters while its value stays the same. The
            // number in column B is the length, which helps to find a failing row.
            rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"str\"><v>" + text + "</v></c><c r=\"B" + r +
                    "\" s=\"" + std::string(static_cast<std::size_t>(length), '0') + "1\"><v>" +
                    std::to_string(length) + "</v></c></row>";
        }
    return rows;
}

// Worksheets as the spreadsheet programs and libraries write them, and the XML forms a worksheet
// may take.
std::vector<Shape> Well_Formed_Shapes()
{
    // Well-formed is meant of the XML alone. A shape may have cells that make no sense, as long as
    // both parsers end with the same outcome. The name is shown when a shape fails, so it should
    // tell what is special about it.
    return {
        {"values of every length", Sheet_Xml(Values_Of_Every_Length(), "A1:B84")},
        {"a spreadsheet program's own: spans, row heights, extension attributes, a formula, a style",
         HEAD + "<worksheet " + NS +
             " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
             "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" "
             "mc:Ignorable=\"x14ac\">"
             "<dimension ref=\"A1:C2\"/><sheetViews><sheetView tabSelected=\"1\" "
             "workbookViewId=\"0\"/></sheetViews>"
             "<sheetFormatPr defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/><cols><col min=\"1\" "
             "max=\"1\" width=\"12\"/></cols>"
             "<sheetData><row r=\"1\" spans=\"1:3\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
             "<c r=\"B1\" t=\"s\"><v>1</v></c></row><row r=\"2\" spans=\"1:3\" ht=\"20\" customHeight=\"1\">"
             "<c r=\"A2\"><v>1.5</v></c><c r=\"B2\" s=\"1\"><f>A2*2</f><v>3</v></c><c r=\"C2\" "
             "t=\"str\"><f>A1&amp;\"x\"</f>"
             "<v>zerox</v></c></row></sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
             "bottom=\"0.75\" "
             "header=\"0.3\" footer=\"0.3\"/><extLst><ext uri=\"{X}\"><x14:a "
             "xmlns:x14=\"urn:x\"><x14:b/></x14:a></ext>"
             "</extLst></worksheet>"},
        {"namespace prefixes on every element",
         HEAD + "<x:worksheet "
                "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:dimension "
                "ref=\"A1:B2\"/>"
                "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Plot</x:t></x:is></x:c>"
                "<x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c></x:row><x:row r=\"2\"><x:c "
                "r=\"A2\"><x:v>7</x:v></x:c></x:row>"
                "</x:sheetData></x:worksheet>"},
        {"cells that are nearly the usual one: a formula after the value, another prefix, a reference, a "
         "blank",
         HEAD + "<x:worksheet "
                "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData><x:row "
                "r=\"1\">"
                "<x:c r=\"A1\"><x:v>1</x:v><x:f>B1</x:f></x:c><x:c r=\"B1\"><v>2</v></x:c><x:c "
                "r=\"C1\"><x:v>3&#46;5</x:v></x:c>"
                "<x:c r=\"D1\"><x:v>4</x:v ></x:c><x:c r=\"E1\"><x:v>5</x:v></x:c ><x:c "
                "r=\"F1\"><x:v>6</x:v><x:cc/></x:c>"
                "</x:row></x:sheetData></x:worksheet>"},
        {"attributes in any order, either quote, blanks around '=' and before '>'",
         Sheet_Xml("<row\n r = '1' ><c t='s' s=\"0\" r='A1' ><v >1</v ></c\t><c\ts = "
                   "\"0\"\r\nr=\"B1\"><v>2</v></c></row >")},
        {"line-separated output with indentation",
         Sheet_Xml("\n  <row r=\"1\">\n    <c r=\"A1\">\n      <v>4</v>\n    </c>\n  </row>\n")},
        {"entities and character references in inline strings",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a &lt;b&gt; &amp; &quot;c&quot; "
                   "&apos;d&apos;</t></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>&#233;t&#xE9; &#x1F600; &#65;</t></is></c></row>")},
        {"CDATA sections",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[a<b & c]]></t></is></c>"
                   "<c r=\"B1\"><v><![CDATA[2.5]]></v></c><c r=\"C1\" t=\"inlineStr\"><is><t>x<![CDATA[ & "
                   "]]>y</t></is></c></row>")},
        {"rich inline strings with a reading guide",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>Ri</t></r><r><rPr><b/></rPr>"
                   "<t xml:space=\"preserve\">ch </t></r><rPh sb=\"0\" "
                   "eb=\"1\"><t>guide</t></rPh><phoneticPr fontId=\"1\"/></is></c></row>")},
        {"line ends in texts: CR LF, CR alone and references",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>one\r\ntwo\rthree</t></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>four&#13;&#10;five</t></is></c></row>")},
        {"comments and processing instructions between and inside elements",
         Sheet_Xml("<!-- a <row> in a comment --><row r=\"1\"><?mark here?><c r=\"A1\"><v>3<!--x-->4</v></c>"
                   "</row>",
                   "A1:D4", HEAD + "<!-- before -->") +
             "<!-- after --><?end?>\n<!---->"},
        {"booleans, errors, dates as text, an empty value, a style-only cell",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c>"
                   "<c r=\"C1\" t=\"d\"><v>2024-06-08T00:00:00</v></c><c r=\"D1\"><v></v></c></row>"
                   "<row r=\"2\"><c r=\"A2\" s=\"3\"/><c r=\"B2\"><v/></c></row>")},
        {"rows and cells without references",
         Sheet_Xml(
             "<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>",
             "A1:D2")},
        {"cells outside the dimension grow the grid",
         Sheet_Xml("<row r=\"9\"><c r=\"F9\"><v>5</v></c></row>", "A1")},
        {"no dimension",
         HEAD + "<worksheet " + NS +
             "><sheetData><row r=\"2\"><c r=\"B2\"><v>8</v></c></row></sheetData></worksheet>"},
        {"a blank worksheet", Sheet_Xml("", "A1")},
        {"a byte-order mark and no declaration",
         "\xEF\xBB\xBF<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>"},
        {"upper-case names", Sheet_Xml("<ROW R=\"1\"><C R=\"A1\" T=\"S\"><V>1</V></C></ROW>")},
        {"references and blanks in the attributes the cells read",
         Sheet_Xml(
             "<row r=\"&#49;\"><c r=\"&#x41;1\" t=\"&#115;\"><v>0</v></c><c r=\" B1\"><v>1</v></c></row>")},
        {"a shared-string index outside the table and a number with an exponent",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c><c r=\"B1\"><v>1.25E-3</v></c><c "
                   "r=\"C1\"><v> 12 </v></c></row>")},
        {"non-ASCII text and a text longer than the limit",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Gen\xC3\xA9tica \xE2\x82\xAC</t></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>" +
                   std::string(30, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" +
                   "</t></is></c>"
                   "<c r=\"C1\" t=\"str\"><v>" +
                   std::string(50, 'y') + "</v></c></row>")},
        {"a cell reference in another row than its row",
         Sheet_Xml("<row r=\"1\"><c r=\"A2\"><v>1</v></c></row>")},
        {"a cell before the sheet data",
         HEAD + "<worksheet " + NS + "><c r=\"A1\"/><sheetData/></worksheet>"},
    };
}

TEST_F(Worksheet_Scanner_Test, Gives_The_Cells_The_General_Parser_Gives)
{
    for (const Shape& shape : Well_Formed_Shapes())
    {
        SCOPED_TRACE(shape.name);
        // No outcome is written down for the shapes: what the general parser gives is the expected
        // one, so a new shape needs only its XML.
        const Parse_Outcome general = General(shape.xml);
        EXPECT_EQ(Scanned(shape.xml), general);
        // Pieces of one byte cut every tag, reference, line end and multi-byte character at each
        // possible place; the larger sizes let whole tokens through and cut others.
        for (std::size_t piece : {1, 2, 3, 7, 64})
        {
            SCOPED_TRACE("in pieces of " + std::to_string(piece));
            Parse_Outcome pieces = Scanned_In_Pieces(shape.xml, piece);
            pieces.messages = general.messages; // the pieces are fed without the zip reader's messages
            EXPECT_EQ(pieces, general);
        }
    }
}

TEST_F(Worksheet_Scanner_Test, Refuses_What_Is_Not_Well_Formed_As_The_General_Parser_Does)
{
    struct Case
    {
        const char* name;
        std::string xml;
        const char* message;
    };
    const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const Case cases[] = {
        {"tags that do not nest", Sheet_Xml("<row r=\"1\">\n<c r=\"A1\"><v>1</c></v></row>"),
         "XML Parse error at line 3:\nmismatched tag\n"},
        {"an unknown entity",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>"),
         "XML Parse error at line 2:\nundefined entity\n"},
        {"a reference to a character XML does not allow",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&#1;</t></is></c></row>"),
         "XML Parse error at line 2:\nreference to invalid character number\n"},
        {"an element after the root", Sheet_Xml(rows) + "\n<extra/>",
         "XML Parse error at line 3:\njunk after document element\n"},
        {"text after the root", Sheet_Xml(rows) + "\n\nx",
         "XML Parse error at line 4:\njunk after document element\n"},
        {"an element left open", HEAD + "<worksheet><sheetData>" + rows,
         "XML Parse error at line 2:\nno element found\n"},
        {"no element", HEAD, "XML Parse error at line 2:\nno element found\n"},
        {"a tag cut off", HEAD + "<worksheet><sheetData>" + rows + "</sheetData></worksh",
         "XML Parse error at line 2:\nunclosed token\n"},
        {"'<' in an attribute value", Sheet_Xml("<row r=\"1<\"></row>"),
         "XML Parse error at line 2:\nnot well-formed (invalid token)\n"},
        {"an attribute without a value", Sheet_Xml("<row r></row>"),
         "XML Parse error at line 2:\nnot well-formed (invalid token)\n"},
        {"a control character in a value", Sheet_Xml("<row r=\"1\"><c r=\"A1\"><v>1\x01</v></c></row>"),
         "XML Parse error at line 2:\nnot well-formed (invalid token)\n"},
        {"broken UTF-8 in a text",
         Sheet_Xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\xC3(</t></is></c></row>"),
         "XML Parse error at line 2:\nnot well-formed (invalid token)\n"},
        {"a declaration after the start", "\n" + HEAD + "<worksheet/>",
         "XML Parse error at line 2:\nXML or text declaration not at start of entity\n"},
        {"a cell grid refused by the cells", Sheet_Xml("<row r=\"0\"></row>"),
         "Ill formed XML contents in Excel 2007-2010 file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parse_Outcome general = General(c.xml);
        const Parse_Outcome scanned = Scanned(c.xml);
        // The general parser is held to the written message first, and there must be exactly one.
        // A change in the wording of its errors therefore shows here and not as a fault of the
        // scanner.
        ASSERT_EQ(general.messages, std::vector<std::string>{c.message});
        // The cells are not compared for these documents, just the refusal and its message.
        EXPECT_EQ(scanned.result, 0);
        EXPECT_EQ(scanned.messages, general.messages);
    }
}

// Every value text is read as the nearest double, as a full parse of the text gives it; short
// decimals take a quicker way there.
TEST_F(Worksheet_Scanner_Test, Numbers_Are_Read_As_Their_Nearest_Double)
{
    // The list goes round the edges of a short way: 15 digits and 16, leading zeros, a missing
    // digit before or after the point, signs and exponents. 9007199254740993 is 2 to the power 53
    // plus 1, which no double holds; it lies halfway between two and goes to the even one,
    // 9007199254740992.
    const char* const texts[] = {"0.1",
                                 "6.09",
                                 "-12",
                                 "0.8168",
                                 "43.53",
                                 "123456789012345",
                                 "1234567890123456",
                                 "0.30000000000000004",
                                 ".5",
                                 "5.",
                                 "-0",
                                 "00012.50",
                                 "1e5",
                                 "-2.5E-3",
                                 "999999999999999",
                                 "0.000000000000001",
                                 "9007199254740993",
                                 "+3",
                                 "45451"};
    std::string rows = "<row r=\"1\">";
    // Each text gets a column of row 1, named by a single letter: 19 texts run from A to S, which
    // the dimension below repeats. More than 26 would need names of two letters.
    for (std::size_t i = 0; i < std::size(texts); ++i)
        rows += "<c r=\"" + std::string(1, static_cast<char>('A' + i)) + "1\"><v>" + texts[i] + "</v></c>";
    rows += "</row>";
    Xlsx_Read_State state = Start();
    const std::string xml = Sheet_Xml(rows, "A1:S1");
    // The test stops here if the scan fails, as the store is used without a further check below.
    ASSERT_EQ(Scan_Worksheet_Xml(state, xml.data(), xml.size()), 1);
    const Excel_Cell_Store& store = *state.store;
    for (std::size_t i = 0; i < std::size(texts); ++i)
    {
        SCOPED_TRACE(texts[i]);
        const double expected = std::strtod(texts[i], nullptr);
        // The store counts rows and columns from 0, so text i of row 1 is at row 0, column i.
        const Excel_Cell cell = store.Cell(store.Index(0, static_cast<int32_t>(i)));
        ASSERT_EQ(cell.kind, EXCEL_CELL_NUMBER);
        // The bytes are compared, not the values: -0 and 0 are equal as numbers but differ in the
        // sign bit, and a result that is off in the last bit must not pass.
        EXPECT_EQ(std::memcmp(&cell.number, &expected, sizeof expected), 0)
            << cell.number << " against " << expected;
    }
}

// Documents in another encoding, in UTF-16 or with a document type go to the general parser
// whole, and read as the same document in UTF-8 does.
TEST_F(Worksheet_Scanner_Test, Leaves_Other_Encodings_And_Document_Types_To_The_General_Parser)
{
    const std::string body =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xC3\xA9</t></is></c>"
        "<c r=\"B1\"><v>2</v></c></row></sheetData></worksheet>";
    const Parse_Outcome utf8 = Scanned(HEAD + body);
    // Without these two checks the comparison further down could be met by documents that all fail
    // alike.
    ASSERT_EQ(utf8.result, 1);
    ASSERT_EQ(utf8.cells.size(), 2u);

    // FF FE is the byte-order mark of little-endian UTF-16, so each character below is written
    // with its low byte first.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + body)
    {
        // The body is ASCII but for the é, which is U+00E9.
        if (static_cast<unsigned char>(c) == 0xC3)
            continue;
        // The two UTF-8 bytes C3 A9 become a single unit: C3 has been skipped, and A9 is written
        // as E9, followed by the zero high byte that the other characters get too.
        utf16 += static_cast<unsigned char>(c) == 0xA9 ? '\xE9' : c;
        utf16 += '\0';
    }
    std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body;
    // ISO-8859-1 has the letter as the single byte E9, so two bytes are replaced by one.
    latin1.replace(latin1.find("\xC3\xA9"), 2, "\xE9");
    // The body does not use the entity declared here: the document type alone must be enough for
    // the scanner to step aside.
    const std::string doctype = HEAD + "<!DOCTYPE worksheet [<!ENTITY e \"\xC3\xA9\">]>" + body;
    for (const std::string& xml : {utf16, latin1, doctype})
    {
        Xlsx_Read_State state;
        Worksheet_Scanner scanner(state);
        std::size_t consumed = 0;
        // The scanner itself just reports that the document is not for it. Doing the parse over
        // with the general parser is the work of Scan_Worksheet_Xml, which the next check goes
        // through.
        EXPECT_EQ(scanner.Scan(xml.data(), xml.size(), true, &consumed),
                  Worksheet_Scanner::SCAN_GENERAL_PARSER);
        EXPECT_EQ(Scanned(xml), utf8);
    }
}

} // namespace
