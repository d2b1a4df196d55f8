// The XLS reader on hand-made workbooks: the cell records of a worksheet into the cell store (a
// case table), the globals (sheets, named ranges, shared strings across CONTINUE records,
// password records, the date system), whole reads into a Sheet with the wizard scripted page by
// page, the hand-over of xlsx packages, the book conversion and the open dispatcher.

#include "format_test_support.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/import_wizard.h"
#include "sheet/formats/excel/xls_globals.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/formats/excel/xls_worksheet.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "xls_test_support.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A worksheet read the way the reader reads it, with the store it made.
struct Read_Sheet
{
    // Read_Worksheet opens the storage on the address of these bytes, so they stay beside it and
    // live as long as it does.
    Bytes file;
    Xls_Storage storage;
    Xls_Workbook workbook;
    Xls_Sheet_Cells cells;
    // The two results start as failure and refusal, so a read that returns early reports the stage
    // it did not reach.
    Xls_Globals_Result globals = XLS_GLOBALS_FAILED;
    Xls_Sheet_Result result = XLS_SHEET_REFUSED;
};

// Opens the bytes as a storage, fills the workbook from the globals, moves to the chosen worksheet
// and reads its cells. Each stage that fails returns what was read so far, so a test checks
// globals before it trusts result or cells. The sheet number counts entries of
// workbook.worksheets, where chart sheets have no place.
std::unique_ptr<Read_Sheet> Read_Worksheet(const Bytes& file, std::size_t sheet = 0)
{
    // Made on the heap so that the members keep their addresses when the pointer is handed to the
    // caller; the reader and the storage are tied to them.
    auto read = std::make_unique<Read_Sheet>();
    read->file = file;
    // Anything but zero means the storage could not be opened; globals then stays
    // XLS_GLOBALS_FAILED.
    if (Open_Xls_Storage_Bytes(read->storage, "test.xls", read->file.data(), read->file.size(), 1) != 0)
        return read;
    Xls_Record_Reader reader(read->storage);
    if (read->storage.bare_stream)
    {
        // A bare stream has no globals to read. Its one worksheet is entered into the workbook
        // directly, and globals is set by hand so that the check below lets the read go on.
        Bare_Stream_Worksheet("test.xls", read->storage.excel2, read->workbook);
        read->globals = XLS_GLOBALS_READ;
    }
    else
        read->globals = Read_Xls_Globals(reader, read->workbook);
    // A sheet number past the list leaves result at XLS_SHEET_REFUSED even though the globals were
    // read.
    if (read->globals != XLS_GLOBALS_READ || sheet >= read->workbook.worksheets.size())
        return read;
    // The reader was made over this storage, so moving the stream to the worksheet's position
    // decides which record it gets next. After the globals it would otherwise stand at their end.
    Seek_Xls_Stream(read->storage, static_cast<uint64_t>(read->workbook.worksheets[sheet].stream_position));
    read->result = Read_Xls_Worksheet(reader, read->workbook, read->cells);
    return read;
}

// "row,column=value" for every cell that holds something, row by row; texts in quotes.
std::vector<std::string> Dump(const Excel_Cell_Store& store)
{
    // Rows and columns are printed as zero-based worksheet positions, not as offsets into the
    // grid, so the expected lines do not change with the size or the start of the grid.
    std::vector<std::string> cells;
    for (int32_t row = 0; row < store.row_count; ++row)
        for (int32_t column = 0; column < store.column_count; ++column)
        {
            // Index takes worksheet positions, hence the first row and column are added back to
            // the loop counters.
            const Excel_Cell cell =
                store.Cell(store.Index(store.first_row + row, store.first_column + column));
            if (cell.kind == EXCEL_CELL_EMPTY)
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "%d,%d=", store.first_row + row, store.first_column + column);
            if (cell.kind == EXCEL_CELL_TEXT)
                cells.push_back(text + ("'" + std::string(cell.text) + "'"));
            else
            {
                char number[32];
                // Fifteen digits give short decimals back as they are written: 1234 divided by 100
                // prints as 12.34, without the binary rounding that 17 digits would show.
                std::snprintf(number, sizeof number, "%.15g", cell.number);
                cells.push_back(text + std::string(number));
            }
        }
    return cells;
}

// The six bytes that open a cell record: row, column and cell format index, two bytes each with
// the low byte first. Rows and columns count from zero.
Bytes Cell(int row, int column)
{
    return Cat({Le16(row), Le16(column), Le16(0x0F)});
}

// A FORMULA body: the cell head, the eight-byte stored result, then flags, a reserved field and a
// formula length of zero. With no formula tokens there is nothing to calculate, so the value can
// come only from the stored result.
Bytes Formula(int row, int column, const Bytes& result)
{
    return Cat({Cell(row, column), result, Le16(0), Le32(0), Le16(0)});
}

// A formula result that is not a number. The two 0xFF bytes at the end mark it as such, the first
// byte tells the kind (0 text, 1 boolean, 2 error) and the third holds the value of a boolean or
// an error.
Bytes Special_Result(uint8_t kind, uint8_t value)
{
    return {kind, 0, value, 0, 0, 0, 0xFF, 0xFF};
}

// Writes each UTF-16 unit low byte first. A character outside the basic plane goes out as its two
// surrogate units, so it counts as two in a length field.
Bytes Utf16(const std::u16string& text)
{
    Bytes bytes;
    for (char16_t c : text)
        Append(bytes, Le16(c));
    return bytes;
}

// One row of the table: build puts records into the given sheet of a new Excel 97 workbook, cells
// is the expected Dump, and messages is the complete list of messages in order. The result is
// named only where reading stops early.
struct Cell_Case
{
    const char* name;
    std::function<void(Xls_Builder&, int)> build;
    std::vector<std::string> cells;
    std::vector<std::string> messages;
    Xls_Sheet_Result result = XLS_SHEET_READ;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the failure
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Cell_Case& c)
{
    return out << c.name;
}

