/*
 * Keeps one process-wide pointer to the installed services and answers with a silent object while
 * none is set.
 */
#include "project_files/project_data_services.h"

namespace
{

// The installed object must stay alive until it is replaced or reset to null.
CProjectDataServices* g_installed = nullptr;

} // namespace

void SetProjectDataServices(CProjectDataServices* services)
{
    g_installed = services;
}

CProjectDataServices& GetProjectDataServices()
{
    static CSilentProjectDataServices silent;
    return g_installed != nullptr ? *g_installed : silent;
}
