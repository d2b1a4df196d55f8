// The binary clipboard of a spreadsheet program: the "Biff5" compound document walked for its
// workbook stream (a payload ssconvert writes, cut short, with a sector past its end), the BIFF
// records turned into text (date columns and their markers, times, the 1904 system, ranges too
// large, damaged records), and the clipboard read through the shell, which keeps what the user
// copied.

#include "../../outside_programs.h"
#include "compound_test_support.h"
#include "format_test_support.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/formats/excel/excel_clipboard.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "tests/case_names.h"
#include "xls_test_support.h"

#include <fstream>
#include <string>
#include <vector>

namespace
{

// BIFF3 records as a spreadsheet program puts them on the clipboard.
Bytes Bof3()
{
    return Biff_Record(0x209, Cat({Le16(0), Le16(0x10), Le16(0)}));
}
Bytes Eof()
{
    return Biff_Record(0x00A, {});
}
Bytes Format3(const std::string& text)
{
    Bytes body{static_cast<unsigned char>(text.size())};
    Append(body, Text_Bytes(text));
    return Biff_Record(0x01E, body);
}
Bytes Xf3(unsigned char format)
{
    Bytes body(12, 0);
    body[1] = format;
    return Biff_Record(0x243, body);
}
Bytes Date_Mode(int mode)
{
    return Biff_Record(0x022, Le16(mode));
}
// Rows first..row_end - 1 and columns first..column_end - 1.
Bytes Dimensions(int first_row, int row_end, int first_column, int column_end)
{
    return Biff_Record(0x200,
                       Cat({Le16(first_row), Le16(row_end), Le16(first_column), Le16(column_end), Le16(0)}));
}
Bytes Label(int row, int column, const std::string& text)
{
    return Biff_Record(0x204, Cat({Le16(row), Le16(column), Le16(0), Le16(static_cast<uint32_t>(text.size())),
                                   Text_Bytes(text)}));
}
Bytes Number(int row, int column, int xf, double value)
{
    return Biff_Record(0x203, Cat({Le16(row), Le16(column), Le16(xf), Le64(value)}));
}

// A stream of two columns, names in the first row and numbers of XF 1 (a d/m/yyyy format)
// below, after the globals that give the formats.
Bytes Two_Column_Stream(const std::vector<double>& values, const Bytes& before = {})
{
    Bytes s = Bof3();
    Append(s, before);
    Append(s, Format3("General"));
    Append(s, Format3("d/m/yyyy"));
    Append(s, Xf3(0));
    Append(s, Xf3(1));
    Append(s, Dimensions(0, static_cast<int>(values.size()) + 1, 0, 2));
    Append(s, Label(0, 0, "Plot"));
    Append(s, Label(0, 1, "Sown"));
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        Append(s, Number(static_cast<int>(i) + 1, 0, 0, static_cast<double>(i) + 1));
        Append(s, Number(static_cast<int>(i) + 1, 1, 1, values[i]));
    }
    Append(s, Eof());
    return s;
}

class Excel_Clipboard : public Format_Test
{
protected:
    std::string Convert(const Bytes& records, int version = EXCEL_CLIPBOARD_VERSION3, int16_t title_rows = 1,
                        int16_t* result = nullptr)
    {
        std::string text = "left over";
        const int16_t r =
            Excel_Clipboard_To_Text(records.data(), records.size(), version, title_rows, nullptr, &text);
        if (result)
            *result = r;
        return text;
    }

    // The BIFF5 file ssconvert writes of a gnumeric workbook of these cells (row, column,
    // value; values of column `date_column` in the d/m/yyyy style).
    Bytes Ssconvert_Biff5(const std::string& cells, int date_column, int rows)
    {
        const std::filesystem::path source = folder / "copied.gnumeric";
        const std::filesystem::path target = folder / "copied.xls";
        std::ofstream(source)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gnm:Workbook xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\">\n"
               "<gnm:SheetNameIndex><gnm:SheetName>Data</gnm:SheetName></gnm:SheetNameIndex>\n"
               "<gnm:Sheets><gnm:Sheet><gnm:Name>Data</gnm:Name><gnm:Styles>\n"
               "<gnm:StyleRegion startCol=\""
            << date_column << "\" startRow=\"1\" endCol=\"" << date_column << "\" endRow=\"" << rows
            << "\"><gnm:Style Format=\"dd/mm/yyyy\"/></gnm:StyleRegion>\n"
               "</gnm:Styles><gnm:Cells>\n"
            << cells << "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n";
        const int status = Run_Program(
            {"/usr/bin/ssconvert", "-T", "Gnumeric_Excel:excel_biff7", source.string(), target.string()},
            folder / "ssconvert.log");
        EXPECT_EQ(status, 0);
        return File_Contents(target);
    }
};

