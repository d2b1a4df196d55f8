#include "platform/hierarchical_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace platform
{
namespace
{

// `link` is the pointer that points at this header: the parent's first_child or the previous
// sibling's next. With it a block leaves its sibling list in constant time without a parent
// pointer, which keeps the header at 32 bytes.
struct alignas(16) BlockHeader
{
    BlockHeader* first_child;
    BlockHeader* next;
    BlockHeader** link;
    std::size_t size;
};
static_assert(sizeof(BlockHeader) == 32, "the header must stay small and keep 16-byte alignment");

BlockHeader g_root{};
std::size_t g_bytes_in_use = 0;
MemoryFailureCallback g_failure_callback = nullptr;
long g_fail_after = -1;

BlockHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                          sizeof(BlockHeader));
}

void* PayloadOf(BlockHeader* header)
{
    return reinterpret_cast<char*>(header) + sizeof(BlockHeader);
}

BlockHeader* ParentHeader(void* parent)
{
    return parent ? HeaderOf(parent) : &g_root;
}

bool InjectedFailure()
{
    if (g_fail_after < 0)
        return false;
    if (g_fail_after == 0)
    {
        g_fail_after = -1;
        return true;
    }
    --g_fail_after;
    return false;
}

// Large blocks are faulted in as huge pages where the system allows it: a column of millions of
// values then takes a few hundred page faults instead of tens of thousands, and a fresh page
// costs the kernel a quarter of the time or less a megabyte. Such a block is placed on a huge
// page boundary, so that no part of it falls into a huge page that begins before it.
constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;

// A huge page that takes longer than this to fault in costs more than its 512 small pages would
// (0.9-1.4 ms on the virtual machines we measure on). That happens where the kernel has to compact
// memory for it, or on a virtual machine whose host took back the free memory a huge page is cut
// from: 2-5 ms a huge page there after an idle of a few seconds, against 0.2-0.5 ms for memory
// the host still backs. Small pages come from the kernel's smaller free blocks, which it does not
// hand back to the host.
constexpr std::chrono::duration<double> DEFAULT_DEAR_HUGE_PAGE{0.001};
std::chrono::duration<double> g_dear_huge_page = DEFAULT_DEAR_HUGE_PAGE;
// Set once a huge page faulted in dearer than that: from then on the process takes small pages.
bool g_huge_pages_dear = false;

constexpr std::uintptr_t PAGE = 4096;

bool Resident(std::uintptr_t at)
{
    unsigned char flags = 0;
    return ::mincore(reinterpret_cast<void*>(at), PAGE, &flags) == 0 && (flags & 1);
}

// Faults in the huge page that begins at `at`, advised to be one, and times it: one dearer than
// g_dear_huge_page turns the process to small pages. False when the kernel gave no
// huge page there (the page after its first tells) or has no call to fault pages in.
bool Fault_In_Huge_Page(std::uintptr_t at)
{
#ifdef MADV_POPULATE_WRITE
    const auto started = std::chrono::steady_clock::now();
    if (::madvise(reinterpret_cast<void*>(at), PAGE, MADV_POPULATE_WRITE) != 0 || !Resident(at + PAGE))
        return false;
    if (std::chrono::steady_clock::now() - started > g_dear_huge_page)
        g_huge_pages_dear = true;
    return true;
#else
    (void)at;
    return false;
#endif
}

// The bytes from the start of a block of `total` bytes (header included), placed on a huge page
// boundary, that are advised to be huge pages: its whole huge pages, and the huge page its end
// falls into when the part of it beyond the block is at most an eighth of the block (heap memory
// that later blocks take, or that is held for nothing). 0 for a block too small for either.
std::size_t HugeSpan(std::size_t total)
{
    const std::size_t whole = total & ~(HUGE_PAGE - 1);
    const std::size_t rounded = whole == total ? total : whole + HUGE_PAGE;
    return rounded - total <= total / 8 ? rounded : whole;
}