const Cell_Case CELL_CASES[] = {
    {"NumbersRkAndMulrk",
     [](Xls_Builder& b, int s)
     {
         // The bounds are first row, last row, first column and last column, and the last ones
         // belong to the grid.
         b.Dimension(s, 0, 3, 0, 5);
         b.Number(s, 0, 0, 3.25);
         // An RK value packs a number into 32 bits: bit 1 says that the upper 30 bits are an
         // integer, bit 0 that the value is to be divided by 100. Here 5 shifted by two with bit 1
         // set is 22 and reads as 5.
         b.Record(s, 0x027E, Cat({Cell(0, 1), Le32((5u << 2) | 2)}));
         // With both low bits set, 1234 becomes 4939 in the file and reads as 1234 / 100 = 12.34.
         b.Record(s, 0x027E, Cat({Cell(0, 2), Le32((1234u << 2) | 3)}));
         // Row 3, columns B to E.
         b.Record(s, 0x00BD,
                  Cat({Le16(2), Le16(1), Le16(0), Le32(2u << 2 | 2), Le16(0), Le32(3u << 2 | 2), Le16(0),
                       Le32(4u << 2 | 2), Le16(0), Le32(7u << 2 | 2), Le16(4)}));
     },
     {"0,0=3.25", "0,1=5", "0,2=12.34", "2,1=2", "2,2=3", "2,3=4", "2,4=7"},
     {}},
    {"FormulaResultsAndBooleans",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 5, 0, 1);
         b.Record(s, 0x0006, Formula(0, 0, Le64(3.5)));
         // Kind 0 carries no text: the cell has to wait for the STRING record that follows, which
         // here comes after one more record.
         b.Record(s, 0x0006, Formula(1, 0, Special_Result(0, 0)));
         b.Record(s, 0x04BC, Bytes(10, 0)); // a shared formula between the cell and its text
         b.Record(s, 0x0207, Cat({Le16(3), {0}, Text_Bytes("abc")}));
         // Booleans are stored as the numbers 1 and 0, so the next two formulas give "2,0=1" and
         // "3,0=0".
         b.Record(s, 0x0006, Formula(2, 0, Special_Result(1, 1)));
         b.Record(s, 0x0006, Formula(3, 0, Special_Result(1, 0)));
         // An error result leaves its cell empty, which is why the expected list has no entry for
         // 4,0.
         b.Record(s, 0x0006, Formula(4, 0, Special_Result(2, 7)));
         // The last byte of a BOOLERR record tells a boolean (0) from an error (1). The first
         // record gives 0,1=1; the second holds error 7 and leaves 1,1 empty.
         b.Record(s, 0x0205, Cat({Cell(0, 1), {1, 0}}));
         b.Record(s, 0x0205, Cat({Cell(1, 1), {0x07, 1}}));
         // A STRING with no FORMULA waiting for it is nobody's text.
         b.Record(s, 0x0207, Cat({Le16(3), {0}, Text_Bytes("xyz")}));
     },
     {"0,0=3.5", "0,1=1", "1,0='abc'", "2,0=1", "3,0=0"},
     {}},
    {"RowsBeyondTheDimensionGrowTheGrid",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 9, 0, 3);
         b.Number(s, 5, 1, 1);
         // Row 12 lies past the last row 9 of the dimension but within the limits of the format,
         // so the cell is kept and not reported.
         b.Number(s, 12, 2, 2);
     },
     {"5,1=1", "12,2=2"},
     {}},
    {"ColumnsBeyondTheDimensionAreLeftOutOnce",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 9, 0, 10);
         b.Number(s, 5, 2, 1);
         // Columns 30 and 31 both lie past column 10. Both cells are dropped, yet the expected
         // list holds the message a single time.
         b.Number(s, 6, 30, 2);
         b.Number(s, 7, 31, 3);
     },
     {"5,2=1"},
     {"Excel cell data - row or column out of bounds."}},
    {"AHeadingRowAloneWidensTheGrid",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 2, 0, 1);
         b.Label(s, 0, 0, "A");
         b.Label(s, 0, 1, "B");
         // The dimension ends at column 1, but a label in row 0 may still widen the grid. Column 4
         // then exists when the number of row 1 arrives; without the heading that number would be
         // out of bounds.
         b.Label(s, 0, 4, "E");
         b.Number(s, 1, 4, 9);
     },
     {"0,0='A'", "0,1='B'", "0,4='E'", "1,4=9"},
     {}},
    {"CellsLeftOfTheGridAreLeftOutNotPutIntoTheRowAbove",
     [](Xls_Builder& b, int s)
     {
         // The grid has four columns, 2 to 5. If column 1 of row 3 were merely turned into an
         // offset it would be one cell before 3,2, and that is 2,5 in the row above; the reader
         // has to refuse it instead.
         b.Dimension(s, 0, 9, 2, 5);
         b.Number(s, 3, 0, 1);
         b.Number(s, 3, 1, 2);
         b.Number(s, 3, 2, 3);
     },
     {"3,2=3"},
     {"Excel cell data - row or column out of bounds."}},
    {"ACellBeforeAnyDimension",
     [](Xls_Builder& b, int s) { b.Number(s, 4, 3, 8); },
     {"4,3=8"},
     {"Error in XLS file - no Worksheet Dimensions record found."}},
    {"SixteenBitTextsBecomeUtf8",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         // The length counts characters and not bytes: four characters with option byte 1 take
         // eight bytes.
         b.Record(s, 0x0204, Cat({Cell(0, 0), Le16(4), {1}, Utf16(u"\u0141\u00f3d\u017a")}));
         // Option byte 0 means one byte per character, the high byte being zero, so 0xE9 is U+00E9
         // and becomes two bytes in UTF-8.
         b.Record(s, 0x0204, Cat({Cell(0, 1), Le16(3), {0}, {0xE9, 't', 0xE9}}));
     },
     {"0,0='\u0141\u00f3d\u017a'", "0,1='\u00e9t\u00e9'"},
     {}},
    {"ALabelLongerThanItsRecordIsCutWithOneMessage",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         // The length claims 200 characters where the record holds five. The text is taken up to
         // the end of the record, and the second such label adds no further message.
         b.Record(s, 0x0204, Cat({Cell(0, 0), Le16(200), {0}, Text_Bytes("short")}));
         b.Record(s, 0x0204, Cat({Cell(1, 0), Le16(200), {0}, Text_Bytes("again")}));
     },
     {"0,0='short'", "1,0='again'"},
     {"Invalid label length stored in Excel file."}},
    {"AnEmbeddedChartIsSkipped",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         b.Number(s, 0, 0, 1);
         // A BOF inside the worksheet opens the records of an embedded chart. The number 99
         // belongs to the chart and must not reach the store.
         b.Record(s, 0x0809, Cat({Le16(0x0600), Le16(0x0020), Le32(0), Le32(0), Le32(6)}));
         b.Number(s, 1, 1, 99);
         // This EOF closes the chart and not the worksheet; the number after it is a worksheet
         // cell again.
         b.Record(s, 0x000A, {});
         b.Number(s, 1, 0, 2);
     },
     {"0,0=1", "1,0=2"},
     {}},
    {"APasswordOfZeroReadsOn",
     [](Xls_Builder& b, int s)
     {
         // A stored password value of zero means that no password is set, so reading continues
         // without a message.
         b.Record(s, 0x0013, Le16(0));
         b.Dimension(s, 0, 0, 0, 1);
         b.Number(s, 0, 1, 4);
     },
     {"0,1=4"},
     {}},
    {"AProtectedWorksheetStops",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         b.Number(s, 0, 0, 4);
         // A value other than zero stops the worksheet at this record: 0,0 was read before it and
         // stays, while 1,0 comes after it and is never reached.
         b.Record(s, 0x0013, Le16(0xCE4B));
         b.Number(s, 1, 0, 5);
     },
     {"0,0=4"},
     {"Excel Worksheet is Password protected - cannot read data."},
     XLS_SHEET_STOPPED},
    {"ASharedStringPastTheTableStops",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         b.Number(s, 0, 0, 4);
         // This workbook has no shared string table, so even index 0 lies past its end. The cells
         // read before it are kept.
         b.Record(s, 0x00FD, Cat({Cell(1, 0), Le32(0)}));
     },
     {"0,0=4"},
     {"Error in XLS file - Invalid Excel 97 Label record."},
     XLS_SHEET_STOPPED},
    {"AnUnknownHighCodeStops",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         // Reading ends at this record, so the number after it is missing from the expected cells.
         // The message gives the code in hexadecimal.
         b.Record(s, 0x8000, {});
         b.Number(s, 0, 0, 4);
     },
     {},
     {"Unknown code (8000) in XLS file!"},
     XLS_SHEET_STOPPED},
    {"AShortNumberRecordStops",
     [](Xls_Builder& b, int s)
     {
         b.Dimension(s, 0, 1, 0, 1);
         // A NUMBER record needs the six bytes of the cell head and eight of the value. Only four
         // of the eight are there, and the record is refused rather than filled up.
         b.Record(s, 0x0203, Cat({Cell(0, 0), Bytes(4, 0)}));
     },
     {},
     {"Error in XLS file - Invalid Number record."},
     XLS_SHEET_STOPPED},
};

