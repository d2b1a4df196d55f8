#include "platform/huge_page_heap.h"

#include "platform/hierarchical_memory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace platform
{
namespace
{

constexpr const char* TUNABLES = "GLIBC_TUNABLES";
constexpr const char* HUGE_PAGE_HEAP = "glibc.malloc.hugetlb=1";
// Set for the restarted program alone: "=" and the caller's GLIBC_TUNABLES, or "-" when it had
// none. It also tells the restarted program that it is the restarted one.
constexpr const char* CALLERS_TUNABLES = "MIRELTA_CALLERS_GLIBC_TUNABLES";

void Put_Back_Tunables(const std::string& callers)
{
    if (callers.size() > 0 && callers[0] == '=')
        ::setenv(TUNABLES, callers.c_str() + 1, 1);
    else
        ::unsetenv(TUNABLES);
    ::unsetenv(CALLERS_TUNABLES);
}

} // namespace

bool MemUseHugePageHeap(char** argv)
{
    if (const char* callers = std::getenv(CALLERS_TUNABLES))
    {
        Put_Back_Tunables(callers);
        return true;
    }
    if (!argv || !argv[0] || !MemHugePagesOffered())
        return false;
    const char* own = std::getenv(TUNABLES);
    if (own && std::strstr(own, "glibc.malloc.hugetlb"))
        return false;
    const std::string callers = own ? std::string("=") + own : std::string("-");
    const std::string wanted = own && *own ? std::string(own) + ":" + HUGE_PAGE_HEAP : std::string(HUGE_PAGE_HEAP);
    if (::setenv(CALLERS_TUNABLES, callers.c_str(), 1) != 0 || ::setenv(TUNABLES, wanted.c_str(), 1) != 0)
    {
        Put_Back_Tunables(callers);
        return false;
    }
    ::execv("/proc/self/exe", argv);
    Put_Back_Tunables(callers);
    return false;
}

} // namespace platform
