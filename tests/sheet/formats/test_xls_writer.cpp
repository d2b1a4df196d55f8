// The XLS writer: sheets written in each Excel form and read back by xlrd, converted by gnumeric
// and LibreOffice, factor notes that the factor-comment reader turns back into the factor, the
// row blocks, worksheets added to existing files, and the saves that must leave a file alone.

#include "../../outside_programs.h"
#include "compound_test_support.h"
#include "core/text_conversion.h"
#include "format_test_support.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/xls_output.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/excel/xls_sheet_writer.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A cell as the peer script prints it, every part kept as text. Numbers are therefore compared as
// the script spells them, "12" and "45397", and no tolerance is involved.
struct Peer_Cell
{
    std::string kind;
    std::string value;
    std::string format;
};

// Read_With_Xlrd builds one of these by listing its members in order, so a new or moved member
// must be matched there. Cells and notes are keyed by row and column counted from zero, with the
// headings in row 0.
struct Peer_Sheet
{
    std::string name;
    int rows = 0;
    int columns = 0;
    std::map<std::pair<int, int>, Peer_Cell> cells;
    // The pair is (row, column). A line feed reaches the map as a backslash and the letter n,
    // because the peer script prints one line for each item; expected texts that are compared with
    // it are therefore written with \\n in the source.
    std::map<std::pair<int, int>, std::string> notes; // line feeds as \n

    std::string Value(int row, int column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? "<none>" : found->second.value;
    }
    std::string Kind(int row, int column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? "<none>" : found->second.kind;
    }
    std::string Format(int row, int column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? "<none>" : found->second.format;
    }
};

// Runs a shell command and returns what it prints. The status is -1 when the pipe cannot be opened
// and otherwise the raw wait status from pclose, so 0 means a normal exit with code 0 and other
// values are not plain exit codes.
std::string Run_Command(const std::string& command, int* status)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return text;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    // The output is drained before pclose, which waits for the command to end; a command with more
    // output than the pipe holds would otherwise still be blocked in its writes.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    *status = ::pclose(pipe);
    return text;
}

// What xlrd reads from the file (tests/sheet/formats/xls_writer_peer.py); with `xlsx_notes`,
// the sheets and notes that openpyxl reads from an xlsx workbook.
std::vector<Peer_Sheet> Read_With_Xlrd(const std::filesystem::path& path, int* status,
                                       bool xlsx_notes = false)
{
    // The opening quote of the path is part of both branches of the choice, after the option or
    // alone. Standard error joins the output, so a Python traceback arrives as lines that fit no
    // pattern and shows up as test failures with its text.
    const std::string output =
        Run_Command("/usr/bin/python3 '" MIRELTA_SOURCE_DIR "/tests/sheet/formats/xls_writer_peer.py' " +
                        std::string(xlsx_notes ? "--xlsx-notes '" : "'") + path.string() + "' 2>&1",
                    status);
    std::vector<Peer_Sheet> sheets;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        // Splits at each tab and keeps empty fields, which matters for blank cells: "a", tab, tab,
        // "b" gives three fields with an empty one in the middle. The push after the loop adds
        // what follows the last tab, or the whole line if it has none.
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        // Note lines and sheet lines both have four fields, so the first word tells them apart;
        // cell lines have five. Notes and cells belong to the sheet line read last, and one that
        // comes before any sheet line falls through to the failure branch.
        if (fields.size() == 4 && fields[0] == "note" && !sheets.empty())
            sheets.back().notes[{std::stoi(fields[1]), std::stoi(fields[2])}] = fields[3];
        else if (fields.size() == 4 && fields[0] == "sheet")
            sheets.push_back({fields[1], std::stoi(fields[2]), std::stoi(fields[3]), {}, {}});
        else if (fields.size() == 5 && !sheets.empty())
            sheets.back().cells[{std::stoi(fields[0]), std::stoi(fields[1])}] = {fields[2], fields[3],
                                                                                 fields[4]};
        else
        {
            // The failure is not fatal: the loop goes on, so the whole of an error report is shown
            // and the sheets read so far are still returned.
            ADD_FAILURE() << "xlrd: " << line;
        }
    }
    return sheets;
}

// One BIFF record. The position is that of its four-byte header within the stream, the same kind
// of position that BOUNDSHEET and INDEX records store, while the data leave the header out.
struct Stream_Record
{
    uint32_t at;
    uint16_t code;
    Bytes data;
};

// The records of the workbook stream of a file, read with the program's compound reader.
std::vector<Stream_Record> Stream_Records(const std::filesystem::path& path, Bytes* whole = nullptr)
{
    Xls_Storage storage;
    std::vector<Stream_Record> out;
    // A file that cannot be opened gives an empty list and no failure of its own, so callers
    // notice it through their own expectations. The storage is closed on this path too.
    if (Open_Xls_Storage(storage, path.c_str(), 1) != 0)
    {
        Close_Xls_Storage(storage);
        return out;
    }
    const Bytes stream = Read_Whole_Stream(storage, storage.stream_length);
    Close_Xls_Storage(storage);
    // Each step reads a little-endian code and length, then moves on by 4 + length. A record of 16
    // data bytes at position 0 puts the next header at 20. Zero padding reads as records of code 0
    // and length 0, four bytes each.
    for (uint32_t at = 0; at + 4 <= stream.size();)
    {
        const uint16_t code = static_cast<uint16_t>(stream[at] | (stream[at + 1] << 8));
        const uint32_t length = stream[at + 2] | (stream[at + 3] << 8);
        // A record whose length runs past the end of the stream ends the walk and is not reported,
        // so the data of every returned record are complete.
        if (at + 4 + length > stream.size())
            break;
        out.push_back({at, code, Bytes(stream.begin() + at + 4, stream.begin() + at + 4 + length)});
        at += 4 + length;
    }
    if (whole)
        *whole = stream;
    return out;
}

