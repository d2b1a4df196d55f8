// Adding pages to an existing xlsx workbook: the numbering of the new parts and ids, the reuse of
// the old shared strings and cell formats, the names, the refusals that leave the file as it
// was, and workbooks made by openpyxl, LibreOffice and the program as openpyxl, LibreOffice and
// readxl read them afterwards.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "sheet/formats/xlsx/xlsx_sheet_adder.h"
#include "sheet/formats/xlsx/xlsx_writer.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"

#include <cstdio>
#include <map>
#include <regex>

namespace
{

// The peer script is found through the source directory, so the tests can run from whatever
// working directory. Its first argument picks the job: "openpyxl" makes a workbook, "dump" prints
// the cells and "ids" prints the sheet and relationship ids.
const std::string PEER = std::string(MIRELTA_SOURCE_DIR) + "/tests/sheet/formats/xlsx_adder_peer.py";

// Returns what the command wrote to standard output. Error output is in it just where the command
// itself says 2>&1. The status is the one pclose gives, so 0 means that the command ran and ended
// with 0; -1 also stands for a pipe that could not be opened.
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
    // The bytes are appended by count, not as a C string, since the output may hold zero bytes.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    *status = ::pclose(pipe);
    return output;
}

// The sections of a dump, by the sheet name after "== ".
std::map<std::string, std::string> Sheets_Of(const std::string& dump)
{
    std::map<std::string, std::string> sheets;
    std::string name;
    std::size_t start = 0;
    while (start < dump.size())
    {
        std::size_t end = dump.find('\n', start);
        // A last line without a line end still counts: its end becomes the size of the dump, and
        // the step to end + 1 then ends the loop.
        if (end == std::string::npos)
            end = dump.size();
        const std::string line = dump.substr(start, end - start);
        // A heading by itself makes no entry; the first line below it does. "== A\n1\n== B\n"
        // gives A with "1\n" and no B. Lines ahead of the first heading would go under the empty
        // name.
        if (line.rfind("== ", 0) == 0)
            name = line.substr(3);
        else
            sheets[name] += line + "\n";
        start = end + 1;
    }
    return sheets;
}

// The search goes on one character after the last find, so overlapping finds count as well: "aa"
// is twice in "aaa".
int Count_Of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// The tests build Books in memory, write or add them to packages in the test's folder, and judge
// the packages by what unzip, Python, LibreOffice and R read from them rather than by the
// program's own reader.
class Xlsx_Adder_Test : public Format_Test
{
protected:
    // Adds a page to the Book of the given sheet by making that Book the target before the window
    // is created. A page that could not be made fails the test and comes back as null. A name too
    // long for the page is cut by snprintf.
    Sheet* Add_Page(Sheet* sheet, const char* name)
    {
        Set_Target_Book(sheet->book);
        // The Book is marked as loading just while the page is created; the mark is taken off
        // again before the result is looked at, so a failed creation does not leave it set.
        sheet->book->loading = 1;
        Sheet* page = Create_Spreadsheet_Window();
        sheet->book->loading = 0;
        EXPECT_NE(page, nullptr);
        if (page)
            std::snprintf(page->page_name, PAGE_NAME_SIZE, "%s", name);
        return page;
    }

    // Two rows: Yield holds first and first + 1, Env two labels. Written out, the page has four
    // text cells, the two headings and the two labels. The shared-string counts below rest on
    // that, so another column here changes them.
    void Fill_Page(Sheet* sheet, double first)
    {
        Add_Column(sheet, COLUMN_VARIATE, "Yield", 2, {first, first + 1});
        Add_Factor(sheet, "Env", {2, 1}, {"wet", "dry"});
        Give_Row_Records(sheet);
    }

