// The XML elements of written xlsx parts, each exactly as it is written.

#include "format_test_support.h"
#include "sheet/formats/xlsx/xlsx_elements.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <functional>

namespace
{

// Compares the text appended by the xlsx Format_ functions with literal XML, byte for byte,
// without making a package or parsing the result. Two tests are tables of Element_Case, each
// pairing a lambda that makes one call with the text it must add, and Expect_Elements runs them on
// fresh buffers. The column width, comment and note box checks need loops and computed lengths, so
// they stand in tests of their own. One test lowers the shared text limit, so the fixture keeps a
// copy of the limits and puts it back after each test.
struct Element_Case
{
    const char* name;
    std::function<void(std::string&)> write;
    // Holds just what the call adds. The leading '<' that Expect_Elements puts in the buffer is
    // joined on when comparing, so a literal here must not include it.
    const char* expected;
};

void Expect_Elements(const std::vector<Element_Case>& cases)
{
    for (const Element_Case& c : cases)
    {
        // The single character stands for output written earlier: a function that assigned to the
        // buffer or cleared it would lose the '<' and fail the comparison.
        std::string out = "<";
        c.write(out);
        // Each appends after what the buffer holds.
        EXPECT_EQ(out, std::string("<") + c.expected) << c.name;
    }
}

} // namespace

class Xlsx_Elements_Test : public Format_Test
{
protected:
    // Runs even when an assertion ends the test body early, so the lowered text limit cannot reach
    // the tests that follow.
    void TearDown() override
    {
        Get_Spreadsheet_Limits() = saved_limits;
        Format_Test::TearDown();
    }
    // A copy, not a reference. The initialiser runs while the fixture object is built, before the
    // test body, so it holds the limits as they were before the test changed them.
    Spreadsheet_Limits saved_limits = Get_Spreadsheet_Limits();
};

TEST_F(Xlsx_Elements_Test, Worksheet_Elements)
{
    // Format_Dimension_Xml takes counts, not indexes: 26 columns reach Z, so 28 end at AB, and a
    // count of 0 still names the cell A1. A frozen pane of one column and two rows makes B3 the
    // first cell that scrolls, and the same cell is the active one. A string cell holds the number
    // of its shared string, not its text; a style of 0 leaves the s attribute out. Numbers keep 15
    // significant digits, which cuts 1.0 / 3.
    Expect_Elements({
        {"dimension of the widest sheet", [](std::string& o) { Format_Dimension_Xml(o, 16384, 2); },
         "<dimension ref=\"A1:XFD2\"/>"},
        {"dimension", [](std::string& o) { Format_Dimension_Xml(o, 28, 1048576); },
         "<dimension ref=\"A1:AB1048576\"/>"},
        {"dimension without columns", [](std::string& o) { Format_Dimension_Xml(o, 0, 1); },
         "<dimension ref=\"A1:A1\"/>"},
        {"selected sheet view", [](std::string& o) { Format_Sheet_Views_Xml(o, true, false, false); },
         "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"1\" "
         "topLeftCell=\"A2\" "
         "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" "
         "sqref=\"A2\"/></sheetView></sheetViews>"},
        {"row labels and description row",
         [](std::string& o) { Format_Sheet_Views_Xml(o, false, true, true); },
         "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"1\" ySplit=\"2\" topLeftCell=\"B3\" "
         "activePane=\"bottomRight\" state=\"frozen\"/><selection pane=\"bottomRight\" activeCell=\"B3\" "
         "sqref=\"B3\"/></sheetView></sheetViews>"},
        {"sheet format", [](std::string& o) { Format_Sheet_Format_Xml(o); },
         "<sheetFormatPr defaultRowHeight=\"14.4\"/>"},
        {"col", [](std::string& o) { Format_Column_Xml(o, 3, 12); },
         "<col min=\"3\" max=\"3\" width=\"12\" bestFit=\"1\" customWidth=\"1\"/>"},
        {"row", [](std::string& o) { Format_Row_Start_Xml(o, 7, 16384); }, "<row r=\"7\" spans=\"1:16384\">"},
        {"string cell", [](std::string& o) { Format_String_Cell(o, "B2", 4, 0); },
         "<c r=\"B2\" t=\"s\"><v>4</v></c>"},
        {"styled string cell", [](std::string& o) { Format_String_Cell(o, "XFD9", 0, 15); },
         "<c r=\"XFD9\" s=\"15\" t=\"s\"><v>0</v></c>"},
        {"number cell without a column",
         [](std::string& o) { Format_Number_Cell(Xlsx_Write_State(), o, "C3", nullptr, 0, -2.5e-7); },
         "<c r=\"C3\"><v>-2.5e-07</v></c>"},
        {"number cell of 15 digits",
         [](std::string& o) { Format_Number_Cell(Xlsx_Write_State(), o, "A2", nullptr, 0, 1.0 / 3); },
         "<c r=\"A2\"><v>0.333333333333333</v></c>"},
        {"page margins", [](std::string& o) { Format_Page_Margins_Xml(o); },
         "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
         "footer=\"0.3\"/>"},
        {"legacy drawing", [](std::string& o) { Format_Legacy_Drawing_Xml(o); },
         "<legacyDrawing r:id=\"rId1\"/>"},
    });
}

