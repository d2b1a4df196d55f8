// The XLS reader against real workbooks: a fixture made with openpyxl is saved as Excel 97 by
// LibreOffice and as Excel 97 and Excel 5/95 by gnumeric's ssconvert, in the 1900 and the 1904
// date systems; each file must read to what python3-xlrd reads from it. Every peer is required:
// a missing one fails the test and names its package.

#include "format_test_support.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/xls_globals.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/formats/excel/xls_worksheet.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "xls_test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const std::filesystem::path PEER_SCRIPT =
    std::filesystem::path(MIRELTA_SOURCE_DIR) / "tests/sheet/formats/xls_peer.py";

struct Peer_File
{
    const char* name;
    const char* origin;
};

const Peer_File PEER_FILES[] = {
    {"lo/fix1900.xls", "LibreOffice, Excel 97, 1900"}, {"lo/fix1904.xls", "LibreOffice, Excel 97, 1904"},
    {"g8_1900.xls", "ssconvert, Excel 97, 1900"},      {"g8_1904.xls", "ssconvert, Excel 97, 1904"},
    {"g5_1900.xls", "ssconvert, Excel 5/95, 1900"},    {"g5_1904.xls", "ssconvert, Excel 5/95, 1904"},
};

std::vector<std::string> Read_Lines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What our reader reads, in the peer script's form.
std::vector<std::string> Our_Dump(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    Xls_Storage storage;
    if (Open_Xls_Storage(storage, path.c_str(), 1) != 0)
        return {"cannot open"};
    Xls_Record_Reader reader(storage);
    Xls_Workbook workbook;
    if (Read_Xls_Globals(reader, workbook) != XLS_GLOBALS_READ)
        return {"globals refused"};
    std::string sheets = "sheets ";
    std::size_t data = workbook.worksheets.size();
    for (std::size_t i = 0; i < workbook.worksheets.size(); ++i)
    {
        sheets += (i ? "|" : "") + std::string(workbook.worksheets[i].name) + "@" +
                  std::to_string(workbook.worksheets[i].ordinal);
        if (std::string(workbook.worksheets[i].name) == "Data")
            data = i;
    }
    lines.push_back(sheets);
    lines.push_back("datemode " + std::to_string(workbook.date_1904));
    for (const Named_Range_Entry& range : workbook.named_ranges)
    {
        std::string sheet = "?";
        for (const Worksheet_Entry& entry : workbook.worksheets)
            if (entry.ordinal == range.sheet_ordinal)
                sheet = entry.name;
        char text[160];
        std::snprintf(text, sizeof text, "name %s %s %d %d %d %d", range.name, sheet.c_str(), range.first_row,
                      range.last_row, range.first_column, range.last_column);
        lines.push_back(text);
    }
    if (data == workbook.worksheets.size())
        return lines;
    Seek_Xls_Stream(storage, static_cast<uint64_t>(workbook.worksheets[data].stream_position));
    Xls_Sheet_Cells cells;
    if (Read_Xls_Worksheet(reader, workbook, cells) != XLS_SHEET_READ || !cells.store)
    {
        lines.push_back("worksheet not read");
        return lines;
    }
    const Excel_Cell_Store& store = *cells.store;
    for (int32_t row = 0; row < store.row_count; ++row)
        for (int32_t column = 0; column < store.column_count; ++column)
        {
            const Excel_Cell cell =
                store.Cell(store.Index(store.first_row + row, store.first_column + column));
            if (cell.kind == EXCEL_CELL_EMPTY)
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "cell %d,%d=", store.first_row + row,
                          store.first_column + column);
            if (cell.kind == EXCEL_CELL_TEXT)
                lines.push_back(text + ("'" + std::string(cell.text) + "'"));
            else
            {
                char number[32];
                std::snprintf(number, sizeof number, "%.15g", cell.number);
                lines.push_back(text + std::string(number));
            }
        }
    std::vector<std::string> notes;
    for (const Excel_Comment& comment : cells.comments)
        notes.push_back("note " + std::to_string(comment.row) + "," + std::to_string(comment.column) + "=" +
                        comment.text);
    std::sort(notes.begin(), notes.end());
    lines.insert(lines.end(), notes.begin(), notes.end());
    return lines;
}