TEST_F(Excel_Clipboard, A_Payload_Ssconvert_Writes_Gives_Its_Dates_And_Marks_Their_Column)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HavePythonModule("olefile", "python3-olefile"));
    const std::string cells = "<gnm:Cell Row=\"0\" Col=\"0\" ValueType=\"60\">Name</gnm:Cell>\n"
                              "<gnm:Cell Row=\"0\" Col=\"1\" ValueType=\"60\">Planted</gnm:Cell>\n"
                              "<gnm:Cell Row=\"1\" Col=\"0\" ValueType=\"60\">Alpha</gnm:Cell>\n"
                              "<gnm:Cell Row=\"1\" Col=\"1\" ValueType=\"40\">44289</gnm:Cell>\n"
                              "<gnm:Cell Row=\"2\" Col=\"0\" ValueType=\"60\">Beta</gnm:Cell>\n"
                              "<gnm:Cell Row=\"2\" Col=\"1\" ValueType=\"40\">44150</gnm:Cell>\n";
    const Bytes payload = Ssconvert_Biff5(cells, 1, 2);
    ASSERT_FALSE(payload.empty());

    // The stream is the one olefile reads out of the same document.
    Write_File(folder / "payload.xls", payload);
    std::filesystem::create_directories(folder / "peer");
    int status = 0;
    const std::string listing = Run_Compound_Peer(folder / "payload.xls", folder / "peer", &status);
    ASSERT_EQ(status, 0) << listing;
    std::vector<unsigned char> stream;
    int version = 0;
    ASSERT_TRUE(Find_Clipboard_Book_Stream(payload.data(), payload.size(), &stream, &version));
    EXPECT_EQ(version, EXCEL_CLIPBOARD_VERSION5);
    std::istringstream lines(listing);
    int n;
    std::string name;
    std::size_t size;
    bool compared = false;
    while (lines >> n >> name >> size)
        if (name == "Book")
        {
            EXPECT_TRUE(stream == File_Contents(folder / "peer" / (std::to_string(n) + ".bin")));
            compared = true;
        }
    EXPECT_TRUE(compared) << listing;

    std::string text;
    ASSERT_EQ(Excel_Clipboard_To_Text(stream.data(), stream.size(), version, 1, nullptr, &text), 0);
    EXPECT_EQ(text, "Name\tPlanted:D\nAlpha\t03-Apr-2021\nBeta\t15-Nov-2020\n");
    EXPECT_TRUE(shell.messages.empty());

    // The text import makes the second column a date column of those days.
    Sheet* sheet = Text_To_Sheet(text.c_str(), 0, 1, 1, 0, "\t", 0, 0, 0).sheet;
    ASSERT_NE(sheet, nullptr);
    Column* planted = Column_Named(sheet, "Planted");
    ASSERT_NE(planted, nullptr);
    EXPECT_EQ(planted->format, FORMAT_DATE);
    const std::vector<double> days = Numbers_Of(planted);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0] - days[1], 44289 - 44150);
}

using case_names::operator<<;

struct Date_Case
{
    const char* name;
    std::vector<double> values;
    Bytes globals;
    const char* text;
};

class Date_Columns : public Excel_Clipboard, public ::testing::WithParamInterface<Date_Case>
{
};

