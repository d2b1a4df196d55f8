/*
 * Holds the installed shell's pointer without owning it and falls back to the silent shell while
 * that pointer is null.
 */
#include "engine/engine_shell.h"

namespace
{

CSilentEngineShell g_silentShell;
CEngineShell* g_shell = nullptr;

} // namespace

void SetEngineShell(CEngineShell* shell)
{
    g_shell = shell;
}

CEngineShell& GetEngineShell()
{
    return g_shell != nullptr ? *g_shell : g_silentShell;
}
