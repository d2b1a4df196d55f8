#pragma once

// The one place through which every message box and every modal dialog of the program runs.
// The program uses the Qt host; tests install a host that answers without a window.

#include <string>
#include <vector>

class QFileDialog;

namespace toolkit
{

class Dialog;
class Window;
struct PrintDialogRequest; // toolkit/printing.h
struct FileDialogRequest;  // toolkit/file_dialog.h

enum class BoxButton
{
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    Yes,
    No,
};

enum class BoxIcon
{
    None,
    Information,
    Warning,
    Error,
    Question,
};

// The sound a box makes as it opens.
enum class BoxSound
{
    None,
    Default,
    Information,
    Question,
    Warning,
    Error,
};

struct MessageBoxRequest
{
    std::string title;
    std::string text;
    BoxIcon icon = BoxIcon::None;
    std::vector<BoxButton> buttons{BoxButton::Ok};
    size_t defaultButton = 0; // position in buttons
    BoxSound sound = BoxSound::None;
    Window* parent = nullptr; // null: the application's main window
};

// A popup menu of plain items, tracked at a point of a window until an item is chosen or the
// menu is dismissed. An item without text is a separator; an item with a submenu opens it.
struct PopupMenuItem
{
    long id = 0;
    std::string text;
    bool enabled = true;
    std::vector<PopupMenuItem> submenu;
};

struct PopupMenuRequest
{
    std::vector<PopupMenuItem> items;
    Window* owner = nullptr; // the point is in this window's widget; null: a point of the screen
    int x = 0;
    int y = 0;
};

class ModalHost
{
public:
    virtual ~ModalHost() = default;
    // Shows the box and returns the button pressed; closing the box counts as its last button.
    virtual BoxButton ShowMessageBox(const MessageBoxRequest& request) = 0;
    // Runs the dialog until it ends and returns its result.
    virtual int RunDialog(Dialog& dialog) = 0;
    // Tracks the popup menu; the chosen item's id, 0 when none was chosen.
    virtual long TrackPopupMenu(const PopupMenuRequest& request) = 0;
    // Shows the print (or printer setup) dialog over the request's printer; true when accepted.
    virtual bool RunPrintDialog(PrintDialogRequest& request) = 0;
    // Runs the file or folder chooser, set up from the request; true when it was accepted (the
    // chosen paths are then read from the dialog).
    virtual bool RunFileDialog(QFileDialog& dialog, const FileDialogRequest& request) = 0;
};

// Installs the host that answers from now on; null puts the Qt host back. The caller keeps
// ownership and removes its host before destroying it.
void InstallModalHost(ModalHost* host);
ModalHost& CurrentModalHost();

BoxButton ShowMessageBox(const MessageBoxRequest& request);
long TrackPopupMenu(const PopupMenuRequest& request);
// Sends the dialog's create event when it has not had one, then runs it modally.
int RunModalDialog(Dialog& dialog);

// The window boxes and dialogs belong to when their request names none.
void SetDefaultBoxParent(Window* window);
Window* DefaultBoxParent();

} // namespace toolkit
