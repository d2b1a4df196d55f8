// Book saves killed at random moments: whatever instant the process dies at, the target holds
// the old or the new book whole, and the next save leaves no scratch file behind.

#include "book_test_support.h"
#include "tests/platform/forked_child.h"

#include <csignal>
#include <random>
#include <thread>
#include <zlib.h>

namespace
{

constexpr int kRounds = 50;

// The file's bytes, uncompressed when it is gzip-compressed (gzread passes plain files through).
std::string Plain_Bytes(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return std::string();
    std::string bytes;
    char buffer[65536];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    gzclose(file);
    return bytes;
}

bool Is_Scratch_Name(const std::string& name)
{
    return name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

class Killed_Book_Saves : public Book_File_Test
{
};

TEST_F(Killed_Book_Saves, Leave_The_Old_Or_The_New_File_And_No_Scratch_File_After_The_Next_Save)
{
    // Two books of different sizes, large enough that a kill often lands inside a save.
    Sheet* small = New_Sheet();
    Add_Column(small, COLUMN_VARIATE, "Yield", 3, {1, 2, 3});
    Sheet* large = New_Sheet();
    std::vector<double> values(200000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i) * 0.25;
    Add_Column(large, COLUMN_VARIATE, "Yield", static_cast<int32_t>(values.size()), values);
    Add_Column(large, COLUMN_VARIATE, "Height", static_cast<int32_t>(values.size()), values);

    std::string target = folder.Path("trial.qwb");
    ASSERT_EQ(Save_Book(small->book, target, 0, nullptr, 0, 0), 1);
    const std::string small_bytes = Read_File(target);
    ASSERT_EQ(Save_Book(large->book, target, 0, nullptr, 0, 0), 1);
    const std::string large_bytes = Read_File(target);
    ASSERT_NE(small_bytes, large_bytes);

    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pause_us(0, 40000);
    int scratch_left = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const pid_t child = test_support::ForkChild(
            [&]
            {
                // Plain and compressed saves of both books, in turn, until the kill.
                for (int n = 0;; ++n)
                {
                    std::string path = target;
                    Book* book = (n & 1) ? large->book : small->book;
                    if (Save_Book(book, path, 0, nullptr, 0, static_cast<int16_t>((n >> 1) & 1)) != 1)
                        return 1;
                }
            });
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        ::kill(child, SIGKILL);
        EXPECT_EQ(test_support::WaitForChild(child), 128 + SIGKILL) << "round " << round;

        const std::string held = Plain_Bytes(target);
        EXPECT_TRUE(held == small_bytes || held == large_bytes)
            << "round " << round << ": " << held.size() << " bytes";
        for (const std::string& name : folder.Names())
            scratch_left += Is_Scratch_Name(name) ? 1 : 0;

        std::string path = target;
        ASSERT_EQ(Save_Book(small->book, path, 0, nullptr, 0, round & 1), 1);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"trial.qwb"}) << "round " << round;
    }
    RecordProperty("scratch_files_left_by_kills", scratch_left);
}

} // namespace