    // A Book of pages with these names, each filled from first, first + 10, ...
    Sheet* Book_Of(const std::vector<const char*>& names, double first)
    {
        // The first name goes to the sheet the Book starts with, so there must be at least one.
        // With Alpha, Beta, Gamma and first = 1 the Yield columns hold 1 and 2, 11 and 12, 21 and
        // 22.
        Sheet* sheet = New_Sheet();
        std::snprintf(sheet->page_name, PAGE_NAME_SIZE, "%s", names[0]);
        Fill_Page(sheet, first);
        for (std::size_t i = 1; i < names.size(); ++i)
            Fill_Page(Add_Page(sheet, names[i]), first + 10.0 * static_cast<double>(i));
        return sheet;
    }

    // Writes the Book as a new workbook in the test's folder and returns the path. The writer
    // takes a buffer it may change together with its size, so the path returned is what the buffer
    // holds after the call.
    std::string Write_Whole(Sheet* sheet, const std::string& name)
    {
        char target[PATH_SIZE];
        std::snprintf(target, sizeof target, "%s", (folder / name).c_str());
        EXPECT_EQ(Write_Xlsx_File(sheet->book, target, sizeof target, 0, 1, 0), 1);
        return target;
    }

    // Runs the peer script and returns what it printed. Error output is joined in, so that a
    // Python traceback shows in the failure message.
    std::string Peer(const std::string& arguments)
    {
        int status = 0;
        const std::string out =
            Run_Command("/usr/bin/python3 '" + PEER + "' " + arguments + " 2>&1", &status);
        EXPECT_EQ(status, 0) << arguments << ":\n" << out;
        return out;
    }

    // Returns the unpacked bytes of one part. Error output is dropped so that nothing but the part
    // is compared; a part that is not in the package still shows, as unzip then ends with another
    // status than 0.
    std::string Part(const std::string& package, const std::string& part)
    {
        int status = 0;
        // unzip reads a name as a pattern: its brackets are escaped.
        std::string pattern;
        // "[Content_Types].xml" becomes "\[Content_Types\].xml". The single quotes round the
        // pattern in the command keep the shell from taking the backslashes away.
        for (const char c : part)
            pattern += c == '[' || c == ']' ? std::string("\\") + c : std::string(1, c);
        const std::string out =
            Run_Command("/usr/bin/unzip -p '" + package + "' '" + pattern + "' 2>/dev/null", &status);
        EXPECT_EQ(status, 0) << part;
        return out;
    }

    // Every worksheet of the package as LibreOffice converts it to CSV, by sheet name.
    std::map<std::string, std::string> LibreOffice_Sheets(const std::string& package)
    {
        // A folder for each conversion, lo1, lo2 and so on: the loop below takes the files it
        // finds there as sheets, so the files of an earlier package must not lie among them.
        const std::filesystem::path out = folder / ("lo" + std::to_string(++m_conversions));
        // The home directory and the LibreOffice profile are both put into the test's folder, so
        // the user's own settings neither affect the result nor get changed. The -1 that closes
        // the filter options asks for every sheet, each in a CSV file of its own.
        const std::string command =
            "cd '" + folder.string() + "' && HOME='" + folder.string() +
            "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
            "/profile --headless --convert-to "
            "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
            "--outdir '" +
            out.string() + "' '" + package + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::map<std::string, std::string> sheets;
        // The CSV files are named after the package and the sheet: sheet North of old.xlsx comes
        // out as old-North.csv, and without "old-" the key is North. Files with another beginning
        // are passed over.
        const std::string stem = std::filesystem::path(package).stem().string() + "-";
        for (const auto& entry : std::filesystem::directory_iterator(out))
        {
            const std::string name = entry.path().stem().string();
            if (name.rfind(stem, 0) == 0)
                sheets[name.substr(stem.size())] = File_Bytes(entry.path());
        }
        return sheets;
    }