class Xls_Peers : public Compound_Test
{
protected:
    // The peer files are made once for the test program.
    static void SetUpTestSuite()
    {
        s_folder = std::filesystem::temp_directory_path() / ("mirelta-xls-peers-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        for (const char* program : {"/usr/bin/python3", "/usr/bin/soffice", "/usr/bin/ssconvert"})
            if (access(program, X_OK) != 0)
                s_missing += std::string(program) + " ";
        if (!s_missing.empty())
            return;
        const std::filesystem::path log = s_folder / "peer.log";
        for (const char* epoch : {"1900", "1904"})
        {
            const std::string xlsx = (s_folder / (std::string("fix") + epoch + ".xlsx")).string();
            if (Run_Program({"/usr/bin/python3", PEER_SCRIPT.string(), "make", xlsx, epoch}, log) != 0)
                s_missing += "python3-openpyxl ";
            for (const char* biff : {"8", "5"})
            {
                const std::string out =
                    (s_folder / (std::string("g") + biff + "_" + epoch + ".xls")).string();
                const std::string format =
                    std::string("Gnumeric_Excel:excel_biff") + (biff[0] == '8' ? "8" : "7");
                Run_Program({"/usr/bin/ssconvert", "-T", format, xlsx, out}, log);
            }
        }
        const std::string profile = "-env:UserInstallation=file://" + (s_folder / "profile").string();
        Run_Program({"/usr/bin/soffice", profile, "--headless", "--convert-to", "xls", "--outdir",
                     (s_folder / "lo").string(), (s_folder / "fix1900.xlsx").string(),
                     (s_folder / "fix1904.xlsx").string()},
                    log);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    void Require_Peers()
    {
        ASSERT_TRUE(s_missing.empty()) << "missing peers: " << s_missing
                                       << "(packages python3-openpyxl, libreoffice-calc-nogui, gnumeric)";
    }

    static std::filesystem::path s_folder;
    static std::string s_missing;
};

std::filesystem::path Xls_Peers::s_folder;
std::string Xls_Peers::s_missing;

TEST_F(Xls_Peers, EveryFileReadsToWhatXlrdReads)
{
    Require_Peers();
    for (const Peer_File& file : PEER_FILES)
    {
        const std::filesystem::path path = s_folder / file.name;
        ASSERT_TRUE(std::filesystem::exists(path)) << file.origin << ": the peer made no file";
        const std::filesystem::path out = s_folder / "xlrd.txt";
        ASSERT_EQ(Run_Program({"/usr/bin/python3", PEER_SCRIPT.string(), "dump", path.string()}, out), 0)
            << file.origin << ": python3-xlrd failed: " << File_Bytes(out);
        std::vector<std::string> theirs = Read_Lines(out);
        std::vector<std::string> ours = Our_Dump(path);
        ASSERT_GE(theirs.size(), 2u);
        // Both peers save the fixture's chart sheet as an empty worksheet (BOUNDSHEET options
        // 0), so it is listed; real chart sheets are left out (the hand-made workbooks test that).
        EXPECT_EQ(theirs[0], "sheets Data|Chart|Notes") << file.origin;
        EXPECT_EQ(ours[0], "sheets Data@0|Chart@1|Notes@2") << file.origin;
        theirs.erase(theirs.begin());
        ours.erase(ours.begin());
        EXPECT_EQ(ours, theirs) << file.origin;
        const bool date_1904 = std::string(file.name).find("1904") != std::string::npos;
        EXPECT_EQ(theirs[0], date_1904 ? "datemode 1" : "datemode 0") << file.origin;
        // What the file must hold for the comparison to mean something.
        const auto holds = [&](const std::string& line)
        { return std::find(theirs.begin(), theirs.end(), line) != theirs.end(); };
        EXPECT_TRUE(holds("name Plot1 Data 1 9 1 3")) << file.origin;
        EXPECT_TRUE(holds("note 0,1=!T(Low,Medium,High)")) << file.origin;
        EXPECT_TRUE(holds("cell 1,4='G002-x'")) << file.origin;
        EXPECT_TRUE(holds("cell 1,5=0") && holds("cell 20,5=1")) << file.origin;
        EXPECT_TRUE(holds("cell 2,6='\u20ac 5'")) << file.origin;
        if (std::string(file.name).find("g5") == std::string::npos)
        {
            EXPECT_TRUE(holds("cell 3,6='\u0141\u00f3d\u017a'")) << file.origin;
        }
    }
}

TEST_F(Xls_Peers, ALibreOfficeWorkbookBecomesASheet)
{
    Require_Peers();
    const std::filesystem::path path = s_folder / "lo/fix1904.xls";
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->source_worksheet, "Data");
    EXPECT_EQ(sheet->row_count, 40);
    Column* level = Column_Named(sheet, "Level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->column_type, 2);
    EXPECT_EQ(Labels_Of(level), (std::vector<std::string>{"Low", "Medium", "High"}));
    Column* place = Column_Named(sheet, "Place");
    ASSERT_NE(place, nullptr);
    const std::vector<std::string> places = place->column_type == 2 ? Labels_Of(place) : Texts_Of(place);
    EXPECT_NE(std::find(places.begin(), places.end(), "\u0141\u00f3d\u017a"), places.end());
    Deallocate_Sheet(sheet, 1, 0);
}

// The cell formats (XF and FORMAT records) say which numbers are dates: the sown dates of every
// peer's workbook, in both date systems, become a date column of the same days.
TEST_F(Xls_Peers, DateCellsBecomeADateColumn)
{
    Require_Peers();
    for (const char* name :
         {"lo/fix1900.xls", "lo/fix1904.xls", "g8_1900.xls", "g8_1904.xls", "g5_1900.xls", "g5_1904.xls"})
    {
        SCOPED_TRACE(name);
        const std::filesystem::path path = s_folder / name;
        ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        Column* sown = Column_Named(sheet, "Sown");
        ASSERT_NE(sown, nullptr);
        EXPECT_EQ(sown->column_type, COLUMN_VARIATE);
        EXPECT_EQ(sown->format, FORMAT_DATE);
        const std::vector<double> days = Numbers_Of(sown);
        ASSERT_EQ(days.size(), 40u);
        EXPECT_EQ(days.front(), 43837); // 2020-01-07, counted from 1899-12-30
        EXPECT_EQ(days.back() - days.front(), 3 * 39);
        // The yields are no dates.
        EXPECT_NE(Column_Named(sheet, "Yield")->format, FORMAT_DATE);
        Deallocate_Sheet(sheet, 1, 0);
    }
}

// Workbooks that openpyxl, xlsxwriter, xlwt, gnumeric and LibreOffice made with their defaults
// (tests/fixtures/foreign_files, made by make_foreign_files.py) read cell for cell to the table
// they hold: dates come through as dates whatever number format id the writer gave the date
// format (gnumeric's own are numbered from 100), 28 February 1900 is serial 59 and 1 March 61,
// line breaks stay (BIFF8 shared strings too), and the escapes of xlsx shared strings are
// decoded as LibreOffice decodes them (_x000D_, a carriage return, becomes a blank as every
// control character of a cell does; _x005F_ keeps a literal "_x0041_"), while the inline strings
// of openpyxl and gnumeric hold "_x0041_" as it stands.
class Peer_Workbooks : public Compound_Test
{
};

TEST_F(Peer_Workbooks, Read_Cell_For_Cell)
{
    struct Workbook
    {
        const char* name;
        const char* second_note;
    };
    const Workbook workbooks[] = {{"openpyxl.xlsx", "plain"},  {"xlsxwriter.xlsx", "cr here"},
                                  {"gnumeric.xlsx", "plain"},  {"libreoffice.xlsx", "plain"},
                                  {"xlwt.xls", "plain"},       {"gnumeric.xls", "plain"},
                                  {"libreoffice.xls", "plain"}};
    const std::filesystem::path fixtures = std::filesystem::path(MIRELTA_FIXTURES_DIR) / "foreign_files";
    for (const Workbook& workbook : workbooks)
    {
        SCOPED_TRACE(workbook.name);
        std::string path = (fixtures / workbook.name).string();
        const bool xlsx = path.ends_with(".xlsx");
        ASSERT_EQ(xlsx ? q5s_read_xlsx(nullptr, path.data(), nullptr, nullptr, 0)
                       : Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0),
                  1);
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Plot")), (std::vector<double>{1, 2, 3, 4}));
        Column* sown = Column_Named(sheet, "Sown");
        ASSERT_NE(sown, nullptr);
        EXPECT_EQ(sown->format, FORMAT_DATE);
        std::vector<std::string> days;
        for (const double value : Numbers_Of(sown))
        {
            int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, hundredths = 0;
            Split_Date(value, sown->date_base, &year, &month, &day, &hours, &minutes, &seconds, &hundredths);
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
            days.emplace_back(text);
        }
        EXPECT_EQ(days, (std::vector<std::string>{"1900-01-02", "1900-02-28", "1900-03-01", "2024-05-01"}));
        Column* note = Column_Named(sheet, "Note");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(
            note->column_type == COLUMN_FACTOR ? Labels_Of(note) : Texts_Of(note),
            (std::vector<std::string>{"two\nlines", workbook.second_note, "_x0041_ stays", "say \"hi\""}));
        Deallocate_Sheet(sheet, 1, 0);
    }
}

} // namespace
