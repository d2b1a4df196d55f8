#include "platform/hierarchical_memory.h"
#include "tests/case_names.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace
{

int g_failures = 0;
void CountFailure()
{
    ++g_failures;
}

// Every test starts from the bytes in use before it and must end there: a block that outlived
// its parent shows up as a difference (and as a leak under the sanitizer).
class HierarchicalMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_baseline = MemBytesInUse();
        g_failures = 0;
        MemSetDearHugePageSeconds(-1);
        MemSetFailureCallback(CountFailure);
    }
    void TearDown() override
    {
        MemFailAfter(-1);
        MemSetFailureCallback(nullptr);
        MemSetDearHugePageSeconds(-1);
        EXPECT_EQ(MemBytesInUse(), m_baseline);
    }

    static bool AllZero(const void* block, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(block);
        for (std::size_t i = 0; i < size; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }

    std::size_t m_baseline = 0;
};

TEST_F(HierarchicalMemory, BlocksAreZeroFilledAndAligned)
{
    void* block = MemZalloc(1000, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 1000));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(MemSize(block), 1000u);
    EXPECT_EQ(MemBytesInUse(), m_baseline + 1000 + 32);
    MemFree(block);
}

// An uncleared block may be made of memory freed full of other bytes: its payload is the
// caller's, but it hangs in the tree as a cleared one does (a stale child list would be freed
// with it).
TEST_F(HierarchicalMemory, UnclearedBlocksHangInTheTreeLikeClearedOnes)
{
    void* used = MemZalloc(4096, nullptr);
    ASSERT_NE(used, nullptr);
    std::memset(used, 0xA5, 4096);
    MemFree(used);

    void* parent = MemZalloc(16, nullptr);
    auto* block = static_cast<unsigned char*>(MemAlloc(4096 - 32, parent));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(MemSize(block), 4096u - 32);
    EXPECT_EQ(MemChildCount(block), 0u);
    EXPECT_EQ(MemChildCount(parent), 1u);
    EXPECT_EQ(MemBytesInUse(), m_baseline + 16 + 32 + 4096);
    std::memset(block, 1, 4096 - 32);
    MemZalloc(8, block);
    EXPECT_EQ(MemChildCount(block), 1u);

    MemFailAfter(0);
    EXPECT_EQ(MemAlloc(8, parent), nullptr);
    EXPECT_EQ(g_failures, 1);
    EXPECT_EQ(MemChildCount(parent), 1u);
    MemFree(parent);
}

TEST_F(HierarchicalMemory, FreeingAParentFreesItsWholeSubtree)
{
    void* parent = MemZalloc(16, nullptr);
    void* child = MemZalloc(64, parent);
    MemZalloc(8, child);
    MemZalloc(8, child);
    MemZalloc(32, parent);
    EXPECT_EQ(MemChildCount(parent), 2u);
    EXPECT_EQ(MemChildCount(child), 2u);
    MemFree(parent);
}

TEST_F(HierarchicalMemory, FreeingOneChildLeavesItsSiblings)
{
    void* parent = MemZalloc(16, nullptr);
    void* first = MemZalloc(8, parent);
    void* middle = MemZalloc(8, parent);
    void* last = MemZalloc(8, parent);
    MemFree(middle);
    EXPECT_EQ(MemChildCount(parent), 2u);
    std::memset(first, 1, 8);
    std::memset(last, 1, 8);
    MemFree(first);
    MemFree(last);
    EXPECT_EQ(MemChildCount(parent), 0u);
    MemFree(parent);
}