    // Every worksheet as readxl reads it (no column names), by sheet name.
    std::map<std::string, std::string> Readxl_Sheets(const std::string& package)
    {
        int status = 0;
        const std::string out =
            Run_R(folder,
                  "library(readxl)\n"
                  "p <- '" +
                      package +
                      "'\n"
                      "for (s in excel_sheets(p)) {\n"
                      "  cat('==', s, '\\n', sep = ' ')\n"
                      "  d <- read_excel(p, sheet = s, col_names = FALSE, .name_repair = 'minimal')\n"
                      "  write.csv(as.data.frame(d), stdout(), row.names = FALSE)\n"
                      "}\n",
                  &status);
        EXPECT_EQ(status, 0) << out;
        std::map<std::string, std::string> sheets;
        for (auto& [name, text] : Sheets_Of(out))
        {
            // The R script's cat puts a blank between the name and the line end, so a heading
            // reads "== Alpha " and its key ends in a blank. Without the trimming the names would
            // not match those of the workbook.
            std::string trimmed = name;
            while (!trimmed.empty() && trimmed.back() == ' ')
                trimmed.pop_back();
            sheets[trimmed] = text;
        }
        return sheets;
    }

    // Gives back the adder's own result: 1 when the pages were added, 0 when the file was refused.
    // The Books of several pages are added with all = 1; the colour test passes 0 for a Book of
    // one page.
    int Add(Sheet* sheet, const std::string& path, int all = 1)
    {
        return Add_Sheets_To_Xlsx(sheet->book, path.c_str(), static_cast<int16_t>(all), 0, nullptr);
    }

    // Each message becomes a failure of its own, so that all of them are shown, and the list is
    // then emptied for the checks that follow.
    void Expect_No_Messages()
    {
        for (const Recorded_Message& message : shell.messages)
            ADD_FAILURE() << "message: " << message.text;
        shell.messages.clear();
    }

private:
    // Raised before each use, so the first conversion gets number 1.
    int m_conversions = 0;
};

