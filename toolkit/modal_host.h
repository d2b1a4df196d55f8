#pragma once

// The one place through which every message box and every modal dialog of the program runs.
// The program uses the Qt host; tests install a host that answers without a window.

#include <string>
#include <vector>

namespace toolkit
{

class Dialog;
class Window;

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

class ModalHost
{
public:
    virtual ~ModalHost() = default;
    // Shows the box and returns the button pressed; closing the box counts as its last button.
    virtual BoxButton ShowMessageBox(const MessageBoxRequest& request) = 0;
    // Runs the dialog until it ends and returns its result.
    virtual int RunDialog(Dialog& dialog) = 0;
};

// Installs the host that answers from now on; null puts the Qt host back. The caller keeps
// ownership and removes its host before destroying it.
void InstallModalHost(ModalHost* host);
ModalHost& CurrentModalHost();

BoxButton ShowMessageBox(const MessageBoxRequest& request);
// Sends the dialog's create event when it has not had one, then runs it modally.
int RunModalDialog(Dialog& dialog);

// The window boxes and dialogs belong to when their request names none.
void SetDefaultBoxParent(Window* window);
Window* DefaultBoxParent();

} // namespace toolkit