// Takes the recorded shell from Compound_Test and the table row from GoogleTest, so each case runs
// as a test of its own with its own messages.
class Xls_Cell_Records : public Compound_Test, public ::testing::WithParamInterface<Cell_Case>
{
};

TEST_P(Xls_Cell_Records, ReadIntoTheStore)
{
    const Cell_Case& c = GetParam();
    Xls_Builder book(true);
    const int sheet = book.Add_Sheet("Data");
    c.build(book, sheet);
    const auto read = Read_Worksheet(book.File());
    ASSERT_EQ(read->globals, XLS_GLOBALS_READ);
    EXPECT_EQ(read->result, c.result);
    // A missing store is accepted only where no cells are expected. The check has to come before
    // the dump, which would otherwise follow a null pointer.
    ASSERT_TRUE(read->cells.store || c.cells.empty());
    if (read->cells.store)
    {
        EXPECT_EQ(Dump(*read->cells.store), c.cells);
    }
    // The texts are compared as a whole list, so a message too many, a repeated one or a changed
    // order fails the case. The cases that expect a message once depend on this.
    std::vector<std::string> messages;
    for (const Recorded_Message& message : shell.messages)
        messages.push_back(message.text);
    EXPECT_EQ(messages, c.messages);
}

// The case name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores, and each name must occur once.
INSTANTIATE_TEST_SUITE_P(Cases, Xls_Cell_Records, ::testing::ValuesIn(CELL_CASES),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class Xls_Reader_Test : public Compound_Test
{
protected:
    // The dialog shower and the xlsx hand-over are set for the whole program. They are taken out
    // after each test so that the next one does not meet the script or the hand-over of this one.
    void TearDown() override
    {
        Set_Import_Dialog_Shower(nullptr);
        Set_Xlsx_Hand_Over(nullptr);
        Compound_Test::TearDown();
    }

    // Puts the bytes into the folder of the test and gives back the path, since Read_Xls_File
    // takes a path and not bytes.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::filesystem::path path = folder / name;
        Write_File(path, bytes);
        return path.string();
    }

    // Closes the sheets a read made (the current one, and what becomes current after it).
    void Close_Sheets()
    {
        while (Sheet* sheet = Get_Current_Sheet())
        {
            Deallocate_Sheet(sheet, 1, 0);
            // After the call the pointer serves only for comparison. If the closed sheet is still
            // the current one it is cleared here, or the loop would deallocate it a second time.
            if (Get_Current_Sheet() == sheet)
                Set_Current_Sheet(nullptr);
        }
    }
};

uint32_t Get32(const Bytes& bytes, std::size_t at)
{
    // The top byte is widened to unsigned before the shift; as an int, a value of 128 or more
    // would be shifted into the sign bit.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void Put32(Bytes& bytes, std::size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(value >> (8 * k));
}

// The document of Build_Compound (512-byte sectors, one FAT sector, the workbook the first stream
// of the directory) with the workbook's sectors `step` and `step` + 1 of its chain swapped in the
// file, the FAT following them: the stream reads the same, from sectors out of order.
Bytes Swap_Workbook_Sectors(Bytes file, uint32_t step)
{
    // Sector 0 starts after the 512-byte header, hence the added one: sector 2 begins at byte
    // 1536.
    const auto sector_at = [](uint32_t sector) { return (static_cast<std::size_t>(sector) + 1) * 512; };
    // Offset 76 of the header holds the sector number of the first FAT sector, and offset 48 that
    // of the first directory sector.
    const std::size_t fat = sector_at(Get32(file, 76));
    const uint32_t directory = Get32(file, 48);
    // Directory entries are 128 bytes long and the root storage is the first. The second entry is
    // the workbook, and its start sector stands at offset 116 of the entry.
    std::vector<uint32_t> chain{Get32(file, sector_at(directory) + 128 + 116)};
    // The swap needs the chain from step - 1 to step + 2, so step + 3 entries are collected. The
    // step must be at least 1 and the chain long enough, because the loop does not look for the
    // end-of-chain mark.
    while (chain.size() < step + 3)
        chain.push_back(Get32(file, fat + 4 * chain.back()));
    const uint32_t before = chain[step - 1];
    const uint32_t first = chain[step];
    const uint32_t second = chain[step + 1];
    const uint32_t after = chain[step + 2];
    // First the contents change places, then the links. For a chain 10, 11, 12, 13 and step 1,
    // sectors 11 and 12 swap their bytes and the chain becomes 10, 12, 11, 13, which yields the
    // same stream.
    std::swap_ranges(file.begin() + static_cast<long>(sector_at(first)),
                     file.begin() + static_cast<long>(sector_at(first) + 512),
                     file.begin() + static_cast<long>(sector_at(second)));
    Put32(file, fat + 4 * before, second);
    Put32(file, fat + 4 * second, first);
    Put32(file, fat + 4 * first, after);
    return file;
}

// Records are read where they lie in the file; one that crosses from a sector into one that
// does not follow it there is read all the same.
TEST_F(Xls_Reader_Test, RecordsAcrossSectorsOutOfOrderReadTheSame)
{
    Xls_Builder book(true);
    const int data = book.Add_Sheet("Data");
    book.Dimension(data, 0, 199, 0, 2);
    for (int row = 0; row < 200; ++row)
    {
        // Each row has its own values in all three columns, so a record put together from the
        // wrong sectors shows up in the dump.
        book.Number(data, row, 0, row + 0.25);
        book.Label(data, row, 1, "plot " + std::to_string(row));
        book.Number(data, row, 2, -row * 1e10);
    }
    const Bytes in_order = book.File();
    const auto expected = Read_Worksheet(in_order);
    // The file in order is checked first, down to the 200 times 3 cells, so that the comparisons
    // below cannot succeed on two failed reads.
    ASSERT_EQ(expected->result, XLS_SHEET_READ);
    ASSERT_TRUE(expected->cells.store);
    ASSERT_EQ(Dump(*expected->cells.store).size(), 600u);
    for (const uint32_t step : {1u, 4u, 9u})
    {
        const auto read = Read_Worksheet(Swap_Workbook_Sectors(in_order, step));
        ASSERT_EQ(read->result, XLS_SHEET_READ) << step;
        const std::vector<uint32_t>& sectors = read->storage.stream_sectors;
        ASSERT_GT(sectors.size(), step + 2);
        // Proves that the reader really met sectors out of order: at this place of the chain the
        // higher sector number now comes just before the lower one.
        EXPECT_EQ(sectors[step], sectors[step + 1] + 1) << step;
        ASSERT_TRUE(read->cells.store);
        EXPECT_EQ(Dump(*read->cells.store), Dump(*expected->cells.store)) << step;
    }
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Xls_Reader_Test, GridSizesFollowTheDimensionWithinTheGenerationsLimits)
{
    struct Size_Case
    {
        bool excel97;
        int first_row, last_row, first_column, last_column;
        int rows, columns;
    };
    // The bounds in the file are inclusive: rows 0 to 9 make 10. A dimension of one cell at row 4,
    // column 2 is extended to row 16000 and column 255, which gives 16000 - 4 + 1 = 15997 rows and
    // 255 - 2 + 1 = 254 columns.
    const Size_Case cases[] = {
        {true, 0, 9, 0, 3, 10, 4},
        {true, 4, 4, 2, 2, 15997, 254},         // a single cell: columns to 255, rows to 16000
        {true, 0, 1000000, 0, 300, 65536, 256}, // capped at 65,536 rows by 256 columns
        {false, 0, 60000, 0, 3, 16384, 4},      // 16,384 rows before Excel 97
    };
    for (const Size_Case& c : cases)
    {
        Xls_Builder book(c.excel97);
        const int sheet = book.Add_Sheet("Data");
        book.Dimension(sheet, c.first_row, c.last_row, c.first_column, c.last_column);
        const auto read = Read_Worksheet(book.File());
        // The worksheets hold no cell records, so the grid sizes seen here come from the dimension
        // alone.
        ASSERT_TRUE(read->cells.store) << c.last_row;
        EXPECT_EQ(read->cells.store->row_count, c.rows) << c.last_row;
        EXPECT_EQ(read->cells.store->column_count, c.columns) << c.last_row;
    }
}