// Little-endian 16-bit value. The caller must know that at + 1 lies within the data, as there is
// no bounds check.
uint16_t Get16(const Bytes& b, std::size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t Get32(const Bytes& b, std::size_t at)
{
    // The top byte is widened to uint32_t before its shift: as a promoted int, a byte of 0x80 or
    // more shifted by 24 would reach the sign bit. At most three bytes beyond the given position
    // are read, and the caller must know they exist.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The notes of a workbook stream's heading cells, by column: the texts of Excel 95 NOTE
// records, or the Excel 97 TXO texts that NOTE records tie to their cells through the ids of
// the note objects (OBJ) that carry them.
std::map<int, std::string> Heading_Notes(const std::filesystem::path& path)
{
    // One pass is enough because an object's id and text come before the NOTE that refers to them.
    // The key is the column alone, so with several worksheets a later sheet's heading note would
    // replace an earlier one; the test that uses this saves a single sheet.
    std::map<int, std::string> notes;
    std::map<int, std::string> texts; // of the note objects, by id
    // The id from the latest note object, held until the text record that follows it is stored
    // under that id.
    int object = -1;
    bool excel97 = false;
    const std::vector<Stream_Record> records = Stream_Records(path);
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const Stream_Record& r = records[i];
        // Version 0x0600 in a BOF marks an Excel 97 stream. The BOF records of the bare Excel 2
        // and Excel 4 forms have other codes, so the flag stays false for them and their notes are
        // read in the older layout, with the text inside the NOTE.
        if (r.code == 0x0809)
            excel97 = Get16(r.data, 0) == 0x0600;
        else if (r.code == 0x005D && r.data.size() >= 8 && Get16(r.data, 0) == 0x15 &&
                 Get16(r.data, 4) == 0x19)
            object = Get16(r.data, 6);
        else if (r.code == 0x01B6 && i + 1 < records.size() && records[i + 1].code == 0x003C)
        {
            // The characters of a text object are not in the TXO record itself, which holds their
            // count at offset 10, but in the CONTINUE record behind it. The CONTINUE starts with a
            // flag byte, 1 for 16-bit characters.
            const Bytes& t = records[i + 1].data;
            const std::size_t count = Get16(r.data, 10);
            const bool wide = t[0] == 1;
            std::u16string text;
            // The bound covers the flag byte and the whole of the next character: with 16-bit
            // characters, the third one needs 1 + 3 * 2 = 7 bytes. A text that is shorter than its
            // count is cut there. In the one-byte form each byte is the character code itself,
            // which is Latin-1.
            for (std::size_t k = 0; k < count && 1 + (k + 1) * (wide ? 2 : 1) <= t.size(); ++k)
                text += wide ? static_cast<char16_t>(Get16(t, 1 + 2 * k)) : static_cast<char16_t>(t[1 + k]);
            texts[object] = WideToUtf8(text);
        }
        else if (r.code == 0x001C && Get16(r.data, 0) == 0)
        {
            const int column = Get16(r.data, 2);
            // Excel 97 keeps the object id at offset 6. Earlier forms have the text length at
            // offset 4 and the text from offset 6. A NOTE whose object was not met gets a text of
            // its own, so the comparison shows a broken link instead of an absent note.
            if (excel97)
                notes[column] = texts.count(Get16(r.data, 6)) ? texts[Get16(r.data, 6)] : "<no note object>";
            else
                notes[column] = std::string(r.data.begin() + 6, r.data.begin() + 6 + Get16(r.data, 4));
        }
    }
    return notes;
}

class Xls_Writer_Test : public Compound_Test
{
protected:
    void SetUp() override
    {
        Compound_Test::SetUp();
        // Empty rows must stay in the file unless a test asks for something else; the expected row
        // positions count on it.
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    }
    void TearDown() override
    {
        // The date base is a setting shared by the whole program. GoogleTest runs TearDown after a
        // failed assertion as well, so a test that stops halfway does not pass its base on to the
        // next.
        Set_Date_Base(0);
        Compound_Test::TearDown();
    }

    // Fills the linked cells of a new text column in order. Texts longer than TEXT_CELL_LENGTH
    // bytes are cut, and if the column could not be made the loop is skipped and null is returned.
    Column* Add_Texts(Sheet* sheet, const char* name, const std::vector<std::string>& texts)
    {
        Column* column = Add_Column(sheet, COLUMN_TEXT, name, static_cast<int32_t>(texts.size()));
        Cell_Node* node = column ? column->value_first : nullptr;
        for (std::size_t i = 0; node && i < texts.size(); ++i, node = node->next)
            std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "%s", texts[i].c_str());
        return column;
    }
    // Codes count from 1 into the labels, and 0 stands for a missing value: {1, 2, 0} with labels
    // A and B gives A, B, missing. The order of the labels is the order of the levels. Without
    // level values none are installed, and the heading note then has no second line.
    Column* Add_Factor(Sheet* sheet, const char* name, const std::vector<double>& codes,
                       const std::vector<std::string>& labels, const std::vector<double>& levels = {})
    {
        Column* column = Add_Column(sheet, COLUMN_FACTOR, name, static_cast<int32_t>(codes.size()), codes);
        EXPECT_EQ(Install_Labels(column, labels), 1);
        if (!levels.empty())
        {
            EXPECT_EQ(Install_Level_Values(column, levels), 1);
        }
        column->nlevels = static_cast<int32_t>(labels.size());
        column->level_display = LEVELS_LABELS;
        return column;
    }

    // Yield (numbers, one missing), F (factor A, B with levels 1, 2, one missing), Place
    // (texts beyond ASCII), V (2 fixed decimals) and Sown (dates of the engine base).
    Sheet* Fixture_Sheet()
    {
        Sheet* sheet = New_Sheet();
        std::snprintf(sheet->page_name, sizeof sheet->page_name, "Trial");
        Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {1.5, DEFAULT_MISSING_VALUE, 12});
        Add_Factor(sheet, "F", {1, 2, 0}, {"A", "B"}, {1, 2});
        // The literals are broken before the d because a hex escape takes in every hex digit that
        // follows it: "\xB3d" would be read as one escape too large for a char.
        Add_Texts(sheet, "Place",
                  {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC",
                   "\xC5\x81\xC3\xB3"
                   "d\xC5\xBA"});
        Column* v = Add_Column(sheet, COLUMN_VARIATE, "V", 3, {0.25, 3.14159, -7});
        v->format = FORMAT_FIXED;
        v->decimals = 2;
        // Make_Date counts from the base in force, so the base is switched on for this one call
        // and put back at once. The column's own date_base of 1 then tells the writer how to read
        // its numbers, whatever the global setting is by then.
        Set_Date_Base(1);
        const double sown = Make_Date(15, 4, 2024);
        Set_Date_Base(0);
        Column* dates = Add_Column(sheet, COLUMN_VARIATE, "Sown", 3, {sown, sown + 1, sown + 2});
        dates->format = FORMAT_DATE;
        dates->date_format = 1;
        dates->date_base = 1;
        Give_Row_Records(sheet);
        return sheet;
    }

    // A sheet whose factors lose their level order, labels, level values or codes when only the
    // cells are read: Score's labels 1, 2, 10 sort as 1, 10, 2; Dose shows level values that
    // are not in its labels' order; Site's labels need quoting in the note; Yield's description
    // rides in its note.
    Sheet* Level_Order_Sheet(const char* page, Sheet* sheet = nullptr)
    {
        // A caller that already has a page, such as one in a Book, passes it to be filled;
        // otherwise a new sheet is made.
        if (!sheet)
            sheet = New_Sheet();
        std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", page);
        Add_Factor(sheet, "F", {1, 2, 2}, {"A", "B"}, {1, 2});
        // A comma, an apostrophe and parentheses all have a meaning in the note's list syntax. The
        // labels are expected back as 'North, upper', 'O''Hare' and '(x)', with the apostrophe
        // doubled inside the quotes.
        Add_Factor(sheet, "Site", {1, 2, 3}, {"North, upper", "O'Hare", "(x)"}, {10, 20.5, 30});
        Column* plain = Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {1, 2, 3});
        // The text is itself the format string, so the doubled percent sign leaves a single one:
        // the description reads "t/ha at 15% moisture".
        std::snprintf(plain->description, sizeof plain->description, "t/ha at 15%% moisture");
        // Codes 3, 1, 2 put the cells in the order 10, 1, 2. No level values are given, so this
        // factor's note has its label line alone.
        Add_Factor(sheet, "Score", {3, 1, 2}, {"1", "2", "10"});
        // Codes 1, 3, 2 give the cells high, low, mid. The column displays its level values 10, 1,
        // 5, yet the saved cells are expected to hold the labels, with the values in the note.
        Column* dose = Add_Factor(sheet, "Dose", {1, 3, 2}, {"high", "mid", "low"}, {10, 5, 1});
        dose->level_display = LEVELS_VALUES;
        Give_Row_Records(sheet);
        return sheet;
    }

    // Returns the writer's result: 1 for a written file, 0 for a refused or cancelled save. A
    // nonzero `selected` writes a copy of the selected rows, a nonzero `add` puts the sheet into
    // an existing workbook, and a nonzero `choice` without `pages` writes the pages of the sheet's
    // Book.
    int Save(Sheet* sheet, const std::filesystem::path& path, int16_t selected = 0, int16_t add = 0,
             int16_t choice = 0, const Xls_Page_Choice* pages = nullptr)
    {
        std::string target = path.string();
        return Write_XLS_File(sheet, target, selected, add, 0, choice, pages);
    }
};