TEST_F(Xlsx_Elements_Test, Column_Widths_Follow_The_Width_And_The_Date_Format)
{
    struct Case
    {
        int32_t width;
        int16_t format;
        int16_t date_format;
        long expected;
    };
    // With a fixed format a width of 10 gives 12, and a width of 0 still gives 10 rather than a
    // column too narrow to see. For dates the date format decides too: the same width of 5 gives
    // 11, 18 or 16. Formats 26 and 27 are neighbours with different results, so they hold that
    // boundary in place.
    const Case cases[] = {
        {10, FORMAT_FIXED, 0, 12}, {0, FORMAT_FIXED, 0, 10},  {5, FORMAT_DATE, 1, 11},
        {5, FORMAT_DATE, 7, 18},   {5, FORMAT_DATE, 26, 18},  {5, FORMAT_DATE, 27, 16},
        {5, FORMAT_DATE, 37, 11},  {20, FORMAT_DATE, 10, 24},
    };
    // One column serves the whole table. The loop overwrites the three fields under test before
    // each call, so no case inherits a value from the one before.
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "W", 1, {1});
    for (const Case& c : cases)
    {
        column->width = c.width;
        column->format = c.format;
        column->date_format = c.date_format;
        EXPECT_EQ(Xlsx_Column_Width(column), c.expected)
            << c.width << " " << c.format << " " << c.date_format;
    }
}