TEST_F(Xls_Reader_Test, GlobalsListWorksheetsNamedRangesAndSharedStrings)
{
    Xls_Builder book(true);
    // DATEMODE with the value 1 selects the 1904 date system, checked below as date_1904.
    book.Before_Sheets(0x0022, Le16(1));
    const int data = book.Add_Sheet("Data");
    // The type 0x0200 marks a chart sheet. It counts in sheet_count and in the ordinals but is not
    // listed as a worksheet, so "Second" is entry 1 of the list with ordinal 2.
    book.Add_Sheet("Chart1", 0x0200);
    const int second = book.Add_Sheet("Second");
    // A SUPBOOK record with 0x0401 in place of a file name stands for the workbook itself; the 3
    // is its number of sheets.
    book.After_Sheets(0x01AE, Cat({Le16(3), Le16(0x0401)}));
    // EXTERNSHEET with two entries, each a SUPBOOK index, a first sheet and a last sheet. Entry 0
    // leads to sheet 0 and entry 1 to sheet 1, the chart. Named ranges refer to these entries and
    // not to sheets directly.
    book.After_Sheets(0x0017, Cat({Le16(2), Le16(0), Le16(0), Le16(0), Le16(0), Le16(1), Le16(1)}));
    auto name = [&](const std::string& text, int extern_index, int options = 0)
    {
        // One area token: the EXTERNSHEET entry, rows 1 to 9 and columns 1 to 3, counted from
        // zero. In worksheet terms that is B2:D10.
        const Bytes formula = Cat({{0x3B}, Le16(extern_index), Le16(1), Le16(9), Le16(1), Le16(3)});
        book.After_Sheets(0x0018, Cat({Le16(options),
                                       {0, static_cast<unsigned char>(text.size())},
                                       Le16(static_cast<uint32_t>(formula.size())),
                                       Le16(0),
                                       Le16(0),
                                       {0, 0, 0, 0},
                                       {0},
                                       Text_Bytes(text),
                                       formula}));
    };
    name("Plot1", 0);
    // A range on a chart sheet is still listed by the globals; it is refused only when it is
    // chosen in the wizard.
    name("OnChart", 1);
    name("_FilterDatabase", 0, 0x0001); // hidden: not listed
    // Over 8224 bytes of text: the strings run on into CONTINUE records, some cut inside.
    std::vector<std::string> strings;
    // The strings differ in letter and in length, 2000 to 2005 characters, so a slip of one byte
    // at a record boundary changes at least one cell.
    for (int i = 0; i < 6; ++i)
        strings.push_back(std::string(2000 + i, static_cast<char>('a' + i)));
    strings.push_back("\xA3 sterling");
    book.After_Sheets_Raw(Sst_Records(strings, 3000));
    book.Dimension(data, 0, 0, 0, 6);
    // Column i refers to shared string i, so the dump of row 0 shows the whole table in its order.
    for (int i = 0; i < 7; ++i)
        book.Record(data, 0x00FD, Cat({Cell(0, i), Le32(static_cast<uint32_t>(i))}));
    book.Dimension(second, 0, 0, 0, 0);

    const auto read = Read_Worksheet(book.File());
    ASSERT_EQ(read->globals, XLS_GLOBALS_READ);
    ASSERT_EQ(read->workbook.worksheets.size(), 2u);
    EXPECT_STREQ(read->workbook.worksheets[0].name, "Data");
    EXPECT_STREQ(read->workbook.worksheets[1].name, "Second");
    EXPECT_EQ(read->workbook.worksheets[1].ordinal, 2);
    EXPECT_EQ(read->workbook.sheet_count, 3);
    ASSERT_EQ(read->workbook.named_ranges.size(), 2u);
    EXPECT_STREQ(read->workbook.named_ranges[0].name, "Plot1");
    EXPECT_EQ(read->workbook.named_ranges[0].sheet_ordinal, 0);
    EXPECT_EQ(read->workbook.named_ranges[0].first_row, 1);
    EXPECT_EQ(read->workbook.named_ranges[0].last_row, 9);
    EXPECT_EQ(read->workbook.named_ranges[0].first_column, 1);
    EXPECT_EQ(read->workbook.named_ranges[0].last_column, 3);
    EXPECT_EQ(read->workbook.named_ranges[1].sheet_ordinal, 1);
    EXPECT_EQ(read->workbook.date_1904, 1);
    ASSERT_TRUE(read->cells.store);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back("0," + std::to_string(i) + "='" + strings[static_cast<std::size_t>(i)] + "'");
    expected.push_back("0,6='\u00a3 sterling'");
    EXPECT_EQ(Dump(*read->cells.store), expected);
    EXPECT_TRUE(shell.messages.empty());
}

