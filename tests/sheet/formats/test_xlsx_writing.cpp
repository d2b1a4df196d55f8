// Writing xlsx packages: the XML of the smallest pieces (cells, fonts, fills, shared strings,
// comments), the style numbering of column kinds and colours, the package parts, the over-size
// limits, and whole packages assembled from the parts that xmllint and openpyxl read back.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/compressed_files.h"
#include "sheet/formats/xlsx/xlsx_package_parts.h"
#include "sheet/formats/xlsx/xlsx_worksheet_part.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/colouring/cell_colouring.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_colours.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <regex>
#include <tuple>
#include <vector>

namespace
{

// Counts occurrences that do not overlap, as the search goes on behind each one found. The piece
// must not be empty, or the search would never move on. Callers give tags with their trailing
// space, so that "<col " does not count "<cols>".
std::size_t Count_Of(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// The text between the first `open` and the next `close` after it.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    // A missing opening or closing text gives an empty string, the same as nothing between them;
    // callers that need content therefore check its size.
    const std::size_t start = text.find(open);
    if (start == std::string::npos)
        return "";
    const std::size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// Tells whether a text is made of whole UTF-8 sequences: the first byte gives the length and the
// bytes after it must have the form 10xxxxxx. For "\xC3\xBC" the first byte gives 2 and 0xBC
// passes. It looks at the structure only, which is what a cut in the wrong place breaks.
bool Valid_Utf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80         ? 1
                                   : (c >> 5) == 6  ? 2
                                   : (c >> 4) == 14 ? 3
                                   : (c >> 3) == 30 ? 4
                                                    : 0;
        // Length 0 means a byte that cannot start a character. The second condition catches a text
        // that ends inside one: a lone 0xC3 wants two bytes and has one.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Runs a shell command and collects its standard output, with the raw pclose status in *status and
// -1 there when no pipe could be opened. Being in an unnamed namespace, it does not clash with
// functions of the same name in other test files.
std::string Run_Command(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    *status = ::pclose(pipe);
    return output;
}

} // namespace

// Fixture for the pieces below a whole save. The member `writing` ties them together: strings and
// style keys are collected into it, sorted there, and then looked up while cells and parts are
// written.
class Xlsx_Writing_Test : public Format_Test
{
protected:
    void TearDown() override
    {
        *Get_Spreadsheet_Options() = Spreadsheet_Options();
        Format_Test::TearDown();
    }

    // Starts another write in the same test: like every write, it has a state of its own.
    void New_Write() { writing = Xlsx_Write_State(); }

    // Collects the sheet's strings and style keys as a writer does, then writes it.
    Xlsx_Worksheet Worksheet(Sheet* sheet, long* references = nullptr, bool extra_row = false)
    {
        // The order matters. Cells refer to strings and styles by their number, and the numbers
        // are settled only once everything has been collected and sorted; a worksheet written
        // earlier would point at other entries.
        Xlsx_Worksheet_Request request;
        request.sheet = sheet;
        request.extra_row = extra_row;
        Collect_Sheet_Style_Keys(writing, sheet);
        const long count = Collect_Xlsx_Strings(writing, request);
        // The count includes repeated texts, unlike the size of the shared string list. Tests that
        // build the shared strings part pass it on as the part's count.
        if (references)
            *references = count;
        Sort_Shared_Strings(writing);
        Sort_Style_Keys(writing);
        Xlsx_Worksheet out;
        EXPECT_EQ(Write_Xlsx_Worksheet(writing, request, &out), 1);
        return out;
    }

    // Takes the number of rows from the values, so columns of different lengths can be put on one
    // sheet, as the symmetric matrix test does.
    Column* Add_Numbers(Sheet* sheet, const char* name, const std::vector<double>& values)
    {
        return Add_Column(sheet, COLUMN_VARIATE, name, static_cast<int32_t>(values.size()), values);
    }

    // The temporary stream is closed at the end of its statement, so the file is complete when the
    // path is returned to a caller that starts a program on it. Binary mode keeps the bytes as
    // given.
    std::string Write_File(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The state of the write under way: the shared strings and style keys Worksheet collects.
    Xlsx_Write_State writing;
};

// Colours are 0xRRGGBB. One that the palette has is written by its index, such as 2 for 0xFF0000;
// another is written as rgb with FF in front and leading zeros kept, so 0x00ABCD becomes FF00ABCD.
TEST_F(Xlsx_Writing_Test, Fonts_And_Fills_Use_The_Palette_Index_When_There_Is_One)
{
    struct Case
    {
        uint32_t colour;
        const char* font;
        const char* fill;
    };
    const Case cases[] = {
        {0x808080, "<color indexed=\"23\"/>", "<fgColor indexed=\"23\"/>"},
        {0x000080, "<color indexed=\"18\"/>", "<fgColor indexed=\"18\"/>"},
        {0xFF0000, "<color indexed=\"2\"/>", "<fgColor indexed=\"2\"/>"},
        {0xFFFFFF, "<color indexed=\"1\"/>", "<fgColor indexed=\"1\"/>"},
        {0x123456, "<color rgb=\"FF123456\"/>", "<fgColor rgb=\"FF123456\"/>"},
        {0x00ABCD, "<color rgb=\"FF00ABCD\"/>", "<fgColor rgb=\"FF00ABCD\"/>"},
    };
    for (const Case& c : cases)
    {
        std::string font;
        std::string fill;
        Format_Font_Xml(font, c.colour);
        Format_Fill_Xml(fill, c.colour);
        EXPECT_EQ(font, std::string("<font><sz val=\"11\"/>") + c.font +
                            "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>")
            << std::hex << c.colour;
        EXPECT_EQ(fill, std::string("<fill><patternFill patternType=\"solid\">") + c.fill +
                            "<bgColor indexed=\"64\"/></patternFill></fill>")
            << std::hex << c.colour;
    }
}

TEST_F(Xlsx_Writing_Test, Texts_Are_Escaped_And_Cut_Only_Between_Characters)
{
    std::string item;
    // The control character 0x01 comes out as a space. The literal is split because "\x01d" would
    // be read as one longer hexadecimal escape.
    EXPECT_EQ(Format_Shared_String_Item(item, "a<b & c>\x01"
                                              "d"),
              1);
    EXPECT_EQ(item, "<si><t>a&lt;b &amp; c&gt; d</t></si>");
    // A null text adds no item and is told by the return value 0, so that a caller counting items
    // does not count it.
    EXPECT_EQ(Format_Shared_String_Item(item, nullptr), 0);

    // UTF-8 stays; a byte that is no UTF-8 is a Windows-1252 character.
    std::string text;
    // 0x80 and 0xE9 do not form UTF-8 here, so they become the euro sign and é, while the valid ö
    // before them keeps its two bytes. The last argument asks for quotes to be escaped as well.
    Append_Escaped(text, "H\xC3\xB6he \x80 \xE9 \"q\"", 100, true);
    EXPECT_EQ(text, "H\xC3\xB6he \xE2\x82\xAC \xC3\xA9 &quot;q&quot;");

    // Every cut of "&ü" repeated ends on a whole entity and a whole character.
    std::string long_label;
    // "&" takes five bytes once escaped and "ü" two, so the limits from 0 to 39 fall at many
    // different places inside an entity or a character.
    for (int i = 0; i < 150; ++i)
        long_label += i % 2 ? "\xC3\xBC" : "&";
    for (std::size_t limit = 0; limit < 40; ++limit)
    {
        std::string cut;
        const std::size_t written = Append_Escaped(cut, long_label, limit, false);
        EXPECT_LE(written, limit);
        // The cut may stop short of the limit by less than one whole piece. With limit 11, "&amp;"
        // and "ü" make 7 bytes and the next "&amp;" would make 12, so 7 are written.
        EXPECT_GE(written + 5, limit);
        EXPECT_TRUE(Valid_Utf8(cut)) << limit;
        // regex_match has to cover the whole text, so a broken entity at the end, such as "&am",
        // fails here though it is valid UTF-8.
        EXPECT_TRUE(std::regex_match(cut, std::regex("((&amp;)|(\xC3\xBC))*"))) << limit << ": " << cut;
    }
}

TEST_F(Xlsx_Writing_Test, Shared_Strings_Sort_By_Signed_Bytes_And_Keep_One_Of_Each)
{
    // Covers a repeated text, an empty one, upper and lower case, and bytes above 127. Bytes
    // compare as signed, so 0xC3 counts as -61 and comes before the letters.
    Sheet* sheet = New_Sheet();
    Add_Texts(sheet, "T", {"Beta", "alpha", "Beta", "", "\xC3\xA9t\xC3\xA9"});
    long references = 0;
    Worksheet(sheet, &references);
    // The heading and four texts; the empty cell is no reference.
    EXPECT_EQ(references, 5);
    const std::vector<const char*>& list = writing.shared_strings;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[0], "\xC3\xA9t\xC3\xA9"); // bytes above 127 sort first
    EXPECT_STREQ(list[1], "Beta");
    EXPECT_STREQ(list[2], "T");
    EXPECT_STREQ(list[3], "alpha");
    // The lookup gives the position in the sorted list, which is the number a cell carries. "Bet"
    // must not match "Beta", and a null text is simply not found.
    EXPECT_EQ(Find_Shared_String(writing, "alpha"), 3);
    EXPECT_EQ(Find_Shared_String(writing, "Bet"), -1);
    EXPECT_EQ(Find_Shared_String(writing, nullptr), -1);
    const std::string part = Xlsx_Shared_Strings(writing, references);
    EXPECT_NE(
        part.find("count=\"5\" uniqueCount=\"4\"><si><t>\xC3\xA9t\xC3\xA9</t></si><si><t>Beta</t></si>"),
        std::string::npos);

