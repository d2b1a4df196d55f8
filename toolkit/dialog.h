#pragma once

// Dialogs whose controls are addressed by their ids. Each control's objectName is its id, so code
// and tests find a control the same way. Pressing buttons, editing fields and choosing list
// items send control events to the dialog's handler; Escape and the close button send it a close
// event, and the handler ends the dialog with EndDialog.

#include "toolkit/window.h"

#include <QDialog>
#include <string>

namespace toolkit
{

class Dialog : public Window
{
public:
    // Without a parent the dialog belongs to the default box parent (modal_host.h).
    Dialog(const std::string& title, EventHandler handler, Window* parent = nullptr);

    QDialog* Box() const;

    // Names the control with its id and reports its signals as control events. The caller
    // places the control in the dialog's layout. Returns the control.
    QWidget* AttachControl(int id, QWidget* control);
    // Null when the dialog has no control with that id.
    QWidget* FindControl(int id) const;
    template <typename T> T* FindControlAs(int id) const { return qobject_cast<T*>(FindControl(id)); }

    // Text of edit fields, labels, buttons, combo boxes (the current text) and text boxes; empty
    // for other controls and unknown ids. The setters return false for those.
    std::string ControlText(int id) const;
    bool SetControlText(int id, const std::string& text);
    bool EnableControl(int id, bool enabled);
    bool CheckControl(int id, bool checked);
    bool IsControlChecked(int id) const;
    bool FocusControl(int id);

    // The create event goes out once, before the dialog is first run; then every label with a
    // mnemonic gets the control after it as its buddy (AssignLabelBuddies).
    void SendCreate();
    bool WasCreated() const { return m_created; }

    // Ends a running dialog with the result; also valid before it runs (it then ends at once).
    void EndDialog(int result);
    bool HasEnded() const { return m_ended; }
    int Result() const { return m_result; }
    // Lets the dialog run again after it ended.
    void ResetEnd();

private:
    void Report(int id, ControlNotification notification);

    bool m_created = false;
    bool m_ended = false;
    int m_result = 0;
};

} // namespace toolkit