// Shared strings are cleaned as cell texts are, line breaks kept as xlrd reads them: cut at a NUL and to the
// text limit without splitting a character, whatever the width of each part, and the strings
// after a cut one are read from where they start.
TEST_F(Xls_Reader_Test, SharedStringsAreCutAndCleanedAcrossTheirParts)
{
    // The limit counts bytes of UTF-8, not characters. The expected texts with the emoji, which
    // takes four bytes, depend on that.
    Get_Spreadsheet_Options()->maximum_text_length = 90;
    // The count is given apart from the text because a string may continue in the next record: the
    // length field states the whole string while the text here is only its first part.
    auto narrow = [](const std::string& text, std::size_t count) {
        return Cat({Le16(static_cast<uint32_t>(count)), {0}, Text_Bytes(text)});
    };
    auto wide = [](const std::u16string& text) {
        return Cat({Le16(static_cast<uint32_t>(text.size())), {1}, Utf16(text)});
    };
    const std::u16string smiley = u"\U0001F600";
    const std::string x_120(120, 'x');
    // Two surrogate halves separated by a letter form no pair, so each of them turns into the
    // replacement character U+FFFD.
    const std::u16string lone_halves = {char16_t(0xD83D), u'x', char16_t(0xDE00)};
    // The table announces nine strings. The seventh claims 120 characters but has 50 here; the
    // other 70 open the first CONTINUE record.
    const Bytes sst = Cat({Le32(9), Le32(9), narrow("  two  blanks\tand\r\na break  ", 28),
                           narrow(std::string(200, 'y'), 200), wide(std::u16string(88, u'a') + smiley),
                           wide(std::u16string(86, u'b') + smiley), narrow(std::string("ab\0cd", 5), 5),
                           wide(lone_halves), narrow(x_120.substr(0, 50), 120)});
    // A part that continues a string starts with an option byte of its own. After the 70 remaining
    // letters a string of ten characters begins, of which this record holds three.
    const Bytes first_continue = Cat({{0}, Text_Bytes(x_120.substr(50)), narrow("caf", 10)});
    // Option byte 1 switches the same string to 16-bit characters: three narrow and seven wide
    // ones make the ten. The string "after" then shows that the next start was found correctly.
    const Bytes second_continue = Cat({{1}, Utf16(u"\u00e9 cr\u00e8me"), narrow("after", 5)});
    Xls_Builder book(true);
    const int data = book.Add_Sheet("Data");
    book.After_Sheets_Raw(Cat({Biff_Record(0x00FC, sst), Biff_Record(0x003C, first_continue),
                               Biff_Record(0x003C, second_continue)}));
    book.Dimension(data, 0, 0, 0, 8);
    for (int i = 0; i < 9; ++i)
        book.Record(data, 0x00FD, Cat({Cell(0, i), Le32(static_cast<uint32_t>(i))}));

    const auto read = Read_Worksheet(book.File());
    ASSERT_EQ(read->globals, XLS_GLOBALS_READ);
    ASSERT_TRUE(read->cells.store);
    // Runs of blanks and tabs become one blank, blanks at the ends go and CR LF becomes a line
    // feed. For the limit of 90 bytes, 88 letters and the emoji would make 92, so the emoji is
    // dropped whole, while 86 and 4 make exactly 90.
    const std::vector<std::string> expected = {
        "0,0='two blanks and\na break'",
        "0,1='" + std::string(90, 'y') + "'",
        "0,2='" + std::string(88, 'a') + "'",                 // the pair would end past the limit
        "0,3='" + std::string(86, 'b') + "\xF0\x9F\x98\x80'", // the pair ends at the limit
        "0,4='ab'",
        "0,5='\xEF\xBF\xBDx\xEF\xBF\xBD'", // halves of a pair on their own
        "0,6='" + std::string(90, 'x') + "'",
        "0,7='caf\xC3\xA9 cr\xC3\xA8me'",
        "0,8='after'",
    };
    EXPECT_EQ(Dump(*read->cells.store), expected);
    EXPECT_TRUE(shell.messages.empty());
}

// A cell format shows a date when the number format it names does, as the globals define it up
// to the cell format: a custom format given again counts as given last, and one given only
// after the cell format does not count.
TEST_F(Xls_Reader_Test, CellFormatsShowDatesByTheirNumberFormats)
{
    Xls_Builder book(true);
    auto format = [&](uint16_t index, const std::string& code)
    {
        const Bytes length = Le16(static_cast<uint32_t>(code.size()));
        book.Before_Sheets(0x041E, Cat({Le16(index), length, {0}, Text_Bytes(code)}));
    };
    auto xf = [&](uint16_t number_format) {
        book.Before_Sheets(0x00E0, Cat({Le16(0), Le16(number_format), Bytes(16, 0)}));
    };
    // Format 164 is not defined yet, so this first cell format shows no date, although the same
    // number counts as a date two lines later.
    xf(164);
    format(164, "yyyy\\-mm\\-dd");
    format(165, "0.00");
    xf(164);
    xf(165);
    // Format 165 is redefined from a number to a time. The cell format before this line keeps its
    // answer and the one after it shows a date, a time counting as one too.
    format(165, "h:mm");
    xf(165);
    // Number formats 14 and 0 are built into Excel and need no FORMAT record: 14 is a date, 0 is
    // the general format.
    xf(14);
    xf(0);
    const int data = book.Add_Sheet("Data");
    book.Dimension(data, 0, 0, 0, 0);
    const auto read = Read_Worksheet(book.File());
    ASSERT_EQ(read->globals, XLS_GLOBALS_READ);
    // One flag for each cell format in the order of the records: undefined 164, date 164, number
    // 165, time 165, built-in 14 and built-in 0.
    EXPECT_EQ(read->workbook.xf_dates, (std::vector<uint8_t>{0, 1, 0, 1, 1, 0}));
}

TEST_F(Xls_Reader_Test, AZeroLengthContinuationEndsTheSharedStrings)
{
    Xls_Builder book(true);
    const int data = book.Add_Sheet("Data");
    // With a limit of 60 bytes the hundred letters do not fit into the SST record, so the reader
    // has to ask for a continuation in the middle of the second string.
    Bytes sst = Sst_Records({"first", std::string(100, 'x')}, 60);
    // A CONTINUE of no bytes right after the SST record itself.
    const std::size_t sst_end = 4 + (sst[2] | (sst[3] << 8));
    // The position is the four-byte record head plus the length stored in bytes 2 and 3. The
    // inserted bytes are a record head with code 0x003C and length zero.
    sst.insert(sst.begin() + static_cast<long>(sst_end), {0x3C, 0x00, 0x00, 0x00});
    book.After_Sheets_Raw(sst);
    book.Dimension(data, 0, 0, 0, 0);
    book.Record(data, 0x00FD, Cat({Cell(0, 0), Le32(0)}));
    const auto read = Read_Worksheet(book.File());
    ASSERT_EQ(read->globals, XLS_GLOBALS_READ);
    EXPECT_TRUE(shell.Saw_Message("Invalid continuation record in Excel file."));
    ASSERT_TRUE(read->cells.store);
    // The string completed before the empty record stays usable; the error ends the table but not
    // the read of the workbook.
    EXPECT_EQ(Dump(*read->cells.store), std::vector<std::string>{"0,0='first'"});
}

TEST_F(Xls_Reader_Test, PasswordRecordsOfTheWorkbook)
{
    struct Password_Case
    {
        uint16_t code;
        Bytes body;
        std::deque<int> answers;
        bool read;
        std::string message;
    };
    // A PASSWORD record (0x0013) of zero reads on, and another value asks the user, whose "no"
    // ends the read without a message. A FILEPASS record (0x002F) is refused whatever its body,
    // and so is a PASSWORD record of three bytes.
    const Password_Case cases[] = {
        {0x0013, Le16(0), {}, true, ""},
        {0x002F,
         Cat({Le16(1), Le16(1), Le16(1), Bytes(48, 0)}),
         {},
         false,
         "The Excel File is Password protected."},
        {0x002F, Le16(0), {}, false, "The Excel File is Password protected."},
        {0x0013, Le16(0x1234), {ANSWER_YES}, true, ""},
        {0x0013, Le16(0x1234), {ANSWER_NO}, false, ""},
        {0x0013, Bytes(3, 1), {}, false, "The Excel File is Password protected."},
    };
    for (const Password_Case& c : cases)
    {
        // All cases share one shell, so messages, questions and answers are reset to keep one case
        // from being judged by another.
        shell.messages.clear();
        shell.questions.clear();
        shell.answers = c.answers;
        Xls_Builder book(true);
        book.Before_Sheets(c.code, c.body);
        const int data = book.Add_Sheet("Data");
        book.Dimension(data, 0, 1, 0, 0);
        book.Label(data, 0, 0, "Yield");
        book.Number(data, 1, 0, 4.5);
        const std::string path = Write("protected.xls", book.File());
        // The return value is 1 even where the file is refused; whether a sheet was made shows in
        // the current sheet alone.
        EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
        EXPECT_EQ(Get_Current_Sheet() != nullptr, c.read)
            << c.code << " " << c.body.size() << (shell.messages.empty() ? "" : shell.messages[0].text);
        if (!c.message.empty())
        {
            EXPECT_TRUE(shell.Saw_Message(c.message)) << c.code;
        }
        Close_Sheets();
    }
}

