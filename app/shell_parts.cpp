/*
 * Hands out the installed shell parts, or a do-nothing default without them.
 */
#include "app/shell_parts.h"

namespace
{

ShellParts* g_parts = nullptr;

} // namespace

ShellParts& Parts()
{
    static UnbuiltShellParts unbuilt;
    return g_parts != nullptr ? *g_parts : unbuilt;
}

void InstallShellParts(ShellParts* parts)
{
    g_parts = parts;
}
