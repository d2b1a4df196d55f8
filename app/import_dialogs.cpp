/*
 * Builds the three pages of the Excel import wizard as modal dialogs and lets the user edit the
 * wizard's selection through them. Each page function creates a dialog, attaches its controls
 * under ids, hands its event handler to the dialog and blocks in RunPage until the page ends. The
 * handler fills the controls on the Create event and reacts to Control events by id. Edits go into
 * wizard.selection, and the button that ended the page goes into wizard.result through End,
 * because the modal result is discarded. The page functions are reached through ShowImportPage,
 * which InstallImportDialogs registers with the import code.
 */
#include "app/import_dialogs.h"

#include "app/app_state.h"
#include "app/message_boxes.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/import_wizard.h"
#include "sheet/model/registry/book_list.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>
#include <string>

namespace
{

// Applied twice to the range text: as the edit's maximum length in characters, and in
// ReadRangeText as a cut of the std::string in bytes.
constexpr int kRangeTextLength = 80;

// The id given to AttachControl is the one the page's handler later sees as event.controlId, so a
// button needs both calls: one to be heard, one to be placed. The row may be any box layout; the
// column page passes a vertical one for its arrow buttons.
QPushButton* AddButton(toolkit::Dialog& dialog, QBoxLayout& row, int id, const char* text)
{
    auto* button = new QPushButton(text);
    dialog.AttachControl(id, button);
    row.addWidget(button);
    return button;
}

// Cancel, Back, Next (unless the page has none) and Finish along the bottom.
void AddPageButtons(toolkit::Dialog& dialog, QBoxLayout& layout, bool next)
{
    auto* row = new QHBoxLayout;
    // The stretch takes up the spare width on the left, which keeps the buttons at the right edge.
    row->addStretch(1);
    AddButton(dialog, *row, kImportCancel, "Cancel");
    AddButton(dialog, *row, kImportBack, "< &Back");
    // Next is the only button made the default here, so a page without Next gets no explicit
    // default button.
    if (next)
        AddButton(dialog, *row, kImportNext, "&Next >")->setDefault(true);
    AddButton(dialog, *row, kImportFinish, "&Finish");
    layout.addLayout(row);
}

// Stores the result before the dialog ends. The page functions ignore what RunPage returns, so
// wizard.result is how the button gets out, and the column page also reads it when it opens.
void End(toolkit::Dialog& dialog, Excel_Import_Wizard& wizard, int32_t result)
{
    wizard.result = result;
    dialog.EndDialog(result);
}

// Used from Create when the wizard lacks the data a page needs. The box is shown over the dialog
// first, and then the page is ended before any control has been filled.
void Refuse(toolkit::Dialog& dialog)
{
    ShowMessage("Internal import error.", kMessageError, &dialog);
    dialog.EndDialog(IMPORT_CANCEL);
}

// Takes over the dialog: the pointer must not be used after this call. The result is copied out
// first because the window is destroyed before returning.
int RunPage(toolkit::Dialog* dialog)
{
    const int result = toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return result;
}

// ---- the worksheet page ----

bool ShowWorksheetPage(Excel_Import_Wizard& wizard)
{
    // The wizard is captured by reference, which works because the page runs modally and the
    // function does not return before the dialog has ended. The handler returns 0 for the event
    // types it deals with and 1 for those it leaves alone.
    auto handler = [&wizard](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        Excel_Import_Selection* selection = wizard.selection;
        switch (event.type)
        {
        case toolkit::EventType::Create:
        {
            if (!selection)
            {
                Refuse(dialog);
                return 0;
            }
            auto* list = dialog.FindControlAs<QListWidget>(kImportSheetList);
            // Filling the list and setting its row would otherwise emit change signals, and the
            // kImportSheetList case below would take them for a choice by the user.
            const QSignalBlocker quiet(list);
            for (const std::string& line : Worksheet_Page_Lines(*selection))
                list->addItem(QString::fromStdString(line));
            // The remembered row may not fit this list: with 3 lines, chosen 7 selects row 2 and
            // chosen -1 selects row 0. An empty list must be skipped, because std::clamp with an
            // upper bound of -1 below its lower bound of 0 is undefined.
            if (list->count() > 0)
                list->setCurrentRow(std::clamp(selection->chosen, 0, list->count() - 1));
            selection->chosen_list_size = 0;
            selection->keep_empty_columns = 1;
            return 0;
        }
        case toolkit::EventType::Close:
            // Closing the window counts as Cancel, including the reset of the target book.
            Set_Target_Book(nullptr);
            End(dialog, wizard, IMPORT_CANCEL);
            return 0;
        case toolkit::EventType::Control:
            if (!selection)
                return 0;
            switch (event.controlId)
            {
            case kImportSheetList:
            {
                const int row = dialog.FindControlAs<QListWidget>(kImportSheetList)->currentRow();
                // Worksheets and named ranges share one row index: 3 worksheets and 2 named ranges
                // accept rows 0 to 4. currentRow is -1 when no line is current, and then the
                // earlier choice stays.
                if (row >= 0 && row < selection->worksheet_count + selection->named_range_count)
                    selection->chosen = row;
                break;
            }
            case kImportNext:
                selection->chosen_list_size = 0;
                Set_Target_Book(nullptr); // the new Sheet goes into a new Book
                End(dialog, wizard, IMPORT_NEXT);
                break;
            case kImportBack:
                // Back is the one exit through End on this page that leaves the target book as it
                // was.
                End(dialog, wizard, IMPORT_BACK);
                break;
            case kImportFinish:
                // Finishing here bypasses the column page, so a column choice left over from an
                // earlier visit must not be applied.
                selection->use_column_choice = 0;
                selection->chosen_list_size = 0;
                Set_Target_Book(nullptr);
                End(dialog, wizard, IMPORT_FINISH);
                break;
            case kImportCancel:
                Set_Target_Book(nullptr);
                End(dialog, wizard, IMPORT_CANCEL);
                break;
            default:
                break;
            }
            return 0;
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Select Worksheet to Import", handler, GetMainWindow());
    auto* layout = new QVBoxLayout(dialog->Box());
    layout->addWidget(new QLabel("Select the worksheet or named range to import:"));
    auto* list = new QListWidget;
    // Controls have to be attached before RunPage, since the Create handler looks them up by id.
    dialog->AttachControl(kImportSheetList, list);
    layout->addWidget(list);
    auto* hint = new QLabel("Worksheets are prefixed with 'S:' and named ranges are prefixed with 'R:'.");
    hint->setWordWrap(true);
    layout->addWidget(hint);
    AddPageButtons(*dialog, *layout, true);
    RunPage(dialog);
    // True whichever button ended the page; the caller finds the button in wizard.result.
    return true;
}

// ---- the cell-range page ----

struct CellPageState
{
    // The range the page currently stands for. Create, the radio buttons and the range text change
    // it, but it reaches the selection only through leave.
    Import_Range range;
};

// Replaces the whole preview with the text of the given range. Only a carriage return directly
// before a line feed is dropped: "A\r\nB" becomes "A\nB", while a lone carriage return is kept.
void FillPreview(toolkit::Dialog& dialog, const Excel_Import_Wizard& wizard, const Import_Range& range)
{
    auto* preview = dialog.FindControlAs<QPlainTextEdit>(kImportPreview);
    std::string text = Cell_Preview_Text(wizard, range);
    // The edit control shows lines; its own line ends are line feeds.
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    preview->setPlainText(QString::fromStdString(lines));
    // Puts the view back at the first cells, so a new range is not shown scrolled to some later
    // place.
    preview->moveCursor(QTextCursor::Start);
    preview->ensureCursorVisible();
}

// Resets the range to the whole data area before parsing. While the text cannot be read, for
// instance half typed, state.range therefore covers all data, and leaving the page at that moment
// keeps that range.
void ReadRangeText(toolkit::Dialog& dialog, Excel_Import_Wizard& wizard, CellPageState& state)
{
    state.range = Wizard_Data_Bounds(wizard);
    dialog.FindControlAs<QPlainTextEdit>(kImportPreview)->clear();
    const std::string text = dialog.ControlText(kImportRangeText).substr(0, kRangeTextLength);
    // Parsed into a separate variable so that a failed parse cannot leave a half-written range in
    // the state.
    Import_Range parsed;
    if (!Parse_Wizard_Range(wizard, text, &parsed))
        return; // an unreadable range leaves the preview empty
    state.range = parsed;
    FillPreview(dialog, wizard, state.range);
}

bool ShowCellsPage(Excel_Import_Wizard& wizard)
{
    // Shared with the handler, which holds its own reference, so the state lives as long as the
    // handler does.
    auto state = std::make_shared<CellPageState>();
    auto handler = [&wizard, state](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        Excel_Import_Selection* selection = wizard.selection;
        switch (event.type)
        {
        case toolkit::EventType::Create:
        {
            if (!wizard.cells || !selection)
            {
                Refuse(dialog);
                return 0;
            }
            // The preview lines up its columns by character count and needs a fixed-width font.
            // The style hint lets Qt choose a similar typeface where Courier is not installed.
            QFont font("Courier", 10);
            font.setStyleHint(QFont::TypeWriter);
            dialog.FindControl(kImportPreview)->setFont(font);
            state->range = Clamp_Import_Range(
                wizard,
                {selection->first_column, selection->first_row, selection->last_column, selection->last_row},
                false);
            // The selection stores only a range, not which radio button was used, so the button is
            // worked out from it: a range equal to the data bounds means all cells, and anything
            // else is shown as range text.
            if (state->range == Wizard_Data_Bounds(wizard))
                dialog.CheckControl(kImportAllCells, true);
            else
            {
                dialog.CheckControl(kImportCellRange, true);
                char text[48];
                Format_Cell_Range(text, state->range.first_column, state->range.first_row,
                                  state->range.last_column, state->range.last_row);
                auto* edit = dialog.FindControlAs<QLineEdit>(kImportRangeText);
                // Without this, setting the text would count as typing and send the range through
                // ReadRangeText again.
                const QSignalBlocker quiet(edit);
                edit->setText(text);
                dialog.FocusControl(kImportRangeText);
            }
            FillPreview(dialog, wizard, state->range);
            return 0;
        }
        case toolkit::EventType::Close:
            End(dialog, wizard, IMPORT_CANCEL);
            return 0;
        case toolkit::EventType::Control:
        {
            if (!wizard.cells || !selection)
                return 0;
            // Back, Next and Finish all go through here, so the range is kept in the selection
            // even when going back and Create can show it again. Cancel and Close call End
            // directly and leave the selection's range as it was when the page opened.
            auto leave = [&](int32_t result)
            {
                const Import_Range kept = Clamp_Import_Range(wizard, state->range, true);
                selection->first_column = kept.first_column;
                selection->first_row = kept.first_row;
                selection->last_column = kept.last_column;
                selection->last_row = kept.last_row;
                if (result == IMPORT_FINISH)
                    selection->use_column_choice = 0;
                End(dialog, wizard, result);
            };
            switch (event.controlId)
            {
            // The range text stays in its edit, so switching back to the cell range can read it
            // again.
            case kImportAllCells:
                state->range = Wizard_Data_Bounds(wizard);
                FillPreview(dialog, wizard, state->range);
                break;
            case kImportCellRange:
                dialog.FocusControl(kImportRangeText);
                // With no text yet, the current range and preview stay until something is typed.
                if (!dialog.ControlText(kImportRangeText).empty())
                    ReadRangeText(dialog, wizard, *state);
                break;
            case kImportRangeText:
                // Typing a range chooses "Specify a cell range".
                dialog.CheckControl(kImportCellRange, true);
                ReadRangeText(dialog, wizard, *state);
                break;
            case kImportBack:
                leave(IMPORT_BACK);
                break;
            case kImportNext:
                leave(IMPORT_NEXT);
                break;
            case kImportFinish:
                leave(IMPORT_FINISH);
                break;
            case kImportCancel:
                End(dialog, wizard, IMPORT_CANCEL);
                break;
            default:
                break;
            }
            return 0;
        }
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Selects Cell to Import", handler, GetMainWindow());
    auto* layout = new QVBoxLayout(dialog->Box());
    layout->addWidget(new QLabel("&Preview of selected cells (truncated to 8 characters):"));
    auto* preview = new QPlainTextEdit;
    preview->setReadOnly(true);
    // Each row of cells must stay on one line, or the columns would no longer stand under each
    // other.
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    dialog->AttachControl(kImportPreview, preview);
    layout->addWidget(preview);
    auto* group = new QGroupBox("Select cells to import");
    auto* grid = new QGridLayout(group);
    auto* all = new QRadioButton("&All cells");
    dialog->AttachControl(kImportAllCells, all);
    grid->addWidget(all, 0, 0);
    auto* some = new QRadioButton("Specify a cell &range:");
    dialog->AttachControl(kImportCellRange, some);
    grid->addWidget(some, 1, 0);
    auto* text = new QLineEdit;
    text->setMaxLength(kRangeTextLength);
    dialog->AttachControl(kImportRangeText, text);
    grid->addWidget(text, 1, 1);
    grid->addWidget(new QLabel("(e.g. A2:AB50)"), 1, 2);
    layout->addWidget(group);
    AddPageButtons(*dialog, *layout, true);
    RunPage(dialog);
    return true;
}

// ---- the column page ----

struct ColumnPageState
{
    // Holds indexes into column_choice, in the order of the list rows. With included {0, 2}, row 1
    // of the include list stands for column_choice[2].
    Column_Lists lists;
};

// Rebuilds the index lists and both list widgets together. Call it after any change to the include
// flags, because the handlers translate rows to columns through state.lists and would otherwise
// hit the wrong column. The selected lines are lost in the rebuild.
void FillLists(toolkit::Dialog& dialog, const Excel_Import_Selection& selection, ColumnPageState& state)
{
    state.lists = Fill_Column_Lists(selection);
    auto* include = dialog.FindControlAs<QListWidget>(kImportIncludeList);
    auto* exclude = dialog.FindControlAs<QListWidget>(kImportSheetList);
    // Keeps the lists from reporting changes while they are only partly filled.
    const QSignalBlocker quiet_include(include);
    const QSignalBlocker quiet_exclude(exclude);
    include->clear();
    exclude->clear();
    for (int32_t entry : state.lists.included)
        include->addItem(QString::fromUtf8(selection.column_choice[entry].heading));
    for (int32_t entry : state.lists.excluded)
        exclude->addItem(QString::fromUtf8(selection.column_choice[entry].heading));
}

// Gives every selected line of the list (or every line of it) the include flag.
void SetSelectedLines(QListWidget* list, const std::vector<int32_t>& entries,
                      Excel_Import_Selection& selection, int16_t include)
{
    // Bounded by both the widget and the index list, so a row without an entry is never looked up.
    // Only flags change here and no line moves, so rows and entries still match for the whole
    // loop: with entries {1, 4, 5} and rows 0 and 2 selected, columns 1 and 5 are set. The caller
    // then refreshes the lists.
    for (int row = 0; row < list->count() && row < static_cast<int>(entries.size()); ++row)
        if (list->item(row)->isSelected())
            selection.column_choice[entries[static_cast<std::size_t>(row)]].include = include;
}

bool ShowColumnsPage(Excel_Import_Wizard& wizard)
{
    auto state = std::make_shared<ColumnPageState>();
    auto handler = [&wizard, state](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        Excel_Import_Selection* selection = wizard.selection;
        switch (event.type)
        {
        case toolkit::EventType::Create:
            if (!wizard.cells || !selection)
            {
                Refuse(dialog);
                return 0;
            }
            // This runs before the page's own End overwrites wizard.result, so the value is still
            // the one the wizard had when the page opened. The second argument is true only if
            // that was Back.
            if (!Build_Column_Choice(wizard, wizard.result == IMPORT_BACK))
            {
                dialog.EndDialog(IMPORT_CANCEL);
                return 0;
            }
            FillLists(dialog, *selection, *state);
            return 0;
        case toolkit::EventType::Close:
            End(dialog, wizard, IMPORT_CANCEL);
            return 0;
        case toolkit::EventType::Control:
        {
            // Without the array there is nothing to index, so control events are ignored, the page
            // buttons included.
            if (!selection || !selection->column_choice)
                return 0;
            auto* include = dialog.FindControlAs<QListWidget>(kImportIncludeList);
            auto* exclude = dialog.FindControlAs<QListWidget>(kImportSheetList);
            // Works on the flags of all columns directly, whatever is selected in the lists.
            auto all = [&](int16_t flag)
            {
                for (int32_t i = 0; i < selection->column_choice_count; ++i)
                    selection->column_choice[i].include = flag;
            };
            switch (event.controlId)
            {
            case kImportInclude:
                // The selection is read from the list the columns are leaving: Include looks at
                // the exclude list, and Exclude at the include list.
                SetSelectedLines(exclude, state->lists.excluded, *selection, 1);
                FillLists(dialog, *selection, *state);
                break;
            case kImportExclude:
                SetSelectedLines(include, state->lists.included, *selection, 0);
                FillLists(dialog, *selection, *state);
                break;
            case kImportIncludeAll:
                all(1);
                FillLists(dialog, *selection, *state);
                break;
            case kImportExcludeAll:
                all(0);
                FillLists(dialog, *selection, *state);
                break;
            case kImportSheetList:
            case kImportIncludeList:
            {
                // Plain selection changes may arrive under the same ids and must not move
                // anything.
                if (event.notification != toolkit::ControlNotification::Activated)
                    break;
                // A double click moves the line's column to the other list.
                const bool from_exclude = event.controlId == kImportSheetList;
                QListWidget* list = from_exclude ? exclude : include;
                // A reference into state->lists, whose contents FillLists replaces, so the row has
                // to be translated before the refresh below.
                const std::vector<int32_t>& entries =
                    from_exclude ? state->lists.excluded : state->lists.included;
                // Uses the current row rather than the selection, so only one column moves even
                // when several lines are selected. With excluded {1, 4}, activating row 1 of that
                // list sets the flag of column 4.
                const int row = list->currentRow();
                if (row >= 0 && row < static_cast<int>(entries.size()))
                    selection->column_choice[entries[static_cast<std::size_t>(row)]].include =
                        from_exclude ? 1 : 0;
                FillLists(dialog, *selection, *state);
                break;
            }
            case kImportBack:
                // The flags are edited in place with each click, so no exit from this page has
                // anything left to write back.
                End(dialog, wizard, IMPORT_BACK);
                break;
            case kImportFinish:
                // Unlike Finish on the two earlier pages, this leaves use_column_choice alone,
                // because the columns were chosen here.
                End(dialog, wizard, IMPORT_FINISH);
                break;
            case kImportCancel:
                End(dialog, wizard, IMPORT_CANCEL);
                break;
            default:
                break;
            }
            return 0;
        }
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Select Columns to Import", handler, GetMainWindow());
    auto* layout = new QVBoxLayout(dialog->Box());
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Columns to e&xclude:"));
    auto* exclude = new QListWidget;
    // Extended selection allows several lines at once, which SetSelectedLines then handles in one
    // pass.
    exclude->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog->AttachControl(kImportSheetList, exclude);
    left->addWidget(exclude);
    lists->addLayout(left);
    auto* buttons = new QVBoxLayout;
    // Equal stretches above and below keep the arrow buttons in the middle of the lists' height.
    buttons->addStretch(1);
    AddButton(*dialog, *buttons, kImportInclude, "->");
    AddButton(*dialog, *buttons, kImportExclude, "<-");
    AddButton(*dialog, *buttons, kImportIncludeAll, "All ->");
    AddButton(*dialog, *buttons, kImportExcludeAll, "<- All");
    buttons->addStretch(1);
    lists->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Columns to include:"));
    auto* include = new QListWidget;
    include->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog->AttachControl(kImportIncludeList, include);
    right->addWidget(include);
    lists->addLayout(right);
    layout->addLayout(lists);
    AddPageButtons(*dialog, *layout, false);
    RunPage(dialog);
    return true;
}

} // namespace

// The single entry point handed to the import code. It runs the page to its end before returning.
bool ShowImportPage(Excel_Import_Wizard& wizard, int kind)
{
    switch (kind)
    {
    case IMPORT_WORKSHEET_PAGE:
        return ShowWorksheetPage(wizard);
    case IMPORT_CELLS_PAGE:
        return ShowCellsPage(wizard);
    case IMPORT_COLUMNS_PAGE:
        return ShowColumnsPage(wizard);
    default:
        // An unknown kind shows nothing and leaves wizard.result untouched.
        return true;
    }
}

void InstallImportDialogs()
{
    // The import code calls the pages through this registered function, so it needs no direct call
    // to the dialogs. RemoveImportDialogs undoes it by registering null.
    Set_Import_Dialog_Shower(ShowImportPage);
}

void RemoveImportDialogs()
{
    Set_Import_Dialog_Shower(nullptr);
}
