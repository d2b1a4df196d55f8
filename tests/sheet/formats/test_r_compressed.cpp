// Compressed R data files: what they may uncompress to. A few kilobytes of bzip2 or xz can stand
// for gigabytes; the reader stops at a limit that follows the file's size, while real files of
// nearly one value, which shrink far more than numbers do, still read.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "sheet/formats/r_data/r_compressed.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace
{

// Made by R for each test: a frame of one value in two million rows (16 MB), and bombs: R's
// header, then 256 MiB of zero bytes as 16 streams of 16 MiB.
const char* const R_FILES = R"(
flat <- data.frame(y = rep(0.5, 2e6))
save(flat, file = file.path(folder, "flat.xz"), compress = "xz")
save(flat, file = file.path(folder, "flat.bzip2"), compress = "bzip2")
for (type in c("bzip2", "xz")) {
  out <- file(file.path(folder, paste0("bomb.", type)), "wb")
  writeBin(memCompress(charToRaw("RDX2\nX\n"), type), out)
  zeros <- memCompress(raw(2^24), type)
  for (i in 1:16) writeBin(zeros, out)
  close(out)
}
cat("made\n")
)";

class R_Compressed : public Format_Test
{
protected:
    void Make_R_Files()
    {
        ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
        int status = 0;
        const std::string output = Run_R(folder, "folder <- '" + folder.string() + "'\n" + R_FILES, &status);
        ASSERT_EQ(status, 0) << output;
        ASSERT_EQ(output, "made\n");
    }
    std::string Path(const std::string& file) const { return (folder / file).string(); }
};

TEST_F(R_Compressed, Bombs_Are_Refused_At_The_Limit_With_The_File_Named)
{
    Make_R_Files();
    // The same xz bomb whose block asks for a dictionary of 4 GiB: the decoder's memory is
    // refused before it is taken. The dictionary is the block header's filter property (after
    // the 12-byte stream header: header size, flags, filter 0x21, property size 1, property).
    std::string asks = File_Bytes(folder / "bomb.xz");
    ASSERT_GT(asks.size(), 32u);
    const std::size_t header = 12;
    const std::size_t header_size = (static_cast<unsigned char>(asks[header]) + 1) * 4u;
    ASSERT_EQ(asks.substr(header + 1, 3), std::string("\x00\x21\x01", 3)) << "one LZMA2 filter, no sizes";
    asks[header + 4] = 40;
    const uLong check = crc32(0, reinterpret_cast<const Bytef*>(asks.data() + header), header_size - 4);
    for (int k = 0; k < 4; ++k)
        asks[header + header_size - 4 + k] = static_cast<char>((check >> (8 * k)) & 0xFF);
    std::ofstream(folder / "asks.xz", std::ios::binary) << asks;

    const std::string too_large =
        "it uncompresses to more than 64 MB, over 1032 times its size. Save it in R "
        "with compress = \"gzip\" to open it here";
    struct Case
    {
        const char* file;
        std::string problem;
    };
    const Case cases[] = {
        {"bomb.bzip2", too_large},
        {"bomb.xz", too_large},
        {"asks.xz", "its xz header asks for more than 128 MB of memory to uncompress it"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_LT(std::filesystem::file_size(folder / c.file), std::uintmax_t{64} << 10)
            << "a bomb of a few kilobytes, whose limit is the least one";
        shell.messages.clear();
        Sheet* before = Get_Current_Sheet();
        EXPECT_EQ(Read_R_Data_File(nullptr, Path(c.file).c_str(), 0), 0);
        EXPECT_EQ(Get_Current_Sheet(), before);
        EXPECT_TRUE(shell.Saw_Message("R data file " + Path(c.file) + " cannot be read: " + c.problem + "."))
            << (shell.messages.empty() ? "no message" : shell.messages[0].text);
    }
}

TEST_F(R_Compressed, Files_Of_One_Value_Under_The_Least_Limit_Read)
{
    Make_R_Files();
    for (const char* file : {"flat.xz", "flat.bzip2"})
    {
        SCOPED_TRACE(file);
        const std::size_t size = static_cast<std::size_t>(std::filesystem::file_size(folder / file));
        ASSERT_LT(size * 1032, std::size_t{16000000}) << "the file shrinks further than deflate can";
        shell.messages.clear();
        ASSERT_EQ(Read_R_Data_File(nullptr, Path(file).c_str(), 0), 1)
            << (shell.messages.empty() ? "no message" : shell.messages[0].text);
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->row_count, 2000000);
        const std::vector<double> values = Numbers_Of(Column_Named(sheet, "y"));
        ASSERT_EQ(values.size(), 2000000u);
        EXPECT_EQ(values.front(), 0.5);
        EXPECT_EQ(values.back(), 0.5);
    }
}

} // namespace
