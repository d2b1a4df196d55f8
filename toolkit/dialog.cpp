/*
 * Turns the signals of Qt widgets in a dialog box into events for one handler, and lets that
 * handler reach the widgets by number. AttachControl wires a control so that its signals pass
 * through Report to Dispatch, while the text, check and focus methods look the control up again
 * with FindControl. A close request is only another event; the dialog ends when EndDialog records
 * the result and closes the box.
 */
#include "toolkit/dialog.h"

#include "toolkit/label_buddies.h"
#include "toolkit/modal_host.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <functional>

namespace toolkit
{
namespace
{

// Escape and the close button ask the handler instead of ending the dialog.
class DialogBox : public QDialog
{
public:
    explicit DialogBox(QWidget* parent) : QDialog(parent) {}
    std::function<void()> onCloseRequest;

    // Since the base reject() is not called, the box stays open until EndDialog closes it with
    // done().
    void reject() override
    {
        if (onCloseRequest)
            onCloseRequest();
    }
};

QWidget* ParentWidget(Window* parent)
{
    if (parent == nullptr)
        parent = DefaultBoxParent();
    // A parent that is no longer valid counts as none, which leaves the box without a parent
    // widget.
    return IsValidWindow(parent) ? parent->Widget() : nullptr;
}

} // namespace

Dialog::Dialog(const std::string& title, EventHandler handler, Window* parent)
    : Window(new DialogBox(ParentWidget(parent)), std::move(handler))
{
    static_cast<DialogBox*>(Box())->onCloseRequest = [this] { Dispatch(MakeCloseEvent()); };
    SetTitle(title);
}

QDialog* Dialog::Box() const
{
    return static_cast<QDialog*>(Widget());
}

QWidget* Dialog::AttachControl(int id, QWidget* control)
{
    // Id 12 becomes the object name "12", the key FindControl searches for.
    control->setObjectName(QString::number(id));
    if (auto* button = qobject_cast<QAbstractButton*>(control))
    {
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, id] { Report(id, ControlNotification::Clicked); });
    }
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
    {
        // textEdited fires for the user's typing but not for setText, so SetControlText on a line
        // edit causes no TextChanged event.
        QObject::connect(edit, &QLineEdit::textEdited, this,
                         [this, id] { Report(id, ControlNotification::TextChanged); });
    }
    else if (auto* combo = qobject_cast<QComboBox*>(control))
    {
        // currentIndexChanged also fires when code changes the index, whereas activated needs a
        // user's choice and fires even if the same item is picked again.
        QObject::connect(combo, &QComboBox::currentIndexChanged, this,
                         [this, id] { Report(id, ControlNotification::Selected); });
        QObject::connect(combo, &QComboBox::activated, this,
                         [this, id] { Report(id, ControlNotification::Activated); });
    }
    else if (auto* list = qobject_cast<QListWidget*>(control))
    {
        QObject::connect(list, &QListWidget::itemSelectionChanged, this,
                         [this, id] { Report(id, ControlNotification::Selected); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, this,
                         [this, id] { Report(id, ControlNotification::Activated); });
    }
    return control;
}

QWidget* Dialog::FindControl(int id) const
{
    // The search covers the box's descendants, so an attached control is found only after it has
    // been placed in the dialog.
    return Box()->findChild<QWidget*>(QString::number(id));
}

std::string Dialog::ControlText(int id) const
{
    QWidget* control = FindControl(id);
    // Stays empty when the control is missing or of another kind, because qobject_cast gives null
    // for both.
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        text = combo->currentText();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        text = rich->toPlainText();
    return text.toStdString();
}

// A combo box that is not editable fails its condition, matches no later cast and ends in false,
// so its text is left alone.
bool Dialog::SetControlText(int id, const std::string& text)
{
    QWidget* control = FindControl(id);
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable())
        combo->setEditText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(value);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setPlainText(value);
    else
        return false;
    return true;
}

bool Dialog::EnableControl(int id, bool enabled)
{
    QWidget* control = FindControl(id);
    if (control == nullptr)
        return false;
    control->setEnabled(enabled);
    return true;
}

bool Dialog::CheckControl(int id, bool checked)
{
    auto* button = FindControlAs<QAbstractButton>(id);
    if (button == nullptr || !button->isCheckable())
        return false;
    // setChecked does not emit clicked, so no Clicked event results.
    button->setChecked(checked);
    return true;
}

bool Dialog::IsControlChecked(int id) const
{
    const auto* button = FindControlAs<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

bool Dialog::FocusControl(int id)
{
    QWidget* control = FindControl(id);
    if (control == nullptr)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

void Dialog::SendCreate()
{
    if (m_created)
        return;
    // Set before dispatching, so a handler that calls SendCreate again does not get a second
    // create event.
    m_created = true;
    Dispatch(MakeCreateEvent());
    // After the create event, which may still add or relabel controls.
    AssignLabelBuddies(Box());
}

void Dialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    // A box not on screen has nothing to close; the end is then recorded only in m_ended and
    // m_result, for the code running the dialog to check.
    if (Box()->isVisible())
        Box()->done(result);
}

// Leaves m_created alone, so a later run does not send the create event again.
void Dialog::ResetEnd()
{
    m_ended = false;
    m_result = 0;
}

void Dialog::Report(int id, ControlNotification notification)
{
    Dispatch(MakeControlEvent(id, notification));
}

} // namespace toolkit