// Sheets Alpha, Beta, Gamma made by the program itself: the new parts and ids are numbered above
// the old ones, which keep theirs, and the old texts and formats serve the new cells.
TEST_F(Xlsx_Adder_Test, New_Parts_And_Ids_Follow_The_Old_Ones_Which_Stay_As_They_Were)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/unzip", "unzip"));
    const std::string path = Write_Whole(Book_Of({"Alpha", "Beta", "Gamma"}, 1), "own.xlsx");
    // The add changes the file in place, so the parts to compare with are taken out beforehand.
    const std::string old_rels = Part(path, "xl/_rels/workbook.xml.rels");
    const std::string old_styles = Part(path, "xl/styles.xml");
    const std::string old_strings = Part(path, "xl/sharedStrings.xml");
    const std::string old_types = Part(path, "[Content_Types].xml");
    // Three pages of four text cells make the count of 12, over four different texts. Their places
    // are the indexes cells refer to: Env! 0, Yield 1, dry 2, wet 3. The expected cells of the
    // Notes page further down depend on this order.
    ASSERT_NE(old_strings.find(
                  "count=\"12\" uniqueCount=\"4\"><si><t>Env!</t></si><si><t>Yield</t></si><si><t>dry</t>"
                  "</si><si><t>wet</t></si></sst>"),
              std::string::npos)
        << old_strings;

    Sheet* added = Book_Of({"North", "South"}, 100);
    Add_Texts(Add_Page(added, "Notes"), "Remark", {"dry", "fresh"});
    // Messages from building the Books are dropped, so that those checked after the add come from
    // the add alone.
    shell.messages.clear();
    ASSERT_EQ(Add(added, path), 1);
    Expect_No_Messages();

    // The old relationships are untouched; the new ones take rId7 to rId9.
    const std::string rels = Part(path, "xl/_rels/workbook.xml.rels");
    const std::string closing = "</Relationships>";
    // Without its closing tag the old part must be the exact beginning of the new one, which shows
    // that no old relationship was changed, moved or written anew.
    ASSERT_EQ(rels.substr(0, old_rels.size() - closing.size()),
              old_rels.substr(0, old_rels.size() - closing.size()));
    const std::string sheet_type =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
    // What follows from the same place on must be the three new relationships and the closing tag,
    // nothing else. The three old sheets have rId1 to rId3 and the workbook's other relationships
    // go up to rId6, hence 7 as the next one.
    EXPECT_EQ(rels.substr(old_rels.size() - closing.size()),
              "<Relationship Id=\"rId7\" Type=\"" + sheet_type +
                  "\" Target=\"worksheets/sheet4.xml\"/>"
                  "<Relationship Id=\"rId8\" Type=\"" +
                  sheet_type +
                  "\" Target=\"worksheets/sheet5.xml\"/>"
                  "<Relationship Id=\"rId9\" Type=\"" +
                  sheet_type + "\" Target=\"worksheets/sheet6.xml\"/>" + closing);
    const std::string workbook = Part(path, "xl/workbook.xml");
    // The two kinds of number run apart: sheetId goes on from 3 to 4, while r:id jumps from rId3
    // to rId7, because relationships that are not sheets use ids too.
    EXPECT_NE(workbook.find(
                  "<sheet name=\"Gamma\" sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"North\" sheetId=\"4\" "
                  "r:id=\"rId7\"/><sheet name=\"South\" sheetId=\"5\" r:id=\"rId8\"/><sheet "
                  "name=\"Notes\" sheetId=\"6\" r:id=\"rId9\"/></sheets>"),
              std::string::npos)
        << workbook;
    const std::string app = Part(path, "docProps/app.xml");
    // The document properties repeat the number of sheets and their titles, so both the count and
    // the list have to grow from 3 to 6.
    EXPECT_NE(app.find("<vt:i4>6</vt:i4>"), std::string::npos) << app;
    EXPECT_NE(
        app.find(
            "<vt:vector size=\"6\" baseType=\"lpstr\"><vt:lpstr>Alpha</vt:lpstr><vt:lpstr>Beta</vt:lpstr>"
            "<vt:lpstr>Gamma</vt:lpstr><vt:lpstr>North</vt:lpstr><vt:lpstr>South</vt:lpstr>"
            "<vt:lpstr>Notes</vt:lpstr></vt:vector>"),
        std::string::npos)
        << app;

    // Every number format the pages need is there already: the styles part is unchanged.
    EXPECT_EQ(Part(path, "xl/styles.xml"), old_styles);
    // "dry" and the headings are old texts; only "Remark" and "fresh" are new. The count grows
    // by every text cell of the pages: 2 x (2 headings + 2 labels) + 1 heading + 2 texts.
    std::string expected_strings = old_strings;
    // 26 is the length of the text replaced. The new pages bring 8 + 1 + 2 = 11 text cells, so the
    // count goes from 12 to 23, and two new texts raise the unique count from 4 to 6.
    expected_strings.replace(expected_strings.find("count=\"12\" uniqueCount=\"4\""), 26,
                             "count=\"23\" uniqueCount=\"6\"");
    // New texts go behind the old ones, just before the closing tag of 6 characters. Put anywhere
    // else they would shift the indexes that the old cells hold.
    expected_strings.replace(expected_strings.find("</sst>"), 6,
                             "<si><t>Remark</t></si><si><t>fresh</t></si></sst>");
    EXPECT_EQ(Part(path, "xl/sharedStrings.xml"), expected_strings);
    const std::string notes = Part(path, "xl/worksheets/sheet6.xml");
    // Remark is the first new text, index 4; "dry" in A2 takes the old index 2; "fresh" in A3 is
    // the second new one, index 5.
    EXPECT_NE(notes.find("<c r=\"A1\" t=\"s\"><v>4</v></c>"), std::string::npos) << notes;
    EXPECT_NE(notes.find("<c r=\"A2\" t=\"s\"><v>2</v></c>"), std::string::npos) << notes;
    EXPECT_NE(notes.find("<c r=\"A3\" t=\"s\"><v>5</v></c>"), std::string::npos) << notes;

    // Each factor heading has a note: the old package had comments 1 to 3.
    const std::string types = Part(path, "[Content_Types].xml");
    // The package declares the content type of an extension once, and the old notes have brought
    // the one for vml already, so the added drawings must not declare it again.
    EXPECT_EQ(Count_Of(types, "Extension=\"vml\""), 1);
    EXPECT_NE(types.find("/xl/comments4.xml"), std::string::npos);
    EXPECT_NE(types.find("/xl/comments5.xml"), std::string::npos);
    // North and South have a factor and get notes 4 and 5. Notes has none, so there must be no
    // sixth comments part.
    EXPECT_EQ(types.find("/xl/comments6.xml"), std::string::npos);
    EXPECT_NE(Part(path, "xl/worksheets/_rels/sheet5.xml.rels").find("../drawings/vmlDrawing5.vml"),
              std::string::npos);
    // 8 is the length of the closing </Types>: as with the relationships, the old entries must
    // stand unchanged at the beginning.
    EXPECT_EQ(types.substr(0, old_types.size() - 8), old_types.substr(0, old_types.size() - 8));
    int status = 0;
    // unzip -t unpacks every entry and checks it against its checksum, which shows that the
    // changed archive is whole.
    const std::string tested = Run_Command("/usr/bin/unzip -t '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << tested;
}