// Saves the same sheet in each form to a file of its own, so that each save creates its file, then
// compares what xlrd finds cell by cell. The form table holds what may differ; all other
// expectations are the same for the four forms.
TEST_F(Xls_Writer_Test, EveryFormReadsBackInXlrdWithItsValuesAndFormats)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    struct Form
    {
        int version;
        // What the sheet's excel_version must be after the save. It is not always the option's
        // number: option 12 writes the Excel 95 form, which is recorded as 5.
        int16_t saved_version;
        bool compound;
        bool formats; // the form has an XF table (the bare forms have none)
        // The third text of Place as the form can hold it. Windows-1252 has the second and third
        // letters but not the first and last, so these become '_'; Excel 97 keeps all four.
        const char* place3;
    };
    const Form forms[] = {
        {12, 5, true, true,
         "_\xC3\xB3"
         "d_"},
        {7, 7, true, true,
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA"},
        {2, 2, false, false,
         "_\xC3\xB3"
         "d_"},
        {4, 4, false, false,
         "_\xC3\xB3"
         "d_"},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.version);
        Get_Spreadsheet_Options()->xls_version = form.version;
        Sheet* sheet = Fixture_Sheet();
        const std::filesystem::path path = folder / ("form" + std::to_string(form.version) + ".xls");
        ASSERT_EQ(Save(sheet, path), 1);
        EXPECT_EQ(sheet->excel_version, form.saved_version);
        EXPECT_EQ(sheet->file_type, 12);
        // Five columns reach E, and three rows below the heading row reach 4.
        EXPECT_STREQ(sheet->source_range, "A1:E4");
        const Bytes file = File_Contents(path);
        ASSERT_GE(file.size(), 8u);
        // 0xD0 0xCF are the first bytes of the compound file signature. The bare forms have no
        // container around them and start directly with the records of the worksheet.
        EXPECT_EQ(file[0] == 0xD0 && file[1] == 0xCF, form.compound);
        if (form.version == 7)
        {
            Xls_Storage probe;
            EXPECT_TRUE(Is_Excel97_Workbook(probe, path.c_str()));
        }
        int status = 0;
        const std::vector<Peer_Sheet> sheets = Read_With_Xlrd(path, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(sheets.size(), 1u);
        const Peer_Sheet& s = sheets[0];
        // The bare forms have no sheet list to keep a page name in, so xlrd's name for them says
        // nothing about the writer.
        if (form.compound)
        {
            EXPECT_EQ(s.name, "Trial");
        }
        EXPECT_EQ(s.rows, 4);
        EXPECT_EQ(s.columns, 5);
        // The suffixes carry what plain cells would lose: '!' marks a factor, ":2" the two fixed
        // decimals and ":D" a date column. A column without any of these keeps its bare name.
        const char* headings[] = {"Yield", "F!", "Place", "V:2", "Sown:D"};
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(s.Value(0, c), headings[c]);
        EXPECT_EQ(s.Value(1, 0), "1.5");
        // The missing Yield in the first column is written as a blank cell, whereas the missing
        // factor value in the second column has no cell at all.
        EXPECT_EQ(s.Kind(2, 0), "blank") << "a missing value in the first column";
        EXPECT_EQ(s.Value(3, 0), "12");
        EXPECT_EQ(s.Value(1, 1), "A");
        EXPECT_EQ(s.Value(2, 1), "B");
        EXPECT_EQ(s.Kind(3, 1), "<none>") << "a missing value between others";
        EXPECT_EQ(s.Value(1, 2), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(s.Value(2, 2), "\xE2\x82\xAC");
        EXPECT_EQ(s.Value(3, 2), form.place3);
        EXPECT_EQ(s.Value(1, 3), "0.25");
        EXPECT_EQ(s.Value(2, 3), "3.14159");
        EXPECT_EQ(s.Value(3, 3), "-7");
        // 15 April 2024 is day 45397 of the workbook's date system.
        EXPECT_EQ(s.Value(1, 4), "45397");
        // The third date was made as sown + 2, hence 45397 + 2.
        EXPECT_EQ(s.Value(3, 4), "45399");
        // Without an XF table a cell cannot point at a number format, so the bare forms show the
        // serial numbers with nothing that makes them dates.
        if (form.formats)
        {
            EXPECT_EQ(s.Format(1, 3), "0.00");
            EXPECT_EQ(s.Kind(1, 4), "date");
            EXPECT_EQ(s.Format(1, 0), "General");
        }
    }
}

// Each INDEX of the stream: its DEFCOLWIDTH position and every DBCELL position point at records
// of those kinds.
void Expect_Index_Positions_Hold(const std::vector<Stream_Record>& records, bool excel97)
{
    // Maps each record's position to its code. Looking up a position where no record starts gives
    // code 0, which equals none of the codes expected below, so a wrong position fails the
    // comparison.
    std::map<uint32_t, uint16_t> codes;
    for (const Stream_Record& record : records)
        codes[record.at] = record.code;
    int indexes = 0;
    for (const Stream_Record& record : records)
    {
        if (record.code != 0x020B)
            continue;
        ++indexes;
        // The INDEX starts with four reserved bytes and the first and last row, which take four
        // bytes each in Excel 97 and two in Excel 95. The DEFCOLWIDTH position thus stands at 4 +
        // 8 = 12 or 4 + 4 = 8.
        const std::size_t first = excel97 ? 12 : 8;
        EXPECT_EQ(codes[Get32(record.data, first)], 0x0055) << "DEFCOLWIDTH of the INDEX at " << record.at;
        // The rest of the record is one four-byte DBCELL position for each block of up to 32 rows.
        // A sheet of 41 rows, heading included, has two.
        for (std::size_t k = first + 4; k + 4 <= record.data.size(); k += 4)
        {
            const uint32_t at = Get32(record.data, k);
            // This has to be fatal: once it holds, a record does start at this position, so the
            // search below finds it and its result can be dereferenced.
            ASSERT_EQ(codes[at], 0x00D7) << "DBCELL of the INDEX at " << record.at;
            // The DBCELL leads back to its block's first ROW record, and its offsets from one
            // row's first cell to the next land on records.
            const auto dbcell = std::find_if(records.begin(), records.end(),
                                             [&](const Stream_Record& r) { return r.at == at; });
            // The first field of a DBCELL is the distance back to the first ROW record of its
            // block, not a position in the stream.
            const uint32_t first_row = at - Get32(dbcell->data, 0);
            EXPECT_EQ(codes[first_row], 0x0208);
            // A ROW record takes 4 + 16 = 20 bytes, and the first cell offset is counted from the
            // end of the block's first ROW. In a block of 32 rows whose cells follow the ROW
            // records directly, that offset is 31 * 20 = 620.
            uint32_t cell = first_row + 20;
            for (std::size_t o = 4; o + 2 <= dbcell->data.size(); o += 2)
            {
                // Each later offset counts from the first cell of the row before it, so the
                // position is summed up; one wrong offset also shifts all the positions after it
                // in the block.
                cell += Get16(dbcell->data, o);
                EXPECT_TRUE(codes.count(cell)) << "a row's first cell at " << cell;
            }
        }
    }
    // A stream without any INDEX would pass the loop with nothing checked, so at least one is
    // required.
    EXPECT_GT(indexes, 0);
}

// Adds twice to the same file, so the second round works on a stream whose positions have already
// been moved once. The positions, the names and the cells of all three worksheets are checked
// after both rounds.
TEST_F(Xls_Writer_Test, AddedWorksheetsGetUniqueNamesAndKeepTheOldSheetsReadable)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    struct Form
    {
        int version;
        bool excel97;
        const char* existing; // the first worksheet's name
        const char* second;   // the name the first added "Data" gets
        const char* third;    // and the second
    };
    // A name that is taken gets its last character moved on by one until it is free: with "Data"
    // in the file, the added pages become "Datb" and "Datc".
    const Form forms[] = {
        {7, true, "Data", "Datb", "Datc"},
        {12, false, "Data", "Datb", "Datc"},
        {12, false, "DATA", "Data", "Datb"},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(std::to_string(form.version) + form.existing);
        Get_Spreadsheet_Options()->xls_version = form.version;
        const std::filesystem::path path =
            folder / (std::string(form.existing) + std::to_string(form.version) + ".xls");
        // 40 rows: two row blocks in each worksheet.
        std::vector<double> values(40);
        for (int i = 0; i < 40; ++i)
            values[static_cast<std::size_t>(i)] = i + 0.5;
        Sheet* first = New_Sheet();
        std::snprintf(first->page_name, sizeof first->page_name, "%s", form.existing);
        Add_Column(first, COLUMN_VARIATE, "Yield", 40, values);
        Give_Row_Records(first);
        ASSERT_EQ(Save(first, path), 1);
        for (int round = 0; round < 2; ++round)
        {
            Sheet* added = New_Sheet();
            std::snprintf(added->page_name, sizeof added->page_name, "Data");
            std::vector<double> more(values);
            // Shifting by 100 or 200 gives each worksheet values of its own, so a sheet entry that
            // leads to the wrong cells is noticed: the last rows are 39.5, 139.5 and 239.5.
            for (double& v : more)
                v += 100 * (round + 1);
            Add_Column(added, COLUMN_VARIATE, "Height", 40, more);
            Give_Row_Records(added);
            ASSERT_EQ(Save(added, path, 0, 1), 1);
            // The sheet keeps the name that the worksheet really got in the file, which may differ
            // from its page name.
            EXPECT_STREQ(added->source_worksheet, round == 0 ? form.second : form.third);
        }
        // The text after the comparison is evaluated when it fails, so the first message is not
        // touched while the list is empty.
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
        // INDEX and DBCELL links are checked on the file itself because a reader that walks the
        // records in order does not need them and would not notice a stale position.
        Expect_Index_Positions_Hold(Stream_Records(path), form.excel97);
        int status = 0;
        const std::vector<Peer_Sheet> sheets = Read_With_Xlrd(path, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(sheets.size(), 3u);
        EXPECT_EQ(sheets[0].name, form.existing);
        EXPECT_EQ(sheets[1].name, form.second);
        EXPECT_EQ(sheets[2].name, form.third);
        for (int k = 0; k < 3; ++k)
        {
            // 40 values and the heading row.
            EXPECT_EQ(sheets[k].rows, 41);
            EXPECT_EQ(sheets[k].Value(0, 0), k == 0 ? "Yield" : "Height");
            EXPECT_EQ(sheets[k].Value(40, 0), k == 0 ? "39.5" : (k == 1 ? "139.5" : "239.5"));
        }
    }
}

// The texts are plain ASCII, which every form can hold, so one expected table serves for all of
// them and a difference points at the form or at the program that reads it.
TEST_F(Xls_Writer_Test, LibreOfficeAndGnumericConvertEveryFormToTheSameValues)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    const int versions[] = {12, 7, 2, 4};
    // A list of quoted paths, each with a space before it, so that a single start of LibreOffice
    // converts all four files.
    std::string files;
    for (const int version : versions)
    {
        Get_Spreadsheet_Options()->xls_version = version;
        Sheet* sheet = New_Sheet();
        Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {1.5, DEFAULT_MISSING_VALUE, 12});
        Add_Factor(sheet, "F", {1, 2, 1}, {"A", "B"});
        Add_Texts(sheet, "Place", {"North", "a b", "South"});
        Give_Row_Records(sheet);
        const std::filesystem::path path = folder / ("form" + std::to_string(version) + ".xls");
        ASSERT_EQ(Save(sheet, path), 1);
        files += " '" + path.string() + "'";
    }
    // Adding a worksheet to the Excel 97 file: LibreOffice still opens it.
    Get_Spreadsheet_Options()->xls_version = 7;
    // The extra worksheet comes after the first one, and the conversions and readxl below are
    // expected to give the first sheet's table. The expected text for this file therefore stays
    // that of the others.
    Sheet* added = New_Sheet();
    Add_Column(added, COLUMN_VARIATE, "Extra", 2, {7, 8});
    Give_Row_Records(added);
    ASSERT_EQ(Save(added, folder / "form7.xls", 0, 1), 1);

    // HOME and the user profile are both placed in the test folder. LibreOffice then neither reads
    // nor changes the settings of the person running the tests, and does not hand the job to an
    // instance that is already open.
    const std::string soffice = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --convert-to csv --outdir '" + (folder / "lo").string() +
                                "'" + files + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(soffice.c_str()), 0);
    // The second Yield is missing, so its line starts with an empty field.
    const std::string expected = "Yield,F!,Place\n1.5,A,North\n,B,a b\n12,A,South\n";
    for (const int version : versions)
    {
        SCOPED_TRACE(version);
        const std::string name = "form" + std::to_string(version);
        const Bytes l = File_Contents(folder / "lo" / (name + ".csv"));
        EXPECT_EQ(std::string(l.begin(), l.end()), expected) << "LibreOffice";
        const std::filesystem::path gnumeric_csv = folder / (name + ".gnumeric.csv");
        const std::string ssconvert = "/usr/bin/ssconvert '" + (folder / (name + ".xls")).string() + "' '" +
                                      gnumeric_csv.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(ssconvert.c_str()), 0);
        const Bytes g = File_Contents(gnumeric_csv);
        // Quotes are dropped because the two programs may quote fields differently; neither the
        // cells nor the headings of this sheet contain one.
        std::string unquoted;
        for (const unsigned char c : g)
            if (c != '"')
                unquoted += static_cast<char>(c);
        // Gnumeric shows the labels of a bare stream only with the font and XF records that the
        // bare forms do not have; the numbers show that it read the cells, and the second column
        // that it read the note on F's heading.
        EXPECT_EQ(unquoted, version == 2 || version == 4 ? ",\n1.5,\n,\n12,\n" : expected) << "gnumeric";
    }

    // R's readxl reads the Excel 95 and Excel 97 forms (the Excel 97 one with its added sheet).
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    int status = 0;
    const std::string readxl =
        Run_R(folder,
              "suppressMessages(library(readxl))\n"
              "for (f in c('form12.xls', 'form7.xls')) {\n"
              "  d <- read_excel(file.path('" +
                  folder.string() +
                  "', f))\n"
                  "  write.csv(d, stdout(), row.names = FALSE, na = '', quote = FALSE)\n"
                  "}\n",
              &status);
    ASSERT_EQ(status, 0) << readxl << "\n(readxl: r-cran-readxl)";
    // One table from each of the two files, printed by R in the same CSV form, hence the expected
    // text twice over.
    EXPECT_EQ(readxl, expected + expected);
}

