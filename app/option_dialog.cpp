/*
 * Builds a modal dialog from a list of row descriptions and runs it with callbacks supplied by the
 * caller. The row functions fill OptionControl records, LayOut turns them into Qt widgets attached
 * to the dialog under their ids, and RunOptionDialog routes events to the open, accept and changed
 * callbacks until the dialog ends. The ids are the link between all parts: callbacks and the list
 * helpers at the end find their controls by them.
 */
#include "app/option_dialog.h"

#include "toolkit/dialog.h"
#include "toolkit/event.h"
#include "toolkit/modal_host.h"
#include "toolkit/window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

OptionControl CheckRow(int id, std::string caption)
{
    OptionControl row;
    row.kind = OptionControl::Kind::Check;
    row.id = id;
    row.caption = std::move(caption);
    return row;
}

OptionControl EditRow(int id, std::string label, int labelId)
{
    OptionControl row;
    row.kind = OptionControl::Kind::Edit;
    row.id = id;
    row.caption = std::move(label);
    // A label id of 0 means the label is not attached to the dialog, so it cannot be found by id
    // later.
    row.labelId = labelId;
    return row;
}

OptionControl ListRow(int id, std::string label, std::vector<std::string> items)
{
    OptionControl row;
    row.kind = OptionControl::Kind::List;
    row.id = id;
    row.caption = std::move(label);
    row.items = std::move(items);
    return row;
}

OptionControl RadioPairRow(std::string group, int firstId, std::string first, int secondId,
                           std::string second)
{
    OptionControl row;
    row.kind = OptionControl::Kind::RadioPair;
    // The first button uses the row's ordinary id; only the second needs a field of its own.
    row.id = firstId;
    row.caption = std::move(group);
    row.secondId = secondId;
    row.firstCaption = std::move(first);
    row.secondCaption = std::move(second);
    return row;
}

OptionControl TextRow(std::string text)
{
    // The id stays 0 and LayOut does not attach the label, so this text cannot be changed through
    // the dialog's ids.
    OptionControl row;
    row.kind = OptionControl::Kind::Text;
    row.caption = std::move(text);
    return row;
}

OptionControl ButtonRow(int id, std::string caption)
{
    OptionControl row;
    row.kind = OptionControl::Kind::Button;
    row.id = id;
    row.caption = std::move(caption);
    return row;
}

OptionControl SeparatorRow(int id)
{
    OptionControl row;
    row.kind = OptionControl::Kind::Separator;
    row.id = id;
    return row;
}

namespace
{

QString Caption(const std::string& text)
{
    // fromStdString reads the bytes as UTF-8, so captions and list entries must be in that
    // encoding.
    return QString::fromStdString(text);
}

// Adds the rows from top to bottom in the order of the list, then the OK and Cancel line. The
// layouts make the widgets children of the dialog's box or of a group inside it, and Qt deletes
// children with their parent, so nothing is deleted here.
void LayOut(toolkit::Dialog& dialog, const std::vector<OptionControl>& controls)
{
    auto* layout = new QVBoxLayout(dialog.Box());
    for (const OptionControl& row : controls)
    {
        switch (row.kind)
        {
        case OptionControl::Kind::Check:
            layout->addWidget(dialog.AttachControl(row.id, new QCheckBox(Caption(row.caption))));
            break;
        case OptionControl::Kind::Edit:
        case OptionControl::Kind::List:
        {
            auto* line = new QHBoxLayout;
            auto* label = new QLabel(Caption(row.caption));
            QWidget* field = nullptr;
            if (row.kind == OptionControl::Kind::Edit)
            {
                field = new QLineEdit;
            }
            else
            {
                auto* list = new QComboBox;
                // The entries go in before the list is attached below. Qt makes the first entry
                // added to an empty combo box current, so a filled list starts at position 0 until
                // the open callback selects another.
                for (const std::string& item : row.items)
                    list->addItem(Caption(item));
                field = list;
            }
            // As the label's buddy, the field takes the focus when the user presses a shortcut
            // marked with "&" in the caption.
            label->setBuddy(field);
            if (row.labelId != 0)
                dialog.AttachControl(row.labelId, label);
            line->addWidget(label);
            line->addWidget(dialog.AttachControl(row.id, field));
            layout->addLayout(line);
            break;
        }
        case OptionControl::Kind::RadioPair:
        {
            // Each pair has a group of its own, so the pairs of one dialog are exclusive apart.
            auto* group = new QGroupBox(Caption(row.caption));
            // The buttons become children of the group box, and Qt makes radio buttons with the
            // same parent exclude each other.
            auto* inner = new QVBoxLayout(group);
            inner->addWidget(dialog.AttachControl(row.id, new QRadioButton(Caption(row.firstCaption))));
            inner->addWidget(
                dialog.AttachControl(row.secondId, new QRadioButton(Caption(row.secondCaption))));
            layout->addWidget(group);
            break;
        }
        case OptionControl::Kind::Text:
            layout->addWidget(new QLabel(Caption(row.caption)));
            break;
        case OptionControl::Kind::Button:
        {
            auto* line = new QHBoxLayout;
            auto* button = new QPushButton(Caption(row.caption));
            // Enter in the dialog presses OK, never this button.
            button->setAutoDefault(false);
            line->addWidget(dialog.AttachControl(row.id, button));
            // The stretch after the button keeps it at its natural width on the left; in the OK
            // and Cancel line the stretch comes first and pushes the buttons to the right.
            line->addStretch();
            layout->addLayout(line);
            break;
        }
        case OptionControl::Kind::Separator:
        {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setFixedHeight(2);
            layout->addWidget(dialog.AttachControl(row.id, separator));
            break;
        }
        }
    }
    // Every dialog gets these two buttons with ids 1 and 2, so no row may use those ids: its
    // events would be taken for OK or Cancel.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    buttons->addWidget(dialog.AttachControl(kOptionOkButton, ok));
    buttons->addWidget(dialog.AttachControl(kOptionCancelButton, new QPushButton("Cancel")));
    layout->addLayout(buttons);
}

} // namespace