TEST_F(Xlsx_Adder_Test, A_Name_Taken_In_Any_Case_Gets_The_Next_Number)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/unzip", "unzip"));
    // The comparison ignores case and the number goes up until the name is free: with data and
    // Data(2) taken, Data becomes Data(3). A slash, which Excel does not allow in a sheet name,
    // becomes a bar.
    EXPECT_EQ(Make_Unique_Excel_Sheet_Name("Data", {"DATA"}), "Data(2)");
    EXPECT_EQ(Make_Unique_Excel_Sheet_Name("Data", {"data", "Data(2)"}), "Data(3)");
    EXPECT_EQ(Make_Unique_Excel_Sheet_Name("Data", {"Other"}), "Data");
    EXPECT_EQ(Make_Unique_Excel_Sheet_Name("A/B", {}), "A|B");
    const std::string long_name(31, 'x');
    // Excel allows 31 characters, so the name is shortened to make room for its number: 28
    // characters and the three of "(2)" make 31 again.
    EXPECT_EQ(Make_Unique_Excel_Sheet_Name(long_name.c_str(), {long_name}), std::string(28, 'x') + "(2)");

    const std::string path = Write_Whole(Book_Of({"North"}, 1), "names.xlsx");
    // The names given within one add count as taken too: north becomes north(2), so NORTH must go
    // on to NORTH(3). The second add then meets all three in the file and arrives at North(4).
    ASSERT_EQ(Add(Book_Of({"north", "NORTH"}, 5), path), 1);
    ASSERT_EQ(Add(Book_Of({"North"}, 9), path), 1);
    const std::string workbook = Part(path, "xl/workbook.xml");
    EXPECT_NE(
        workbook.find("<sheet name=\"North\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"north(2)\" "
                      "sheetId=\"2\" r:id=\"rId5\"/><sheet name=\"NORTH(3)\" sheetId=\"3\" r:id=\"rId6\"/>"
                      "<sheet name=\"North(4)\" sheetId=\"4\" r:id=\"rId7\"/>"),
        std::string::npos)
        << workbook;
}

struct Refusal_Case
{
    const char* name;
    // An empty text means that the file is there already, made before the loop; any other text is
    // written as the whole file.
    const char* bytes; // null: no file
    // The message as the program words it; a %s in it stands for the path of the file.
    const char* message;
};

