// The open dispatcher with the R data reader installed, as the program installs it: files that
// R writes open, and the gzip form that R's save() writes by default (which the reader itself
// refuses) opens through the dispatcher's decompression to the same sheet as the plain form.

#include "../../outside_programs.h"
#include "../formats/format_test_support.h"
#include "compressed_test_support.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

class Open_R_Data : public Format_Test
{
protected:
    void SetUp() override
    {
        Format_Test::SetUp();
        Sheet_Readers readers;
        readers.read_r_data = Read_R_Data_File;
        Set_Sheet_Readers(readers);
    }
    void TearDown() override
    {
        while (Book* book = Get_Open_Book(1))
            Close_Book(book, 0);
        Set_Current_Sheet(nullptr);
        Set_Sheet_Readers(Sheet_Readers{});
        Format_Test::TearDown();
    }

    std::string Path(const std::string& file) const { return (folder / file).string(); }

    // The sheet the open made, described by its columns' names, types, numbers and labels.
    std::string Described(Sheet* sheet)
    {
        std::string text = std::to_string(sheet->row_count) + " rows";
        for (Column* c = sheet->first_column->next; c; c = c->next)
        {
            text += "; " + std::string(c->name) + " type " + std::to_string(c->column_type) + ":";
            for (double x : Numbers_Of(c))
                text += " " + std::to_string(x);
            for (const std::string& label : Labels_Of(c))
                text += " '" + label + "'";
        }
        return text;
    }
};

TEST_F(Open_R_Data, The_Gzip_Form_R_Writes_Opens_As_Its_Plain_Form)
{
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    int status = -1;
    // The reader takes R's format version 2: save() of R 3.6 and later writes version 3 unless
    // asked, and compresses with gzip unless asked not to.
    const std::string output = Run_R(
        folder,
        "folder <- '" + folder.string() +
            "'\n"
            "trial <- data.frame(yield = c(1.5, NA, 3.25, 4), env = factor(c('E1', 'E2', 'E1', 'E3')))\n"
            "save(trial, file = file.path(folder, 'plain.RData'), version = 2, compress = FALSE)\n"
            "save(trial, file = file.path(folder, 'packed.RData'), version = 2, compress = TRUE)\n"
            "save(trial, file = file.path(folder, 'packed_ascii.RData'), version = 2, ascii = TRUE, compress "
            "= TRUE)\n"
            "cat('made\\n')\n",
        &status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(output, "made\n");

    ASSERT_EQ(Detect_Sheet_File_Kind(folder.string().c_str(), "plain.RData"), FILE_R_DATA_XDR);
    ASSERT_EQ(Detect_Sheet_File_Kind(folder.string().c_str(), "packed.RData"), FILE_GZIP);
    ASSERT_NE(Open_Sheet_File(nullptr, Path("plain.RData").c_str(), FILE_R_DATA_XDR, 0), 0);
    Sheet* plain = Get_Current_Sheet();
    ASSERT_NE(plain, nullptr);
    const std::string expected = Described(plain);
    EXPECT_NE(expected.find("yield type 4: 1.500000"), std::string::npos) << expected;
    EXPECT_NE(expected.find("'E3'"), std::string::npos) << expected;

    for (const char* file : {"packed.RData", "packed_ascii.RData"})
    {
        SCOPED_TRACE(file);
        shell.messages.clear();
        ASSERT_NE(Open_Sheet_File(nullptr, Path(file).c_str(), FILE_GZIP, 0), 0)
            << (shell.messages.empty() ? "" : shell.messages[0].text);
        Sheet* packed = Get_Current_Sheet();
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(packed, plain);
        EXPECT_EQ(Described(packed), expected);
        // The compressed file is the sheet's source, and the note says it was compressed.
        char name[PATH_SIZE];
        Get_Sheet_File_Name(packed, name, sizeof name - 1);
        EXPECT_EQ(std::string(name), Path(file));
        const std::string description(packed->description_lines ? packed->description_lines : "");
        EXPECT_NE(description.find("Compressed GZP file"), std::string::npos) << description;
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    }
    for (const char* file : {"packed.RData", "packed_ascii.RData"})
        EXPECT_FALSE(Copy_Left_Behind(Path(file))) << file;
}

} // namespace
