// A mapped file reads as the file, ends in a zero byte, keeps the file as it is when its spare
// bytes are written, and survives another program shortening the file while it is mapped.

#include "platform/mapped_file.h"
#include "tests/platform/forked_child.h"
#include "tests/platform/scratch_environment.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

class MappedFileTest : public ::testing::Test
{
protected:
    // A file of `size` bytes 'a'..'z' over and over, opened for reading.
    int MakeFile(std::size_t size)
    {
        path = folder.path() + "/data.csv";
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        std::ofstream(path, std::ios::binary) << bytes;
        fd = ::open(path.c_str(), O_RDONLY);
        return fd;
    }
    std::string FileText() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void TearDown() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    test_support::ScratchFolder folder;
    std::string path;
    int fd = -1;
};

// Sizes on either side of a page boundary: the byte after the file lies in the file's last page
// or in the page after it.
class MappedFileSizes : public MappedFileTest, public ::testing::WithParamInterface<std::size_t>
{
};

TEST_P(MappedFileSizes, ReadsTheFileEndsInAZeroAndKeepsTheFileWhenItsSpareBytesAreWritten)
{
    const std::size_t size = GetParam();
    ASSERT_GE(MakeFile(size), 0);
    platform::MappedFile mapped;
    ASSERT_TRUE(mapped.Map(fd, size, 1));
    ASSERT_EQ(mapped.Size(), size);
    EXPECT_EQ(std::string(mapped.Data(), size), FileText());
    EXPECT_EQ(mapped.Data()[size], '\0');
    mapped.Data()[size] = '\n';
    EXPECT_EQ(mapped.Data()[size + 1], '\0');
    EXPECT_FALSE(mapped.Truncated());
    mapped.Close();
    EXPECT_EQ(FileText().size(), size) << "the spare byte reached the file";
}

// Pages the reader has passed go back and read as the file again; the page with the spare byte
// keeps what was written there, and the file stays as it is.
TEST_P(MappedFileSizes, ReleasedPagesReadAsTheFileAgainAndTheWrittenSpareByteStays)
{
    const std::size_t size = GetParam();
    ASSERT_GE(MakeFile(size), 0);
    platform::MappedFile mapped;
    ASSERT_TRUE(mapped.Map(fd, size, 1));
    mapped.Data()[size] = '\n';
    mapped.Release(mapped.Data(), mapped.Data() + size);
    EXPECT_EQ(std::string(mapped.Data(), size), FileText());
    EXPECT_EQ(mapped.Data()[size], '\n') << "the written spare byte was lost";
    EXPECT_EQ(mapped.Data()[size + 1], '\0');
    // Bytes that are not the mapping's are left alone.
    char elsewhere[2 * 4096] = {'x'};
    mapped.Release(elsewhere, elsewhere + sizeof elsewhere);
    EXPECT_EQ(elsewhere[0], 'x');
    EXPECT_FALSE(mapped.Truncated());
    mapped.Close();
    EXPECT_EQ(FileText().size(), size);
}

INSTANTIATE_TEST_SUITE_P(AroundAPage, MappedFileSizes,
                         ::testing::Values(1, 4095, 4096, 4097, 3 * 4096 + 100));

TEST_F(MappedFileTest, RefusesAnEmptyFileOrNoFile)
{
    ASSERT_GE(MakeFile(10), 0);
    platform::MappedFile mapped;
    EXPECT_FALSE(mapped.Map(fd, 0));
    EXPECT_FALSE(mapped.Map(-1, 10));
    EXPECT_EQ(mapped.Data(), nullptr);
}

// Whether each of the first `pages` pages at `data` is mapped into this process now (present in
// its page table: /proc/self/pagemap), not merely held in the system's file cache.
std::vector<bool> Mapped_Pages(const char* data, std::size_t pages)
{
    std::vector<bool> mapped;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY);
    const auto first = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(data) / 4096 * 8);
    for (std::size_t page = 0; page < pages && pagemap >= 0; ++page)
    {
        std::uint64_t entry = 0;
        const bool read = ::pread(pagemap, &entry, sizeof entry, first + static_cast<off_t>(page * 8)) ==
                          static_cast<ssize_t>(sizeof entry);
        mapped.push_back(read && (entry >> 63) != 0);
    }
    if (pagemap >= 0)
        ::close(pagemap);
    return mapped;
}

