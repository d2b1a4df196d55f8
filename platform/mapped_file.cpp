#include "platform/mapped_file.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
namespace
{

// The mappings being read, looked up by the SIGBUS handler; a slot is free while its end is 0.
// A handful of files are read at once at most: a full table maps without the guard's slot and
// refuses the mapping instead.
struct GuardedRange
{
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> truncated{false};
};
constexpr int GUARD_SLOTS = 16;
GuardedRange g_ranges[GUARD_SLOTS];

struct sigaction g_previous_bus
{
};
std::once_flag g_installed;

std::uintptr_t Page_Size()
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t Round_Up(std::size_t bytes, std::uintptr_t page)
{
    return (bytes + page - 1) & ~(page - 1);
}

// A touch past the end of a shortened file: the page gets zeros in place of the file's bytes
// (mmap is safe in a signal handler) and the access is made again. Any other SIGBUS goes on to
// the handler that was there before, or ends the program as it would have.
void On_Bus_Error(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& range : g_ranges)
    {
        const std::uintptr_t end = range.end.load(std::memory_order_acquire);
        if (end == 0 || address < range.begin.load(std::memory_order_relaxed) || address >= end)
            continue;
        void* page = reinterpret_cast<void*>(address & ~(Page_Size() - 1));
        if (::mmap(page, Page_Size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED)
        {
            range.truncated.store(true, std::memory_order_relaxed);
            return;
        }
        break;
    }
    if (g_previous_bus.sa_flags & SA_SIGINFO)
    {
        if (g_previous_bus.sa_sigaction)
        {
            g_previous_bus.sa_sigaction(signal, info, context);
            return;
        }
    }
    else if (g_previous_bus.sa_handler != SIG_DFL && g_previous_bus.sa_handler != SIG_IGN)
    {
        g_previous_bus.sa_handler(signal);
        return;
    }
    // The default action: a fault is raised again as the access is made again, a signal sent
    // is delivered again once the handler returns.
    std::signal(SIGBUS, SIG_DFL);
    std::raise(signal);
}

void Install_Guard()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = &On_Bus_Error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(SIGBUS, &action, &g_previous_bus);
}

int Take_Slot(std::uintptr_t begin, std::uintptr_t end)
{
    for (int slot = 0; slot < GUARD_SLOTS; ++slot)
    {
        std::uintptr_t free_end = 0;
        // Claimed with a placeholder end, so that no other map takes it, then given its range.
        if (!g_ranges[slot].end.compare_exchange_strong(free_end, 1, std::memory_order_acq_rel))
            continue;
        g_ranges[slot].truncated.store(false, std::memory_order_relaxed);
        g_ranges[slot].begin.store(begin, std::memory_order_relaxed);
        g_ranges[slot].end.store(end, std::memory_order_release);
        return slot;
    }
    return -1;
}

} // namespace

bool MappedFile::Map(int fd, std::size_t size, std::size_t spare)
{
    Close();
    if (fd < 0 || size == 0)
        return false;
    std::call_once(g_installed, Install_Guard);
    const std::uintptr_t page = Page_Size();
    // The file's pages, then zero pages for the byte after them and the spare bytes: the
    // anonymous region is laid first and the file mapped over its start.
    const std::size_t file_span = Round_Up(size, page);
    const std::size_t reserved = Round_Up(size + 1 + spare, page) + (file_span == size ? page : 0);
    void* region =
        ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(region);
    const int slot = Take_Slot(begin, begin + file_span);
    if (slot < 0 || ::mmap(region, file_span, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED)
    {
        if (slot >= 0)
            g_ranges[slot].end.store(0, std::memory_order_release);
        ::munmap(region, reserved);
        return false;
    }
    // Only the page the spare bytes begin in may be written of the file's pages (a private copy
    // of that page alone): a writable mapping would copy every page it is asked to set up.
    if (spare > 0 && size < file_span)
    {
        const std::uintptr_t last = (begin + size) & ~(page - 1);
        (void)::mprotect(reinterpret_cast<void*>(last), page, PROT_READ | PROT_WRITE);
    }
#ifdef MADV_POPULATE_READ
    // The file's pages set up in one call, from the file cache, instead of a fault every few
    // pages as the reader reaches them; a file shortened meanwhile leaves the rest to fault.
    (void)::madvise(region, file_span, MADV_POPULATE_READ);
#endif
    m_data = static_cast<char*>(region);
    m_size = size;
    m_reserved = reserved;
    m_guard = slot;
    m_truncated = false;
    return true;
}

void MappedFile::Release(const char* begin, const char* end)
{
    if (!m_data || end <= begin)
        return;
    const auto data = reinterpret_cast<std::uintptr_t>(m_data);
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    const auto to = reinterpret_cast<std::uintptr_t>(end);
    if (from < data || to > data + m_size)
        return;
    const std::uintptr_t page = Page_Size();
    const std::uintptr_t first = (from + page - 1) & ~(page - 1);
    // The page the file's last byte lies in may have a written part after it: a private copy
    // that the advice would lose.
    const std::uintptr_t last_page = (data + m_size - 1) & ~(page - 1);
    const std::uintptr_t stop = std::min(to & ~(page - 1), last_page);
    if (stop > first)
        (void)::madvise(reinterpret_cast<void*>(first), stop - first, MADV_DONTNEED);
}

void MappedFile::Close()
{
    if (!m_data)
        return;
    m_truncated = Truncated();
    g_ranges[m_guard].end.store(0, std::memory_order_release);
    m_guard = -1;
    ::munmap(m_data, m_reserved);
    m_data = nullptr;
    m_size = 0;
    m_reserved = 0;
}

bool MappedFile::Truncated() const
{
    return m_guard >= 0 ? g_ranges[m_guard].truncated.load(std::memory_order_relaxed) : m_truncated;
}

} // namespace platform
