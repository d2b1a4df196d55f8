// Reading MapQTL quantitative data files: column kinds, values and the missing code, the header
// refusals, adding to a sheet, the column limit, a file that R/qtl writes, and the conversions
// into book files that the data-selection dialogs read.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/quantitative/data_file_conversions.h"
#include "sheet/formats/quantitative/mapqtl_quantitative.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

// The number that stands for "no value" in a numeric cell. Values below it in a file are also
// stored as this number.
constexpr double kMissing = -1e307;

// The description lines of a sheet.
std::vector<std::string> Description_Of(const Sheet* sheet)
{
    std::vector<std::string> lines;
    // The lines lie one after another in a single block, each with its own terminator. Stepping by
    // the length and 1 reaches the next: from "ab" the pointer moves 3 bytes. A null block gives
    // an empty list.
    const char* p = sheet->description_lines;
    for (int32_t i = 0; p && i < sheet->description_line_count; ++i)
    {
        lines.emplace_back(p);
        p += lines.back().size() + 1;
    }
    return lines;
}

} // namespace

// Writes small data files into the test's folder, runs the reader on them and keeps the path and
// the return code, so that a test can compare the messages, which quote the path, after a refusal
// as well as after a success.
class MapQtl_Quantitative : public Format_Test
{
protected:
    // Binary mode keeps the line feeds as written on every platform. The unnamed stream is closed
    // at the end of its statement, so the file is complete before a reader opens it.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string file = (folder / name).string();
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Null `into` asks for a new sheet. The reader makes the sheet it filled the current one,
    // which is how it is fetched here; a refusal returns null so that the sheet current before is
    // not mistaken for the result. Each call overwrites data.qua.
    Sheet* Read(const std::string& text, Sheet* into = nullptr)
    {
        path = Write("data.qua", text);
        result = ReadMapQtlQuantitative(into, path.c_str());
        return result ? Get_Current_Sheet() : nullptr;
    }

    // Gives the texts in the order they were shown, so a test can compare the whole list and
    // notice an extra message too.
    std::vector<std::string> Message_Texts() const
    {
        std::vector<std::string> texts;
        for (const Recorded_Message& message : shell.messages)
            texts.push_back(message.text);
        return texts;
    }

    std::string path;
    // -1 until Read has run, so a 0 or 1 is known to come from the reader.
    int result = -1;
};

TEST_F(MapQtl_Quantitative, ChoosesColumnKindsAndStoresValuesByTheMissingCode)
{
    // Values are taken one after another, whatever the line breaks: the fourth individual starts
    // on the line "1e308 -2e307" and ends with "7 x" on the next. Blank lines among the names are
    // skipped, and text after a ';' behind a name becomes that column's description.
    Sheet* sheet = Read("; Plant heights of the F2 ; from the field\n"
                        "ntrt = 4\n"
                        "nind = 4\n"
                        "miss = -\n"
                        "\n"
                        "height ; cm at harvest\n"
                        "yield\n"
                        "\n"
                        "score\n"
                        "note ; free text\n"
                        "1.5 2 1 a\n"
                        "2.5 - 12a -\n"
                        "- 4 3 b\t; a comment between values\n"
                        "1e308 -2e307\n"
                        "\t7 x\n");
    // The checks below use the sheet, so the test must stop here if there is none; the messages
    // tell why.
    ASSERT_NE(sheet, nullptr) << ::testing::PrintToString(Message_Texts());
    EXPECT_TRUE(shell.messages.empty()) << ::testing::PrintToString(Message_Texts());
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(sheet->row_count, 4);
    EXPECT_EQ(sheet->file_type, FILE_MAPQTL_QUANTITATIVE);
    EXPECT_EQ(sheet->missing_value, kMissing);
    ASSERT_EQ(sheet->column_count, 4);

    Column* height = Column_Named(sheet, "height");
    Column* yield = Column_Named(sheet, "yield");
    Column* score = Column_Named(sheet, "score");
    Column* note = Column_Named(sheet, "note");
    ASSERT_TRUE(height && yield && score && note);
    EXPECT_EQ(height->column_type, COLUMN_VARIATE);
    EXPECT_EQ(yield->column_type, COLUMN_VARIATE);
    // One value that is not wholly a number makes the column a text column.
    EXPECT_EQ(score->column_type, COLUMN_TEXT);
    EXPECT_EQ(note->column_type, COLUMN_TEXT);

    // 1e308 is too large for a cell and is brought down to 9.99999e307.
    EXPECT_EQ(Numbers_Of(height), (std::vector<double>{1.5, 2.5, kMissing, 9.99999e307}));
    // The last value, -2e307, lies below the missing value -1e307 and so is stored as missing,
    // like the '-' of the second individual.
    EXPECT_EQ(Numbers_Of(yield), (std::vector<double>{2, kMissing, 4, kMissing}));
    EXPECT_EQ(Texts_Of(score), (std::vector<std::string>{"1", "12a", "3", "7"}));
    // The missing code is missing in text columns too: an empty cell.
    EXPECT_EQ(Texts_Of(note), (std::vector<std::string>{"a", "", "b", "x"}));

    EXPECT_STREQ(height->description, "cm at harvest");
    EXPECT_STREQ(yield->description, "");
    EXPECT_STREQ(note->description, "free text");
    EXPECT_EQ(height->width, 8); // "height" and 2; "1e308" is shorter
    // For a text column this field holds the length of the longest text, not a count of levels:
    // "12a" has 3 characters, while the column has four different texts.
    EXPECT_EQ(score->nlevels, 3);
    const std::vector<std::string> description = Description_Of(sheet);
    // back() and front() need at least one line.
    ASSERT_FALSE(description.empty());
    // The comment line of the file comes last, without its leading ';' but with the second one
    // kept; the line naming the file comes first.
    EXPECT_EQ(description.back(), "Plant heights of the F2 ; from the field");
    EXPECT_NE(description.front().find("MapQTL Quantitative Data file: " + path), std::string::npos)
        << description.front();
}