// The factor part of the heading's note turns back into the factor's labels, level values,
// level order and codes, in every form.
TEST_F(Xls_Writer_Test, FactorLevelsAndLabelsTravelInTheHeadingNote)
{
    // Keyed by column. Factor notes have a line of labels and, if the factor has level values, a
    // second line with those. Score has none, and Yield is no factor, so its note is its
    // description alone.
    const std::map<int, std::string> expected = {
        {0, "!T(A,B)\n!(1,2)"},
        {1, "!T('North, upper','O''Hare','(x)')\n!(10,20.5,30)"},
        {2, "t/ha at 15% moisture"},
        {3, "!T(1,2,10)"},
        {4, "!T(high,mid,low)\n!(10,5,1)"},
    };
    for (const int version : {12, 7, 2, 4})
    {
        SCOPED_TRACE(version);
        Get_Spreadsheet_Options()->xls_version = version;
        Sheet* sheet = Level_Order_Sheet("Trial");
        const std::filesystem::path path = folder / ("notes" + std::to_string(version) + ".xls");
        ASSERT_EQ(Save(sheet, path), 1);
        // The notes are first checked as they stand in the records, apart from the importer, so a
        // mistake made in the same way by writer and reader cannot cancel out.
        EXPECT_EQ(Heading_Notes(path), expected);

        // Leaves just the messages of the read to be judged below.
        shell.messages.clear();
        ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
        Sheet* read = Get_Current_Sheet();
        ASSERT_NE(read, nullptr);
        // The reader makes the sheet it built the current one. If the written sheet were still
        // current, the comparisons below would compare it with itself.
        ASSERT_NE(read, sheet);
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
        for (const char* name : {"F", "Site", "Score", "Dose"})
        {
            SCOPED_TRACE(name);
            Column* written = Column_Named(sheet, name);
            Column* column = Column_Named(read, name);
            ASSERT_NE(column, nullptr);
            ASSERT_EQ(column->column_type, COLUMN_FACTOR);
            EXPECT_EQ(Read_Labels(column), Read_Labels(written));
            EXPECT_EQ(Read_Level_Values(column), Read_Level_Values(written));
            // The codes show whether the level order survived. Score's cells are 10, 1, 2: with
            // the levels 1, 2, 10 the codes are 3, 1, 2, but with labels sorted as text, 1, 10, 2,
            // they would be 2, 1, 3.
            EXPECT_EQ(Numbers_Of(column), Numbers_Of(written)) << "the level codes";
        }
    }
}