bool RunOptionDialog(const OptionDialogDefinition& definition, toolkit::Window* parent)
{
    // The definition is captured by reference, which holds because the dialog is run and destroyed
    // before this function returns.
    auto handler = [&definition](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        // The cast relies on this handler being given only to the Dialog created below.
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Create:
            // Each callback may be left empty. Calling an empty std::function throws, so all three
            // are tested before use.
            if (definition.open)
                definition.open(dialog);
            return 0;
        case toolkit::EventType::Close:
            // The close button ends with the same code as Cancel, so the caller cannot tell them
            // apart and accept is not run.
            dialog.EndDialog(kOptionCancelButton);
            return 0;
        case toolkit::EventType::Control:
            if (event.controlId == kOptionOkButton)
            {
                // Without an accept callback OK simply ends the dialog. When accept returns false,
                // EndDialog is not called and the user can correct the controls.
                if (!definition.accept || definition.accept(dialog))
                    dialog.EndDialog(kOptionOkButton);
            }
            else if (event.controlId == kOptionCancelButton)
            {
                dialog.EndDialog(kOptionCancelButton);
            }
            else if (definition.changed)
            {
                definition.changed(dialog, event.controlId);
            }
            return 0;
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog(definition.title, handler, parent);
    // The controls have to exist before the dialog runs, since the callbacks look them up by id.
    LayOut(*dialog, definition.controls);
    // The result is the code passed to EndDialog. It is kept in a local because the dialog is
    // destroyed before the comparison.
    const int result = toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return result == kOptionOkButton;
}

void SelectRadioPair(toolkit::Dialog& dialog, int firstId, int secondId, bool first)
{
    // With first false, secondId is checked and firstId cleared. Checking comes first because Qt
    // does not let the checked button of an exclusive group be cleared directly.
    dialog.CheckControl(first ? firstId : secondId, true);
    dialog.CheckControl(first ? secondId : firstId, false);
}

int ListPosition(const toolkit::Dialog& dialog, int listId)
{
    const auto* list = dialog.FindControlAs<QComboBox>(listId);
    // A result of -1 covers both a list with no current entry and an id that is not a combo box in
    // this dialog, so callers must test it before using it as an index.
    return list != nullptr ? list->currentIndex() : -1;
}

void SelectListPosition(toolkit::Dialog& dialog, int listId, int position)
{
    // A position outside the list clears the selection: with three entries, 0 to 2 select and 3
    // gives -1.
    if (auto* list = dialog.FindControlAs<QComboBox>(listId))
        list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

void FillList(toolkit::Dialog& dialog, int listId, const std::vector<std::string>& items)
{
    auto* list = dialog.FindControlAs<QComboBox>(listId);
    if (list == nullptr)
        return;
    // The old selection goes with the old entries, and the first new entry becomes current, so a
    // caller that wants another one must select it after filling.
    list->clear();
    for (const std::string& item : items)
        list->addItem(Caption(item));
}

void SelectListText(toolkit::Dialog& dialog, int listId, const std::string& text)
{
    auto* list = dialog.FindControlAs<QComboBox>(listId);
    if (list == nullptr)
        return;
    // The whole text must match, including case: "mean" does not find "Mean" and falls back to the
    // first entry. If an entry occurs twice, the earlier one is selected.
    const int position = list->findText(Caption(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An empty list has no first entry to fall back on, so its position becomes -1.
    list->setCurrentIndex(position >= 0 ? position : (list->count() > 0 ? 0 : -1));
}
