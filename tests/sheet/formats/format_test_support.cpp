/*
 * Fills small sheets for the format tests, runs R scripts and reads columns back as plain vectors.
 * The Add functions make a column through Add_Column and then set its cells or fields directly;
 * Fixture_Sheet combines them into a sheet of four rows. A test's files go to a scratch folder
 * that lasts from SetUp to TearDown.
 */
#include "format_test_support.h"

#include "platform/temp_files.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/value_storage.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

void Format_Test::SetUp()
{
    Sheet_Test::SetUp();
    // mkdtemp writes the folder's name over the X characters, so the pattern must be a writable
    // array.
    char pattern[] = "/tmp/mirelta-r-data-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
}

void Format_Test::TearDown()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The date base outlives a sheet, so it goes back to 0 for the next test.
    Set_Date_Base(0);
    Sheet_Test::TearDown();
}

Column* Format_Test::Add_Texts(Sheet* sheet, const char* name, const std::vector<std::string>& texts)
{
    Column* column = Add_Column(sheet, COLUMN_TEXT, name, static_cast<int32_t>(texts.size()));
    Cell_Node* node = column ? column->value_first : nullptr;
    // Cells form a linked list in row order; a text longer than TEXT_CELL_LENGTH bytes is cut.
    for (std::size_t i = 0; node && i < texts.size(); ++i, node = node->next)
        std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "%s", texts[i].c_str());
    return column;
}

Column* Format_Test::Add_Factor(Sheet* sheet, const char* name, const std::vector<double>& codes,
                                const std::vector<std::string>& labels)
{
    Column* column = Add_Column(sheet, COLUMN_FACTOR, name, static_cast<int32_t>(codes.size()), codes);
    EXPECT_EQ(Install_Labels(column, labels), 1);
    // The level count follows the labels, so an empty label still counts as a level; the fixture's
    // three labels go with codes 1 to 3, and its code 0 names no level.
    column->nlevels = static_cast<int32_t>(labels.size());
    column->level_display = LEVELS_LABELS;
    return column;
}

// Marks the numbers as dates without converting them, so they must have been made in the base
// passed here.
Column* Format_Test::Add_Dates(Sheet* sheet, const char* name, const std::vector<double>& dates, int base)
{
    Column* column = Add_Column(sheet, COLUMN_VARIATE, name, static_cast<int32_t>(dates.size()), dates);
    column->format = FORMAT_DATE;
    column->date_base = static_cast<int16_t>(base);
    return column;
}

Sheet* Format_Test::Fixture_Sheet()
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "Yield", 4, {1.5, DEFAULT_MISSING_VALUE, -2.25, 1e-3});
    Add_Factor(sheet, "Env", {1, 2, 0, 3}, {"North", "", "South"});
    // The second text is split before its d, which would otherwise be read as part of the hex
    // escape \xB3.
    Add_Texts(sheet, "Place",
              {"H\xC3\xB6he",
               "\xC5\x81\xC3\xB3"
               "d\xC5\xBA",
               "a b", "H\xC3\xB6he"});
    // The base is 1 while the two dates are made, matching the 1 passed to Add_Dates, and is then
    // set back to 0.
    Set_Date_Base(1);
    const double sown = Make_Date(15, 4, 2024);
    const double epoch = Make_Date(1, 1, 1970);
    Set_Date_Base(0);
    Add_Dates(sheet, "Sown", {sown, DEFAULT_MISSING_VALUE, epoch, sown + 1}, 1);
    Give_Row_Records(sheet);
    return sheet;
}

void Give_Row_Records(Sheet* sheet)
{
    if (sheet->row_count > 0)
    {
        ASSERT_EQ(Create_Row_Index(sheet), 1);
    }
}

std::string File_Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Run_R(const std::filesystem::path& folder, const std::string& script, int* status)
{
    const std::filesystem::path file = folder / "script.R";
    {
        // The inner block closes the script before Rscript starts; otherwise its text could still
        // be in the stream's buffer.
        std::ofstream out(file, std::ios::binary);
        out << script;
    }
    const std::string command = std::string(RSCRIPT) + " --vanilla '" + file.string() + "' 2>&1";
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    *status = ::pclose(pipe);
    return output;
}

Column* Column_Named(Sheet* sheet, const std::string& name)
{
    // The first match in column order wins; a null sheet gives null.
    for (Column* column = sheet ? sheet->first_column : nullptr; column; column = column->next)
        if (name == column->name)
            return column;
    return nullptr;
}

std::vector<double> Numbers_Of(Column* column)
{
    std::vector<double> numbers;
    for (Cell_Node* node = column ? column->value_first : nullptr; node; node = node->next)
        numbers.push_back(node->value.number);
    return numbers;
}

std::vector<std::string> Texts_Of(Column* column)
{
    std::vector<std::string> texts;
    for (Cell_Node* node = column ? column->value_first : nullptr; node; node = node->next)
        texts.emplace_back(node->value.text ? node->value.text : "");
    return texts;
}

std::vector<std::string> Labels_Of(Column* column)
{
    return column ? Read_Labels(column) : std::vector<std::string>();
}