// Excel 97 notes, on every page of a Book, are read by xlrd, kept by LibreOffice and gnumeric
// when they convert the workbook, and do not keep readxl from the cells.
TEST_F(Xls_Writer_Test, Excel97NotesOpenInThePeers)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    Get_Spreadsheet_Options()->xls_version = 7;
    Sheet* first = New_Window_Sheet();
    // Windows are allowed just while the two further pages are made. The target Book is set first
    // so that both become pages of the first sheet's Book; afterwards both switches go back to the
    // windowless state that the test runs in.
    shell.make_windows = true;
    Set_Windowless_Build(0);
    Set_Target_Book(first->book);
    Sheet* second = Create_Spreadsheet_Window();
    Sheet* third = Create_Spreadsheet_Window();
    Set_Windowless_Build(1);
    shell.make_windows = false;
    ASSERT_NE(third, nullptr);
    Level_Order_Sheet("Env1", first);
    // A page without notes between two with notes: the drawings stay numbered in order.
    std::snprintf(second->page_name, sizeof second->page_name, "Plain");
    Add_Column(second, COLUMN_VARIATE, "Height", 3, {7, 8, 9});
    Give_Row_Records(second);
    std::snprintf(third->page_name, sizeof third->page_name, "Env2");
    // A label beyond Latin-1: the note's text is written as 16-bit characters.
    Add_Factor(third, "Block", {2, 1, 2},
               {"B2", "\xC5\x81\xC3\xB3"
                      "d\xC5\xBA"},
               {2, 1});
    Give_Row_Records(third);
    const std::filesystem::path path = folder / "notes.xls";
    // A nonzero choice without a page list writes the whole Book, which is what puts the page
    // without notes between the two others.
    ASSERT_EQ(Save(first, path, 0, 0, 1, nullptr), 1);

    const std::map<std::pair<int, int>, std::string> env1 = {
        {{0, 0}, "!T(A,B)\\n!(1,2)"},
        {{0, 1}, "!T('North, upper','O''Hare','(x)')\\n!(10,20.5,30)"},
        {{0, 2}, "t/ha at 15% moisture"},
        {{0, 3}, "!T(1,2,10)"},
        {{0, 4}, "!T(high,mid,low)\\n!(10,5,1)"},
    };
    // Codes 2, 1, 2 refer to the labels in the order given, so the note lists B2 first and the
    // level values as 2, 1 rather than sorted.
    const std::map<std::pair<int, int>, std::string> env2 = {{{0, 0},
                                                              "!T(B2,\xC5\x81\xC3\xB3"
                                                              "d\xC5\xBA)\\n!(2,1)"}};
    // The fatal assertion leaves the lambda and not the test, and it guards the indexing below it.
    // GoogleTest allows it here because the lambda returns nothing.
    auto expect_notes = [&](const std::vector<Peer_Sheet>& sheets, const char* peer)
    {
        ASSERT_EQ(sheets.size(), 3u) << peer;
        EXPECT_EQ(sheets[0].notes, env1) << peer;
        EXPECT_TRUE(sheets[1].notes.empty()) << peer;
        EXPECT_EQ(sheets[2].notes, env2) << peer;
    };
    int status = 0;
    const std::vector<Peer_Sheet> xlrd = Read_With_Xlrd(path, &status);
    ASSERT_EQ(status, 0);
    expect_notes(xlrd, "xlrd");
    // The first code of Score is 3, its third label: "10". The second code of Dose is 3 as well,
    // which gives "low".
    EXPECT_EQ(xlrd[0].Value(1, 3), "10") << "Score's cells hold its labels";
    EXPECT_EQ(xlrd[0].Value(2, 4), "low") << "Dose's cells hold its labels, its levels are in the note";

    // Converting to xlsx lets openpyxl list the notes that LibreOffice carried over, which shows
    // that it understood the drawing records and did not merely skip them.
    const std::string soffice = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --convert-to xlsx --outdir '" +
                                (folder / "lo").string() + "' '" + path.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(soffice.c_str()), 0);
    expect_notes(Read_With_Xlrd(folder / "lo" / "notes.xlsx", &status, true), "LibreOffice");
    EXPECT_EQ(status, 0);
    const std::filesystem::path gnumeric = folder / "gnumeric.xlsx";
    const std::string ssconvert =
        "/usr/bin/ssconvert '" + path.string() + "' '" + gnumeric.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(ssconvert.c_str()), 0);
    expect_notes(Read_With_Xlrd(gnumeric, &status, true), "gnumeric");
    EXPECT_EQ(status, 0);

    const std::string readxl =
        Run_R(folder,
              "suppressMessages(library(readxl))\n"
              "for (s in 1:3) {\n"
              "  d <- read_excel('" +
                  path.string() +
                  "', sheet = s)\n"
                  "  write.csv(d, stdout(), row.names = FALSE, na = '', quote = FALSE)\n"
                  "}\n",
              &status);
    ASSERT_EQ(status, 0) << readxl << "\n(readxl: r-cran-readxl)";
    // R writes the table without quotes, so the comma inside "North, upper" looks like a separator
    // although it belongs to one cell.
    EXPECT_EQ(readxl, "F!,Site!,Yield,Score!,Dose!\nA,North, upper,1,10,high\nB,O'Hare,2,1,low\n"
                      "B,(x),3,2,mid\nHeight\n7\n8\n9\nBlock!\n\xC5\x81\xC3\xB3"
                      "d\xC5\xBA\nB2\n\xC5\x81\xC3\xB3"
                      "d\xC5\xBA\n");
}

