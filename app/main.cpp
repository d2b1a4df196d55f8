#include "app/program_parts.h"
#include "app/program_start.h"
#include "platform/hierarchical_memory.h"

int main(int argc, char** argv)
{
    // Before anything is allocated, so that the C library keeps its thresholds from the start.
    platform::MemKeepFreedBlocks();
    ProgramShellParts parts;
    InstallShellParts(&parts);
    const int exitCode = RunProgram(argc, argv);
    InstallShellParts(nullptr);
    return exitCode;
}
