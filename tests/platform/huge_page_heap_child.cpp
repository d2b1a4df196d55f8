// Started by the huge-page heap tests. It calls MemUseHugePageHeap first thing, as the program
// does, then prints one line a fact: whether it is the restarted program, its GLIBC_TUNABLES
// ("<none>" when unset), whether the restart's own variable is left over, the arguments it was
// given, and the kilobytes of huge pages behind 64 MB of small heap blocks it took and wrote.

#include "platform/huge_page_heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

long Anonymous_Huge_Kilobytes()
{
    std::FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r");
    if (!rollup)
        return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, rollup))
        if (std::strncmp(line, "AnonHugePages:", 14) == 0)
            kilobytes = std::atol(line + 14);
    std::fclose(rollup);
    return kilobytes;
}

} // namespace

int main(int argc, char** argv)
{
    const bool restarted = platform::MemUseHugePageHeap(argv);
    std::printf("restarted=%d\n", restarted ? 1 : 0);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables ? tunables : "<none>");
    std::printf("left=%d\n", std::getenv("MIRELTA_CALLERS_GLIBC_TUNABLES") ? 1 : 0);
    for (int i = 1; i < argc; ++i)
        std::printf("argument=%s\n", argv[i]);
    // Blocks below the C library's mapping threshold come from its heap.
    std::vector<char*> blocks;
    for (int i = 0; i < 1024; ++i)
    {
        auto* block = static_cast<char*>(std::malloc(64 * 1024));
        if (!block)
            return 1;
        std::memset(block, 1, 64 * 1024);
        blocks.push_back(block);
    }
    std::printf("huge_kb=%ld\n", Anonymous_Huge_Kilobytes());
    for (char* block : blocks)
        std::free(block);
    return 0;
}
