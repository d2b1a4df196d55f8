/*
 * Keeps the installed shell, the installed steps and the two run positions in process-wide
 * variables without locking, which suits a run that stays on one thread.
 */
#include "runs/run_shell.h"
#include "runs/run_state.h"
#include "runs/run_steps.h"

namespace
{

// Neither pointer is owned, so an installed object must outlive its use here or be replaced first.
IRunShell* g_shell = nullptr;
IRunSteps* g_steps = nullptr;
std::int32_t g_traitIndex = 0;
std::int32_t g_environmentIndex = 0;

} // namespace

void SetRunShell(IRunShell* shell)
{
    g_shell = shell;
}

IRunShell& GetRunShell()
{
    static CSilentRunShell silent;
    return g_shell != nullptr ? *g_shell : silent;
}

void SetRunSteps(IRunSteps* steps)
{
    g_steps = steps;
}

IRunSteps& GetRunSteps()
{
    static CSilentRunSteps silent;
    return g_steps != nullptr ? *g_steps : silent;
}

void SetRunTraitIndex(std::int32_t position)
{
    g_traitIndex = position;
}

void SetRunEnvironmentIndex(std::int32_t position)
{
    g_environmentIndex = position;
}

std::int32_t RunTraitIndex()
{
    return g_traitIndex;
}

std::int32_t RunEnvironmentIndex()
{
    return g_environmentIndex;
}