TEST_F(Xlsx_Elements_Test, Comment_Elements_And_Their_Note_Boxes)
{
    std::string comment;
    // Column 2 counts from zero and gives C1, the heading cell of the third column. The line break
    // becomes &#10; and the quotes become entities, though both stand in element text.
    const std::size_t length = Format_Comment_Xml(comment, 2, "a<b \"q\"\n");
    EXPECT_EQ(comment,
              "<comment ref=\"C1\" authorId=\"0\"><text><r><rPr><sz val=\"8\"/><color indexed=\"81\"/>"
              "<rFont val=\"Tahoma\"/><family val=\"2\"/></rPr><t>a&lt;b &quot;q&quot;&#10;</t></r></text>"
              "</comment>");
    // The returned length starts after the opening t tag and runs to the end of the element, so it
    // counts the escaped text and the four closing tags, not the nine characters passed in.
    EXPECT_EQ(length, std::string("a&lt;b &quot;q&quot;&#10;</t></r></text></comment>").size());

    // A label of 300 characters of '&' and 'ü' is cut at twice the text limit between whole
    // entities and characters.
    Get_Spreadsheet_Limits().max_text_length = 90;
    // 100 ampersands of five bytes each once escaped and 200 letters of two bytes make 900 bytes,
    // far past the 180 allowed. One '&' and two letters repeat in nine bytes.
    std::string label;
    for (int i = 0; i < 300; ++i)
        label += i % 3 ? "\xC3\xBC" : "&";
    std::string cut;
    Format_Comment_Xml(cut, 0, label);
    const std::size_t open = cut.find("<t>") + 3;
    const std::size_t close = cut.find("</t>");
    const std::string body = cut.substr(open, close - open);
    // The longest piece is five bytes, so leaving out a last piece that does not fit costs at most
    // four. The lower bound therefore catches a cut that throws away more than it must.
    EXPECT_LE(body.size(), 180u);
    EXPECT_GE(body.size(), 175u);
    // Walks the text one whole piece at a time. A cut inside an entity, such as "&am", or after
    // the first byte of a letter matches neither branch; the loop must then stop, as i would no
    // longer move.
    for (std::size_t i = 0; i < body.size();)
    {
        if (body.compare(i, 5, "&amp;") == 0)
            i += 5;
        else if (body.compare(i, 2, "\xC3\xBC") == 0)
            i += 2;
        else
        {
            ADD_FAILURE() << "a broken piece at " << i << ": " << body.substr(i);
            break;
        }
    }

    struct Box
    {
        std::size_t length;
        long width;
        long height;
    };
    // The pairs stand on both sides of each step: 79 and 80 differ by one in height, while 139 to
    // 140 widens the box from 3 to 5 and drops the height from 6 to 2. From 360 on the size no
    // longer grows, which 5000 shows.
    for (const Box& box : {Box{0, 3, 3}, Box{79, 3, 3}, Box{80, 3, 4}, Box{139, 3, 6}, Box{140, 5, 2},
                           Box{359, 5, 5}, Box{360, 5, 6}, Box{5000, 5, 6}})
    {
        // No case expects 0, so an output that the call leaves unset fails the comparison.
        long width = 0;
        long height = 0;
        Xlsx_Note_Box_Size(box.length, &width, &height);
        EXPECT_EQ(width, box.width) << box.length;
        EXPECT_EQ(height, box.height) << box.length;
    }

    std::string shape;
    // The arguments are the shape's number, its z-index, the column from zero, and the box's width
    // and height. In the anchor the box starts one column right of the commented cell and ends at
    // column plus width, here 0 + 3.
    Format_Note_Shape_Xml(shape, 2049, 1, 0, 3, 3);
    EXPECT_EQ(shape, "<v:shape id=\"_x0000_s2049\" type=\"#_x0000_t202\" style='position:absolute;\r\n"
                     "  margin-left:57pt;margin-top:1.2pt;width:86.4pt;height:54.6pt;z-index:1;\r\n"
                     "  visibility:hidden' fillcolor=\"#ffffe1\" o:insetmode=\"auto\">\r\n"
                     "  <v:fill color2=\"#ffffe1\"/>\r\n"
                     "  <v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>\r\n"
                     "  <v:path o:connecttype=\"none\"/>\r\n"
                     "  <v:textbox style='mso-direction-alt:auto'>\r\n"
                     "   <div style='text-align:left'></div>\r\n"
                     "  </v:textbox>\r\n"
                     "  <x:ClientData ObjectType=\"Note\">\r\n"
                     "   <x:MoveWithCells/>\r\n"
                     "   <x:SizeWithCells/>\r\n"
                     "   <x:Anchor>\r\n"
                     "    1, 7, 0, 2, 3, 71, 3, 21</x:Anchor>\r\n"
                     "   <x:AutoFill>False</x:AutoFill>\r\n"
                     "   <x:Row>0</x:Row>\r\n"
                     "   <x:Column>0</x:Column>\r\n"
                     "  </x:ClientData>\r\n"
                     " </v:shape>");
    // Emptied so that the searches below can match nothing but the second shape.
    shape.clear();
    // Column 4 with a width of 5 starts at 5 and ends at 9, and the height of 6 is the bottom row.
    // The small offsets between these numbers are the same as in the first shape.
    Format_Note_Shape_Xml(shape, 3075, 2, 4, 5, 6);
    EXPECT_NE(shape.find("z-index:2;"), std::string::npos);
    EXPECT_NE(shape.find("    5, 7, 0, 2, 9, 71, 6, 21</x:Anchor>"), std::string::npos);
    EXPECT_NE(shape.find("<x:Column>4</x:Column>"), std::string::npos);
}