// A block of `total` bytes; a large one on a huge page boundary with its span advised to be huge
// pages. `zeroed` clears the payload.
BlockHeader* NewBlock(std::size_t total, bool zeroed)
{
    const std::size_t span = MemHugePagesInUse() ? HugeSpan(total) : 0;
    if (span == 0)
        return static_cast<BlockHeader*>(zeroed ? std::calloc(1, total) : std::malloc(total));
    void* memory = nullptr;
    if (::posix_memalign(&memory, HUGE_PAGE, total) != 0)
        return nullptr;
    // Before the first write: a page already faulted in as small pages stays small. The
    // header's write would fault the first huge page in; it is timed as every other one is.
    (void)::madvise(memory, span, MADV_HUGEPAGE);
    if (Fault_In_Huge_Page(reinterpret_cast<std::uintptr_t>(memory)) && g_huge_pages_dear && span > HUGE_PAGE)
        (void)::madvise(static_cast<char*>(memory) + HUGE_PAGE, span - HUGE_PAGE, MADV_NOHUGEPAGE);
    if (zeroed)
        std::memset(static_cast<char*>(memory) + sizeof(BlockHeader), 0, total - sizeof(BlockHeader));
    return static_cast<BlockHeader*>(memory);
}

void* ReportFailure()
{
    if (g_failure_callback)
        g_failure_callback();
    return nullptr;
}

bool SizeTooLarge(std::size_t size)
{
    return size > static_cast<std::size_t>(-1) - sizeof(BlockHeader);
}

void LinkFirst(BlockHeader* header, BlockHeader* parent)
{
    header->next = parent->first_child;
    if (header->next)
        header->next->link = &header->next;
    parent->first_child = header;
    header->link = &parent->first_child;
}

void Unlink(BlockHeader* header)
{
    *header->link = header->next;
    if (header->next)
        header->next->link = header->link;
    header->next = nullptr;
    header->link = nullptr;
}

// Depth follows the ownership tree (a handful of levels); siblings are walked in a loop.
void FreeTree(BlockHeader* header)
{
    BlockHeader* child = header->first_child;
    while (child)
    {
        BlockHeader* next = child->next;
        FreeTree(child);
        child = next;
    }
    g_bytes_in_use -= header->size + sizeof(BlockHeader);
    std::free(header);
}

void* AllocateBlock(std::size_t size, void* parent, bool zeroed)
{
    if (SizeTooLarge(size) || InjectedFailure())
        return ReportFailure();
    BlockHeader* header = NewBlock(sizeof(BlockHeader) + size, zeroed);
    if (!header)
        return ReportFailure();
    header->first_child = nullptr;
    header->size = size;
    LinkFirst(header, ParentHeader(parent));
    g_bytes_in_use += size + sizeof(BlockHeader);
    return PayloadOf(header);
}

} // namespace

bool MemHugePagesOffered()
{
    static const bool on = []
    {
        std::FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!setting)
            return false;
        char text[128] = {};
        const bool read = std::fgets(text, sizeof text, setting) != nullptr;
        std::fclose(setting);
        return read && std::strstr(text, "[never]") == nullptr;
    }();
    return on;
}

void* MemZalloc(std::size_t size, void* parent)
{
    return AllocateBlock(size, parent, true);
}

void* MemAlloc(std::size_t size, void* parent)
{
    return AllocateBlock(size, parent, false);
}

void MemPrefault(void* block)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t smallest = 64 * PAGE;
    if (!block)
        return;
    const std::size_t size = HeaderOf(block)->size;
    if (size < smallest)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + PAGE - 1) & ~(PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(PAGE - 1);
    if (end <= begin)
        return;
    // A block made of freed memory that the C library kept is in memory already: walking its
    // pages again would cost more than it saves. Its first and last pages tell.
    if (Resident(begin) && Resident(end - PAGE))
        return;
    // Where the block was placed for huge pages (its first came with it, see NewBlock) the others
    // are faulted in one at a time, each timed: the first that costs more than its small pages
    // would turns the rest of the block, and every later block, to small pages.
    auto at = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto huge_end = end & ~(HUGE_PAGE - 1);
    const bool placed =
        MemHugePagesInUse() && (reinterpret_cast<std::uintptr_t>(HeaderOf(block)) & (HUGE_PAGE - 1)) == 0;
    std::uintptr_t small_from = begin;
    if (placed)
    {
        // The rest of the first huge page, where the kernel gave none.
        (void)::madvise(reinterpret_cast<void*>(begin), std::min(at, end) - begin, MADV_POPULATE_WRITE);
        small_from = at;
    }
    for (; placed && at < huge_end && Fault_In_Huge_Page(at); at += HUGE_PAGE)
    {
        small_from = at + HUGE_PAGE;
        if (g_huge_pages_dear)
        {
            if (small_from < end)
                (void)::madvise(reinterpret_cast<void*>(small_from), end - small_from, MADV_NOHUGEPAGE);
            break;
        }
    }
    // Older kernels refuse the advice (EINVAL): the pages then fault one by one as they are written.
    if (small_from < end)
        (void)::madvise(reinterpret_cast<void*>(small_from), end - small_from, MADV_POPULATE_WRITE);
#else
    (void)block;
#endif
}