TEST_F(HierarchicalMemory, ReallocationKeepsParentChildrenAndContent)
{
    void* parent = MemZalloc(16, nullptr);
    void* before = MemZalloc(8, parent);
    auto* block = static_cast<char*>(MemZalloc(10, parent));
    void* after = MemZalloc(8, parent);
    void* grandchild = MemZalloc(24, block);
    std::memcpy(block, "0123456789", 10);

    // Large enough that the C library has to move the block.
    auto* grown = static_cast<char*>(MemRealloc(block, 1 << 20));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "0123456789", 10), 0);
    EXPECT_TRUE(AllZero(grown + 10, (1 << 20) - 10));
    EXPECT_EQ(MemChildCount(parent), 3u);
    EXPECT_EQ(MemChildCount(grown), 1u);

    // The sibling links around the moved block still work in both directions.
    MemFree(before);
    MemFree(after);
    EXPECT_EQ(MemChildCount(parent), 1u);

    auto* shrunk = static_cast<char*>(MemRealloc(grown, 4));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "0123", 4), 0);
    EXPECT_EQ(MemSize(shrunk), 4u);
    std::memset(grandchild, 7, 24);
    MemFree(parent);
}

TEST_F(HierarchicalMemory, FreeChildrenKeepsTheBlock)
{
    void* parent = MemZalloc(16, nullptr);
    MemZalloc(100, MemZalloc(100, parent));
    MemZalloc(100, parent);
    MemFreeChildren(parent);
    EXPECT_EQ(MemChildCount(parent), 0u);
    EXPECT_EQ(MemBytesInUse(), m_baseline + 16 + 32);
    MemFree(parent);
}

TEST_F(HierarchicalMemory, MovedBlockOutlivesItsOldParent)
{
    void* old_parent = MemZalloc(16, nullptr);
    void* new_parent = MemZalloc(16, nullptr);
    auto* block = static_cast<char*>(MemZalloc(64, old_parent));
    MemZalloc(8, block);
    ASSERT_TRUE(MemMove(block, new_parent));
    MemFree(old_parent);
    std::memset(block, 3, 64);
    EXPECT_EQ(MemChildCount(new_parent), 1u);
    EXPECT_EQ(MemChildCount(block), 1u);
    MemFree(new_parent);
}

// Moves that must be refused and leave every block where it was: a block, its child and
// grandchild, and a sibling subtree beside them.
enum class MoveTarget
{
    kItself,
    kChild,
    kGrandchild,
    kNullBlock,
};

using case_names::operator<<;

struct RefusedMoveCase
{
    const char* name;
    MoveTarget target;
};

class RefusedMoves : public HierarchicalMemory, public testing::WithParamInterface<RefusedMoveCase>
{
};

TEST_P(RefusedMoves, ChangeNothing)
{
    void* parent = MemZalloc(16, nullptr);
    void* block = MemZalloc(64, parent);
    void* sibling = MemZalloc(8, parent);
    void* child = MemZalloc(32, block);
    MemZalloc(8, child);
    void* grandchild = MemZalloc(24, child);
    const std::size_t bytes = MemBytesInUse();

    void* moved = GetParam().target == MoveTarget::kNullBlock ? nullptr : block;
    void* target = GetParam().target == MoveTarget::kChild        ? child
                   : GetParam().target == MoveTarget::kGrandchild ? grandchild
                   : GetParam().target == MoveTarget::kItself     ? block
                                                                  : sibling;
    EXPECT_FALSE(MemMove(moved, target));
    EXPECT_EQ(MemChildCount(parent), 2u);
    EXPECT_EQ(MemChildCount(block), 1u);
    EXPECT_EQ(MemChildCount(child), 2u);
    EXPECT_EQ(MemChildCount(grandchild), 0u);
    EXPECT_EQ(MemChildCount(sibling), 0u);
    EXPECT_EQ(MemBytesInUse(), bytes);
    // Still reachable: freeing the parent gives every byte back (the fixture checks the total).
    MemFree(parent);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedMoves,
                         testing::Values(RefusedMoveCase{"IntoItself", MoveTarget::kItself},
                                         RefusedMoveCase{"IntoItsChild", MoveTarget::kChild},
                                         RefusedMoveCase{"IntoItsGrandchild", MoveTarget::kGrandchild},
                                         RefusedMoveCase{"NullBlock", MoveTarget::kNullBlock}),
                         [](const testing::TestParamInfo<RefusedMoveCase>& c) { return c.param.name; });