std::size_t Count(const std::vector<bool>& flags)
{
    return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
}

TEST_F(MappedFileTest, ReleaseGivesBackTheWholePagesOfTheRangeOnly)
{
    constexpr std::size_t PAGES = 16;
    ASSERT_GE(MakeFile(PAGES * 4096), 0);
    platform::MappedFile mapped;
    ASSERT_TRUE(mapped.Map(fd, PAGES * 4096));
    const char* data = mapped.Data();
    for (std::size_t i = 0; i < PAGES * 4096; i += 4096)
        ASSERT_EQ(data[i], static_cast<char>('a' + i % 26));
    ASSERT_EQ(Count(Mapped_Pages(data, PAGES)), PAGES);
    // From the middle of page 1 to the middle of page 9: pages 2 to 8 go.
    mapped.Release(data + 4096 + 100, data + 9 * 4096 + 100);
    const std::vector<bool> after = Mapped_Pages(data, PAGES);
    ASSERT_EQ(after.size(), PAGES);
    for (std::size_t page = 0; page < PAGES; ++page)
        EXPECT_EQ(after[page], page < 2 || page > 8) << "page " << page;
    // The last page, in which the file ends, stays whatever the range says.
    mapped.Release(data, data + PAGES * 4096);
    EXPECT_EQ(Count(Mapped_Pages(data, PAGES)), 1u);
    EXPECT_EQ(data[5 * 4096], static_cast<char>('a' + 5 * 4096 % 26));
}

TEST_F(MappedFileTest, AFileShortenedWhileMappedReadsAsZerosFromItsNewEndAndSaysSo)
{
    constexpr std::size_t SIZE = 64 * 4096;
    ASSERT_GE(MakeFile(SIZE), 0);
    // Two mappings at once, only one of them shortened: each answers for its own.
    platform::MappedFile untouched;
    const std::string other_path = folder.path() + "/other.csv";
    std::ofstream(other_path) << "x,y\n1,2\n";
    const int other = ::open(other_path.c_str(), O_RDONLY);
    ASSERT_TRUE(untouched.Map(other, 8));

    platform::MappedFile mapped;
    ASSERT_TRUE(mapped.Map(fd, SIZE));
    // The pages set up at Map go first, as another program's writes would make them go.
    ASSERT_EQ(::madvise(mapped.Data(), SIZE, MADV_DONTNEED), 0);
    ASSERT_EQ(::truncate(path.c_str(), 3 * 4096 + 10), 0);

    std::size_t zeros = 0;
    for (std::size_t i = 0; i < SIZE; ++i)
        zeros += mapped.Data()[i] == '\0';
    EXPECT_EQ(zeros, SIZE - (3 * 4096 + 10));
    EXPECT_EQ(mapped.Data()[0], 'a');
    EXPECT_TRUE(mapped.Truncated());
    EXPECT_FALSE(untouched.Truncated());
    mapped.Close();
    EXPECT_TRUE(mapped.Truncated()) << "the answer is kept after Close";
    ASSERT_TRUE(mapped.Map(fd, 10));
    EXPECT_FALSE(mapped.Truncated()) << "a new mapping starts afresh";
    untouched.Close();
    ::close(other);
}

TEST_F(MappedFileTest, AnyOtherBusErrorStillEndsTheProgram)
{
    constexpr std::size_t SIZE = 4 * 4096;
    ASSERT_GE(MakeFile(SIZE), 0);
    platform::MappedFile mapped;
    ASSERT_TRUE(mapped.Map(fd, SIZE)); // the guard is in place
    const pid_t child = test_support::ForkChild(
        [&]
        {
            // A mapping of the program's own, not guarded, past the end of the shortened file.
            void* own = ::mmap(nullptr, SIZE, PROT_READ, MAP_PRIVATE, fd, 0);
            if (own == MAP_FAILED || ::ftruncate(::open(path.c_str(), O_WRONLY), 10) != 0)
                return 2;
            volatile char byte = static_cast<const char*>(own)[2 * 4096];
            (void)byte;
            return 0;
        });
    // Ended at the access: by SIGBUS, or by a sanitizer's report of it.
    const int code = test_support::WaitForChild(child);
    EXPECT_NE(code, 0) << "the bus error was swallowed";
    EXPECT_NE(code, 2) << "the child could not set up the fault";
    EXPECT_TRUE(code == 128 + SIGBUS || code == 1) << code;
}

} // namespace
