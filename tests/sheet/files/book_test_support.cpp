/*
 * Prepares input for tests of book files and examines what comes out: a private folder, whole-file
 * reads and writes, a two-page Book built in memory, and python3 child processes that decode a
 * file or write a variant of it. The Book comes from the sheet model's own creation calls, after
 * which times and widths are overwritten with constants so that repeated builds agree in them.
 * Building it also moves the global target book.
 */
#include "book_test_support.h"

#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

Temp_Folder::Temp_Folder()
{
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string; on failure
    // m_path stays empty, which the destructor checks before it deletes.
    std::string pattern = (std::filesystem::temp_directory_path() / "mirelta-book-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    EXPECT_FALSE(m_path.empty()) << "cannot make a temporary folder";
}

Temp_Folder::~Temp_Folder()
{
    std::error_code ignored;
    if (!m_path.empty())
    {
        // A folder without write permission would keep its entries, so the owner's rights are
        // restored first. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::vector<std::string> Temp_Folder::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives the entries in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write_File(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

Column* Add_Factor(Sheet* sheet, const char* name, int32_t rows, int32_t levels,
                   const std::vector<double>& codes, const std::vector<std::string>& labels,
                   const std::vector<double>& level_values)
{
    Column* column = Create_Column_With_Values(sheet, COLUMN_FACTOR, name, rows);
    EXPECT_NE(column, nullptr);
    if (!column)
        return nullptr;
    if (rows > sheet->row_count)
        sheet->row_count = rows;
    column->nlevels = levels;
    Cell_Node* node = column->value_first;
    // A code below 1 becomes the sheet's missing value: {1, 2, 3, 0} gives three levels and a
    // missing fourth cell. Codes beyond the last row are dropped, and cells beyond the last code
    // keep what creation gave them.
    for (std::size_t i = 0; node && i < codes.size(); ++i, node = node->next)
        node->value.number = codes[i] >= 1 ? codes[i] : sheet->missing_value;
    if (!labels.empty())
    {
        EXPECT_EQ(Install_Labels(column, labels), 1);
        column->level_display = LEVELS_LABELS;
    }
    if (!level_values.empty())
    {
        EXPECT_EQ(Install_Level_Values(column, level_values), 1);
        // When both labels and level values are given, the labels stay the displayed form.
        if (labels.empty())
            column->level_display = LEVELS_VALUES;
    }
    return column;
}

namespace
{

void Fix_Column(Column* column, int32_t width, double created)
{
    column->width = width;
    column->created = created;
}

} // namespace

Book* Make_Fixture_Book()
{
    Set_Target_Book(nullptr);
    Sheet* trial = Create_Spreadsheet_Window();
    EXPECT_NE(trial, nullptr);
    if (!trial)
        return nullptr;
    Book* book = trial->book;
    book->created = 155000.25;
    book->current_page = 0;
    trial->created = 155000.5;
    std::snprintf(trial->page_name, sizeof trial->page_name, "%s", "Trial");

    const int32_t rows = 4;
    Column* unit = Create_Column_With_Values(trial, COLUMN_UNIT_TEXT, "Plot_id", rows);
    Set_Texts(unit, {"p1", "p2", "p3", "p4"});
    Column* yield = Create_Column_With_Values(trial, COLUMN_VARIATE, "Yield", rows);
    const double missing = trial->missing_value;
    const double yields[] = {1.5, missing, 3.25, -2};
    int32_t i = 0;
    for (Cell_Node* node = yield->value_first; node; node = node->next)
        node->value.number = yields[i++];
    yield->decimals = 2;
    yield->description[0] = '\0';
    std::snprintf(yield->description, sizeof yield->description, "%s", "grain t/ha");
    Column* sown = Create_Column_With_Values(trial, COLUMN_VARIATE, "Sown", rows);
    const double dates[] = {153000, 153001, missing, 153003.5};
    i = 0;
    for (Cell_Node* node = sown->value_first; node; node = node->next)
        node->value.number = dates[i++];
    sown->format = FORMAT_DATE;
    sown->date_format = 1;
    sown->date_base = 1;
    trial->row_count = rows;

    Add_Factor(trial, "Block", rows, 3, {1, 2, 3, 0}, {"I", "II", ""});
    std::vector<double> plot_values;
    for (int v = 1; v <= 15; ++v)
        plot_values.push_back(10.0 * v);
    // Cells hold level numbers, not level values: the first cell is level 15, whose value is 150.
    Add_Factor(trial, "Plot", rows, 15, {15, 1, 7, 0}, {}, plot_values);
    // These codes step over the width limits: 16 needs more than four bits, 256 more than one
    // byte, 65536 more than two.
    Add_Factor(trial, "Entry", rows, 200, {200, 16, 0, 1});
    Add_Factor(trial, "Line", rows, 300, {300, 256, 1, 0});
    Add_Factor(trial, "Marker", rows, 70000, {70000, 65536, 1, 2});
    Add_Factor(trial, "Unused", rows, 2, {0, 0, 0, 0});
    Column* note = Create_Column_With_Values(trial, COLUMN_TEXT, "Remark", rows);
    Set_Texts(note, {"good", "", "lodged", "x"});
    Column* story = Create_Column_With_Values(trial, COLUMN_LONG_TEXT, "Story", rows);
    Set_Texts(story, {std::string(300, 'w'), "short", "", "end"});

    int32_t width = 8;
    // Starts after first_column, which keeps its own width and time; the columns that follow get
    // widths 8, 9, 10 and so on in list order.
    for (Column* column = trial->first_column->next; column; column = column->next)
        Fix_Column(column, width++, 155000.75);
    Give_Rows(trial, rows);

    Set_Target_Book(book);
    book->loading = 1;
    Sheet* second = Create_Spreadsheet_Window();
    // Cleared before the result is checked, so that a failed creation does not leave the Book
    // marked as loading.
    book->loading = 0;
    EXPECT_NE(second, nullptr);
    if (!second)
        return book;
    book->current_page = 0; // a new page is made current; the fixture shows its first
    second->page_name[0] = '\0';
    second->created = 155001.0;
    Column* mean = Create_Column_With_Values(second, COLUMN_VARIATE, "Mean", 2);
    mean->value_first->value.number = 2.5;
    mean->value_first->next->value.number = 4;
    second->row_count = 2;
    Fix_Column(mean, 12, 155001.5);
    Give_Rows(second, 2);
    return book;
}

Decoded_Book Decode_Book(const std::string& path)
{
    Decoded_Book decoded;
    const std::string command =
        "/usr/bin/python3 '" MIRELTA_SOURCE_DIR "/tests/sheet/files/decode_book.py' '" + path + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return decoded;
    char block[4096];
    std::size_t got = 0;
    // Reads to end of file before pclose, since a child that is still writing would lose its pipe.
    // Its error output is in here too, through 2>&1.
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        decoded.output.append(block, got);
    const int status = ::pclose(pipe);
    // A child ended by a signal has no exit status and gives -1, the same as a pipe that could not
    // be opened.
    decoded.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return decoded;
}

int Make_Book_Variant(const std::string& kind, const std::string& in, const std::string& out)
{
    // Any kind but "twin" is passed on as the name of a damage, so an unknown one is left for the
    // script to judge through its exit status.
    const std::string options = kind == "twin" ? "--twin" : "--damage '" + kind + "'";
    const std::string command = "/usr/bin/python3 '" MIRELTA_SOURCE_DIR
                                "/tests/sheet/files/decode_book.py' " +
                                options + " '" + in + "' '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