TEST_F(HierarchicalMemory, MoveUnderASiblingsDescendantIsAllowed)
{
    void* parent = MemZalloc(16, nullptr);
    void* block = MemZalloc(64, parent);
    void* nephew = MemZalloc(8, MemZalloc(8, parent));
    ASSERT_TRUE(MemMove(block, nephew));
    EXPECT_EQ(MemChildCount(parent), 1u);
    EXPECT_EQ(MemChildCount(nephew), 1u);
    MemFree(parent);
}

TEST_F(HierarchicalMemory, FailedAllocationCallsTheCallbackAndReturnsNull)
{
    MemFailAfter(1);
    void* first = MemZalloc(8, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(MemZalloc(8, first), nullptr);
    EXPECT_EQ(g_failures, 1);
    void* again = MemZalloc(8, first); // the injection fails once only
    EXPECT_NE(again, nullptr);

    EXPECT_EQ(MemZalloc(static_cast<std::size_t>(-1), nullptr), nullptr);
    EXPECT_EQ(g_failures, 2);
    MemFree(first);
}

TEST_F(HierarchicalMemory, FailedReallocationLeavesTheBlockAsItWas)
{
    auto* block = static_cast<char*>(MemZalloc(8, nullptr));
    MemZalloc(8, block);
    std::memcpy(block, "abcdefg", 8);
    MemFailAfter(0);
    EXPECT_EQ(MemRealloc(block, 4096), nullptr);
    EXPECT_EQ(g_failures, 1);
    EXPECT_STREQ(block, "abcdefg");
    EXPECT_EQ(MemSize(block), 8u);
    EXPECT_EQ(MemChildCount(block), 1u);
    MemFree(block);
}

TEST_F(HierarchicalMemory, NullArgumentsAreHarmless)
{
    MemFree(nullptr);
    EXPECT_EQ(MemSize(nullptr), 0u);
    void* block = MemRealloc(nullptr, 12);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 12));
    MemFree(block);
}

// The pages of a block that are not in memory yet.
std::size_t Missing_Pages(const void* block, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    std::vector<unsigned char> resident((end - begin) / page);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
        return resident.size();
    std::size_t missing = 0;
    for (unsigned char flags : resident)
        missing += (flags & 1) ? 0 : 1;
    return missing;
}

// A block about to be written whole is faulted in at once (a block in huge pages, where the
// kernel gives them, is left to fault as it is written); what it held stays as it was.
TEST_F(HierarchicalMemory, PrefaultingALargeBlockMakesItResidentAndKeepsItsBytes)
{
    constexpr std::size_t size = std::size_t{1} << 20;
    auto* block = static_cast<unsigned char*>(MemZalloc(size, nullptr));
    ASSERT_NE(block, nullptr);
    block[0] = 7;
    block[size - 1] = 9;
    MemPrefault(block);
    EXPECT_EQ(Missing_Pages(block, size), 0u) << "pages of the block still wait for their first write";
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[size - 1], 9);
    EXPECT_TRUE(AllZero(block + 1, size - 2));

    constexpr std::size_t huge = std::size_t{8} << 20;
    auto* large = static_cast<unsigned char*>(MemAlloc(huge, block));
    ASSERT_NE(large, nullptr);
    large[0] = 3;
    large[huge - 1] = 4;
    MemPrefault(large);
    EXPECT_EQ(large[0], 3);
    EXPECT_EQ(large[huge - 1], 4);

    MemPrefault(nullptr);
    void* small = MemZalloc(16, block);
    MemPrefault(small);
    EXPECT_TRUE(AllZero(small, 16));
    MemFree(block);
}