    // This lookup returns the entry of a parallel array instead of the position: "alpha" is at
    // position 1, so the answer is 8. The list has to be in the order of Compare_Strings, capitals
    // before lower case, for the search to work.
    const char* sorted[] = {"Beta", "alpha", "b"};
    const long numbers[] = {7, 8, 9};
    EXPECT_EQ(Find_Sorted_String("alpha", sorted, 3, numbers), 8);
    EXPECT_EQ(Find_Sorted_String("c", sorted, 3, numbers), -1);
    // When one text begins with the other, the shorter sorts first. The results are exactly -1 and
    // 1, not just negative and positive.
    EXPECT_EQ(Compare_Strings("ab", "abc"), -1);
    EXPECT_EQ(Compare_Strings("abc", "ab"), 1);
    EXPECT_EQ(Compare_Strings("\x80", "a"), -1);
    // The same orders as qsort comparators.
    const char* texts[] = {"b", "alpha", "\x80", "Beta", "ab"};
    // qsort hands over pointers to the elements, here pointers to char pointers, which is why this
    // comparator is separate from Compare_Strings.
    std::qsort(texts, 5, sizeof texts[0], Compare_String_Pointers);
    EXPECT_EQ(std::vector<std::string>(texts, texts + 5),
              (std::vector<std::string>{"\x80", "Beta", "ab", "alpha", "b"}));
    // The extremes are included because a comparator that subtracted its arguments would overflow
    // on them. The smallest value is written as -2147483647 - 1, since 2147483648 does not fit an
    // int32_t.
    int32_t ints[] = {3, -2, 2147483647, 0, -2147483647 - 1, 3};
    std::qsort(ints, 6, sizeof ints[0], Compare_Ints);
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 6),
              (std::vector<int32_t>{-2147483647 - 1, -2, 0, 3, 3, 2147483647}));
}

TEST_F(Xlsx_Writing_Test, Shared_Strings_Handed_Over_In_Pieces_Make_The_Whole_Part)
{
    // Enough texts that the part is handed over in more than one piece, each with an "&" so that
    // escaping takes place in every item but the heading.
    Sheet* sheet = New_Sheet();
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back("text & number " + std::to_string(i));
    Add_Texts(sheet, "T", texts);
    long references = 0;
    Worksheet(sheet, &references);
    const std::string whole = Xlsx_Shared_Strings(writing, references);

    std::string joined;
    long pieces = 0;
    EXPECT_EQ(Write_Xlsx_Shared_Strings(writing, references,
                                        [&](std::string_view piece)
                                        {
                                            joined.append(piece);
                                            ++pieces;
                                            return true;
                                        }),
              1);
    EXPECT_EQ(joined, whole);
    // Without this the test would also pass if the whole part came in a single piece, and the
    // failing sink below would never reach its second call.
    EXPECT_GT(pieces, 1);
    EXPECT_NE(whole.find("count=\"3001\" uniqueCount=\"3001\""), std::string::npos);
    // By bytes "999" comes after "2999" and "998", and the heading "T" comes before the lower-case
    // texts, so this item closes the part. The heading also makes the count 3001 and not 3000.
    EXPECT_NE(whole.find("<si><t>text &amp; number 999</t></si></sst>"),
              std::string::npos); // sorted by bytes

    // A sink that fails stops the part there and the failure is told.
    long taken = 0;
    // The sink accepts the first piece and refuses the second. That taken stays at 2 shows that no
    // further piece was offered after the refusal.
    EXPECT_EQ(Write_Xlsx_Shared_Strings(writing, references, [&](std::string_view) { return ++taken < 2; }),
              0);
    EXPECT_EQ(taken, 2);
}

// A text column's cells may share one text (a reader keeps repeated texts once) or hold equal
// texts of their own; a factor's label may be empty. Each cell must get the number of its text.
TEST_F(Xlsx_Writing_Test, Cells_Get_The_Number_Of_Their_Text_However_Texts_Are_Shared)
{
    Sheet* sheet = New_Sheet();
    Column* notes = Add_Texts(sheet, "Note", {"b", "b", "x", "a", "b", "x", "", "x", "c"});
    Add_Factor(sheet, "Site", {1, 2, 3, 2, 1, 3, 3, 1, 2}, {"north", "", "b"});
    Give_Row_Records(sheet);
    // The third, sixth and eighth cells take the second cell's text itself; the first and the
    // fifth hold a "b" of their own.
    std::vector<Cell_Node*> nodes;
    // Collects the cells in row order, so that nodes[i] is the cell written to worksheet row i +
    // 2.
    for (Cell_Node* node = notes->value_first; node; node = node->next)
        nodes.push_back(node);
    ASSERT_EQ(nodes.size(), 9u);
    // The original pointers are kept because the loop below overwrites three of them; without this
    // list the texts of those cells could not be given back.
    std::vector<char*> own;
    for (Cell_Node* node : nodes)
        own.push_back(node->value.text);
    // These three cells held "x" and now point at the "b" of the second cell. The column then
    // reads b, b, b, a, b, b, empty, b, c, with equal texts both under one pointer and under
    // several.
    for (const std::size_t i : {2u, 5u, 7u})
        nodes[i]->value.text = nodes[1]->value.text;

    long references = 0;
    const std::string text = Worksheet(sheet, &references).text;
    // Each cell gets its own text back before anything is checked, so the sheet does not stay with
    // several cells on one pointer.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->value.text = own[i];

    // Two headings, eight texts and the labels of the six rows not at the empty label.
    EXPECT_EQ(references, 2 + 8 + 6);
    const std::vector<std::string> expected_notes = {"b", "b", "b", "a", "b", "b", "", "b", "c"};
    const std::vector<std::string> expected_sites = {"north", "", "b", "", "north", "b", "b", "north", ""};
    for (std::size_t i = 0; i < expected_notes.size(); ++i)
    {
        const std::string row = std::to_string(i + 2);
        for (const auto& [letter, wanted] :
             {std::pair<std::string, std::string>{"A", expected_notes[i]}, {"B", expected_sites[i]}})
        {
            const std::string start = "<c r=\"" + letter + row + "\"";
            if (wanted.empty())
            {
                // An empty text or label gets no cell at all, not a cell that refers to an empty
                // string.
                EXPECT_EQ(text.find(start), std::string::npos) << letter << row;
                continue;
            }
            // The expected number is looked up and not fixed, as it depends on the sort order. A
            // "b" in the notes and a "b" that is a factor label lead to the same entry.
            const std::string number = std::to_string(Find_Shared_String(writing, wanted.c_str()));
            EXPECT_NE(text.find(start + " t=\"s\"><v>" + number + "</v>"), std::string::npos)
                << letter << row;
        }
    }
}