TEST_F(Xls_Reader_Test, AnExcel2FileOffersItsNameAndReadsIntegers)
{
    // BOF, DIMENSION, INTEGER and LABEL as Excel 2 writes them.
    Bytes stream = Biff_Record(0x0009, Cat({Le16(2), Le16(0x10)}));
    // The upper bounds here are one past the last: rows 0 to 2 and column 0.
    Append(stream, Biff_Record(0x0000, Cat({Le16(0), Le16(3), Le16(0), Le16(1)})));
    // A cell of Excel 2 has three attribute bytes in place of the cell format index, and its label
    // length is a single byte.
    Append(stream, Biff_Record(0x0004, Cat({Le16(0), Le16(0), {0, 0, 0}, {5}, Text_Bytes("Count")})));
    // 40000 is above 32767, so the value comes out right only if the integer is read as unsigned
    // 16 bits.
    Append(stream, Biff_Record(0x0002, Cat({Le16(1), Le16(0), {0, 0, 0}, Le16(40000)})));
    Append(stream, Biff_Record(0x0002, Cat({Le16(2), Le16(0), {0, 0, 0}, Le16(7)})));
    Append(stream, Biff_Record(0x000A, {}));
    const std::string path = Write("Trial.xls", stream);
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    // A bare stream stores no worksheet name, so the name is made from the file name without its
    // extension.
    EXPECT_STREQ(sheet->source_worksheet, "Trial (Excel 2)");
    EXPECT_EQ(sheet->excel_version, 2);
    Column* count = Column_Named(sheet, "Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(Numbers_Of(count), (std::vector<double>{40000, 7}));
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, FilesThatMakeNoSheet)
{
    struct Refusal
    {
        const char* name;
        Bytes bytes;
        int result;
        std::string message;
    };
    Xls_Builder blank(true);
    // The last row 4 lies before the first row 5, so the dimension describes no cells at all.
    blank.Dimension(blank.Add_Sheet("Data"), 5, 4, 0, 3);
    Xls_Builder no_bof(true);
    no_bof.Add_Sheet("Data");
    Bytes wrong_bof = no_bof.Stream();
    // The worksheet's BOF (after the globals' EOF) turned into another record.
    const std::size_t eof = wrong_bof.size() - 4 - 20 - 4;
    // The stream ends with the globals' EOF of 4 bytes, the worksheet's BOF of 20 and its EOF of
    // 4. Four bytes past the first EOF is the low byte of the BOF code, which changes from 0x09 to
    // 0x99.
    wrong_bof[eof + 4] = 0x99;
    Xls_Builder sheetless(true);
    // The result does not tell whether a sheet was made: the blank worksheet and the missing BOF
    // give 1, the empty file and the book without sheets give 0, and none of them leaves a current
    // sheet.
    const Refusal cases[] = {
        {"empty.xls", {}, 0, "Empty File."},
        {"blank.xls", blank.File(), 1, "The selected worksheet Data is blank."},
        {"nobof.xls", Build_Compound({{"Workbook", wrong_bof}}), 1,
         "File is not in XLS format - BOF code not found."},
        {"sheetless.xls", sheetless.File(), 0, "No valid worksheets in the Excel Book."},
    };
    for (const Refusal& c : cases)
    {
        shell.messages.clear();
        const std::string path = Write(c.name, c.bytes);
        EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), c.result) << c.name;
        EXPECT_EQ(Get_Current_Sheet(), nullptr) << c.name;
        EXPECT_TRUE(shell.Saw_Message(c.message))
            << c.name << ": " << (shell.messages.empty() ? "" : shell.messages[0].text);
        Close_Sheets();
    }
}

// The text of a note object: in one CONTINUE after its TXO, or running on over several, each
// part with its own option byte (8-bit or 16-bit characters), as Excel writes long notes.
TEST_F(Xls_Reader_Test, CommentsOfObjTxoAndNoteReachTheColumns)
{
    const std::string note = "!T(Low,Medium,High)";
    struct Parts_Case
    {
        const char* name;
        std::vector<Bytes> parts;
    };
    Bytes wide_tail = {1};
    // The note has 19 characters. The first eight, "!T(Low,M", stay in the narrow part and the
    // other eleven are written as 16-bit units behind the option byte 1.
    for (const char c : note.substr(8))
        Append(wide_tail, {static_cast<unsigned char>(c), 0});
    const Parts_Case cases[] = {
        {"one part", {Cat({{0}, Text_Bytes(note)})}},
        {"8-bit then 16-bit", {Cat({{0}, Text_Bytes(note.substr(0, 8))}), wide_tail}},
    };
    for (const Parts_Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Xls_Builder book(true);
        const int data = book.Add_Sheet("Data");
        book.Dimension(data, 0, 3, 0, 1);
        book.Label(data, 0, 0, "Level");
        book.Label(data, 0, 1, "Yield");
        // The rows name the levels in another order than the note does, and sorting would give
        // High, Low, Medium. Labels in the order Low, Medium, High can therefore come only from
        // the note.
        const char* levels[] = {"High", "Low", "Medium"};
        for (int row = 1; row <= 3; ++row)
        {
            book.Label(data, row, 0, levels[row - 1]);
            book.Number(data, row, 1, row * 1.5);
        }
        // OBJ: common object data of a comment (type 25) with object id 7, then the end sub-record.
        book.Record(data, 0x005D,
                    Cat({Le16(0x15), Le16(0x12), Le16(25), Le16(7), Le16(0), Bytes(12, 0), Le32(0)}));
        // The TXO record states the length of the whole text and the 16 bytes of formatting runs;
        // both follow in CONTINUE records, however many the text needs.
        book.Record(data, 0x01B6,
                    Cat({Le16(0x12), Le16(0), Bytes(6, 0), Le16(static_cast<uint32_t>(note.size())), Le16(16),
                         Le32(0)}));
        for (const Bytes& part : c.parts)
            book.Record(data, 0x003C, part);
        book.Record(data, 0x003C, Bytes(16, 0)); // the formatting runs
        // The NOTE ties object id 7 to row 0, column 0. The text collected under that id thus
        // belongs to the heading cell "Level".
        book.Record(data, 0x001C, Cat({Le16(0), Le16(0), Le16(0), Le16(7), Le16(0), {0}}));
        const std::string path = Write("notes.xls", book.File());
        ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        // The streamed part is evaluated only when the check fails, and then there is a first
        // message to index.
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
        Column* level = Column_Named(sheet, "Level");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->column_type, 2);
        EXPECT_EQ(Labels_Of(level), (std::vector<std::string>{"Low", "Medium", "High"}));
        Close_Sheets();
        shell.messages.clear();
    }
}

