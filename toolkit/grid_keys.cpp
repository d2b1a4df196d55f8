#include "toolkit/grid_editing.h"
#include "toolkit/grid_input.h"
#include "toolkit/grid_model.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

// The keys of a list and of its cell editor: Key and CellCharacter events, and the scroll lock.

namespace toolkit
{

namespace
{

bool g_scroll_lock = false;

// The key code of a key press: a navigation or function key's code, else the character
// (Latin-1, 1 to 254); 0 for keys without one.
int Key_Code(const QKeyEvent* key)
{
    const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
    switch (key->key())
    {
    case Qt::Key_Backspace:
        return kGridKeyBackspace;
    case Qt::Key_Tab:
        return kGridKeyTab;
    case Qt::Key_Backtab:
        return kGridKeyBackTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kGridKeyEnter;
    case Qt::Key_Escape:
        return kGridKeyEscape;
    case Qt::Key_Delete:
        return kGridKeyDelete;
    case Qt::Key_Up:
        return kGridKeyUp;
    case Qt::Key_Down:
        return kGridKeyDown;
    case Qt::Key_Right:
        return control ? kGridKeyWordRight : kGridKeyRight;
    case Qt::Key_Left:
        return control ? kGridKeyWordLeft : kGridKeyLeft;
    case Qt::Key_PageUp:
        return kGridKeyPageUp;
    case Qt::Key_PageDown:
        return kGridKeyPageDown;
    case Qt::Key_Home:
        return control ? kGridKeyFirstRow : kGridKeyLineStart;
    case Qt::Key_End:
        return control ? kGridKeyLastRow : kGridKeyLineEnd;
    default:
        break;
    }
    if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12)
        return kGridKeyFunction + 1 + (key->key() - Qt::Key_F1);
    const QString text = key->text();
    if (text.size() == 1 && text[0].unicode() >= 1 && text[0].unicode() <= 254)
        return text[0].unicode();
    if (control && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return 'a' + (key->key() - Qt::Key_A);
    return 0;
}

} // namespace

bool GridKeyFilter::Take(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride)
    {
        // The function keys belong to the grid while it has the focus (Control+F4 would
        // otherwise close the window, not the page).
        if (Key_Code(key) > kGridKeyFunction)
            key->accept();
        return false;
    }
    if (key->key() == Qt::Key_ScrollLock)
    {
        g_scroll_lock = !g_scroll_lock;
        return true;
    }
    const int code = Key_Code(key);
    if (code == 0)
        return false;
    GridEvent press;
    press.list = m_list;
    press.shift = (key->modifiers() & Qt::ShiftModifier) != 0;
    press.control = (key->modifiers() & Qt::ControlModifier) != 0;
    press.row = m_list->FocusRow();
    press.column = m_list->FocusColumn();
    press.character = code;
    if (!m_editor || !m_list->m_keyInView)
    {
        press.type = GridEventType::Key;
        QPointer<QObject> alive(watched);
        m_list->Interface().Deliver(press);
        if (press.refused || !alive)
            return true;
    }
    if (!m_editor)
    {
        // The view handles the key now; when it opens the editor and hands the key on, the
        // editor takes it as typed, without a second Key event.
        // The list may go while the view runs the key: its model outlives it as a witness.
        QPointer<GridModel> model(m_list->m_model);
        m_list->m_keyInView = true;
        // Straight to the view: its filters ran, and Qt passes an ignored key to the parent.
        watched->event(event);
        if (model && !model->Forgotten())
            m_list->m_keyInView = false;
        return true;
    }
    GridEvent typed = press;
    typed.type = GridEventType::CellCharacter;
    typed.refused = false;
    QPointer<QObject> alive(watched);
    m_list->Interface().Deliver(typed);
    if (typed.refused || !alive)
        return true;
    if (typed.character != code && typed.character >= 32 && typed.character <= 254)
    {
        if (auto* line = qobject_cast<QLineEdit*>(watched))
            line->insert(QString(QChar(typed.character)));
        return true;
    }
    return false;
}

bool GridKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    return Take(watched, event) || QObject::eventFilter(watched, event);
}

bool Filter_Grid_Key(GridList* list, bool editor, QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    GridKeyFilter filter(list, editor, nullptr);
    return filter.Take(watched, event);
}

bool GridScrollLock()
{
    return g_scroll_lock;
}

void SetGridScrollLock(bool on)
{
    g_scroll_lock = on;
}

} // namespace toolkit