TEST_F(Xlsx_Writing_Test, Column_Kinds_Give_Their_Styles_And_Heading_Markers)
{
    Sheet* sheet = New_Sheet();
    // One column of each kind side by side, so that column letters A to F stand for the six
    // styles. Three decimals give style 4; twelve give style 10, as the custom number formats end
    // at nine decimals.
    Column* three = Add_Numbers(sheet, "Three", {1.25});
    three->format = FORMAT_FIXED;
    three->decimals = 3;
    Column* twelve = Add_Numbers(sheet, "Twelve", {2.5});
    twelve->format = FORMAT_FIXED;
    twelve->decimals = 12;
    Column* date = Add_Dates(sheet, "Sown", {EXCEL_DAY_ZERO + 45000}, 1);
    // In this column the day EXCEL_DAY_ZERO + 45000 becomes the serial number 45000, whereas the
    // time 0.5 in the next column is already the fraction of a day that Excel expects.
    date->date_format = 1;
    Column* time = Add_Dates(sheet, "Clock", {0.5}, 1);
    time->date_format = 37;
    Add_Texts(sheet, "Note", {"x"});
    Column* general = Add_Numbers(sheet, "Plain", {3});
    Give_Row_Records(sheet);

    const std::string text = Worksheet(sheet).text;
    EXPECT_NE(text.find("<c r=\"A2\" s=\"4\"><v>1.25</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"B2\" s=\"10\"><v>2.5</v></c>"), std::string::npos);
    // Engine day numbers become Excel serial numbers; times stay as they are.
    EXPECT_NE(text.find("<c r=\"C2\" s=\"11\"><v>45000</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"D2\" s=\"12\"><v>0.5</v></c>"), std::string::npos);
    // The string's number depends on the sorting, so the pattern accepts any. What it does fix is
    // that a text cell has no style attribute.
    EXPECT_TRUE(std::regex_search(text, std::regex("<c r=\"E2\" t=\"s\"><v>[0-9]+</v></c>")));
    EXPECT_NE(text.find("<c r=\"F2\"><v>3</v></c>"), std::string::npos);
    // Dates and times are both plain numbers in the cells, so the headings are marked with :D and
    // :T to tell which is which.
    EXPECT_NE(Find_Shared_String(writing, "Sown:D"), -1);
    EXPECT_NE(Find_Shared_String(writing, "Clock:T"), -1);
    EXPECT_EQ(Column_Style_Category(writing, general), STYLE_NONE);
    EXPECT_EQ(Column_Style_Category(writing, nullptr), STYLE_NONE);
    // Format numbers start at 164 for one decimal. Two decimals have a built-in format and take no
    // number of their own, so three decimals get 165.
    EXPECT_EQ(Xlsx_Number_Format_Id(3), 165);

    std::string cell;
    // Without a column there is no style to look up, so the cell has just its reference and value.
    // The small number checks that the exponent form is kept.
    Format_Number_Cell(writing, cell, "Z9", nullptr, 0, 1e-20);
    EXPECT_EQ(cell, "<c r=\"Z9\"><v>1e-20</v></c>");
}

// Number cells are written as "%.15g" writes them, the text stored files have always held, but
// mostly without printf: the cases below stand on both sides of every way the text is made.
TEST_F(Xlsx_Writing_Test, Number_Cells_Hold_The_Value_To_Fifteen_Significant_Digits)
{
    // Writes one number cell and returns what stands between <v> and </v>. With a null column no
    // style attribute appears, so the text around the value is fixed and can be cut off by length.
    const auto value_text = [this](double value)
    {
        std::string cell;
        Format_Number_Cell(writing, cell, "A1", nullptr, 0, value);
        const std::string open = "<c r=\"A1\"><v>";
        const std::string close = "</v></c>";
        EXPECT_EQ(cell.compare(0, open.size(), open), 0) << cell;
        return cell.substr(open.size(), cell.size() - open.size() - close.size());
    };
    // The cases sit on the edges of %.15g. 999999999999999 has 15 digits and stays as it is, while
    // 1e15 turns to the exponent form. 0.00012 stays decimal and 1.5e-5 does not. 0.1 + 0.2 rounds
    // to 0.3, and negative zero keeps its sign.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0"},
        {-0.0, "-0"},
        {158, "158"},
        {-45451, "-45451"},
        {999999999999999, "999999999999999"},
        {1e15, "1e+15"},
        {6.09, "6.09"},
        {-0.8168, "-0.8168"},
        {43.53, "43.53"},
        {0.1 + 0.2, "0.3"},
        {100.5, "100.5"},
        {0.001, "0.001"},
        {0.00012, "0.00012"},
        {1.5e-5, "1.5e-05"},
        {123456789012345.6, "123456789012346"},
        {12345.678901234567, "12345.6789012346"},
        {2.0 / 3, "0.666666666666667"},
        {1e300, "1e+300"},
        {5e-324, "4.94065645841247e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(value_text(value), text) << text;

    // Decimals of every length and size, their neighbouring doubles, and arbitrary bit patterns.
    const auto printf_text = [](double value)
    {
        // The longest text of this format is about 22 characters, such as -1.23456789012345e-308,
        // so the buffer has room to spare.
        char piece[48];
        std::snprintf(piece, sizeof piece, "%.15g", value);
        return std::string(piece);
    };
    // An xorshift generator with a fixed start, so a failing value turns up again on the next run.
    // The state must not be 0, as it would then stay 0.
    uint64_t state = 88172645463325252ull;
    const auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int decimals = 0; decimals <= 17; ++decimals)
        for (int i = 0; i < 2000; ++i)
        {
            // The remainder is taken before the shift. That gives up to 16 digits, shortened by 0
            // to 39 bits, so numbers from about five digits upwards occur along with full-length
            // ones.
            const double digits = static_cast<double>(next() % 10000000000000000ull >> (i % 40));
            const double value = (i % 2 ? -1 : 1) * digits / std::pow(10.0, decimals);
            // Neighbouring doubles lie next to a short decimal without being equal to it. A
            // shortcut that treats them as that decimal must still round to the same 15 digits as
            // printf.
            for (const double v : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)})
                ASSERT_EQ(value_text(v), printf_text(v)) << std::hexfloat << v;
        }
    for (int i = 0; i < 100000; ++i)
    {
        // Random bits also give infinities, subnormal numbers and NaN. Comparing the texts works
        // for NaN as well, where comparing the numbers would not. memcpy is the defined way to
        // read the bits as a double.
        const uint64_t bits = next();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(value_text(value), printf_text(value)) << std::hexfloat << value;
    }
}

TEST_F(Xlsx_Writing_Test, Dates_Before_1900_Are_Written_As_Numbers_Without_A_Format)
{
    Sheet* sheet = New_Sheet();
    // The first day lies before Excel's range and the second within it. The whole column is
    // treated alike: both cells are written as engine day numbers without a style, 109502 and
    // 109517, and so 15 apart like the days themselves.
    Column* old = Add_Dates(sheet, "Old", {EXCEL_DAY_ZERO - 10, EXCEL_DAY_ZERO + 5}, 1);
    old->date_format = 1;
    Give_Row_Records(sheet);
    const std::string text = Worksheet(sheet).text;
    EXPECT_EQ(writing.old_dates_found, 1);
    EXPECT_NE(text.find("<c r=\"A2\"><v>109502</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"A3\"><v>109517</v></c>"), std::string::npos);
    // That the column is written without a format is remembered in the write state and not on the
    // column, so with a fresh state the same column is an ordinary date column again.
    New_Write();
    EXPECT_EQ(Is_Dateless_Column(writing, old), 0);
    EXPECT_EQ(Column_Style_Category(writing, old), STYLE_DATE);
}

