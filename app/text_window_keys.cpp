/*
 * Filters the key presses of a text window's control and routes its mouse, selection and focus
 * events to the record that owns it. InstallTextWindowKeys ties four callbacks to one TextWindow.
 * OnKeyPress asks IsSwallowedTextWindowKey first, then looks at Insert, Delete and Escape pressed
 * without modifiers; true means the key is dealt with here.
 */
#include "app/text_window_keys.h"

#include "app/app_state.h"
#include "app/main_frame_hook.h"
#include "app/text_windows.h"
#include "toolkit/text_control.h"
#include "toolkit/window.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace
{

constexpr int kModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool OnKeyPress(TextWindow& record, int key, int modifiers)
{
    // The mask drops Qt's keypad flag, so Insert or Delete on the numeric keypad still counts as
    // unmodified.
    const int held = modifiers & kModifierMask;
    if (IsSwallowedTextWindowKey(key, held))
        return true;
    if (key == Qt::Key_Insert && held == 0)
    {
        ShowCaretPosition(record.window);
        return false;
    }
    if (key == Qt::Key_Delete && held == 0 && record.kind == kOutputWindow && record.readOnly)
    {
        record.edit->DeleteForward();
        return true;
    }
    if (key == Qt::Key_Escape && held == 0)
    {
        int start = 0;
        int end = 0;
        record.edit->Selection(start, end);
        // A selection from 5 to 9 becomes a bare caret at 9.
        record.edit->SetSelection(end, end);
        return true;
    }
    return false;
}

} // namespace

bool IsSwallowedTextWindowKey(int key, int modifiers)
{
    const int held = modifiers & kModifierMask;
    const bool ctrl = (held & Qt::ControlModifier) != 0;
    const bool shift = (held & Qt::ShiftModifier) != 0;
    const bool alt = (held & Qt::AltModifier) != 0;
    // Alt outranks the other modifiers: Ctrl+Alt+V is not swallowed although Ctrl+V is.
    if (alt)
        return false;
    if (ctrl && !shift)
    {
        switch (key)
        {
        case Qt::Key_V:
        case Qt::Key_X:
        case Qt::Key_Z:
        case Qt::Key_Y:
        case Qt::Key_E:
        case Qt::Key_L:
        case Qt::Key_M:
        case Qt::Key_R:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
        }
    }
    if (ctrl && shift)
        return key == Qt::Key_V || key == Qt::Key_L || key == Qt::Key_Z || key == Qt::Key_Backtab;
    if (shift)
        return key == Qt::Key_Insert || key == Qt::Key_Delete;
    return false;
}

void InstallTextWindowKeys(TextWindow& record)
{
    // The hooks keep this bare address, so the record must stay in place for as long as its
    // control can call them.
    TextWindow* target = &record;
    toolkit::TextControlHooks hooks;
    hooks.keyPress = [target](int key, int modifiers, const std::string&)
    { return OnKeyPress(*target, key, modifiers); };
    hooks.contextMenu = [target](int x, int y) { ShowCopyMenu(*target, x, y); };
    hooks.selectionChanged = [target]
    {
        if (GetActiveWindowRecord().window == target->window)
            UpdateCaretStatus(target->window);
    };
    hooks.focusGained = [target]
    {
        // TextWindowEventHandler sets closing before it destroys the page; focus arriving after
        // that must not make the dying window the active document.
        if (target->closing)
            return;
        SetActiveDocument(target->window, nullptr, kWindowText);
        UpdateCaretStatus(target->window);
    };
    record.edit->SetHooks(std::move(hooks));
}