TEST_F(MapQtl_Quantitative, RefusesFilesItCannotRead)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<std::string> messages; // "%s" stands for the path
    };
    // A file without traits or individuals gets a message of its own before the general one. The
    // last two pass that test and get the general message alone: one promises three names and has
    // two, the other claims two billion values in a few dozen bytes.
    const std::vector<Case> cases = {
        {"no traits",
         "ntrt = 0\nnind = 5\nmiss = .\n1 2 3\n",
         {"No valid data in MapQTL quantitative data file %s.", "Could not read quantitative data file %s"}},
        {"no individuals",
         "ntrt = 1\nnind = 0\nmiss = .\nt\n",
         {"No valid data in MapQTL quantitative data file %s.", "Could not read quantitative data file %s"}},
        {"names cut short",
         "ntrt = 3\nnind = 1\nmiss = .\na\nb\n",
         {"Could not read quantitative data file %s"}},
        {"more individuals than bytes",
         "ntrt = 1\nnind = 2000000000\nmiss = *\nt\n1 2 3\n",
         {"Could not read quantitative data file %s"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shell.messages.clear();
        // Read must come before the expected texts are built, since it sets the path they quote.
        EXPECT_EQ(Read(c.text), nullptr);
        EXPECT_EQ(result, 0);
        std::vector<std::string> expected;
        // The message is taken by value, so the replacement changes a copy and not the case. The 2
        // is the length of "%s", which each text holds once; without it find would return npos and
        // replace would throw.
        for (std::string message : c.messages)
            expected.push_back(message.replace(message.find("%s"), 2, path));
        EXPECT_EQ(Message_Texts(), expected);
        // A refused file must not leave a half-filled sheet open.
        EXPECT_EQ(Get_Open_Sheet(1), nullptr);
    }

    shell.messages.clear();
    const std::string missing = (folder / "absent.qua").string();
    // Called directly, because Read would first create the file.
    EXPECT_EQ(ReadMapQtlQuantitative(nullptr, missing.c_str()), 0);
    EXPECT_EQ(Message_Texts(),
              (std::vector<std::string>{"MapQTL quantitative data file " + missing + " not found.",
                                        "Could not read quantitative data file " + missing}));
}

TEST_F(MapQtl_Quantitative, AddsToAVectorSheetOfTheSameRowsOnly)
{
    const std::string text = "ntrt = 1\nnind = 3\nmiss = -\nweight\n1\n2\n-\n";
    // The target has three rows, the same as nind in the text, which is the condition for adding
    // to it.
    Sheet* target = New_Window_Sheet();
    Add_Column(target, COLUMN_VARIATE, "first", 3, {7, 8, 9});
    Sheet* sheet = Read(text, target);
    ASSERT_EQ(sheet, target);
    ASSERT_EQ(target->column_count, 2);
    // The new column goes to the end. first_column is a record in front of the counted columns, so
    // with two columns "first" is one step from it and "weight" two.
    EXPECT_EQ(target->first_column->next->next, Column_Named(target, "weight"));
    EXPECT_EQ(Numbers_Of(Column_Named(target, "weight")), (std::vector<double>{1, 2, kMissing}));

    Sheet* other_rows = New_Window_Sheet();
    Add_Column(other_rows, COLUMN_VARIATE, "first", 2, {7, 8});
    shell.messages.clear();
    EXPECT_EQ(Read(text, other_rows), nullptr);
    // The row check comes before any column is added, or the refused sheet would show two.
    EXPECT_EQ(other_rows->column_count, 1);
    EXPECT_EQ(Message_Texts(), (std::vector<std::string>{
                                   "Cannot add quantitative data file file - number of rows do not match.",
                                   "Could not read quantitative data file " + path}));

    // Three rows again, so the sheet type is the only thing left to refuse.
    Sheet* matrix = New_Window_Sheet();
    Add_Column(matrix, COLUMN_VARIATE, "first", 3, {7, 8, 9});
    matrix->sheet_type = SHEET_MATRIX;
    shell.messages.clear();
    EXPECT_EQ(Read(text, matrix), nullptr);
    EXPECT_EQ(Message_Texts(),
              (std::vector<std::string>{
                  "Cannot add quantitative data file - current spreadsheet is an invalid type: It "
                  "must be a vector sheet.",
                  "Could not read quantitative data file " + path}));
}

TEST_F(MapQtl_Quantitative, ReadsOnlyAsManyTraitsAsTheColumnLimit)
{
    Get_Spreadsheet_Options()->maximum_columns = 2;
    Sheet* sheet = Read("ntrt = 3\nnind = 2\nmiss = -\na\nb\nc\n1 2 3\n4 5 6\n");
    ASSERT_NE(sheet, nullptr);
    // Too many traits bring one warning and no refusal.
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_WARNING);
    EXPECT_EQ(shell.messages[0].text,
              "Maximum number of columns (2) exceeded, ignoring extra columns.\nThe column "
              "limit can be increased in the Spreadsheet options.");
    ASSERT_EQ(sheet->column_count, 2);
    // The third trait's values are passed over, not taken for the next individual's.
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "a")), (std::vector<double>{1, 4}));
    // If the six values were dealt out in pairs, b would hold 2 and 4 instead of 2 and 5.
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "b")), (std::vector<double>{2, 5}));
}

