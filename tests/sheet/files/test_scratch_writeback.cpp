// The writeback that flushes a large scratch file while it is written: the file's bytes are
// untouched by it, and a flush that fails on its thread fails the save, which would otherwise
// never hear of it (the system reports a failed flush once, to whoever flushes first).

#include "sheet/files/scratch_writeback.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

// `size` bytes of a pattern that shows a lost or repeated piece.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    return bytes;
}

// Writes `bytes` to `file` in pieces of `piece`, telling the writeback of each.
void Write_In_Pieces(std::FILE* file, Scratch_Writeback& writeback, const std::string& bytes,
                     std::size_t piece)
{
    for (std::size_t at = 0; at < bytes.size(); at += piece)
    {
        const std::size_t size = std::min(piece, bytes.size() - at);
        ASSERT_EQ(std::fwrite(bytes.data() + at, 1, size, file), size);
        writeback.Sent(size);
    }
}

TEST(Scratch_Writeback, A_Large_File_Keeps_Its_Bytes_Through_The_Background_Flushes)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mirelta-writeback-" + std::to_string(::getpid()) + ".bin");
    const std::string bytes = Pattern(5 * Scratch_Writeback::STEP + 12345);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        Scratch_Writeback writeback(file);
        Write_In_Pieces(file, writeback, bytes, 65536 + 17);
        EXPECT_TRUE(writeback.Finish());
        // Used again after it finished, as a writer that flushes twice does.
        ASSERT_EQ(std::fwrite(bytes.data(), 1, Scratch_Writeback::STEP, file), Scratch_Writeback::STEP);
        writeback.Sent(Scratch_Writeback::STEP);
        EXPECT_TRUE(writeback.Finish());
    }
    ASSERT_EQ(std::fclose(file), 0);

    std::FILE* back = std::fopen(path.c_str(), "rb");
    ASSERT_NE(back, nullptr);
    std::string read(bytes.size() + Scratch_Writeback::STEP + 1, '\0');
    const std::size_t got = std::fread(read.data(), 1, read.size(), back);
    std::fclose(back);
    std::filesystem::remove(path);
    ASSERT_EQ(got, bytes.size() + Scratch_Writeback::STEP);
    EXPECT_TRUE(read.compare(0, bytes.size(), bytes) == 0);
    EXPECT_TRUE(read.compare(bytes.size(), Scratch_Writeback::STEP, bytes, 0, Scratch_Writeback::STEP) == 0);
}

// A pipe cannot be flushed to a disk (EINVAL): it stands for a file whose flush fails.
class Failing_Flush
{
public:
    Failing_Flush()
    {
        if (::pipe(m_ends) != 0)
            return;
        m_reader = std::thread(
            [this]
            {
                char buffer[65536];
                while (::read(m_ends[0], buffer, sizeof buffer) > 0)
                {
                }
            });
        file = ::fdopen(m_ends[1], "wb");
    }
    ~Failing_Flush()
    {
        if (file)
            std::fclose(file);
        else if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        if (m_reader.joinable())
            m_reader.join();
        if (m_ends[0] >= 0)
            ::close(m_ends[0]);
    }
    std::FILE* file = nullptr;

private:
    int m_ends[2] = {-1, -1};
    std::thread m_reader;
};

TEST(Scratch_Writeback, A_Flush_That_Fails_On_Its_Thread_Fails_The_Save)
{
    Failing_Flush pipe;
    ASSERT_NE(pipe.file, nullptr);
    Scratch_Writeback writeback(pipe.file);
    // The writer goes on until the thread has had its flush fail (at most a few seconds' worth).
    const std::string piece = Pattern(262144);
    bool failed = false;
    for (int i = 0; i < 40000 && !failed; ++i)
    {
        ASSERT_EQ(std::fwrite(piece.data(), 1, piece.size(), pipe.file), piece.size());
        failed = !writeback.Sent(piece.size());
    }
    EXPECT_TRUE(failed);
    errno = 0;
    EXPECT_FALSE(writeback.Finish());
    EXPECT_EQ(errno, EINVAL);
}

TEST(Scratch_Writeback, A_Small_File_Is_Left_To_The_Commit)
{
    Failing_Flush pipe;
    ASSERT_NE(pipe.file, nullptr);
    Scratch_Writeback writeback(pipe.file);
    Write_In_Pieces(pipe.file, writeback, Pattern(Scratch_Writeback::STEP - 1), 65536);
    EXPECT_TRUE(writeback.Finish());
}

} // namespace