TEST_F(Xlsx_Elements_Test, Package_Elements)
{
    // Quotes are escaped in the sheet name, which is an attribute, but left alone in the title,
    // which is element text. A number format gets as many zeros after the point as the decimals
    // asked for, and no point at all for 0. In the xf cases the first flag adds applyNumberFormat,
    // while the second adds applyFont and applyFill together.
    Expect_Elements({
        {"override",
         [](std::string& o)
         {
             Format_Override_Xml(o, "/xl/styles.xml",
                                 "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
         },
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"},
        {"default", [](std::string& o) { Format_Default_Xml(o, "xml", "application/xml"); },
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"},
        {"relationship",
         [](std::string& o)
         {
             // The expected text spells the relationship type out in full instead of using the
             // constant, so a change to XLSX_DOCUMENT_NAMESPACE shows up here.
             Format_Relationship_Xml(o, 6, std::string(XLSX_DOCUMENT_NAMESPACE) + "/sharedStrings",
                                     "sharedStrings.xml");
         },
         "<Relationship Id=\"rId6\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"sharedStrings.xml\"/>"},
        {"number format", [](std::string& o) { Format_Number_Format_Xml(o, 165, 3); },
         "<numFmt numFmtId=\"165\" formatCode=\"0.000\"/>"},
        {"number format of whole numbers", [](std::string& o) { Format_Number_Format_Xml(o, 172, 0); },
         "<numFmt numFmtId=\"172\" formatCode=\"0\"/>"},
        {"default xf", [](std::string& o) { Format_Cell_Format_Xml(o, 0, 0, 0, false, false); },
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"},
        {"number xf", [](std::string& o) { Format_Cell_Format_Xml(o, 15, 0, 0, true, false); },
         "<xf numFmtId=\"15\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"},
        {"coloured xf", [](std::string& o) { Format_Cell_Format_Xml(o, 165, 2, 3, true, true); },
         "<xf numFmtId=\"165\" fontId=\"2\" fillId=\"3\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
         "applyFont=\"1\" applyFill=\"1\"/>"},
        {"sheet", [](std::string& o) { Format_Sheet_Xml(o, "A&B \"q\" <\xC3\xBC>", 2, 7); },
         "<sheet name=\"A&amp;B &quot;q&quot; &lt;\xC3\xBC&gt;\" sheetId=\"2\" r:id=\"rId7\"/>"},
        {"sheet naming its prefix", [](std::string& o) { Format_Sheet_Xml(o, "Data", 4, 9, true); },
         "<sheet xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "name=\"Data\" "
         "sheetId=\"4\" r:id=\"rId9\"/>"},
        {"title", [](std::string& o) { Format_Title_Xml(o, "A&B \"q\""); },
         "<vt:lpstr>A&amp;B \"q\"</vt:lpstr>"},
    });
    // An escaped sheet name stops at 192 bytes, after a whole entity.
    std::string name;
    // 100 ampersands would take 500 bytes. 38 whole entities take 190, and a 39th would end at
    // 195, past the limit of 192, so the name stops two bytes short of it.
    Format_Sheet_Xml(name, std::string(100, '&'), 1, 1);
    EXPECT_EQ(
        name, "<sheet name=\"" +
                  []
                  {
                      std::string entities;
                      for (int i = 0; i < 38; ++i)
                          entities += "&amp;";
                      return entities;
                  }() +
                  "\" sheetId=\"1\" r:id=\"rId1\"/>");
}