TEST_F(Xls_Reader_Test, NotesOfExcel97InTheWrongOrder)
{
    Xls_Builder book(true);
    const int data = book.Add_Sheet("Data");
    book.Dimension(data, 0, 1, 0, 0);
    book.Number(data, 0, 0, 1);
    // The note names object 7 before any OBJ or TXO record has given it a text, so the worksheet
    // stops here.
    book.Record(data, 0x001C, Cat({Le16(0), Le16(0), Le16(0), Le16(7), Le16(0), {0}}));
    book.Number(data, 1, 0, 2);
    const auto read = Read_Worksheet(book.File());
    EXPECT_EQ(read->result, XLS_SHEET_STOPPED);
    EXPECT_TRUE(shell.Saw_Message("Bad Comment Order in Excel 97 file!"));
}

// The wizard's pages as a test plays them: each page a function of the record.
class Scripted_Pages
{
public:
    using Page = std::function<void(Excel_Import_Wizard&)>;
    // The script and the list of pages shown are static because the wizard is given a plain
    // function, which has no object to keep them in.
    static std::deque<std::pair<int, Page>>& Script()
    {
        static std::deque<std::pair<int, Page>> script;
        return script;
    }
    static std::vector<int>& Shown()
    {
        static std::vector<int> shown;
        return shown;
    }
    // Notes the page and plays the next step if it was written for that kind of page. An empty
    // script or another page cancels the wizard, so a wrong order of pages ends the read instead
    // of looping, and Shown tells where it went astray.
    static bool Show(Excel_Import_Wizard& wizard, int kind)
    {
        Shown().push_back(kind);
        if (Script().empty() || Script().front().first != kind)
        {
            wizard.result = IMPORT_CANCEL;
            return true;
        }
        // The step is copied out first, because removing it from the queue destroys the stored
        // function.
        Page page = Script().front().second;
        Script().pop_front();
        page(wizard);
        return true;
    }
    // Clears what an earlier test left in the static lists before the pages are set; call it
    // before adding steps to the script.
    static void Install()
    {
        Script().clear();
        Shown().clear();
        Set_Import_Dialog_Shower(Show);
    }
};

// A page on which the user changes nothing and presses one button.
Scripted_Pages::Page Press(int32_t result)
{
    return [result](Excel_Import_Wizard& wizard) { wizard.result = result; };
}

TEST_F(Xls_Reader_Test, TheWizardReadsTheChosenRangeAndColumns)
{
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    Scripted_Pages::Install();
    auto& script = Scripted_Pages::Script();
    script.push_back({IMPORT_WORKSHEET_PAGE, [](Excel_Import_Wizard& wizard)
                      {
                          EXPECT_EQ(Worksheet_Page_Lines(*wizard.selection),
                                    (std::vector<std::string>{"S: Data", "S: Notes", "R: Plot1"}));
                          wizard.result = IMPORT_NEXT;
                      }});
    // Back from the cells returns to the worksheets.
    script.push_back({IMPORT_CELLS_PAGE, Press(IMPORT_BACK)});
    script.push_back({IMPORT_WORKSHEET_PAGE, Press(IMPORT_NEXT)});
    script.push_back({IMPORT_CELLS_PAGE, [](Excel_Import_Wizard& wizard)
                      {
                          // An Import_Range lists first column, first row, last column and last
                          // row from zero, so the data fills A1:D13.
                          EXPECT_EQ(Wizard_Data_Bounds(wizard), (Import_Range{0, 0, 3, 12}));
                          Import_Range range;
                          // An ASSERT inside a page leaves only the page function; the test itself
                          // runs on after the wizard returns.
                          ASSERT_TRUE(Parse_Wizard_Range(wizard, "B2:D10", &range));
                          EXPECT_EQ(range, (Import_Range{1, 1, 3, 9}));
                          wizard.selection->first_column = range.first_column;
                          wizard.selection->first_row = range.first_row;
                          wizard.selection->last_column = range.last_column;
                          wizard.selection->last_row = range.last_row;
                          wizard.result = IMPORT_NEXT;
                      }});
    script.push_back({IMPORT_COLUMNS_PAGE, [](Excel_Import_Wizard& wizard)
                      {
                          ASSERT_TRUE(Build_Column_Choice(wizard, false));
                          ASSERT_EQ(wizard.selection->column_choice_count, 3);
                          // The range begins in row 2, below the headings of the worksheet, so the
                          // heading offered for its first column is not one of them.
                          EXPECT_STREQ(wizard.selection->column_choice[0].heading, "_2.5");
                          wizard.selection->column_choice[1].include = 0; // Plot left out
                          wizard.result = IMPORT_FINISH;
                      }});
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    // The second pair of 1 and 2 is the way back and forth caused by the Back button; the columns
    // page comes last.
    EXPECT_EQ(Scripted_Pages::Shown(), (std::vector<int>{1, 2, 1, 2, 3}));
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 2);
    // B2:D10 spans nine rows and all nine count as data, since the heading row lies outside the
    // range.
    EXPECT_EQ(sheet->row_count, 9);
    EXPECT_STREQ(sheet->source_range, "B2:D10");
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, FinishOnTheWorksheetPageReadsTheWholeWorksheet)
{
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    Scripted_Pages::Install();
    Scripted_Pages::Script().push_back({IMPORT_WORKSHEET_PAGE, Press(IMPORT_FINISH)});
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(Scripted_Pages::Shown(), std::vector<int>{1});
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 4);
    // The worksheet has 13 rows, and the first one supplies the column names.
    EXPECT_EQ(sheet->row_count, 12);
    ASSERT_NE(Column_Named(sheet, "Yield"), nullptr);
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, ChoosingTheNamedRangeReadsItsCells)
{
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    Scripted_Pages::Install();
    Scripted_Pages::Script().push_back({IMPORT_WORKSHEET_PAGE, [](Excel_Import_Wizard& wizard)
                                        {
                                            // The list on the page puts named ranges after the
                                            // worksheets: Data is 0, Notes is 1 and Plot1 is 2.
                                            wizard.selection->chosen = 2;
                                            wizard.result = IMPORT_FINISH;
                                        }});
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->source_worksheet, "Data");
    EXPECT_STREQ(sheet->source_range, "B2:D10");
    EXPECT_EQ(sheet->column_count, 3);
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, BackOnTheWorksheetPageOpensTheFileAgain)
{
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    Scripted_Pages::Install();
    Scripted_Pages::Script().push_back({IMPORT_WORKSHEET_PAGE, Press(IMPORT_BACK)});
    Scripted_Pages::Script().push_back({IMPORT_WORKSHEET_PAGE, Press(IMPORT_FINISH)});
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    // Back on the first page does not end the read: the same page is shown once more and can be
    // finished.
    EXPECT_EQ(Scripted_Pages::Shown(), (std::vector<int>{1, 1}));
    EXPECT_NE(Get_Current_Sheet(), nullptr);
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, AnExcel97RecordInAnExcel95WorkbookFailsTheRead)
{
    Xls_Builder book(false);
    const int data = book.Add_Sheet("Data");
    // A shared string table exists only from Excel 97 on. In an older workbook it makes the whole
    // read fail with result 0 instead of being skipped.
    book.After_Sheets_Raw(Sst_Records({"text"}));
    book.Dimension(data, 0, 0, 0, 0);
    book.Number(data, 0, 0, 1);
    const std::string path = Write("old.xls", book.File());
    EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Excel 97 record found in old file format."));
    EXPECT_TRUE(shell.Saw_Message("End of Excel file found too soon."));
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
}

