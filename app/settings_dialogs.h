#pragma once

// The settings dialogs that the pipeline diagram's button menus ("Settings...") and the project
// tree's mega-environment menu ("Select trait...") open, by dialog number. The program's
// implementation opens the dialogs that are built (the GxE module and report dialogs and
// "Select Target Trait", gxe_option_dialogs.h) and answers false for the others; tests install a
// recording one.

class CFlapjackExportOptions;
class CProject;

namespace toolkit
{
class Window;
}

class CSettingsDialogs
{
public:
    virtual ~CSettingsDialogs() = default;
    // Runs the dialog modally on the parent; the project for the dialogs that show it (984
    // "Report Options" and 961 "Export Means for Further Analysis Options"). True when it ended
    // with OK.
    virtual bool ShowSettingsDialog(int dialogId, toolkit::Window* parent, CProject* project);
    // Dialog 960 "Export QTL Analysis Results" on the choices of the QTL results export node.
    // True when it ended with OK, which stores the choices.
    virtual bool EditExportQtlResults(CFlapjackExportOptions& options, toolkit::Window* parent);
};

// Installs the dialogs (not owned; null restores the program's own).
void SetSettingsDialogs(CSettingsDialogs* dialogs);
CSettingsDialogs& GetSettingsDialogs();