TEST_F(Xlsx_Adder_Test, What_Is_No_Workbook_Is_Refused_And_Left_As_It_Was)
{
    ASSERT_TRUE(HavePythonModule("zipfile", "python3"));
    // A zip package without a workbook part.
    const std::string zip = (folder / "bare.xlsx").string();
    int status = 0;
    // This makes a sound zip archive with a content-types part and nothing more, so the refusal
    // has to come from the missing workbook and not from the archive.
    Run_Command("/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('" + zip +
                    "', 'w'); z.writestr('[Content_Types].xml', '<Types/>'); z.close()\"",
                &status);
    ASSERT_EQ(status, 0);
    const std::string zip_bytes = File_Bytes(zip);
    const Refusal_Case cases[] = {
        {"missing.xlsx", nullptr, "Excel file %s not found"},
        {"text.xlsx", "not a workbook", "Cannot add sheets to %s, as it is not an Excel 2007-2010 file"},
        {"bare.xlsx", "", "Excel 2007-2010 file is missing required Parts"},
    };
    Sheet* sheet = Book_Of({"North"}, 1);
    for (const Refusal_Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        if (c.bytes && *c.bytes)
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            std::fputs(c.bytes, file);
            std::fclose(file);
        }
        // Taken after the case's file is in place and before the add, so the comparison below
        // covers just what the add does.
        const std::string before = File_Bytes(path);
        shell.messages.clear();
        EXPECT_EQ(Add(sheet, path), 0);
        std::string expected = c.message;
        const std::size_t slot = expected.find("%s");
        if (slot != std::string::npos)
            expected.replace(slot, 2, path);
        EXPECT_TRUE(shell.Saw_Message(expected.c_str())) << expected;
        EXPECT_EQ(File_Bytes(path), before);
    }
    EXPECT_EQ(File_Bytes(zip), zip_bytes);
    // A refused add must not leave a new file behind either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.xlsx"));
}

// Colours need cell formats of their own the first time; added again, the page finds them.
TEST_F(Xlsx_Adder_Test, Coloured_Cells_Find_The_Formats_Added_Before)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    const std::string path = Write_Whole(Book_Of({"Plain"}, 1), "colours.xlsx");
    Sheet* sheet = New_Sheet();
    std::snprintf(sheet->page_name, PAGE_NAME_SIZE, "Red");
    Column* red = Add_Column(sheet, COLUMN_VARIATE, "Red", 2, {1, 2});
    // The colour is set for the column and so applies to both of its cells; the test looks at A2.
    red->column_text_colour = 0xFF0000;
    Column* cells = Add_Column(sheet, COLUMN_VARIATE, "Cells", 2, {3, 4});
    cells->format = FORMAT_FIXED;
    cells->decimals = 3;
    Give_Row_Records(sheet);
    // Rows count from 0 here and the heading fills the first row of the worksheet, so row 1 is
    // cell B3. B2 gets no colour and serves as the contrast.
    ASSERT_EQ(Set_Cell_Colour(cells, 1, 0, 0x123456), 1);
    ASSERT_EQ(Add(sheet, path, 0), 1);
    const std::string styles = Part(path, "xl/styles.xml");
    // The counts are for whole tables, the entries already there and the added ones together. A
    // change to the formats the writer puts into every workbook therefore changes these numbers as
    // well.
    EXPECT_NE(styles.find("<fonts count=\"3\">"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<fills count=\"3\">"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<cellXfs count=\"16\">"), std::string::npos) << styles;
    const std::string script =
        "import openpyxl\n"
        "s = openpyxl.load_workbook('" +
        path +
        "')['Red']\n"
        "print(s['A2'].font.color.value, s['B3'].fill.fgColor.value, s['B3'].number_format, "
        "s['B2'].fill.fgColor.value)\n";
    int status = 0;
    // The script stands in double quotes for the shell, so its own strings must keep to single
    // ones.
    const std::string seen = Run_Command("/usr/bin/python3 -c \"" + script + "\" 2>&1", &status);
    EXPECT_EQ(status, 0) << seen;
    // Red is colour 2 of the indexed palette.
    EXPECT_EQ(seen, "2 FF123456 0.000 00000000\n");

    ASSERT_EQ(Add(sheet, path, 0), 1);
    // The second add needs the same formats and must find them all: the part stays the same to the
    // byte, while the page itself is added again under a new name.
    EXPECT_EQ(Part(path, "xl/styles.xml"), styles);
    EXPECT_NE(Part(path, "xl/workbook.xml").find("name=\"Red(2)\""), std::string::npos);
}

