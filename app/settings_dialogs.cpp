#include "app/settings_dialogs.h"

#include "app/gxe_option_dialogs.h"

namespace
{

CSettingsDialogs* g_dialogs = nullptr;

} // namespace

bool CSettingsDialogs::ShowSettingsDialog(int dialogId, toolkit::Window* parent, CProject*)
{
    return ShowAnalysisSettingsDialog(dialogId, parent);
}

bool CSettingsDialogs::EditExportQtlResults(CFlapjackExportOptions&, toolkit::Window*)
{
    // The dialog comes with the QTL option dialogs; until then the choices stay as they are.
    return false;
}

void SetSettingsDialogs(CSettingsDialogs* dialogs)
{
    g_dialogs = dialogs;
}

CSettingsDialogs& GetSettingsDialogs()
{
    static CSettingsDialogs own;
    return g_dialogs != nullptr ? *g_dialogs : own;
}