TEST_F(Xlsx_Writing_Test, Factor_Comments_Carry_Labels_And_Levels_In_List_Syntax)
{
    Sheet* sheet = New_Sheet();
    // A factor without labels shown by ordinals: its cells hold 1, 3, 2, and the level values 10,
    // 20, 30 appear in the comment alone.
    Column* numbered = Add_Column(sheet, COLUMN_FACTOR, "Rate", 3, {1, 3, 2});
    numbered->nlevels = 3;
    ASSERT_EQ(Install_Level_Values(numbered, {10, 20, 30}), 1);
    numbered->level_display = LEVELS_ORDINALS;
    // The labels cover the quoting rules: a comma or an apostrophe puts the label in quotes, an
    // apostrophe inside is doubled, and a plain word stays bare.
    Column* labelled = Add_Factor(sheet, "Site", {2, 1, 3}, {"a,b", "it's", "plain"});
    labelled->level_display = LEVELS_ORDINALS; // written by label all the same
    ASSERT_EQ(Install_Level_Values(labelled, {1, 2, 5}), 1);
    Column* described = Add_Numbers(sheet, "Yield", {1, 2, 3});
    std::snprintf(described->description, DESCRIPTION_SIZE, "%s", "t/ha \"dry\"");
    Column* skipped = Add_Numbers(sheet, "Skip", {1, 2, 3});
    // A description that itself contains the !( of a level list gives no comment, as the comment
    // of a heading is also the place where a factor's levels are written.
    std::snprintf(skipped->description, DESCRIPTION_SIZE, "%s", "has !(1,2)");
    Give_Row_Records(sheet);

    // With the third argument false the line of level values is left out and the labels stay. With
    // the second one true a description gives no comment.
    EXPECT_EQ(Xlsx_Heading_Comment(numbered, false, true), "!(10,20,30)");
    EXPECT_EQ(Xlsx_Heading_Comment(labelled, false, true), "!T('a,b','it''s',plain)\n!(1,2,5)");
    EXPECT_EQ(Xlsx_Heading_Comment(labelled, false, false), "!T('a,b','it''s',plain)");
    EXPECT_EQ(Xlsx_Heading_Comment(described, false, true), "t/ha \"dry\"");
    EXPECT_EQ(Xlsx_Heading_Comment(described, true, true), "");
    EXPECT_EQ(Xlsx_Heading_Comment(skipped, false, true), "");

    const Xlsx_Worksheet sheet_part = Worksheet(sheet);
    // Rate, Site and Yield have comments; Skip has none because of its description.
    EXPECT_EQ(sheet_part.comment_count, 3);
    const std::string& text = sheet_part.text;
    EXPECT_NE(text.find("<c r=\"A2\"><v>1</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"A3\"><v>3</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"A4\"><v>2</v></c>"), std::string::npos);
    // Row 2 has code 2, whose label is "it's". The label is written although the column is set to
    // show ordinals, and the setting is checked again below to be unchanged after the write.
    EXPECT_NE(text.find("<c r=\"B2\" t=\"s\"><v>" + std::to_string(Find_Shared_String(writing, "it's")) +
                        "</v></c>"),
              std::string::npos);
    EXPECT_NE(text.find("<legacyDrawing r:id=\"rId1\"/></worksheet>"), std::string::npos);
    EXPECT_EQ(labelled->level_display, LEVELS_ORDINALS);

    Xlsx_Worksheet_Request request;
    request.sheet = sheet;
    Xlsx_Comment_Parts parts;
    // Sheet 2, comment part 1, shape numbers from 2049. The part number counts sheets that have
    // comments and can differ from the sheet number, so the relationships lead to comments1.xml.
    // Three comments take the shapes 2049 to 2051.
    ASSERT_EQ(Write_Xlsx_Comment_Parts(request, 2, 1, 2049, &parts), 1);
    EXPECT_NE(
        parts.comments.find("<comment ref=\"A1\" authorId=\"0\"><text><r><rPr><sz val=\"8\"/><color "
                            "indexed=\"81\"/><rFont val=\"Tahoma\"/><family val=\"2\"/></rPr><t>!(10,20,30)"
                            "</t></r></text></comment>"),
        std::string::npos);
    EXPECT_NE(parts.comments.find("<t>t/ha &quot;dry&quot;</t>"), std::string::npos);
    EXPECT_EQ(Count_Of(parts.comments, "<comment "), 3u);
    EXPECT_EQ(Count_Of(parts.drawing, "<v:shape "), 3u);
    EXPECT_NE(parts.drawing.find("id=\"_x0000_s2049\""), std::string::npos);
    EXPECT_NE(parts.drawing.find("id=\"_x0000_s2051\""), std::string::npos);
    EXPECT_NE(parts.drawing.find("z-index:3;"), std::string::npos);
    // A short comment: a box from the next column over three columns and three rows.
    EXPECT_NE(parts.drawing.find("<x:Anchor>\r\n    1, 7, 0, 2, 3, 71, 3, 21</x:Anchor>"), std::string::npos);
    // rId1 is what the worksheet's legacyDrawing element refers to, so that identifier has to be
    // free for the drawing; the comments take rId2.
    EXPECT_NE(
        parts.relationships.find("<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                                 "officeDocument/2006/relationships/comments\" Target=\"../comments1.xml\"/>"
                                 "<Relationship Id=\"rId1\""),
        std::string::npos);
}

TEST_F(Xlsx_Writing_Test, Colour_Keys_Number_The_Styles_After_The_Fourteen_Built_In_Ones)
{
    // A sheet without colours shows the fixed part of the styles: 14 cell styles, numbered 0 to
    // 13, and two fonts.
    Sheet* plain = New_Sheet();
    Add_Numbers(plain, "X", {1});
    Give_Row_Records(plain);
    Worksheet(plain);
    const std::string fixed = Xlsx_Styles(writing);
    EXPECT_NE(fixed.find("<cellXfs count=\"14\">"), std::string::npos);
    // 164 to 171: 1 and 3 to 9 decimals, the fixed categories without a built-in format.
    EXPECT_NE(
        fixed.find(
            "<numFmts count=\"8\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" "
            "formatCode=\"0.000\"/><numFmt numFmtId=\"166\" formatCode=\"0.0000\"/><numFmt "
            "numFmtId=\"167\" formatCode=\"0.00000\"/><numFmt numFmtId=\"168\" formatCode=\"0.000000\"/>"
            "<numFmt numFmtId=\"169\" formatCode=\"0.0000000\"/><numFmt numFmtId=\"170\" "
            "formatCode=\"0.00000000\"/><numFmt numFmtId=\"171\" formatCode=\"0.000000000\"/></numFmts>"),
        std::string::npos)
        << fixed;
    EXPECT_NE(fixed.find("<fonts count=\"2\">"), std::string::npos);
    EXPECT_NE(fixed.find("<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                         "applyNumberFormat=\"1\"/>"),
              std::string::npos);
    // A fresh state, so that the strings and style keys of the plain sheet do not shift the
    // numbers expected below.
    New_Write();

    Sheet* sheet = New_Sheet();
    Column* red = Add_Numbers(sheet, "Red", {1, 2});
    // A colour for the whole column reaches both of its cells, whereas Set_Cell_Colour below
    // changes just the second cell of the other column; B2 therefore stays without a style.
    red->column_text_colour = 0xFF0000;
    Column* cells = Add_Numbers(sheet, "Cells", {3, 4});
    Give_Row_Records(sheet);
    ASSERT_EQ(Set_Cell_Colour(cells, 1, 0, 0x123456), 1);
    const std::string text = Worksheet(sheet).text;
    ASSERT_EQ(writing.colours_used, 1);
    // The first colour key follows the built-in styles as number 14. Keys are ordered by fill and
    // then by font, so red text without a fill comes before the cell filled with 0x123456, which
    // gets 15.
    EXPECT_NE(text.find("<c r=\"A2\" s=\"14\"><v>1</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"B2\"><v>3</v></c>"), std::string::npos);
    EXPECT_NE(text.find("<c r=\"B3\" s=\"15\"><v>4</v></c>"), std::string::npos);
    const std::string styles = Xlsx_Styles(writing);
    // Two keys make 16 cell styles. One adds a font and the other a fill, and each of these lists
    // already has two entries, so both new ones have the id 2.
    EXPECT_NE(styles.find("<cellXfs count=\"16\">"), std::string::npos);
    EXPECT_NE(styles.find("<fonts count=\"3\">"), std::string::npos);
    EXPECT_NE(styles.find("<fills count=\"3\">"), std::string::npos);
    EXPECT_NE(styles.find(
                  "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                  "applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\"/><xf numFmtId=\"0\" fontId=\"0\" "
                  "fillId=\"2\""),
              std::string::npos);
}