// Checks the reader against a file it had no part in making: R/qtl writes its sample cross, and R
// prints the same phenotypes for comparison.
TEST_F(MapQtl_Quantitative, ReadsTheFileRQtlWritesToThePhenotypesRHolds)
{
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    int status = 0;
    // The output is the trait names on one line, then one line for each individual.
    // suppressMessages keeps the library's start-up text out of what is parsed below, and 17
    // significant digits are enough to give back the same double.
    const std::string output =
        Run_R(folder,
              "suppressMessages(library(qtl))\n"
              "data(fake.4way)\n"
              "setwd('" +
                  folder.string() +
                  "')\n"
                  "write.cross(fake.4way, 'mapqtl', 'cross')\n"
                  "p <- fake.4way$pheno\n"
                  "cat(names(p), '\\n')\n"
                  "for (i in seq_len(nrow(p))) cat(sprintf('%.17g', as.numeric(p[i, ])), '\\n')\n",
              &status);
    ASSERT_EQ(status, 0) << "R/qtl could not write the cross (is the Debian package r-cran-qtl installed?): "
                         << output;
    std::istringstream lines(output);
    std::string names_line;
    std::getline(lines, names_line);
    std::istringstream names_in(names_line);
    std::vector<std::string> names;
    for (std::string name; names_in >> name;)
        names.push_back(name);
    // The lines run by individual, but the sheet stores by column, so the numbers are sorted into
    // one list per trait.
    std::vector<std::vector<double>> columns(names.size());
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream values(line);
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            // A word that is not a number gives 0, not the value of the trait before it.
            double value = 0;
            values >> value;
            columns[i].push_back(value);
        }
    }
    // These fixed expectations keep the loops below from passing with nothing to compare, as they
    // would if R had printed no names or no rows.
    ASSERT_EQ(names, (std::vector<std::string>{"phenotype", "sex"}));
    ASSERT_EQ(columns[0].size(), 250u);

    // write.cross was given the stem 'cross' and adds the ending itself.
    const std::string file = (folder / "cross.qua").string();
    ASSERT_EQ(ReadMapQtlQuantitative(nullptr, file.c_str()), 1) << ::testing::PrintToString(Message_Texts());
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_EQ(sheet->column_count, 2);
    EXPECT_EQ(sheet->row_count, 250);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        Column* column = Column_Named(sheet, names[i]);
        ASSERT_NE(column, nullptr) << names[i];
        EXPECT_EQ(column->column_type, COLUMN_VARIATE);
        const std::vector<double> read = Numbers_Of(column);
        ASSERT_EQ(read.size(), columns[i].size());
        // The tolerance is relative above 1 and absolute below: a value of 250 may differ by
        // 2.5e-10, a sex code of 0 by 1e-12. A purely relative one would allow nothing at 0.
        for (std::size_t row = 0; row < read.size(); ++row)
            EXPECT_NEAR(read[row], columns[i][row], 1e-12 * std::max(1.0, std::fabs(columns[i][row])))
                << names[i] << " row " << row + 1;
    }
}