// The page choice of the writer: Cancel, some pages, and the pages added to the file there.
TEST_F(Xlsx_Adder_Test, The_Writer_Hands_Chosen_Pages_To_The_Adder)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    Sheet* sheet = Book_Of({"One", "Two", "Three"}, 1);
    char target[PATH_SIZE];
    std::snprintf(target, sizeof target, "%s", (folder / "chosen.xlsx").c_str());
    Xlsx_Page_Choice choice;
    choice.cancelled = 1;
    // Cancel gives the result 0, and no file may be made.
    EXPECT_EQ(Write_Xlsx_File(sheet->book, target, sizeof target, 0, 0, 1, &choice), 0);
    EXPECT_FALSE(std::filesystem::exists(target));

    choice = Xlsx_Page_Choice();
    // One mark for each page, in the order of the Book: 1, 0, 1 takes One and Three and leaves Two
    // out.
    choice.pages = {1, 0, 1};
    ASSERT_EQ(Write_Xlsx_File(sheet->book, target, sizeof target, 0, 0, 1, &choice), 1);
    const auto titles = [&]()
    {
        std::string names;
        // The names come out of a map and so in alphabetical order, not in that of the workbook.
        // The place of Two as the third sheet is therefore checked by its sheetId below.
        for (const auto& [name, rows] : Sheets_Of(Peer(std::string("dump '") + target + "'")))
            names += name + ";";
        return names;
    };
    EXPECT_EQ(titles(), "One;Three;");

    choice.pages = {0, 1, 0};
    choice.add_to_file = 1;
    ASSERT_EQ(Write_Xlsx_File(sheet->book, target, sizeof target, 0, 0, 1, &choice), 1);
    EXPECT_EQ(titles(), "One;Three;Two;");
    EXPECT_NE(Part(target, "xl/workbook.xml").find("<sheet name=\"Two\" sheetId=\"3\" r:id=\"rId6\"/>"),
              std::string::npos);
}