TEST_P(Date_Columns, Are_Written_In_The_Format_Their_Values_Need)
{
    EXPECT_EQ(Convert(Two_Column_Stream(GetParam().values, GetParam().globals)), GetParam().text);
    EXPECT_TRUE(shell.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, Date_Columns,
    ::testing::Values(
        Date_Case{"days", {44289, 44150}, {}, "Plot\tSown:D\n1\t03-Apr-2021\n2\t15-Nov-2020\n"},
        // Every day of a column with times of day is written with its time, so that the column
        // reads back in one format.
        Date_Case{"times_of_day",
                  {44289.5, 44150},
                  {},
                  "Plot\tSown:D\n1\t3-Apr-2021 12:00:00\n2\t15-Nov-2020 0:00:00\n"},
        Date_Case{"below_one", {0.25, 0.75}, {}, "Plot\tSown:T\n1\t 6:00:00\n2\t18:00:00\n"},
        // A time column whose later value has a day part writes it as a date and time.
        Date_Case{"times_then_day", {0.25, 1.5}, {}, "Plot\tSown:T\n1\t 6:00:00\n2\t1-Jan-1900 12:00:00\n"},
        Date_Case{"system_1904",
                  {44289 - 1462, 44150 - 1462},
                  Date_Mode(1),
                  "Plot\tSown:D\n1\t03-Apr-2021\n2\t15-Nov-2020\n"},
        // Times of day are the same in both systems.
        Date_Case{"times_1904", {0.25, 0.75}, Date_Mode(1), "Plot\tSown:T\n1\t 6:00:00\n2\t18:00:00\n"}),
    [](const ::testing::TestParamInfo<Date_Case>& param_info) { return std::string(param_info.param.name); });

TEST_F(Excel_Clipboard, Marked_Names_And_Plain_Numbers)
{
    // A ":D" name makes a date column of plain numbers; a number column writes numbers of a
    // date format as numbers; texts of a date column that read as dates are written as dates.
    Bytes s = Bof3();
    Append(s, Format3("General"));
    Append(s, Format3("d/m/yyyy"));
    Append(s, Xf3(0));
    Append(s, Xf3(1));
    Append(s, Dimensions(0, 3, 0, 3));
    Append(s, Label(0, 0, "Sown:D"));
    Append(s, Label(0, 1, "Yield"));
    Append(s, Label(0, 2, "Cut:D"));
    Append(s, Number(1, 0, 0, 44289));
    Append(s, Number(1, 1, 0, 2.5));
    Append(s, Label(1, 2, "15/11/2020"));
    Append(s, Number(2, 0, 0, 44290));
    Append(s, Number(2, 1, 1, 44150));
    Append(s, Label(2, 2, "gone"));
    Append(s, Eof());
    EXPECT_EQ(Convert(s), "Sown:D\tYield\tCut:D\n03-Apr-2021\t2.5\t15-Nov-2020\n04-Apr-2021\t44150\tgone\n");
}

TEST_F(Excel_Clipboard, Offsets_Of_The_Range_And_Its_Empty_Cells)
{
    // A range copied from C5 on: the data bounds are what the text holds, empty cells give
    // empty fields, and texts lose their control characters.
    Bytes s = Bof3();
    Append(s, Dimensions(4, 7, 2, 5));
    Append(s, Label(4, 2, "A\tB"));
    Append(s, Label(4, 4, "C"));
    Append(s, Number(6, 3, 0, -1.25));
    Append(s, Eof());
    EXPECT_EQ(Convert(s, EXCEL_CLIPBOARD_VERSION3, 0), "A B\t\tC\n\t\t\n\t-1.25\t\n");
}

struct Failure_Case
{
    const char* name;
    Bytes stream;
    const char* message;
    bool has_text;
    const char* text;
};

class Damaged_Records : public Excel_Clipboard, public ::testing::WithParamInterface<Failure_Case>
{
};

TEST_P(Damaged_Records, Give_Their_Message_And_What_Was_Read)
{
    int16_t result = -1;
    const std::string text = Convert(GetParam().stream, EXCEL_CLIPBOARD_VERSION3, 1, &result);
    EXPECT_EQ(result == 0, GetParam().has_text);
    EXPECT_EQ(text, GetParam().text);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, GetParam().message);
}