TEST_F(Xls_Reader_Test, AnExcel95WorkbookReadsItsCodePage)
{
    Xls_Builder book(false);
    const int data = book.Add_Sheet("D\xe9j\xe0");
    book.Dimension(data, 0, 1, 0, 0);
    book.Label(data, 0, 0, "Place");
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this text
    // tells a reader that uses the code page from one that just widens bytes.
    book.Label(data, 1, 0, "\x80 5 \xe9t\xe9");
    const auto read = Read_Worksheet(book.File());
    ASSERT_EQ(read->globals, XLS_GLOBALS_READ);
    EXPECT_STREQ(read->workbook.worksheets[0].name, "D\u00e9j\u00e0");
    ASSERT_TRUE(read->cells.store);
    EXPECT_EQ(Dump(*read->cells.store),
              (std::vector<std::string>{"0,0='Place'", "1,0='\u20ac 5 \u00e9t\u00e9'"}));
}

TEST_F(Xls_Reader_Test, CancelInAnyPageMakesNoSheet)
{
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    for (int page : {1, 2, 3})
    {
        Scripted_Pages::Install();
        auto& script = Scripted_Pages::Script();
        // Next on each page before the chosen one leads the wizard there; for page 3 the script is
        // Next, Next, Cancel.
        for (int before = 1; before < page; ++before)
            script.push_back({before, Press(IMPORT_NEXT)});
        script.push_back({page, Press(IMPORT_CANCEL)});
        // Cancelling counts as a handled read and returns 1, the same value as a successful one.
        EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1) << page;
        EXPECT_EQ(Get_Current_Sheet(), nullptr) << page;
        EXPECT_EQ(static_cast<int>(Scripted_Pages::Shown().size()), page);
    }
}

TEST_F(Xls_Reader_Test, WithoutPagesTheWizardSaysSoAndReadsOn)
{
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    // No dialog shower is set in this test. The worksheet and cell pages each report that they
    // cannot open, and the read goes on with the default choice.
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    EXPECT_TRUE(shell.Saw_Message(
        "Can't open Excel Sheet Wizard dialog.\nPlease close another window or application."));
    EXPECT_TRUE(shell.Saw_Message(
        "Can't open Excel Cell Wizard dialog.\nPlease close another window or application."));
    ASSERT_NE(Get_Current_Sheet(), nullptr);
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, ANamedRangeOnAChartIsRefused)
{
    Xls_Builder book(true);
    const int data = book.Add_Sheet("Data");
    book.Add_Sheet("Chart1", 0x0200);
    book.Dimension(data, 0, 0, 0, 0);
    book.Number(data, 0, 0, 1);
    book.After_Sheets(0x01AE, Cat({Le16(2), Le16(0x0401)}));
    // The single EXTERNSHEET entry points at sheet 1, the chart, and the formula below uses that
    // entry.
    book.After_Sheets(0x0017, Cat({Le16(1), Le16(0), Le16(1), Le16(1)}));
    const Bytes formula = Cat({{0x3B}, Le16(0), Le16(0), Le16(3), Le16(0), Le16(1)});
    book.After_Sheets(0x0018, Cat({Le16(0),
                                   {0, 5},
                                   Le16(static_cast<uint32_t>(formula.size())),
                                   Le16(0),
                                   Le16(0),
                                   {0, 0, 0, 0},
                                   {0},
                                   Text_Bytes("Graph"),
                                   formula}));
    const std::string path = Write("chart.xls", book.File());
    Scripted_Pages::Install();
    Scripted_Pages::Script().push_back({IMPORT_WORKSHEET_PAGE, [](Excel_Import_Wizard& wizard)
                                        {
                                            EXPECT_EQ(Worksheet_Page_Lines(*wizard.selection),
                                                      (std::vector<std::string>{"S: Data", "R: Graph"}));
                                            // With one worksheet in the list the named range is
                                            // entry 1. It can be chosen, and the refusal comes
                                            // only when its worksheet is looked up.
                                            wizard.selection->chosen = 1;
                                            wizard.result = IMPORT_FINISH;
                                        }});
    EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    EXPECT_TRUE(shell.Saw_Message("Named Range is not on a valid worksheet."));
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
}

// Stays 0 until the hand-over is called, which sets 1 for a plain read and 2 for an interactive
// one.
int g_handed_over = 0;

int Record_Hand_Over(Sheet*, const char*, int interactive)
{
    g_handed_over = interactive ? 2 : 1;
    return 1;
}

TEST_F(Xls_Reader_Test, AnXlsxPackageInTheWizardGoesToTheXlsxReader)
{
    // The file is only the start of a zip package, beginning with its signature "PK" 3 4. That is
    // enough to tell it from an XLS file, and no xlsx content is read here.
    const std::string path = Write("book.xlsx", Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0});
    EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 0);
    EXPECT_TRUE(shell.Saw_Message(shell.messages.empty() ? "" : shell.messages[0].text));
    ASSERT_FALSE(shell.messages.empty());
    EXPECT_NE(shell.messages[0].text.find("is not available yet."), std::string::npos)
        << shell.messages[0].text;
    // The same file is read again with a hand-over in place: now its return value 1 is passed on,
    // and 2 in g_handed_over shows that the wizard flag came through.
    Set_Xlsx_Hand_Over(Record_Hand_Over);
    g_handed_over = 0;
    EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(g_handed_over, 2);
}

TEST_F(Xls_Reader_Test, ConvertingToABookLeavesTheCurrentSheet)
{
    Sheet* current = New_Sheet();
    Set_Current_Sheet(current);
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    const std::string book = (folder / "plots.qwb").string();
    EXPECT_EQ(Convert_XLS_To_Book(path.c_str(), book.c_str(), 0), 1);
    // The conversion has to read the workbook into a sheet of its own and still leave the sheet
    // that was current before it.
    EXPECT_EQ(Get_Current_Sheet(), current);
    ASSERT_TRUE(std::filesystem::exists(book));
    // The written book is read back, which proves that it holds the data and not just that a file
    // exists.
    ASSERT_EQ(Read_Book(book.c_str(), "r", 0), 1);
    Sheet* read = Get_Current_Sheet();
    ASSERT_NE(read, current);
    ASSERT_NE(Column_Named(read, "Yield"), nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(read, "Yield")).size(), 12u);
    Close_Sheets();
}

TEST_F(Xls_Reader_Test, TheOpenDispatcherReadsKind12)
{
    Sheet_Readers readers = Get_Sheet_Readers();
    // Copied before read_xls is replaced, so that the table of the whole program can be put back
    // at the end.
    const Sheet_Readers saved = readers;
    readers.read_xls = Open_Xls_File;
    Set_Sheet_Readers(readers);
    const std::string path = Write("plots.xls", Data_Notes_Plot1_Workbook());
    EXPECT_EQ(Open_Sheet_File(nullptr, path.c_str(), FILE_EXCEL, 0), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    // Finding a column of the workbook shows that the dispatcher passed the file to the XLS reader
    // set above.
    EXPECT_NE(Column_Named(sheet, "Score"), nullptr);
    Set_Sheet_Readers(saved);
    Close_Sheets();
}

} // namespace