// Conditional-format rules and colour scales are saved as cell colours when the options say so:
// the rule's colour as the fill (or the font when the sheet colours the text, a fill equal to it
// then inverted), the scale's colour as the fill, a cell-colour entry's -1 keeping a colour.
TEST_F(Xlsx_Writing_Test, Conditional_Colours_And_Colour_Scales_Become_Style_Keys)
{
    using Key = std::tuple<uint32_t, uint32_t, int>;
    // Flattens the collected keys to tuples of font colour, fill colour and category in their
    // stored order, which lets a test compare content and order at once.
    const auto keys = [this]
    {
        std::vector<Key> out;
        for (const Style_Key& key : writing.style_keys)
            out.emplace_back(key.font_colour, key.fill_colour, key.category);
        return out;
    };
    // Puts a two-colour scale from 0 to 10 on a column. In the cases below 0 and 10 get the end
    // colours, while 5, halfway between them, gets no style.
    const auto scaled = [](Column* column)
    {
        column->scale_palette = 5; // two colours: 0x5050FF at the low end, 0xC81E1E at the high one
        column->scale_low = 0;
        column->scale_high = 10;
        column->scale_intensity = 1;
    };
    // One setting of the two save options, with the style keys it must produce, in order, and
    // pieces of the worksheet that must appear. The position of a key plus 14 is the style number
    // in the cells.
    struct Case
    {
        int16_t save_format;
        int16_t save_maps;
        std::vector<Key> keys;
        std::vector<const char*> cells;
    };
    // The rule fills 5 and 10, and the cell colour makes the text of 10 blue. With the rules saved
    // and the maps not, column Z stays plain. With the maps saved but not the rules, Z stays plain
    // too and just the blue text is left, so the scales need both options.
    const Case cases[] = {
        {1,
         1,
         {{0, 0x00FF00, -1}, {0x0000FF, 0x00FF00, -1}, {0, 0x5050FF, -1}, {0, 0xC81E1E, -1}},
         {"<c r=\"A2\"><v>1</v></c>", "<c r=\"A3\" s=\"14\"><v>5</v></c>",
          "<c r=\"A4\" s=\"15\"><v>10</v></c>", "<c r=\"B2\" s=\"16\"><v>0</v></c>",
          "<c r=\"B3\"><v>5</v></c>", "<c r=\"B4\" s=\"17\"><v>10</v></c>", "<c r=\"C2\" t=\"s\">"}},
        {1,
         0,
         {{0, 0x00FF00, -1}, {0x0000FF, 0x00FF00, -1}},
         {"<c r=\"A3\" s=\"14\"><v>5</v></c>", "<c r=\"A4\" s=\"15\"><v>10</v></c>",
          "<c r=\"B2\"><v>0</v></c>", "<c r=\"B4\"><v>10</v></c>"}},
        {0,
         1,
         {{0x0000FF, 0, -1}},
         {"<c r=\"A3\"><v>5</v></c>", "<c r=\"A4\" s=\"14\"><v>10</v></c>", "<c r=\"B2\"><v>0</v></c>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.save_format) + std::to_string(c.save_maps));
        New_Write();
        Get_Spreadsheet_Options()->save_conditional_format = c.save_format;
        Get_Spreadsheet_Options()->save_conditional_maps = c.save_maps;
        Sheet* sheet = New_Sheet();
        // With the rule "greater than 4" the value 1 stays plain, and 5 and 10 are filled with
        // 0x00FF00.
        Column* ruled = Add_Numbers(sheet, "Y", {1, 5, 10});
        ruled->has_conditional_format = 1;
        ruled->condition_kinds[0] = CONDITION_GREATER;
        ruled->condition_values[0] = 4;
        ruled->condition_colours[0] = 0x00FF00;
        scaled(Add_Numbers(sheet, "Z", {0, 5, 10}));
        // A text column has no conditional colours, whatever it holds.
        Column* text = Add_Texts(sheet, "T", {"7", "8", "9"});
        text->has_conditional_format = 1;
        text->condition_kinds[0] = CONDITION_GREATER;
        text->condition_colours[0] = 0xFF0000;
        Give_Row_Records(sheet);
        // The font colour is set for the third cell and -1 is given for the fill, so the rule's
        // fill stays: the key pairs 0x0000FF with 0x00FF00. Were the fill replaced, one key fewer
        // would share that colour.
        ASSERT_EQ(Set_Cell_Colour(ruled, 2, 0x0000FF, -1), 1);
        const std::string written = Worksheet(sheet).text;
        EXPECT_EQ(keys(), c.keys);
        for (const char* cell : c.cells)
            EXPECT_NE(written.find(cell), std::string::npos) << cell;
        // The text column has a rule as well, so the absence of a style attribute on its first
        // cell is checked by itself.
        EXPECT_EQ(written.find("<c r=\"C2\" s="), std::string::npos);
    }
    // The full case's styles: one font, three fills in colour order, one xf per key.
    New_Write();
    *Get_Spreadsheet_Options() = Spreadsheet_Options();
    // The options are back at their defaults here, under which rules and scales are both saved.
    // One cell of each gives two new fills behind the two fixed ones and two cell styles behind
    // the 14.
    Sheet* again = New_Sheet();
    Column* ruled = Add_Numbers(again, "Y", {5});
    ruled->has_conditional_format = 1;
    ruled->condition_kinds[0] = CONDITION_GREATER;
    ruled->condition_values[0] = 4;
    ruled->condition_colours[0] = 0x00FF00;
    scaled(Add_Numbers(again, "Z", {0}));
    Give_Row_Records(again);
    Worksheet(again);
    const std::string styles = Xlsx_Styles(writing);
    // 0x00FF00 is in the palette and is written as index 3; 0x5050FF is not and is written as rgb.
    // The order of the fills is the order of the keys, so the first new fill has the id 2.
    EXPECT_NE(
        styles.find("<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
                    "patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\"><fgColor "
                    "indexed=\"3\"/><bgColor indexed=\"64\"/></patternFill></fill><fill><patternFill "
                    "patternType=\"solid\"><fgColor rgb=\"FF5050FF\"/><bgColor indexed=\"64\"/></patternFill>"
                    "</fill></fills>"),
        std::string::npos)
        << styles;
    EXPECT_NE(styles.find("<cellXfs count=\"16\">"), std::string::npos);
    EXPECT_NE(
        styles.find(
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
            "applyFont=\"1\" applyFill=\"1\"/><xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\""),
        std::string::npos);

    // A sheet that colours the text: the rule's colour is the font, and a scale fill of the same
    // colour is inverted.
    New_Write();
    // The value 10 meets the rule, whose colour goes to the text, and also the top of the scale,
    // whose colour goes to the fill. Both are 0xC81E1E, which would hide the number, so the fill
    // becomes 0xFFFFFF - 0xC81E1E = 0x37E1E1.
    Sheet* text_mode = New_Sheet();
    text_mode->colour_text = 1;
    Column* both = Add_Numbers(text_mode, "W", {10, 1});
    scaled(both);
    both->has_conditional_format = 1;
    both->condition_kinds[0] = CONDITION_EQUAL;
    both->condition_values[0] = 10;
    both->condition_colours[0] = 0xC81E1E;
    Give_Row_Records(text_mode);
    const std::string inverted = Worksheet(text_mode).text;
    EXPECT_EQ(keys(), (std::vector<Key>{{0xC81E1E, 0xFFFFFF - 0xC81E1E, -1}}));
    EXPECT_NE(inverted.find("<c r=\"A2\" s=\"14\"><v>10</v></c><"), std::string::npos);
    EXPECT_NE(inverted.find("<c r=\"A3\"><v>1</v></c>"), std::string::npos);

    // Without "Save Conditional Format in Excel" a sheet coloured only by its rules has no colours.
    New_Write();
    Get_Spreadsheet_Options()->save_conditional_format = 0;
    // The sheet has a rule and a scale but no cell colours of its own, so with this option off
    // both the quick question and the collecting of keys have to find nothing.
    EXPECT_EQ(Sheet_Has_Cell_Colours(text_mode), 0);
    Worksheet(text_mode);
    EXPECT_EQ(writing.colours_used, 0);
    EXPECT_TRUE(keys().empty());
}

TEST_F(Xlsx_Writing_Test, Sorted_Keys_Give_The_Same_Styles_As_The_Linear_Search)
{
    Sheet* sheet = New_Sheet();
    // Ten levels in twelve rows: the last two rows repeat levels 3 and 1, so a key that is met
    // again can be told from a new one.
    Column* factor = Add_Factor(sheet, "F", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 1},
                                {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    Column* coloured = Add_Numbers(sheet, "Y", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Give_Row_Records(sheet);
    // Eleven entries: a colour for each of the ten levels and LEVEL_COLOUR_END behind them to
    // close the list.
    factor->level_colours = static_cast<int32_t*>(platform::MemZalloc(11 * sizeof(int32_t), factor));
    ASSERT_NE(factor->level_colours, nullptr);
    // The colours fall from 0x0A0A0A to 0x010101, so the rows meet them in the reverse of
    // ascending order and sorting really has to move the keys.
    for (int i = 0; i < 10; ++i)
        factor->level_colours[i] = 0x010101 * (10 - i);
    factor->level_colours[10] = LEVEL_COLOUR_END;
    // Y has no colours of its own and takes those of the factor's levels, row by row. The sheet's
    // flag has to say that level colours are in use.
    coloured->colour_source = factor;
    sheet->has_level_colours = 1;

    Worksheet(sheet);
    ASSERT_EQ(writing.style_keys.size(), 10u);
    std::vector<int32_t> sorted;
    for (int32_t row = 0; row < 12; ++row)
        sorted.push_back(Cell_Style_Index(writing, coloured, row));
    Xlsx_Write_State& state = writing;
    std::vector<Style_Key> keys = state.style_keys;
    // Just the flag is cleared; the list keeps its sorted order. The lookup then takes the other
    // way through the same keys and has to arrive at the same positions.
    state.keys_sorted = 0;
    for (int32_t row = 0; row < 12; ++row)
        EXPECT_EQ(Cell_Style_Index(writing, coloured, row), sorted[static_cast<std::size_t>(row)]) << row;
    // Rows of one level share a key; distinct levels have distinct ones.
    EXPECT_EQ(sorted[2], sorted[10]);
    EXPECT_EQ(sorted[0], sorted[11]);
    EXPECT_NE(sorted[0], sorted[1]);
    for (const int32_t style : sorted)
        EXPECT_GE(style, BASE_STYLE_COUNT);
}

TEST_F(Xlsx_Writing_Test, Package_Parts_Name_Relate_And_Count_The_Sheets)
{
    // Characters that a sheet name may not hold are replaced, an empty name gets a default and a
    // long one is cut to 31 characters. Names that differ just in case count as equal, so "data"
    // after "Data" becomes "data (2)", and the next "Data" gets (3).
    EXPECT_EQ(Xlsx_Sheet_Names({"A/B:C?", "", "Data", "data", "Data", std::string(40, 'x'), "'q'"}),
              (std::vector<std::string>{"A|B;C!", "QuarNel Data", "Data", "data (2)", "Data (3)",
                                        std::string(31, 'x'), "\"q\""}));
    // Both names are the same once cut to 31 characters. The number needs four of them, so the
    // second name is cut further, to 27, and the whole is again 31 long.
    EXPECT_EQ(Xlsx_Sheet_Names({std::string(31, 'y'), std::string(35, 'y')}),
              (std::vector<std::string>{std::string(31, 'y'), std::string(27, 'y') + " (2)"}));

    const std::string relationships = Xlsx_Workbook_Relationships(3);
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The worksheets have the identifiers 1 to 3, the same as their sheet numbers, although they
    // are listed last; the theme, styles and shared strings follow at 4 to 6. The workbook part
    // refers to its sheets by these identifiers, so the two have to agree.
    EXPECT_EQ(relationships.substr(relationships.find("<Relationships")),
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId4\" Type=\"" +
                  type +
                  "theme\" Target=\"theme/theme1.xml\"/>"
                  "<Relationship Id=\"rId5\" Type=\"" +
                  type +
                  "styles\" Target=\"styles.xml\"/>"
                  "<Relationship Id=\"rId6\" Type=\"" +
                  type +
                  "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                  "<Relationship Id=\"rId1\" Type=\"" +
                  type +
                  "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"" +
                  type +
                  "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                  "<Relationship Id=\"rId3\" Type=\"" +
                  type +
                  "worksheet\" Target=\"worksheets/sheet3.xml\"/>"
                  "</Relationships>");

    const std::string workbook = Xlsx_Workbook({"A&B", "\"q\""});
    EXPECT_NE(workbook.find("<sheets><sheet name=\"A&amp;B\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
                            "name=\"&quot;q&quot;\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"),
              std::string::npos);
    // The sheet count and the size of the name list have to match the names given, which are
    // escaped here as in the workbook.
    const std::string app = Xlsx_App_Properties({"A&B", "Two"});
    EXPECT_NE(app.find("<vt:i4>2</vt:i4>"), std::string::npos);
    EXPECT_NE(app.find("<vt:vector size=\"2\" baseType=\"lpstr\"><vt:lpstr>A&amp;B</vt:lpstr><vt:lpstr>Two"),
              std::string::npos);
    // Time 0 fixes the expected text, which is in UTC and so does not depend on the time zone of
    // the machine.
    EXPECT_NE(
        Xlsx_Core_Properties(0).find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">1970-01-01T00:00:00Z"),
        std::string::npos);

    const std::string types = Xlsx_Content_Types(2, 1);
    EXPECT_EQ(Count_Of(types, "spreadsheetml.worksheet+xml"), 2u);
    EXPECT_NE(
        types.find("sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
                   "worksheet+xml\"/><Default Extension=\"vml\""),
        std::string::npos);
    EXPECT_NE(types.find("/xl/comments1.xml"), std::string::npos);
    // Adding the comment types afterwards has to give the same bytes as asking for them at once.
    // The marker is found whatever its case, since the closing tag in the part is </Types>. A
    // marker that does not occur is told by 0.
    std::string reopened = Xlsx_Content_Types(2, 0);
    EXPECT_EQ(Insert_Before_Text(reopened, "</TYPES>", Xlsx_Comment_Content_Types(1)), 1);
    EXPECT_EQ(reopened, types);
    EXPECT_EQ(Insert_Before_Text(reopened, "</nothing>", "x"), 0);
}

TEST_F(Xlsx_Writing_Test, Over_Size_Sheets_Keep_The_First_16384_Columns)
{
    // A reference to the limits in force, with a copy beside it; the assignment at the end writes
    // the copy back through the reference.
    Spreadsheet_Limits& limits = Get_Spreadsheet_Limits();
    const Spreadsheet_Limits saved = limits;
    limits.max_columns = 50000;
    Sheet* sheet = New_Sheet();
    for (int c = 0; c < 20000; ++c)
        Add_Numbers(sheet, ("C" + std::to_string(c)).c_str(), {static_cast<double>(c)});
    Give_Row_Records(sheet);
    // The request is built by hand because the same one is written three times, once with an
    // expected result of 0, which the Worksheet helper would report as a failure.
    Xlsx_Worksheet_Request request;
    request.sheet = sheet;
    Collect_Xlsx_Strings(writing, request);
    Sort_Shared_Strings(writing);

    shell.answers = {ANSWER_CANCEL};
    Xlsx_Worksheet out;
    // Cancel at the question about the columns ends the write with 0. The strings are already
    // collected and sorted, so the next call can use them again.
    EXPECT_EQ(Write_Xlsx_Worksheet(writing, request, &out), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0].find("Sheet '"), 0u);
    EXPECT_NE(
        shell.questions[0].find("has more than 16384 columns\nOnly the first 16384 columns will be saved."),
        std::string::npos);

    shell.answers = {ANSWER_OK};
    ASSERT_EQ(Write_Xlsx_Worksheet(writing, request, &out), 1);
    EXPECT_EQ(Count_Of(out.text, "<col "), 16384u);
    // XFD is the name of column 16384. The values count from 0, so the last cell kept holds 16383.
    EXPECT_NE(out.text.find("<dimension ref=\"A1:XFD2\"/>"), std::string::npos);
    EXPECT_NE(out.text.find("<c r=\"XFD2\"><v>16383</v></c></row>"), std::string::npos);

    // Under this policy a message takes the place of the question: the questions stay at the two
    // from before, one answered Cancel and one OK, and one message is added.
    request.oversize_policy = OVERSIZE_WARN;
    ASSERT_EQ(Write_Xlsx_Worksheet(writing, request, &out), 1);
    EXPECT_EQ(shell.questions.size(), 2u);
    EXPECT_EQ(shell.messages.size(), 1u);
    limits = saved;
}

TEST_F(Xlsx_Writing_Test, Description_Row_And_Row_Labels_Move_The_Frozen_Panes)
{
    Sheet* sheet = New_Sheet();
    Column* yield = Add_Numbers(sheet, "Yield", {1, DEFAULT_MISSING_VALUE});
    std::snprintf(yield->description, DESCRIPTION_SIZE, "%s", "t/ha");
    Give_Row_Records(sheet);
    // With the extra row the description stands in row 2 as a text, so no comment is made for it,
    // and the data begin in row 3. Two data rows then end at A4.
    const Xlsx_Worksheet out = Worksheet(sheet, nullptr, true);
    EXPECT_EQ(out.comment_count, 0);
    EXPECT_NE(out.text.find("<dimension ref=\"A1:A4\"/>"), std::string::npos);
    EXPECT_NE(
        out.text.find("<pane ySplit=\"2\" topLeftCell=\"A3\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                      "<selection pane=\"bottomLeft\" activeCell=\"A3\" sqref=\"A3\"/>"),
        std::string::npos);
    EXPECT_NE(out.text.find("<row r=\"2\" spans=\"1:1\"><c r=\"A2\" t=\"s\"><v>" +
                            std::to_string(Find_Shared_String(writing, "t/ha")) + "</v></c></row>"),
              std::string::npos);
    // A missing value gives no cell, but its row is there.
    EXPECT_NE(out.text.find("<row r=\"4\" spans=\"1:1\"></row>"), std::string::npos);
}

// Every part of a package with two pages passes xmllint, and openpyxl reads the values, number
// formats, comments and sheet names back.
TEST_F(Xlsx_Writing_Test, Assembled_Packages_Open_In_Openpyxl)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/xmllint", "libxml2-utils"));
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));

    Sheet* first = New_Sheet();
    std::snprintf(first->page_name, PAGE_NAME_SIZE, "%s", "Trial A/B");
    // The missing third value leaves A4 out of the file, so openpyxl's list for row 4 starts at
    // B4.
    Column* yield = Add_Numbers(first, "Yield", {1.5, 2.25, DEFAULT_MISSING_VALUE});
    yield->format = FORMAT_FIXED;
    yield->decimals = 2;
    // Values above 2 are filled by a conditional format: the styles part has colours.
    yield->has_conditional_format = 1;
    yield->condition_kinds[0] = CONDITION_GREATER;
    // 2.25 is above 2 and 1.5 is not, so A3 is filled and A2 is not, which the last line of the
    // script checks.
    yield->condition_values[0] = 2;
    yield->condition_colours[0] = 0x123456;
    Add_Factor(first, "Site", {2, 1, 2}, {"North, east", "South"});
    Column* sown =
        Add_Dates(first, "Sown", {EXCEL_DAY_ZERO + 45397, EXCEL_DAY_ZERO + 45398, EXCEL_DAY_ZERO + 45399}, 1);
    sown->date_format = 1;
    Add_Texts(first, "Note", {"a<b & c", "H\xC3\xB6he", ""});
    Give_Row_Records(first);
    // Labels of "&" and "ü", the first of 300 characters, cut in the shared strings and in the
    // comment at twice a text limit of 90.
    Spreadsheet_Limits& limits = Get_Spreadsheet_Limits();
    const Spreadsheet_Limits saved = limits;
    // Lowered before the strings are collected and kept until the comments are written, because
    // both are cut by it. The limit for escaped text is twice this, 180 bytes.
    limits.max_text_length = 90;
    Sheet* second = New_Sheet();
    // The first page's "Trial A/B" is cleaned to this same name, so the clash appears only after
    // cleaning, and this page has to become "Trial A|B (2)".
    std::snprintf(second->page_name, PAGE_NAME_SIZE, "%s", "Trial A|B");
    Add_Numbers(second, "N", {7});
    std::vector<std::string> long_labels;
    // Five labels told apart by their first letter. The one for 'a' has 300 characters and by
    // itself passes the limit of 180 bytes; the others have 58.
    for (char c = 'a'; c < 'f'; ++c)
    {
        std::string label(1, c);
        for (std::size_t characters = 1; characters < (c == 'a' ? 300u : 58u); ++characters)
            label += characters % 3 ? "&" : "\xC3\xBC";
        long_labels.push_back(label);
    }
    Add_Factor(second, "Long", {1}, long_labels);
    Give_Row_Records(second);

    std::vector<Sheet*> sheets = {first, second};
    std::vector<Xlsx_Worksheet_Request> requests(2);
    long references = 0;
    std::vector<std::string> pages;
    // Strings and style keys belong to the package and not to one page, so both pages are
    // collected before the strings are sorted and before either worksheet is written. The
    // reference counts add up to the count of the one shared strings part.
    for (std::size_t i = 0; i < sheets.size(); ++i)
    {
        requests[i].sheet = sheets[i];
        requests[i].tab_selected = i == 0;
        Collect_Sheet_Style_Keys(writing, sheets[i]);
        references += Collect_Xlsx_Strings(writing, requests[i]);
        pages.emplace_back(sheets[i]->page_name);
    }
    Sort_Shared_Strings(writing);
    const std::vector<std::string> names = Xlsx_Sheet_Names(pages);
    // The order has to follow XLSX_PART_NAMES, which supplies the entry names by position. The
    // content types come first but depend on the number of comment parts, so their place is held
    // by an empty text and filled in later.
    std::vector<std::string> parts = {"",
                                      Xlsx_Package_Relationships(),
                                      Xlsx_App_Properties(names),
                                      Xlsx_Core_Properties(std::time(nullptr)),
                                      Xlsx_Shared_Strings(writing, references),
                                      Xlsx_Styles(writing),
                                      Xlsx_Workbook(names),
                                      Xlsx_Workbook_Relationships(2),
                                      Xlsx_Theme()};
    std::vector<std::string> entry_names(XLSX_PART_NAMES, XLSX_PART_NAMES + XLSX_FIRST_WORKSHEET);
    long comment_parts = 0;
    // The comment parts and their names wait here until both worksheets are in the lists, so that
    // they follow them in the package.
    std::vector<std::string> tail;
    std::vector<std::string> tail_names;
    for (std::size_t i = 0; i < sheets.size(); ++i)
    {
        Xlsx_Worksheet worksheet;
        ASSERT_EQ(Write_Xlsx_Worksheet(writing, requests[i], &worksheet), 1);
        parts.push_back(worksheet.text);
        entry_names.push_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
        if (worksheet.comment_count == 0)
            continue;
        ++comment_parts;
        Xlsx_Comment_Parts comments;
        // The shape numbers start at 1025 for the first page and 2049 for the second, which keeps
        // them apart within one package.
        ASSERT_EQ(Write_Xlsx_Comment_Parts(requests[i], static_cast<long>(i + 1), comment_parts,
                                           1024 * static_cast<long>(i + 1) + 1, &comments),
                  1);
        tail.insert(tail.end(), {comments.relationships, comments.drawing, comments.comments});
        tail_names.insert(tail_names.end(),
                          {"xl/worksheets/_rels/sheet" + std::to_string(i + 1) + ".xml.rels",
                           "xl/drawings/vmlDrawing" + std::to_string(comment_parts) + ".vml",
                           "xl/comments" + std::to_string(comment_parts) + ".xml"});
    }
    ASSERT_EQ(comment_parts, 2);
    // The last part is the second page's comment. The bounds show that it was cut at 180 bytes,
    // and that at most five were given up to end on a whole entity or character.
    EXPECT_LE(Between(tail.back(), "<t>", "</t>").size(), 180u);
    EXPECT_GE(Between(tail.back(), "<t>", "</t>").size(), 175u);
    limits = saved;
    parts[XLSX_CONTENT_TYPES] = Xlsx_Content_Types(2, comment_parts);
    parts.insert(parts.end(), tail.begin(), tail.end());
    entry_names.insert(entry_names.end(), tail_names.begin(), tail_names.end());

    // Each part is checked alone first, so a malformed one is reported by its entry name and not
    // as a failure of the whole package in openpyxl.
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const std::string file = Write_File("part" + std::to_string(i) + ".xml", parts[i]);
        int status = 0;
        const std::string said = Run_Command("/usr/bin/xmllint --noout '" + file + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << entry_names[i] << ": " << said;
    }

    // These arrays point into entry_names and parts, so neither vector may change from here until
    // the package is written. The three arrays run in step: name, bytes and size at one index make
    // one entry.
    std::vector<const char*> name_pointers;
    std::vector<const unsigned char*> contents;
    std::vector<long> sizes;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        name_pointers.push_back(entry_names[i].c_str());
        contents.push_back(reinterpret_cast<const unsigned char*>(parts[i].data()));
        sizes.push_back(static_cast<long>(parts[i].size()));
    }
    const std::string package = (folder / "trial.xlsx").string();
    ASSERT_EQ(Write_Zip_Package(package.c_str(), static_cast<int>(parts.size()), name_pointers.data(),
                                contents.data(), sizes.data()),
              1);

    // Prints the sheet names, then for each sheet the cells that have a value with their number
    // formats, then the comments of the heading row, and at the end the fills of A2 and A3 on the
    // first page.
    const std::string script = Write_File("read.py", R"PY(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(book.sheetnames)
for sheet in book.worksheets:
    for row in sheet.iter_rows():
        print([(c.coordinate, c.value, c.number_format) for c in row if c.value is not None])
    for row in sheet.iter_rows(min_row=1, max_row=1):
        for c in row:
            if c.comment:
                print(c.coordinate, repr(c.comment.text))
first = book.worksheets[0]
print([(c, first[c].fill.patternType, first[c].fill.fgColor.rgb) for c in ('A2', 'A3')])
)PY");
    // The label comment as openpyxl gives it: cut between characters, its entities read.
    std::string long_comment = "!T(";
    for (const std::string& label : long_labels)
        long_comment += label + ",";
    long_comment.back() = ')';
    std::string long_cut;
    std::string first_label_cut;
    // Escaped_Text_Limit follows the limits in force, so the small limit has to be set again while
    // the two expected texts are cut.
    limits.max_text_length = 90;
    Append_Escaped(long_cut, long_comment, Escaped_Text_Limit(), true);
    Append_Escaped(first_label_cut, long_labels[0], Escaped_Text_Limit(), false);
    limits = saved;
    // Makes sure that the label was really cut; otherwise the comparison would pass without
    // testing the limit.
    EXPECT_LT(first_label_cut.size(), long_labels[0].size());
    // openpyxl returns the texts with the entities read, and "&amp;" is the only entity these
    // labels can produce.
    long_cut = std::regex_replace(long_cut, std::regex("&amp;"), "&");
    first_label_cut = std::regex_replace(first_label_cut, std::regex("&amp;"), "&");
    int status = 0;
    const std::string read = Run_Command("/usr/bin/python3 '" + script + "' '" + package + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << read;
    // Holds the whole round trip: cleaned and numbered names, heading marks, serial 45397 read as
    // 15 April 2024, the comment with just the label that needs quotes quoted, and the conditional
    // fill as an ordinary solid one.
    EXPECT_EQ(
        read,
        "['Trial A|B', 'Trial A|B (2)']\n"
        "[('A1', 'Yield', 'General'), ('B1', 'Site!', 'General'), ('C1', 'Sown:D', 'General'), "
        "('D1', 'Note', 'General')]\n"
        "[('A2', 1.5, '0.00'), ('B2', 'South', 'General'), ('C2', datetime.datetime(2024, 4, 15, 0, 0), "
        "'d-mmm-yy'), ('D2', 'a<b & c', 'General')]\n"
        "[('A3', 2.25, '0.00'), ('B3', 'North, east', 'General'), "
        "('C3', datetime.datetime(2024, 4, 16, 0, 0), 'd-mmm-yy'), ('D3', 'Höhe', 'General')]\n"
        "[('B4', 'South', 'General'), ('C4', datetime.datetime(2024, 4, 17, 0, 0), 'd-mmm-yy')]\n"
        "B1 \"!T('North, east',South)\"\n"
        "[('A1', 'N', 'General'), ('B1', 'Long!', 'General')]\n"
        "[('A2', 7, 'General'), ('B2', '" +
            first_label_cut +
            "', 'General')]\n"
            "B1 '" +
            long_cut +
            "'\n"
            "[('A2', None, '00000000'), ('A3', 'solid', 'FF123456')]\n")
        << read;
}