Bytes Stream_Of(std::initializer_list<Bytes> records)
{
    Bytes s;
    for (const Bytes& r : records)
        Append(s, r);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, Damaged_Records,
    ::testing::Values(
        Failure_Case{"no_bof", Stream_Of({Dimensions(0, 1, 0, 1), Number(0, 0, 0, 1)}),
                     "Clipboard is not in standard Excel format - BOF code not found.", false, ""},
        Failure_Case{
            "past_column_254", Stream_Of({Bof3(), Dimensions(0, 2, 0, 255), Number(0, 0, 0, 1), Eof()}),
            "The Binary Excel clipboard is too large for translation at full precision\nSome data may be "
            "rounded and formatting may be lost",
            false, ""},
        Failure_Case{"blank", Stream_Of({Bof3(), Dimensions(0, 0, 0, 2), Eof()}),
                     "The selected worksheet is blank.", false, ""},
        Failure_Case{"cell_before_dimensions",
                     Stream_Of({Bof3(), Number(0, 0, 0, 1), Dimensions(0, 1, 0, 1), Eof()}),
                     "Missing Dimension record in Excel Clipboard.", false, ""},
        Failure_Case{
            "duplicate_cell",
            Stream_Of({Bof3(), Dimensions(0, 2, 0, 1), Number(0, 0, 0, 1), Number(0, 0, 0, 2), Eof()}),
            "Duplicate Cell Storage at row 1 column 1", false, ""},
        Failure_Case{"short_number",
                     Stream_Of({Bof3(), Dimensions(0, 2, 0, 1), Number(0, 0, 0, 7),
                                Biff_Record(0x203, Cat({Le16(1), Le16(0), Le16(0)})), Eof()}),
                     "Error in Excel Clipboard - Invalid Number record.", true, "7\n"},
        // A cell past the rectangle's last column is left out instead of taking the next row's
        // first cell.
        Failure_Case{"past_the_rectangle",
                     Stream_Of({Bof3(), Dimensions(0, 2, 0, 2), Number(0, 0, 0, 1), Number(0, 2, 0, 9),
                                Number(1, 0, 0, 3), Eof()}),
                     "Excel cell data - row or column out of bounds.", true, "1\n3\n"},
        Failure_Case{
            "below_the_rectangle",
            Stream_Of({Bof3(), Dimensions(0, 1, 0, 1), Number(0, 0, 0, 5), Number(40, 0, 0, 9), Eof()}),
            "Storage overflow 40 (max 9)", true, "5\n"},
        Failure_Case{
            "label_length",
            Stream_Of({Bof3(), Dimensions(0, 1, 0, 1),
                       Biff_Record(0x204, Cat({Le16(0), Le16(0), Le16(0), Le16(9), Text_Bytes("Plot")})),
                       Eof()}),
            "Invalid label length stored in Excel file.", true, "Plot\n"}),
    [](const ::testing::TestParamInfo<Failure_Case>& param_info)
    { return std::string(param_info.param.name); });

TEST_F(Excel_Clipboard, A_Bad_Record_Code_In_Other_Versions_Ends_The_Records)
{
    // Codes are masked only in BIFF3 data: in a Book stream a code above 4095 ends the records.
    Bytes s = Biff_Record(0x809, Cat({Le16(0x500), Le16(0x10), Le32(0)}));
    Append(s, Biff_Record(0x200, Cat({Le16(0), Le16(2), Le16(0), Le16(1), Le16(0)})));
    Append(s, Biff_Record(0x27E, Cat({Le16(0), Le16(0), Le16(0), Le32((12u << 2) | 2u)})));
    Append(s, Biff_Record(0x1F00, {}));
    Append(s, Biff_Record(0x27E, Cat({Le16(1), Le16(0), Le16(0), Le32((13u << 2) | 2u)})));
    EXPECT_EQ(Convert(s, EXCEL_CLIPBOARD_VERSION5), "12\n");
    EXPECT_TRUE(shell.Saw_Message("Clipboard is not in standard Excel format - Bad record code found."));
}