bool MemHugePagesInUse()
{
    return MemHugePagesOffered() && !g_huge_pages_dear;
}

void MemSetDearHugePageSeconds(double seconds)
{
    g_dear_huge_page = seconds < 0 ? DEFAULT_DEAR_HUGE_PAGE : std::chrono::duration<double>(seconds);
    g_huge_pages_dear = false;
}

void MemKeepFreedBlocks()
{
#ifdef M_MMAP_THRESHOLD
    // 32 MiB is the largest threshold the C library takes on 64-bit systems.
    (void)::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)::mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

void* MemRealloc(void* block, std::size_t size)
{
    if (!block)
        return MemZalloc(size, nullptr);
    if (SizeTooLarge(size) || InjectedFailure())
        return ReportFailure();
    BlockHeader* old_header = HeaderOf(block);
    const std::size_t old_size = old_header->size;
    auto* header = static_cast<BlockHeader*>(std::realloc(old_header, sizeof(BlockHeader) + size));
    if (!header)
        return ReportFailure();
    // The block may have moved: the links that point at it and at its children's list move too.
    *header->link = header;
    if (header->next)
        header->next->link = &header->next;
    if (header->first_child)
        header->first_child->link = &header->first_child;
    if (size > old_size)
        std::memset(reinterpret_cast<char*>(PayloadOf(header)) + old_size, 0, size - old_size);
    header->size = size;
    g_bytes_in_use += size;
    g_bytes_in_use -= old_size;
    return PayloadOf(header);
}

void MemFree(void* block)
{
    if (!block)
        return;
    BlockHeader* header = HeaderOf(block);
    Unlink(header);
    FreeTree(header);
}

void MemFreeChildren(void* block)
{
    BlockHeader* header = ParentHeader(block);
    BlockHeader* child = header->first_child;
    header->first_child = nullptr;
    while (child)
    {
        BlockHeader* next = child->next;
        FreeTree(child);
        child = next;
    }
}

// Whether `candidate` lies anywhere below `header`. Headers know no parent, so the subtree is
// walked: siblings in a loop, children by recursion (block trees are a few levels deep).
static bool IsBelow(const BlockHeader* header, const BlockHeader* candidate)
{
    for (const BlockHeader* child = header->first_child; child; child = child->next)
        if (child == candidate || IsBelow(child, candidate))
            return true;
    return false;
}

bool MemMove(void* block, void* new_parent)
{
    if (!block || block == new_parent)
        return false;
    BlockHeader* header = HeaderOf(block);
    // Under one of its own descendants the block would hang below itself, cut off from the root.
    if (new_parent && IsBelow(header, HeaderOf(new_parent)))
        return false;
    Unlink(header);
    LinkFirst(header, ParentHeader(new_parent));
    return true;
}

std::size_t MemSize(const void* block)
{
    return block ? HeaderOf(block)->size : 0;
}

std::size_t MemChildCount(const void* block)
{
    std::size_t count = 0;
    for (const BlockHeader* child = ParentHeader(const_cast<void*>(block))->first_child; child;
         child = child->next)
        ++count;
    return count;
}

std::size_t MemBytesInUse()
{
    return g_bytes_in_use;
}

void MemSetFailureCallback(MemoryFailureCallback callback)
{
    g_failure_callback = callback;
}

void MemFailAfter(long successes)
{
    g_fail_after = successes < 0 ? -1 : successes;
}

} // namespace platform