TEST_F(MapQtl_Quantitative, ConversionsSaveBooksWithTheChosenColumnsMadeFactors)
{
    // "line" holds whole numbers that repeat, so it can serve as a variate or as a factor; NA is
    // the missing code of this file.
    const std::string qua = Write("cross.qua", "ntrt = 3\nnind = 3\nmiss = NA\n\nline\tyield\tnote\n"
                                               "1 2.5 a\n2 NA b\n1 3.5 a\n");
    const std::string csv = Write("trial.csv", "Rep,Genotype,Yield\n1,G1,2.5\n2,G2,3.5\n");
    const std::string book = (folder / "converted.qwb").string();

    // This is open sheet 1 and the current one, so a sheet left behind by a conversion would show
    // up as open sheet 2.
    Sheet* before = New_Sheet();
    Set_Current_Sheet(before);
    struct Case
    {
        const char* what;
        std::function<int16_t()> convert;
        // The column types expected in the saved book, in the order of the file's columns.
        std::vector<int32_t> kinds;
    };
    const char* const line_only[] = {"line"};
    // The second name fits no column and must be passed over without failing the conversion.
    const char* const genotype_only[] = {"Genotype", "genotype_not_there"};
    CSV_Import_Options options{};
    options.Separators[0] = ',';
    // Without a list the two kinds of file differ: quantitative columns keep the types the reader
    // chose, while all three csv columns become factors. With a list, only the named columns
    // become factors, so Rep and Yield are variates in the last case.
    const std::vector<Case> cases = {
        {"quantitative unchanged",
         [&] { return ConvertQuantitativeFile(qua.c_str(), book.c_str(), FILE_BOOK); },
         {COLUMN_VARIATE, COLUMN_VARIATE, COLUMN_TEXT}},
        {"quantitative, no list",
         [&] { return ConvertQuantitativeFileWithFactors(qua.c_str(), book.c_str(), FILE_BOOK, nullptr, 0); },
         {COLUMN_VARIATE, COLUMN_VARIATE, COLUMN_TEXT}},
        {"quantitative, named",
         [&]
         { return ConvertQuantitativeFileWithFactors(qua.c_str(), book.c_str(), FILE_BOOK, line_only, 1); },
         {COLUMN_FACTOR, COLUMN_VARIATE, COLUMN_TEXT}},
        {"csv, no list",
         [&]
         { return ConvertDataFileWithFactors(csv.c_str(), book.c_str(), &options, FILE_BOOK, nullptr, 0); },
         {COLUMN_FACTOR, COLUMN_FACTOR, COLUMN_FACTOR}},
        {"csv, named",
         [&] {
             return ConvertDataFileWithFactors(csv.c_str(), book.c_str(), &options, FILE_BOOK, genotype_only,
                                               2);
         },
         {COLUMN_VARIATE, COLUMN_FACTOR, COLUMN_VARIATE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this a conversion that saved nothing could pass on the book of the case before.
        std::filesystem::remove(book);
        ASSERT_NE(c.convert(), 0) << ::testing::PrintToString(Message_Texts());
        // The conversion works through a sheet of its own and must put the user's current sheet
        // back.
        EXPECT_EQ(Get_Current_Sheet(), before);
        EXPECT_EQ(Get_Open_Sheet(2), nullptr); // the temporary sheet is closed
        Book_Sheet_List* list = nullptr;
        // The types are read from the saved book, by the routine that lists its sheets, and not
        // from a sheet in memory.
        ASSERT_EQ(Read_Book_Sheet_List(book.c_str(), &list, 0), 1);
        ASSERT_EQ(list->page_count, 1);
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < list->pages[0].column_count; ++i)
            kinds.push_back(list->pages[0].columns[i].column_type);
        EXPECT_EQ(kinds, c.kinds);
        // The list belongs to the caller and is released once its types have been copied out.
        platform::MemFree(list);
    }

    // A file that cannot be read saves nothing and leaves the current sheet.
    std::filesystem::remove(book);
    // The book was removed just before, so its absence afterwards shows that the failed conversion
    // created none.
    EXPECT_EQ(ConvertQuantitativeFile((folder / "absent.qua").c_str(), book.c_str(), FILE_BOOK), 0);
    EXPECT_FALSE(std::filesystem::exists(book));
    EXPECT_EQ(Get_Current_Sheet(), before);
}