TEST_F(Excel_Clipboard, Multiple_Numbers_Booleans_And_Formula_Results)
{
    Bytes s = Biff_Record(0x809, Cat({Le16(0x500), Le16(0x10), Le32(0)}));
    Append(s, Biff_Record(0x200, Cat({Le16(0), Le16(2), Le16(0), Le16(3), Le16(0)})));
    // MULRK over A1:C1 of 1, 2.5 (an integer over 100) and 3.
    Append(s, Biff_Record(0x0BD, Cat({Le16(0), Le16(0), Le16(0), Le32((1u << 2) | 2u), Le16(0),
                                      Le32((250u << 2) | 3u), Le16(0), Le32((3u << 2) | 2u), Le16(2)})));
    // A boolean, an error value (left out) and a formula with a text result.
    Append(s, Biff_Record(0x205, Cat({Le16(1), Le16(0), Le16(0), Bytes{1, 0}})));
    Append(s, Biff_Record(0x205, Cat({Le16(1), Le16(1), Le16(0), Bytes{7, 1}})));
    Bytes formula = Cat({Le16(1), Le16(2), Le16(0), Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Le16(0), Le32(0)});
    Append(s, Biff_Record(0x006, formula));
    Append(s, Biff_Record(0x207, Cat({Le16(3), Text_Bytes("abc")})));
    Append(s, Biff_Record(0x00A, {}));
    EXPECT_EQ(Convert(s, EXCEL_CLIPBOARD_VERSION5, 0), "1\t2.5\t3\n1\t\tabc\n");
    EXPECT_TRUE(shell.messages.empty());
}

// A "Biff5" document of one stream, and where its directory entry of that stream lies.
Bytes Book_Document(const Bytes& stream, const char* name = "Book")
{
    return Build_Compound({{name, stream}});
}

std::size_t Entry_Offset(const Bytes& document, const char* name)
{
    const std::size_t sector_size = 512;
    const uint32_t directory =
        document[48] | (document[49] << 8) | (document[50] << 16) | (document[51] << 24);
    const std::size_t start = (directory + 1) * sector_size;
    for (std::size_t at = start; at + 128 <= document.size() && at < start + sector_size; at += 128)
        if (document[at] == static_cast<unsigned char>(name[0]) &&
            document[at + 2] == static_cast<unsigned char>(name[1]))
            return at;
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

TEST_F(Excel_Clipboard, The_Walk_Finds_Book_And_Workbook_Streams_Of_Both_Sizes)
{
    for (const std::size_t length : {std::size_t{300}, std::size_t{9000}})
    {
        SCOPED_TRACE(length);
        Bytes stream(length);
        for (std::size_t i = 0; i < length; ++i)
            stream[i] = static_cast<unsigned char>(i * 7);
        for (const char* name : {"Book", "Workbook"})
        {
            const Bytes document = Book_Document(stream, name);
            std::vector<unsigned char> found;
            int version = 0;
            ASSERT_TRUE(Find_Clipboard_Book_Stream(document.data(), document.size(), &found, &version))
                << name;
            EXPECT_TRUE(found == stream);
            EXPECT_EQ(version, name[0] == 'B' ? EXCEL_CLIPBOARD_VERSION5 : EXCEL_CLIPBOARD_VERSION8);
        }
    }
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Excel_Clipboard, A_Damaged_Payload_Gives_Its_Message_And_No_Stream)
{
    const Bytes big(9000, 0x41);
    const Bytes small(300, 0x42);
    struct Case
    {
        const char* name;
        Bytes document;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"not_compound", Bytes(600, 0x11), "Invalid Excel Clipboard"});
    {
        Bytes d = Book_Document(big);
        d.resize(d.size() - 2000); // cut short inside the stream
        cases.push_back({"cut_short", d, nullptr});
    }
    {
        Bytes d = Book_Document(big);
        const std::size_t entry = Entry_Offset(d, "Book");
        d[entry + 116] = 0x00;
        d[entry + 117] = 0x70; // a start sector far past the data
        cases.push_back({"sector_past_end", d, nullptr});
    }
    {
        Bytes d = Book_Document(small);
        const std::size_t entry = Entry_Offset(d, "Book");
        d[entry + 116] = 0x50; // a mini sector past the mini-stream
        cases.push_back({"mini_sector_past_end", d, "Invalid sector in Root Entry FAT chain."});
    }
    {
        Bytes d = Book_Document(big);
        const std::size_t entry = Entry_Offset(d, "Book");
        d[entry] = 'X';
        cases.push_back({"no_workbook", d, "Workbook not found in Excel clipboard."});
    }
    {
        Bytes d = Book_Document(big);
        const std::size_t entry = Entry_Offset(d, "Book");
        for (int k = 120; k < 124; ++k)
            d[entry + k] = 0;
        cases.push_back({"empty", d, "Excel clipboard is empty."});
    }
    {
        Bytes d = Book_Document(big);
        d[44] = d[45] = d[46] = d[47] = 0;
        for (int k = 76; k < 80; ++k)
            d[k] = 0xFF;
        cases.push_back({"no_fat", d, "File Allocation Table missing in OLE clipboard."});
    }
    {
        Bytes d = Book_Document(big);
        d[48] = 0x00;
        d[49] = 0x00;
        d[50] = 0x00;
        d[51] = 0x40;
        cases.push_back({"directory_past_fat", d, "Bad Table of Contents in OLE 2 Compound Document."});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        shell.messages.clear();
        std::vector<unsigned char> found{1, 2, 3};
        int version = 0;
        EXPECT_FALSE(Find_Clipboard_Book_Stream(c.document.data(), c.document.size(), &found, &version));
        EXPECT_TRUE(found.empty());
        ASSERT_FALSE(shell.messages.empty());
        if (c.message)
        {
            EXPECT_EQ(shell.messages[0].text, c.message);
        }
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
    }
}