// Two kinds of refusal: a sheet too long for the chosen form, and a target that is no workbook. In
// both cases the file must keep its bytes; the first also checks that nothing temporary stays
// behind in the folder.
TEST_F(Xls_Writer_Test, ARefusedSaveLeavesTheExistingFileAsItWas)
{
    Get_Spreadsheet_Options()->xls_version = 12;
    const std::filesystem::path path = folder / "kept.xls";
    Sheet* small = Fixture_Sheet();
    ASSERT_EQ(Save(small, path), 1);
    const Bytes before = File_Contents(path);

    // 16382 rows do not fit an Excel 95 worksheet; the output was prepared when that shows.
    Sheet* big = New_Sheet();
    // Three values are enough, because the number of rows is what makes the save fail.
    Add_Column(big, COLUMN_VARIATE, "Yield", 16382, {1, 2, 3});
    Give_Row_Records(big);
    EXPECT_EQ(Save(big, path), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Spreadsheet has more rows than a Excel file of this version can handle (16383).\n"
                          "Change the Excel version to Excel 97/2000 in the File>Save As dialog"));
    EXPECT_TRUE(File_Contents(path) == before);
    // The writer must also clear away the output it had begun, not just spare the target; a
    // leftover would show as a name with ".tmp" in it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A file that is no compound document cannot take a worksheet: refused without a message.
    shell.messages.clear();
    const std::filesystem::path text = folder / "notes.xls";
    Write_File(text, Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(Save(small, text, 0, 1), 0);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_TRUE(File_Contents(text) == (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

// Covers the three ways a Book can be saved: no choice given, which writes the pages to a new
// file, a choice of one page, and a cancelled choice.
TEST_F(Xls_Writer_Test, ABookOfTwoPagesSavedWithoutAChoiceWritesBothPages)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    Get_Spreadsheet_Options()->xls_version = 7;
    Sheet* first = New_Window_Sheet();
    Sheet* second = New_Window_Page(first->book);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->book, first->book);
    std::snprintf(first->page_name, sizeof first->page_name, "Env1");
    Add_Column(first, COLUMN_VARIATE, "Yield", 2, {1, 2});
    Give_Row_Records(first);
    std::snprintf(second->page_name, sizeof second->page_name, "Env2");
    Add_Column(second, COLUMN_VARIATE, "Height", 3, {7, 8, 9});
    Give_Row_Records(second);

    const std::filesystem::path path = folder / "book.xls";
    ASSERT_EQ(Save(first, path, 0, 0, 1, nullptr), 1);
    int status = 0;
    std::vector<Peer_Sheet> sheets = Read_With_Xlrd(path, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Env1");
    EXPECT_EQ(sheets[0].Value(2, 0), "2");
    EXPECT_EQ(sheets[1].name, "Env2");
    EXPECT_EQ(sheets[1].Value(3, 0), "9");
    // Both pages count as saved, the second too, although the save was called for the first.
    EXPECT_EQ(first->file_type, 12);
    EXPECT_EQ(second->file_type, 12);

    // One chosen page, with the file there, is added to it; a cancelled choice writes nothing.
    Xls_Page_Choice choice;
    choice.pages = {0, 1};
    // The `add` argument is 0 here. The page choice together with the existing file makes this an
    // addition, so the file ends with three sheets instead of being replaced.
    ASSERT_EQ(Save(first, path, 0, 0, 1, &choice), 1);
    sheets = Read_With_Xlrd(path, &status);
    ASSERT_EQ(sheets.size(), 3u);
    // Env1 and Env2 are both taken, so the name moves on to Env3.
    EXPECT_EQ(sheets[2].name, "Env3");
    const Bytes before = File_Contents(path);
    choice.cancel = 1;
    EXPECT_EQ(Save(first, path, 0, 0, 1, &choice), 0);
    EXPECT_TRUE(File_Contents(path) == before);
}

// Calls the stream function directly with small streams built by hand, since damage like this is
// hard to get from a file saved by any program. The stream starts with a BOF of version 0x0600 and
// type 0x0005, the workbook globals.
TEST_F(Xls_Writer_Test, AWorkbookStreamThatCannotTakeASheetIsRefused)
{
    Bytes globals;
    Append(globals, Biff_Record(0x0809, {0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Bytes no_sheets = globals;
    // The globals end at once with an EOF, so there is no BOUNDSHEET to place a new entry behind.
    Append(no_sheets, Biff_Record(0x000A, {}));
    char name[XLS_WORKSHEET_NAME_SIZE] = "Data";
    std::vector<unsigned char> out;
    EXPECT_EQ(Insert_Worksheet_Entry(no_sheets, true, name, &out, "a.xls"), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Add to XLS File a.xls:\nThe workbook's sheet list could not be read, so no page "
                          "can be added to it."));

    // A BOUNDSHEET that points at no BOF.
    Bytes wrong = globals;
    // Position 4 lies inside the data of the first BOF, where no record starts.
    Append(wrong, Biff_Record(0x0085, {0x04, 0, 0, 0, 0, 0, 1, 0, 'S'}));
    Append(wrong, Biff_Record(0x000A, {}));
    EXPECT_EQ(Insert_Worksheet_Entry(wrong, true, name, &out, "a.xls"), 0);
    EXPECT_TRUE(shell.Saw_Message("Excel Read Error: Missing Begining of stream marker."));

    // A worksheet cut short before its INDEX or EOF.
    Bytes no_index = globals;
    // The worksheet's BOF follows the globals so far, a BOUNDSHEET of 4 + 9 = 13 bytes and an EOF
    // of 4. With the 20 bytes of the first BOF that makes 37, which fits the single byte filled in
    // below; the assertion after the EOF confirms the sum.
    const uint32_t bof = static_cast<uint32_t>(globals.size() + 13 + 4);
    Append(no_index, Biff_Record(0x0085, {static_cast<unsigned char>(bof), 0, 0, 0, 0, 0, 1, 0, 'S'}));
    Append(no_index, Biff_Record(0x000A, {}));
    ASSERT_EQ(no_index.size(), bof);
    Append(no_index, Biff_Record(0x0809, {0x00, 0x06, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Copied before the damaged record is added, so this stream stops right after the worksheet's
    // BOF and needs just an EOF to be whole.
    Bytes whole = no_index;
    Append(no_index, Biff_Record(0x000D, {1, 0}));
    // The record announces two data bytes and one is left, so the search for an INDEX or EOF runs
    // off the end of the stream.
    no_index.resize(no_index.size() - 1);
    EXPECT_EQ(Insert_Worksheet_Entry(no_index, true, name, &out, "a.xls"), 0);
    EXPECT_TRUE(shell.Saw_Message("Excel Read Error: Missing Index record in sheet."));
    // A whole worksheet without an INDEX (as LibreOffice writes them) has no positions to move.
    Append(whole, Biff_Record(0x000A, {}));
    EXPECT_EQ(Insert_Worksheet_Entry(whole, true, name, &out, "a.xls"), 1);
    // The new BOUNDSHEET is all that is inserted: a header of 4 bytes, 8 fixed bytes and the 4
    // letters of "Data". There is no TABID in this stream that would grow as well.
    EXPECT_EQ(out.size(), whole.size() + 12 + 4);
}

// Some writers put the TABID after the sheet list: both insertions land at their own places, and
// every offset behind them moves by what was inserted before it.
TEST_F(Xls_Writer_Test, ATabIdAfterTheSheetListTakesTheNewSheetsId)
{
    Bytes stream;
    Append(stream, Biff_Record(0x0809, {0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::size_t boundsheet = stream.size();
    Append(stream, Biff_Record(0x0085, {0, 0, 0, 0, 0, 0, 1, 0, 'S'}));
    const std::size_t tabid = stream.size();
    Append(stream, Biff_Record(0x013D, {1, 0}));
    Append(stream, Biff_Record(0x000A, {}));
    const uint32_t bof = static_cast<uint32_t>(stream.size());
    // The worksheet's position is known only after the globals are complete, so it is filled in
    // afterwards. It is 20 + 13 + 6 + 4 = 43 and fits in the lowest byte.
    stream[boundsheet + 4] = static_cast<unsigned char>(bof);
    Append(stream, Biff_Record(0x0809, {0x00, 0x06, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Append(stream, Biff_Record(0x000A, {}));

    char name[XLS_WORKSHEET_NAME_SIZE] = "Data";
    std::vector<unsigned char> out;
    ASSERT_EQ(Insert_Worksheet_Entry(stream, true, name, &out, "a.xls"), 1);
    const std::size_t entry = 4 + 8 + 4; // the new BOUNDSHEET of "Data"
    // 16 bytes for the sheet entry and 2 for the new id in the TABID: 67 bytes become 85.
    ASSERT_EQ(out.size(), stream.size() + entry + 2);
    // Both insertions lie before the old worksheet, so its BOF moves from 43 to 43 + 16 + 2 = 61.
    EXPECT_EQ(Get32(out, boundsheet + 4), bof + entry + 2) << "the old sheet's BOF moved by both insertions";
    EXPECT_EQ(Get16(out, bof + entry + 2), 0x0809u);
    const std::size_t added = tabid; // right behind the last BOUNDSHEET, where the TABID was
    EXPECT_EQ(Get16(out, added), 0x0085u);
    EXPECT_EQ(Get32(out, added + 4), out.size()) << "the new sheet's BOF goes at the end of the stream";
    // The TABID moves by the new entry alone, since its own growth lies behind its start: from 33
    // to 49.
    const std::size_t moved_tabid = tabid + entry;
    EXPECT_EQ(Get16(out, moved_tabid), 0x013Du);
    // The record's length grows from 2 to 4 with the second id, and the new sheet gets 2, the next
    // id after 1.
    EXPECT_EQ(Get16(out, moved_tabid + 2), 4u);
    EXPECT_EQ(Get16(out, moved_tabid + 4), 1u);
    EXPECT_EQ(Get16(out, moved_tabid + 6), 2u);
}

// The save-as command splits a sheet of 300 columns over two worksheets of one file: the second
// is added to the first's file, and the selection is as it was afterwards.
TEST_F(Xls_Writer_Test, ASheetWiderThanAWorksheetIsSplitOverWorksheets)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    Get_Spreadsheet_Options()->xls_version = 7;
    // The save-as command reaches the XLS writer through this registry entry, so the test installs
    // it. It is cleared right after the save and before any fatal assertion, so a failure here
    // does not leave it set for later tests.
    Get_Sheet_Writers().write_xls = Write_Xls_For_Save_As;
    Sheet* sheet = New_Sheet();
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "Wide");
    // Names and values both carry the column number, so a cell tells which column it came from:
    // the last column, C299, ends in 299.5.
    for (int c = 0; c < 300; ++c)
        Add_Column(sheet, COLUMN_VARIATE, ("C" + std::to_string(c)).c_str(), 2, {double(c), c + 0.5});
    Give_Row_Records(sheet);
    Column_Named(sheet, "C7")->selected = 1;
    // The answer to the question asked before the sheet is split; it must be queued before the
    // save starts.
    shell.answers.push_back(ANSWER_YES);
    const std::filesystem::path path = folder / "wide.xls";
    const int16_t saved = Save_Spreadsheet_As(sheet, path.c_str(), 12, 0);
    Get_Sheet_Writers().write_xls = nullptr;
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(Column_Named(sheet, "C7")->selected, 1);
    EXPECT_EQ(Column_Named(sheet, "C8")->selected, 0);
    int status = 0;
    const std::vector<Peer_Sheet> sheets = Read_With_Xlrd(path, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Wide");
    EXPECT_EQ(sheets[1].name, "Widf");
    EXPECT_EQ(sheets[0].columns, 256);
    // 300 columns less the 256 that fit on the first worksheet. The second begins with C256, and
    // its name comes from moving the last letter of "Wide" on by one.
    EXPECT_EQ(sheets[1].columns, 44);
    EXPECT_EQ(sheets[0].Value(2, 255), "255.5");
    EXPECT_EQ(sheets[1].Value(0, 0), "C256");
    EXPECT_EQ(sheets[1].Value(2, 43), "299.5");
}

// Selected rows (and AutoIgnoreEmpty's empty rows) leave no gaps: the rows kept follow one
// another below the heading, and a copy leaves the sheet's saved state alone.
TEST_F(Xls_Writer_Test, DroppedRowsLeaveNoEmptyRows)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    Get_Spreadsheet_Options()->xls_version = 7;
    Sheet* sheet = New_Sheet();
    std::vector<double> values(70);
    // Each value equals its row's position counted from zero, so the file shows which rows were
    // kept.
    for (int i = 0; i < 70; ++i)
        values[static_cast<std::size_t>(i)] = i;
    Add_Column(sheet, COLUMN_VARIATE, "N", 70, values);
    Give_Row_Records(sheet);
    sheet->selection_mode = SELECT_ROWS;
    // Keeps the positions 0, 3, 6 up to 69, which is 24 of the 70 rows; the row k + 1 of the file
    // must then hold 3 * k.
    for (Row_Record* row = sheet->first_row; row; row = row->next)
        row->selected = (row->position % 3) == 0 ? 1 : 0;
    const std::filesystem::path path = folder / "rows.xls";
    ASSERT_EQ(Save(sheet, path, 1), 1);
    EXPECT_NE(sheet->file_type, 12) << "a copy keeps the sheet as it was";
    int status = 0;
    const std::vector<Peer_Sheet> sheets = Read_With_Xlrd(path, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].rows, 1 + 24);
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(sheets[0].Value(k + 1, 0), std::to_string(3 * k));
    // The row blocks must be built from the rows actually written; links counted over the dropped
    // rows would miss their records.
    Expect_Index_Positions_Hold(Stream_Records(path), true);
}

// Adding to a workbook that is too large, or that another program holds locked, is refused with
// its message and leaves the file as it was.
TEST_F(Xls_Writer_Test, AWorkbookTooLargeOrInUseTakesNoWorksheet)
{
    Get_Spreadsheet_Options()->xls_version = 7;
    Sheet* sheet = Fixture_Sheet();
    const std::filesystem::path large = folder / "large.xls";
    Bytes stream = Minimal_Workbook(true, "Data", 1, "x");
    // Zero bytes behind a valid small workbook bring it over the size that the writer accepts for
    // adding, without the need for a large sheet.
    stream.resize(7100000, 0);
    ASSERT_TRUE(Write_Workbook_File(large, stream, true));
    const Bytes before = File_Contents(large);
    EXPECT_EQ(Save(sheet, large, 0, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Add to XLS File " + large.string() +
                                  ":\nExisting file size to large to add new pages."));
    EXPECT_TRUE(File_Contents(large) == before);

    const std::filesystem::path held = folder / "held.xls";
    ASSERT_EQ(Save(sheet, held), 1);
    const Bytes kept = File_Contents(held);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The lock has to belong to another process: record locks set with fcntl do not conflict
    // within the process that holds them, so a lock taken by the test itself would not stop the
    // writer.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Another program with the workbook open for writing, holding its lock.
        const int fd = ::open(held.c_str(), O_RDWR);
        // The zeroed start and length, with SEEK_SET, cover the whole file however long it is.
        // F_SETLK reports a conflict at once and does not wait.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        // The child reports the result and then sleeps with the file open, because its lock ends
        // with the process. The parent kills it once the save has been refused.
        [[maybe_unused]] const ssize_t wrote = ::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // Blocks until the child has reported, so the lock is certain to be in place before the save
    // is tried.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    shell.messages.clear();
    EXPECT_EQ(Save(sheet, held, 0, 1), 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(
        shell.Saw_Message("Excel file: " + held.string() +
                          "\nis currently in use by another application,\nso the sheet cannot be added to "
                          "this file.\nClose this file in the other application to add the sheet."));
    EXPECT_TRUE(File_Contents(held) == kept);
}

// Worksheets added to Excel 97 workbooks that LibreOffice (no INDEX records) and gnumeric wrote,
// and to gnumeric's Excel 95 workbook (the added worksheet holds no workbook record, which xlrd
// refuses): the old sheet reads as before, and the new one is there with its cells.
TEST_F(Xls_Writer_Test, AWorksheetIsAddedToWorkbooksOfOtherPrograms)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    // The messages are not cleared between rounds, and the counts below rely on the Excel 95
    // workbook being the last: its warning would otherwise be counted in the rounds after it. No
    // version option is set in this test; the added worksheet takes the form of the workbook it
    // joins.
    for (const char* name : {"libreoffice", "gnumeric8", "gnumeric5"})
    {
        SCOPED_TRACE(name);
        // Works on a copy in the test folder, since the save changes the file and the fixture must
        // stay as it is.
        const std::filesystem::path path = folder / (std::string(name) + ".xls");
        std::filesystem::copy_file(std::filesystem::path(MIRELTA_FIXTURES_DIR) / "fuzz" /
                                       "fuzz_compound_file" / (std::string(name) + ".xls"),
                                   path);
        int status = 0;
        const std::vector<Peer_Sheet> before = Read_With_Xlrd(path, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(before.size(), 1u);
        Sheet* sheet = Fixture_Sheet();
        ASSERT_EQ(Save(sheet, path, 0, 1), 1) << (shell.messages.empty() ? "" : shell.messages[0].text);
        // The Excel 95 workbook cannot hold every text of the fixture, and the save says so.
        const bool excel95 = std::string(name) == "gnumeric5";
        ASSERT_EQ(shell.messages.size(), excel95 ? 1u : 0u);
        if (excel95)
        {
            // Searching backwards from position 0 can match at the very start only, so this tests
            // that the message begins with "Column ".
            EXPECT_EQ(shell.messages[0].text.rfind("Column ", 0), 0u) << shell.messages[0].text;
        }
        const std::vector<Peer_Sheet> after = Read_With_Xlrd(path, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].name, before[0].name);
        EXPECT_EQ(after[0].cells.size(), before[0].cells.size());
        EXPECT_EQ(after[0].Value(0, 1), before[0].Value(0, 1));
        EXPECT_EQ(after[1].name, "Trial");
        EXPECT_EQ(after[1].Value(0, 3), "V:2");
        // The euro sign survives in all three workbooks because Windows-1252 has it too; the text
        // that causes the Excel 95 warning is the one in the row below.
        EXPECT_EQ(after[1].Value(2, 2), "\xE2\x82\xAC");
        EXPECT_EQ(after[1].Value(1, 4), "45397");
        // The added worksheet's factor note: in a drawing group made for it (Excel 97), or as
        // an Excel 95 NOTE.
        EXPECT_EQ(after[1].notes, (std::map<std::pair<int, int>, std::string>{{{0, 1}, "!T(A,B)\\n!(1,2)"}}));
    }
}

// A worksheet added to an Excel 97 workbook whose drawing group already lists drawings (our own
// notes) takes the next drawing and shape cluster: every worksheet's notes stay readable and
// apart, in xlrd, LibreOffice and gnumeric, and the added factor comes back whole.
TEST_F(Xls_Writer_Test, AWorksheetAddedBesideNotesGetsADrawingOfItsOwn)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    Get_Spreadsheet_Options()->xls_version = 7;
    const std::filesystem::path path = folder / "grown.xls";
    ASSERT_EQ(Save(Level_Order_Sheet("Env1"), path), 1);
    for (const char* page : {"Env2", "Env3"})
    {
        Sheet* added = New_Sheet();
        std::snprintf(added->page_name, sizeof added->page_name, "%s", page);
        // The page name serves as the first label, so the notes of the two added sheets differ and
        // a note tied to the wrong worksheet is noticed.
        Add_Factor(added, "Block", {2, 1, 2}, {page, "B1"}, {2, 1});
        Give_Row_Records(added);
        ASSERT_EQ(Save(added, path, 0, 1), 1);
    }
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    Expect_Index_Positions_Hold(Stream_Records(path), true);
    const std::map<std::pair<int, int>, std::string> env1 = {
        {{0, 0}, "!T(A,B)\\n!(1,2)"},
        {{0, 1}, "!T('North, upper','O''Hare','(x)')\\n!(10,20.5,30)"},
        {{0, 2}, "t/ha at 15% moisture"},
        {{0, 3}, "!T(1,2,10)"},
        {{0, 4}, "!T(high,mid,low)\\n!(10,5,1)"},
    };
    auto expect_notes = [&](const std::vector<Peer_Sheet>& sheets, const char* peer)
    {
        ASSERT_EQ(sheets.size(), 3u) << peer;
        EXPECT_EQ(sheets[0].notes, env1) << peer;
        EXPECT_EQ(sheets[1].notes,
                  (std::map<std::pair<int, int>, std::string>{{{0, 0}, "!T(Env2,B1)\\n!(2,1)"}}))
            << peer;
        // The added worksheets' cells too: gnumeric reads the stream record by record and lost
        // them behind the padding of the first worksheet.
        EXPECT_EQ(sheets[1].rows, 4) << peer;
        // The heading and three values.
        EXPECT_EQ(sheets[2].rows, 4) << peer;
        EXPECT_EQ(sheets[2].notes,
                  (std::map<std::pair<int, int>, std::string>{{{0, 0}, "!T(Env3,B1)\\n!(2,1)"}}))
            << peer;
    };
    int status = 0;
    expect_notes(Read_With_Xlrd(path, &status), "xlrd");
    EXPECT_EQ(status, 0);
    const std::string soffice = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --convert-to xlsx --outdir '" +
                                (folder / "lo").string() + "' '" + path.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(soffice.c_str()), 0);
    expect_notes(Read_With_Xlrd(folder / "lo" / "grown.xlsx", &status, true), "LibreOffice");
    EXPECT_EQ(status, 0);
    const std::filesystem::path gnumeric = folder / "gnumeric.xlsx";
    ASSERT_EQ(
        std::system(("/usr/bin/ssconvert '" + path.string() + "' '" + gnumeric.string() + "' >/dev/null 2>&1")
                        .c_str()),
        0);
    expect_notes(Read_With_Xlrd(gnumeric, &status, true), "gnumeric");
    EXPECT_EQ(status, 0);

    // The drawing group lists the three drawings, each in a shape cluster of its own.
    for (const Stream_Record& record : Stream_Records(path))
        if (record.code == 0x00EB)
        {
            // An 8-byte container header, an 8-byte header of the drawing group atom, its 16 fixed
            // bytes and then three cluster entries of 8 bytes. The atom's fields therefore start
            // at offset 16 and its cluster list at 16 + 16.
            ASSERT_GE(record.data.size(), 8u + 8u + 16u + 24u);
            EXPECT_EQ(Get32(record.data, 16 + 4), 4u) << "clusters listed, plus one";
            EXPECT_EQ(Get32(record.data, 16 + 12), 3u) << "drawings";
            // Each cluster entry starts with the number of the drawing that owns it. The entries
            // are 8 bytes apart and must name the drawings 1, 2 and 3 in turn.
            EXPECT_EQ(Get32(record.data, 16 + 16), 1u);
            EXPECT_EQ(Get32(record.data, 16 + 24), 2u);
            EXPECT_EQ(Get32(record.data, 16 + 32), 3u);
            // Clusters hold 1024 shape ids each. The third drawing uses two of its own, 3072 for
            // the group that holds its shapes and 3073 for its single note, so the value is 3074.
            EXPECT_EQ(Get32(record.data, 16 + 0), 3u * 1024 + 2) << "the largest shape id plus one";
        }
}

} // namespace

namespace
{

// Excel 95 holds texts in Windows-1252: a text it cannot hold is written with '_' and the save
// says so, naming the column; Excel 97 holds every character and says nothing.
TEST_F(Xls_Writer_Test, TextsTheExcel95CodePageCannotHoldAreNamed)
{
    const std::string warning =
        "Column Place holds characters that the Excel 95 code page (Windows-1252) cannot "
        "hold; they are written as '_'.\nSave as Excel 97 or as an xlsx workbook to keep them.";
    for (const int version : {12, 7})
    {
        SCOPED_TRACE(version);
        Get_Spreadsheet_Options()->xls_version = version;
        Sheet* sheet = New_Sheet();
        // All these characters, the euro sign included, are in Windows-1252, so Town must not be
        // named in a warning.
        Add_Texts(sheet, "Town", {"Z\xC3\xBCrich", "caf\xC3\xA9 \xE2\x82\xAC"});
        Add_Texts(sheet, "Place",
                  {"North", "\xC5\x81\xC3\xB3"
                            "d\xC5\xBA"});
        Give_Row_Records(sheet);
        shell.messages.clear();
        ASSERT_EQ(Save(sheet, folder / ("towns" + std::to_string(version) + ".xls")), 1);
        EXPECT_EQ(shell.Saw_Message(warning), version == 12);
        // The count makes sure that the warning comes once, for Place, and that no other message
        // goes with it.
        EXPECT_EQ(shell.messages.size(), version == 12 ? 1u : 0u);
    }
}

// Dates of January and February 1900, before Excel's phantom 29 February: xlrd reads the serials
// openpyxl writes for them (1900-01-02 is 2, 1900-02-28 is 59, 1 March 61) as dates, from a
// column of either date base, and our reader reads the same days back.
TEST_F(Xls_Writer_Test, DatesBeforeMarch1900GetTheSerialsPeersRead)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    Get_Spreadsheet_Options()->xls_version = 7;
    Sheet* sheet = New_Sheet();
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "Trial");
    // The same three days are stored once for each base, as different numbers, in the columns Sown
    // and Cut. Each column records the base it was counted from, and both must end in the same
    // serials.
    for (const int base : {1, 0})
    {
        Set_Date_Base(base);
        const std::vector<double> days = {Make_Date(2, 1, 1900), Make_Date(28, 2, 1900),
                                          Make_Date(1, 3, 1900)};
        Set_Date_Base(0);
        Column* column = Add_Column(sheet, COLUMN_VARIATE, base ? "Sown" : "Cut", 3, days);
        column->format = FORMAT_DATE;
        column->date_format = 1;
        column->date_base = static_cast<int16_t>(base);
    }
    Give_Row_Records(sheet);
    const std::filesystem::path path = folder / "early.xls";
    ASSERT_EQ(Save(sheet, path), 1);
    int status = 0;
    const std::vector<Peer_Sheet> sheets = Read_With_Xlrd(path, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(sheets.size(), 1u);
    // 28 February is 31 + 28 = 59. Excel gives 60 to the day that did not exist, so 1 March is 61
    // although it follows directly.
    const char* serials[] = {"2", "59", "61"};
    for (int row = 1; row <= 3; ++row)
        for (int column = 0; column < 2; ++column)
        {
            EXPECT_EQ(sheets[0].Value(row, column), serials[row - 1]) << row << "," << column;
            EXPECT_EQ(sheets[0].Kind(row, column), "date") << row << "," << column;
        }

    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0), 1);
    Sheet* back = Get_Current_Sheet();
    ASSERT_NE(back, nullptr);
    for (const char* name : {"Sown", "Cut"})
    {
        Column* column = Column_Named(back, name);
        ASSERT_NE(column, nullptr) << name;
        std::vector<std::string> texts;
        for (const double value : Numbers_Of(column))
        {
            std::string text;
            // Turned into text with the base that the read column carries, so the check is on the
            // calendar day and holds whichever base the reader chose.
            Write_Date(&text, value, column->date_base, 20);
            texts.push_back(text);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"1900/01/02", "1900/02/28", "1900/03/01"})) << name;
    }
}

} // namespace