// Workbooks from three producers: after the add, the old sheets read as before and the new ones
// as a fresh workbook of the same pages reads, in openpyxl, LibreOffice and readxl; every r:id of
// the old workbook still names its part.
class Xlsx_Adder_Producer_Test : public Xlsx_Adder_Test, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(Xlsx_Adder_Producer_Test, Old_Sheets_Read_As_Before_And_New_Ones_As_Written)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    ASSERT_TRUE(HaveProgram("/usr/bin/unzip", "unzip"));
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    const std::string producer = GetParam();
    const std::string path = (folder / "old.xlsx").string();
    // "program" is written by the writer under test. The other two start from the workbook that
    // the peer script makes with openpyxl, and for "libreoffice" LibreOffice then converts it.
    if (producer == "program")
        std::filesystem::rename(Write_Whole(Book_Of({"Alpha", "Beta", "Gamma"}, 1), "own.xlsx"), path);
    else
    {
        const std::string made = (folder / "peer.xlsx").string();
        Peer("openpyxl '" + made + "'");
        if (producer == "openpyxl")
            std::filesystem::rename(made, path);
        else
        {
            // The converted file has the same name as its source, peer.xlsx, so it needs a folder
            // of its own.
            const std::string command = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                        "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
                                        "/profile --headless --convert-to xlsx --outdir '" +
                                        (folder / "made").string() + "' '" + made + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
            std::filesystem::rename(folder / "made" / "peer.xlsx", path);
        }
    }
    const std::string before = (folder / "before.xlsx").string();
    // The add changes path, so the old workbook is kept as a copy for the three readers to compare
    // with.
    std::filesystem::copy_file(path, before);
    const std::string old_ids = Peer("ids '" + path + "'");
    // Checked before the add as well, so that an id without its part in the producer's file is not
    // blamed on the adder.
    ASSERT_EQ(old_ids.find("MISSING"), std::string::npos) << old_ids;

    // The pages added: the fixture (numbers, labels, texts, dates) and a page named like an old one.
    Sheet* fixture = Fixture_Sheet();
    std::snprintf(fixture->page_name, PAGE_NAME_SIZE, "North");
    Sheet* alpha = Add_Page(fixture, "Alpha");
    Fill_Page(alpha, 100);
    Column* weight = Add_Column(alpha, COLUMN_VARIATE, "Weight", 2, {0.125, 2.5});
    weight->format = FORMAT_FIXED;
    weight->decimals = 3; // a number format that none of the old workbooks holds
    // The same pages as a workbook of their own give the texts expected of the added sheets.
    const std::string fresh = Write_Whole(fixture, "fresh.xlsx");
    // The marks are put back to 0, so that the check for 1 at the end can be met by the add alone
    // and not by the writing of the fresh workbook.
    for (int32_t p = 0; p < fixture->book->page_count; ++p)
        fixture->book->pages[p]->saved = 0;
    shell.messages.clear();
    ASSERT_EQ(Add(fixture, path), 1);
    Expect_No_Messages();

    int status = 0;
    const std::string tested = Run_Command("/usr/bin/unzip -t '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << tested;
    const std::string ids = Peer("ids '" + path + "'");
    EXPECT_EQ(ids.find("MISSING"), std::string::npos) << ids;
    // The old lines stand as they were, the external reference's included; the new sheets follow.
    std::string old_lines = old_ids.substr(0, old_ids.find("r:id"));
    EXPECT_EQ(ids.substr(0, old_lines.size()), old_lines) << ids;
    // The old workbooks have three sheets with an Alpha among them, so the added pages get the ids
    // 4 and 5 and the second one a new name.
    EXPECT_NE(ids.find("sheet North 4\nsheet Alpha(2) 5\n"), std::string::npos) << ids;
    for (std::size_t at = old_ids.find("r:id"); at != std::string::npos; at = old_ids.find("r:id", at + 1))
    {
        // The line is taken with its line end, so that an id such as rId1 is not found as the
        // beginning of rId10. Its place is left open, as new lines may come in between.
        const std::string line = old_ids.substr(at, old_ids.find('\n', at) - at + 1);
        EXPECT_NE(ids.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(ids.substr(ids.find("external links")), old_ids.substr(old_ids.find("external links")));

    const auto expect_same = [](std::map<std::string, std::string> old_sheets,
                                std::map<std::string, std::string> fresh_sheets,
                                const std::map<std::string, std::string>& after, const char* reader)
    {
        SCOPED_TRACE(reader);
        std::map<std::string, std::string> expected = std::move(old_sheets);
        // The added sheets are expected as in the fresh workbook, with the page Alpha under the
        // name it got, Alpha(2).
        expected["North"] = fresh_sheets["North"];
        expected["Alpha(2)"] = fresh_sheets["Alpha"];
        EXPECT_EQ(after.size(), expected.size());
        for (const auto& [name, text] : expected)
        {
            const auto found = after.find(name);
            ASSERT_NE(found, after.end()) << name;
            EXPECT_EQ(found->second, text) << name;
            // Two empty texts would be equal as well, so a reader that gave nothing for a sheet is
            // caught here.
            EXPECT_FALSE(text.empty()) << name;
        }
    };
    expect_same(Sheets_Of(Peer("dump '" + before + "'")), Sheets_Of(Peer("dump '" + fresh + "'")),
                Sheets_Of(Peer("dump '" + path + "'")), "openpyxl");
    expect_same(LibreOffice_Sheets(before), LibreOffice_Sheets(fresh), LibreOffice_Sheets(path),
                "LibreOffice");
    expect_same(Readxl_Sheets(before), Readxl_Sheets(fresh), Readxl_Sheets(path), "readxl");
    // An add marks each page as saved, as its contents are now in a file.
    for (int32_t p = 0; p < fixture->book->page_count; ++p)
        EXPECT_EQ(fixture->book->pages[p]->saved, 1);
}

// The test compares these names; one that is neither "program" nor "openpyxl" takes the way
// through LibreOffice.
INSTANTIATE_TEST_SUITE_P(Producers, Xlsx_Adder_Producer_Test,
                         ::testing::Values("program", "openpyxl", "libreoffice"));
