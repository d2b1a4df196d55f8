#include "app/program_parts.h"
#include "app/program_start.h"

int main(int argc, char** argv)
{
    ProgramShellParts parts;
    InstallShellParts(&parts);
    const int exitCode = RunProgram(argc, argv);
    InstallShellParts(nullptr);
    return exitCode;
}
