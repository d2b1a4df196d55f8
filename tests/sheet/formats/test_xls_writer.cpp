// The XLS writer: sheets written in each Excel form and read back by xlrd, converted by gnumeric
// and LibreOffice, factor notes that the factor-comment reader turns back into the factor, the
// row blocks, worksheets added to existing files, and the saves that must leave a file alone.

#include "compound_test_support.h"
#include "r_data_test_support.h"

#include "../../outside_programs.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/factor_comment.h"
#include "sheet/formats/excel/xls_output.h"
#include "sheet/formats/excel/xls_worksheet.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace
{

struct Peer_Cell
{
    std::string kind;
    std::string value;
    std::string format;
};

struct Peer_Sheet
{
    std::string name;
    int rows = 0;
    int columns = 0;
    std::map<std::pair<int, int>, Peer_Cell> cells;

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
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    *status = ::pclose(pipe);
    return text;
}

// What xlrd reads from the file (tests/sheet/formats/xls_peer.py).
std::vector<Peer_Sheet> Read_With_Xlrd(const std::filesystem::path& path, int* status)
{
    const std::string output = Run_Command("/usr/bin/python3 '" MIRELTA_SOURCE_DIR "/tests/sheet/formats/xls_peer.py' '" +
                                               path.string() + "' 2>&1",
                                           status);
    std::vector<Peer_Sheet> sheets;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        if (fields.size() == 4 && fields[0] == "sheet")
            sheets.push_back({fields[1], std::stoi(fields[2]), std::stoi(fields[3]), {}});
        else if (fields.size() == 5 && !sheets.empty())
            sheets.back().cells[{std::stoi(fields[0]), std::stoi(fields[1])}] = {fields[2], fields[3], fields[4]};
        else
        {
            ADD_FAILURE() << "xlrd: " << line;
        }
    }
    return sheets;
}

struct Stream_Record
{
    uint32_t at;
    uint16_t code;
    Bytes data;
};

// The records of the workbook stream of a file, read with the program's compound reader.
[[maybe_unused]] std::vector<Stream_Record> Stream_Records(const std::filesystem::path& path, Bytes* whole = nullptr)
{
    Xls_Storage storage;
    std::vector<Stream_Record> out;
    if (Open_Xls_Storage(storage, path.c_str(), 1) != 0)
    {
        Close_Xls_Storage(storage);
        return out;
    }
    const Bytes stream = Read_Whole_Stream(storage, storage.stream_length);
    Close_Xls_Storage(storage);
    for (uint32_t at = 0; at + 4 <= stream.size();)
    {
        const uint16_t code = static_cast<uint16_t>(stream[at] | (stream[at + 1] << 8));
        const uint32_t length = stream[at + 2] | (stream[at + 3] << 8);
        if (at + 4 + length > stream.size())
            break;
        out.push_back({at, code, Bytes(stream.begin() + at + 4, stream.begin() + at + 4 + length)});
        at += 4 + length;
    }
    if (whole)
        *whole = stream;
    return out;
}

[[maybe_unused]] uint16_t Get16(const Bytes& b, std::size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

[[maybe_unused]] uint32_t Get32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class Xls_Writer_Test : public Compound_Test
{
protected:
    void SetUp() override
    {
        Compound_Test::SetUp();
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    }
    void TearDown() override
    {
        Set_Date_Base(0);
        Compound_Test::TearDown();
    }

    Column* Add_Texts(Sheet* sheet, const char* name, const std::vector<std::string>& texts)
    {
        Column* column = Add_Column(sheet, COLUMN_TEXT, name, static_cast<int32_t>(texts.size()));
        Cell_Node* node = column ? column->value_first : nullptr;
        for (std::size_t i = 0; node && i < texts.size(); ++i, node = node->next)
            std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "%s", texts[i].c_str());
        return column;
    }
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
        Add_Texts(sheet, "Place", {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xC5\x81\xC3\xB3" "d\xC5\xBA"});
        Column* v = Add_Column(sheet, COLUMN_VARIATE, "V", 3, {0.25, 3.14159, -7});
        v->format = FORMAT_FIXED;
        v->decimals = 2;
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

    int Save(Sheet* sheet, const std::filesystem::path& path, int16_t selected = 0, int16_t add = 0,
             int16_t choice = 0, const Xls_Page_Choice* pages = nullptr)
    {
        std::string target = path.string();
        return Write_XLS_File(sheet, target, selected, add, 0, choice, pages);
    }
};

TEST_F(Xls_Writer_Test, EveryFormReadsBackInXlrdWithItsValuesAndFormats)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    struct Form
    {
        int version;
        int16_t saved_version;
        bool compound;
        bool formats; // the form has an XF table (the bare forms have none)
        const char* place3;
    };
    const Form forms[] = {
        {12, 5, true, true, "_\xC3\xB3" "d_"},
        {7, 7, true, true, "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
        {2, 2, false, false, "_\xC3\xB3" "d_"},
        {4, 4, false, false, "_\xC3\xB3" "d_"},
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
        EXPECT_STREQ(sheet->source_range, "A1:E4");
        const Bytes file = File_Contents(path);
        ASSERT_GE(file.size(), 8u);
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
        if (form.compound)
        {
            EXPECT_EQ(s.name, "Trial");
        }
        EXPECT_EQ(s.rows, 4);
        EXPECT_EQ(s.columns, 5);
        const char* headings[] = {"Yield", "F!", "Place", "V:2", "Sown:D"};
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(s.Value(0, c), headings[c]);
        EXPECT_EQ(s.Value(1, 0), "1.5");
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
        EXPECT_EQ(s.Value(3, 4), "45399");
        if (form.formats)
        {
            EXPECT_EQ(s.Format(1, 3), "0.00");
            EXPECT_EQ(s.Kind(1, 4), "date");
            EXPECT_EQ(s.Format(1, 0), "General");
        }
    }
}

} // namespace