// ySplit is the number of heading rows, 1 or 2 with the description row, and the first free cell
// is one row below. A row label column adds xSplit and moves that cell from column A to B, with
// bottomRight as the active pane.
TEST_F(Xlsx_Writing_Test, Panes_Freeze_The_Heading_Rows_And_A_Row_Label_Column)
{
    struct Case
    {
        bool row_labels;
        bool extra_row;
        const char* view;
    };
    const Case cases[] = {
        {false, false,
         "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
         "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"},
        {false, true,
         "<pane ySplit=\"2\" topLeftCell=\"A3\" activePane=\"bottomLeft\" state=\"frozen\"/>"
         "<selection pane=\"bottomLeft\" activeCell=\"A3\" sqref=\"A3\"/>"},
        {true, false,
         "<pane xSplit=\"1\" ySplit=\"1\" topLeftCell=\"B2\" activePane=\"bottomRight\" state=\"frozen\"/>"
         "<selection pane=\"bottomRight\" activeCell=\"B2\" sqref=\"B2\"/>"},
        {true, true,
         "<pane xSplit=\"1\" ySplit=\"2\" topLeftCell=\"B3\" activePane=\"bottomRight\" state=\"frozen\"/>"
         "<selection pane=\"bottomRight\" activeCell=\"B3\" sqref=\"B3\"/>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.row_labels) + std::to_string(c.extra_row));
        New_Write();
        Sheet* sheet = New_Sheet();
        // A unit number column in front is what makes the sheet one with row labels; without it
        // the same sheet freezes rows only.
        if (c.row_labels)
            Add_Column(sheet, COLUMN_UNIT_NUMBER, "Plot", 1, {101});
        Add_Numbers(sheet, "Yield", {1});
        Give_Row_Records(sheet);
        const std::string text = Worksheet(sheet, nullptr, c.extra_row).text;
        EXPECT_NE(text.find(std::string("<sheetView workbookViewId=\"0\">") + c.view +
                            "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"14.4\"/>"),
                  std::string::npos)
            << text.substr(0, 600);
    }
}

// Column m of a symmetric matrix begins at row m: its first value belongs to that row.
TEST_F(Xlsx_Writing_Test, Symmetric_Matrix_Columns_Start_On_The_Diagonal)
{
    // Three columns of three, two and one values form the lower triangle of a 3 by 3 matrix.
    Sheet* sheet = New_Sheet();
    Add_Numbers(sheet, "M1", {11, 21, 31});
    Add_Numbers(sheet, "M2", {22, 32});
    Add_Numbers(sheet, "M3", {33});
    // Set by hand, as the columns differ in length and the matrix has as many rows as its first
    // column.
    sheet->row_count = 3;
    Give_Row_Records(sheet);
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    sheet->label_column_count = 1;
    const std::string text = Worksheet(sheet).text;
    // The sheet goes back to an ordinary type as soon as its text has been taken, so the matrix
    // type lasts just for the write.
    sheet->sheet_type = SHEET_VECTOR;
    // Value k of column m, both counted from 0, belongs to data row m + k. The first value of M2,
    // 22, therefore stands in B3 beside 21, and B2 does not exist. Written from the top like
    // ordinary columns, 22 would land beside 11.
    EXPECT_NE(text.find("<row r=\"2\" spans=\"1:3\"><c r=\"A2\"><v>11</v></c></row>"
                        "<row r=\"3\" spans=\"1:3\"><c r=\"A3\"><v>21</v></c><c r=\"B3\"><v>22</v></c></row>"
                        "<row r=\"4\" spans=\"1:3\"><c r=\"A4\"><v>31</v></c><c r=\"B4\"><v>32</v></c>"
                        "<c r=\"C4\"><v>33</v></c></row>"),
              std::string::npos)
        << text;
}
