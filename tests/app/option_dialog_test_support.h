#pragma once

// What the option dialog tests share: a fixture that puts the analysis option table back to its
// start values and runs a settings dialog by its number through the recording modal host, and
// the hands that press, tick, type and choose in the running dialog by control id.

#include "app/gxe_option_dialogs.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"
#include "toolkit/label_buddies.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testsupport
{

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// The dialog shown as the user sees it, and the texts of its visible labels, buttons and
// drop-down lists (every item) and the texts the dialog put in its fields that do not fit their
// control at the default font: each text's width from the control's font against the room the
// control has, from the widgets.
inline std::vector<std::string> TextsCutOff(toolkit::Dialog& dialog)
{
    QDialog* box = dialog.Box();
    box->show();
    testsupport::WaitUntil([&] { return box->isVisible(); });
    std::vector<std::string> cut;
    const auto report = [&](const QWidget* control, const QString& text)
    {
        cut.push_back(dialog.Title() + ": " + text.toStdString() + " (" + control->metaObject()->className() +
                      ")");
    };
    const auto plain = [](QString text)
    {
        text.replace("&&", "\x01");
        text.remove('&');
        text.replace("\x01", "&");
        return text;
    };
    for (QWidget* widget : box->findChildren<QWidget*>())
    {
        if (!widget->isVisibleTo(box))
            continue;
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<QLabel*>(widget))
        {
            if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            for (const QString& line : plain(label->text()).split('\n'))
                if (metrics.horizontalAdvance(line) > label->contentsRect().width())
                    report(label, line);
        }
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        {
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                report(button, plain(button->text()));
        }
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
        {
            // The width the combo asks for to show that item alone, by Qt's own measure.
            QComboBox alone;
            alone.setFont(combo->font());
            alone.setEditable(combo->isEditable());
            for (int i = 0; i < combo->count(); ++i)
            {
                alone.clear();
                alone.addItem(combo->itemText(i));
                if (alone.sizeHint().width() > combo->width())
                    report(combo, combo->itemText(i));
            }
        }
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        {
            // The field's frame and the two pixels Qt keeps either side of the text.
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
            const int room = edit->contentsRect().width() - 2 * frame - 4;
            if (!edit->text().isEmpty() && metrics.horizontalAdvance(edit->text()) > room)
                report(edit, edit->text());
        }
    }
    return cut;
}

// The dialog shown as the user sees it, and the texts of its visible labels that do not stand by
// the control they name (their buddy): a label above its control whose text ends more than a
// layout gap above the control, or a label beside its control whose text is not level with it.
// Where the label draws its text follows from its alignment in its contents, from the widgets.
inline std::vector<std::string> LabelsAwayFromTheirControls(toolkit::Dialog& dialog)
{
    constexpr int kMostRoomAbove = 12;
    QDialog* box = dialog.Box();
    box->show();
    testsupport::WaitUntil([&] { return box->isVisible(); });
    std::vector<std::string> away;
    for (const QLabel* label : box->findChildren<QLabel*>())
    {
        const QWidget* control = label->buddy();
        if (control == nullptr || !label->isVisibleTo(box) || !control->isVisibleTo(box) ||
            label->wordWrap() || label->text().isEmpty())
            continue;
        const QRect contents(label->mapTo(box, label->contentsRect().topLeft()),
                             label->contentsRect().size());
        const QRect controlRect(control->mapTo(box, QPoint(0, 0)), control->size());
        const int textHeight =
            QFontMetrics(label->font()).height() * static_cast<int>(label->text().count('\n') + 1);
        int textTop = contents.top() + (contents.height() - textHeight) / 2;
        if (label->alignment() & Qt::AlignTop)
            textTop = contents.top();
        else if (label->alignment() & Qt::AlignBottom)
            textTop = contents.bottom() + 1 - textHeight;
        const int textBottom = textTop + textHeight;
        const int middle = textTop + textHeight / 2;
        const bool below = controlRect.top() >= contents.bottom();
        const int gap = controlRect.top() - textBottom;
        if (below ? gap > kMostRoomAbove : middle < controlRect.top() || middle > controlRect.bottom())
            away.push_back(dialog.Title() + ": " + label->text().toStdString() +
                           (below ? " (" + std::to_string(gap) + " px above its control)"
                                  : " (not level with its control)"));
    }
    return away;
}

// The dialog's title and the texts of its labels that show their "&" as it is: a mnemonic with
// no buddy for it to reach, or a buddy outside the dialog.
inline std::vector<std::string> LabelsShowingAmpersand(const toolkit::Dialog& dialog)
{
    std::vector<std::string> found;
    for (const QLabel* label : dialog.Box()->findChildren<QLabel*>())
        if (toolkit::HasMnemonic(label->text()) &&
            (label->buddy() == nullptr || !dialog.Box()->isAncestorOf(label->buddy())))
            found.push_back(dialog.Title() + ": " + label->text().toStdString());
    return found;
}

inline void Press(toolkit::Dialog& dialog, int id)
{
    auto* button = dialog.FindControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

inline void Tick(toolkit::Dialog& dialog, int id, bool on)
{
    auto* button = dialog.FindControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no check box " << id;
    if (button->isChecked() != on)
        button->click();
}

inline void Type(toolkit::Dialog& dialog, int id, const std::string& text)
{
    ASSERT_NE(dialog.FindControlAs<QLineEdit>(id), nullptr) << "no field " << id;
    dialog.SetControlText(id, text);
}

inline void Choose(toolkit::Dialog& dialog, int listId, int position)
{
    auto* list = dialog.FindControlAs<QComboBox>(listId);
    ASSERT_NE(list, nullptr) << "no list " << listId;
    list->setCurrentIndex(position);
}

// The ids of the dialog's check boxes (checkable buttons that are not radio buttons).
inline std::vector<int> CheckBoxIds(const toolkit::Dialog& dialog)
{
    std::vector<int> ids;
    for (QAbstractButton* button : dialog.Box()->findChildren<QAbstractButton*>())
    {
        if (button->isCheckable() && qobject_cast<QRadioButton*>(button) == nullptr)
            ids.push_back(button->objectName().toInt());
    }
    return ids;
}

// Changes every check box, radio button, field and list of the running dialog.
inline void ChangeEveryControl(toolkit::Dialog& dialog)
{
    for (QAbstractButton* button : dialog.Box()->findChildren<QAbstractButton*>())
    {
        const int id = button->objectName().toInt();
        if (id == kOk || id == kCancel || !button->isCheckable())
            continue;
        if (qobject_cast<QRadioButton*>(button) == nullptr || !button->isChecked())
            button->click();
    }
    for (QLineEdit* field : dialog.Box()->findChildren<QLineEdit*>())
        field->setText("7");
    for (QComboBox* list : dialog.Box()->findChildren<QComboBox*>())
        list->setCurrentIndex(list->count() > 1 ? (list->currentIndex() + 1) % list->count() : -1);
}

class OptionDialogTest : public testing::Test
{
protected:
    void SetUp() override { InitAnalysisOptions(); }
    void TearDown() override { DeleteCurrentProject(); }

    // Runs the settings dialog with the steps; the steps see the running dialog. Steps that do
    // not end the dialog leave it cancelled.
    bool Run(int dialogId, std::function<void(toolkit::Dialog&)> steps)
    {
        host.QueueDialog(
            [steps](toolkit::Dialog& running)
            {
                steps(running);
                return running.HasEnded() ? running.Result() : kCancel;
            });
        return ShowAnalysisSettingsDialog(dialogId);
    }

    RecordingModalHost host;
};

} // namespace testsupport