// A block of 2 MiB or more starts on a huge page boundary (its header first), where the kernel
// offers huge pages; placed so, it is still cleared when it is made of memory that held other
// bytes, and it grows and shrinks as any block does.
TEST_F(HierarchicalMemory, LargeBlocksStartOnAHugePageAndStayCleared)
{
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    constexpr std::size_t size = 3 * huge_page;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        auto* dirty = static_cast<unsigned char*>(MemAlloc(size, nullptr));
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, size);
        MemFree(dirty);

        void* parent = MemZalloc(16, nullptr);
        auto* block = static_cast<unsigned char*>(MemZalloc(size, parent));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block, size));
        if (MemHugePagesOffered())
        {
            EXPECT_EQ((reinterpret_cast<std::uintptr_t>(block) - 32) % huge_page, 0u);
        }
        EXPECT_EQ(MemSize(block), size);
        EXPECT_EQ(MemBytesInUse(), m_baseline + 16 + 32 + size + 32);

        block[0] = 1;
        block[size - 1] = 2;
        auto* grown = static_cast<unsigned char*>(MemRealloc(block, size + huge_page));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown[0], 1);
        EXPECT_EQ(grown[size - 1], 2);
        EXPECT_TRUE(AllZero(grown + size, huge_page)) << "the grown part is cleared";
        EXPECT_EQ(MemChildCount(parent), 1u);
        auto* shrunk = static_cast<unsigned char*>(MemRealloc(grown, 100));
        ASSERT_NE(shrunk, nullptr);
        EXPECT_EQ(shrunk[0], 1);
        MemFree(parent);
    }
}

// The kilobytes of huge pages in the mapping that holds `address`, from /proc/self/smaps; -1 when
// no mapping holds it.
long Huge_Kilobytes_At(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line))
    {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-')
        {
            inside = from <= at && at < to;
            continue;
        }
        long kilobytes = 0;
        if (inside && std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kilobytes) == 1)
            return kilobytes;
    }
    return -1;
}

// A huge page that faults in dearer than small pages would (every one, with the limit at 0) turns
// the rest of its block to small pages, faulted in whole, and later blocks are no longer placed
// for huge pages; the block keeps its bytes. With a limit no fault reaches, huge pages stay.
TEST_F(HierarchicalMemory, AHugePageDearerThanSmallPagesTurnsTheRestToSmallPages)
{
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    constexpr std::size_t size = 8 * huge_page;
    for (const bool dear : {false, true})
    {
        SCOPED_TRACE(dear ? "every huge page dear" : "no huge page dear");
        MemSetDearHugePageSeconds(dear ? 0.0 : 1e9);
        ASSERT_EQ(MemHugePagesInUse(), MemHugePagesOffered());
        auto* block = static_cast<unsigned char*>(MemAlloc(size, nullptr));
        ASSERT_NE(block, nullptr);
        block[0] = 5;
        block[size - 1] = 6;
        MemPrefault(block);
        EXPECT_EQ(Missing_Pages(block, size), 0u) << "pages of the block still wait for their first write";
        EXPECT_EQ(block[0], 5);
        EXPECT_EQ(block[size - 1], 6);
        // The block's second huge page is the first that MemPrefault faults in.
        const bool huge_given = Huge_Kilobytes_At(block + huge_page + huge_page / 2) > 0;
        if (!MemHugePagesOffered())
        {
            EXPECT_FALSE(huge_given) << "huge pages where the system offers none";
        }
        else if (!dear)
        {
            EXPECT_TRUE(MemHugePagesInUse());
            EXPECT_TRUE(huge_given) << "no huge page where none was dear";
        }
        else
        {
            EXPECT_FALSE(MemHugePagesInUse()) << "a dear huge page left huge pages in use";
            EXPECT_EQ(Huge_Kilobytes_At(block + size - huge_page), 0)
                << "the rest of the block in huge pages";
            // A later large block is no longer advised to take them.
            auto* later = static_cast<unsigned char*>(MemAlloc(size, nullptr));
            ASSERT_NE(later, nullptr);
            MemPrefault(later);
            EXPECT_EQ(Missing_Pages(later, size), 0u);
            EXPECT_EQ(Huge_Kilobytes_At(later + size / 2), 0) << "a later block in huge pages";
            MemFree(later);
            MemSetDearHugePageSeconds(-1);
            EXPECT_TRUE(MemHugePagesInUse()) << "huge pages not back in use after the reset";
        }
        MemFree(block);
    }
}

} // namespace