TEST_F(Excel_Clipboard, Reading_The_Clipboard_Keeps_What_The_User_Copied)
{
    const std::string copied = "Plot\tSown\n1\t03/04/2021\n";
    const Bytes biff3 = Two_Column_Stream({44289});
    const char* expected = "Plot\tSown:D\n1\t03-Apr-2021\n";

    // "Biff3" alone is read as a bare record stream.
    shell.Set_Clipboard_Text(copied);
    shell.clipboard[EXCEL_CLIPBOARD_BIFF3] = biff3;
    std::string text;
    EXPECT_EQ(Read_Excel_Clipboard(1, nullptr, &text), 1);
    EXPECT_EQ(text, expected);

    // "Biff5" comes first; when its walk fails the "Biff3" data is read.
    // A Book stream whose XF 1 has the built-in date format 14.
    Bytes records = Biff_Record(0x809, Cat({Le16(0x500), Le16(0x10), Le32(0)}));
    Append(records, Biff_Record(0x0E0, Cat({Le16(0), Le16(0), Bytes(12, 0)})));
    Append(records, Biff_Record(0x0E0, Cat({Le16(0), Le16(14), Bytes(12, 0)})));
    Append(records, Dimensions(0, 2, 0, 2));
    Append(records, Label(0, 0, "Plot"));
    Append(records, Label(0, 1, "Sown"));
    Append(records, Number(1, 0, 0, 1));
    Append(records, Number(1, 1, 1, 44290));
    Append(records, Eof());
    shell.clipboard[EXCEL_CLIPBOARD_BIFF5] = Book_Document(records);
    EXPECT_EQ(Read_Excel_Clipboard(1, nullptr, &text), 1);
    EXPECT_EQ(text, "Plot\tSown:D\n1\t04-Apr-2021\n");
    shell.clipboard[EXCEL_CLIPBOARD_BIFF5] = Bytes(700, 0x20);
    EXPECT_EQ(Read_Excel_Clipboard(1, nullptr, &text), 1);
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(shell.Saw_Message("Invalid Excel Clipboard"));

    // The clipboard's own text is never touched.
    EXPECT_EQ(std::string(shell.clipboard["text"].begin(), shell.clipboard["text"].end()), copied);

    // No Excel data, or a clipboard that cannot be used.
    shell.messages.clear();
    shell.clipboard.erase(EXCEL_CLIPBOARD_BIFF5);
    shell.clipboard.erase(EXCEL_CLIPBOARD_BIFF3);
    EXPECT_EQ(Read_Excel_Clipboard(1, nullptr, &text), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(shell.messages.empty());
    shell.clipboard[EXCEL_CLIPBOARD_BIFF3] = biff3;
    shell.clipboard_opens = false;
    EXPECT_EQ(Read_Excel_Clipboard(1, nullptr, &text), 0);
    EXPECT_TRUE(shell.Saw_Message("Copy Error: Cannot open clipboard for read."));
    shell.clipboard_opens = true;
    shell.clipboard_closes = false;
    EXPECT_EQ(Read_Excel_Clipboard(1, nullptr, &text), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(shell.Saw_Message("Copy Error: Could not close clipboard."));
}

} // namespace
