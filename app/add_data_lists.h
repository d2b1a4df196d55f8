#pragma once

// The list and combo-box routines the two data-selection dialogs share: filling them from the
// columns of a listed page, copying and deleting list items, reading and setting combo choices,
// and marking the columns to import. Controls are found by id in the dialog: lists are
// QListWidget, combo boxes QComboBox; an id of another control does nothing.

#include "toolkit/event.h"

#include <cstdint>
#include <string>
#include <vector>

struct Book_Sheet_List;
struct Book_Sheet_Column;
namespace toolkit
{
class Dialog;
}

// Empties the combo box; adds `noneText` first when given (not null); then the names of the
// page's columns of kind 4 when `numericOnly`, else of kinds 2, 3, 4 and 33, leaving out names
// that contain "_UnitErrors". A page outside the list adds no columns.
void FillFactorCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_List* list, int32_t page,
                     bool numericOnly, const char* noneText);

// Empties the list; with `numericOnly` adds the page's columns of kind 4 (without the names that
// contain "_UnitErrors" when `skipUnitErrors`), otherwise those of kinds 2, 3 and 4.
void FillColumnList(toolkit::Dialog& dialog, int listId, const Book_Sheet_List* list, int32_t page,
                    bool numericOnly, bool skipUnitErrors);

// Appends to the target list each selected item of the source (in a multiple or extended
// selection list all selected items, otherwise the current one) whose text the target does not
// hold yet (exact comparison). False when nothing is selected.
bool CopySelectedListItems(toolkit::Dialog& dialog, int fromId, int toId);

// Deletes the selected items (all of them in a multiple or extended selection list, otherwise
// the current one) and returns how many went.
int DeleteSelectedListItems(toolkit::Dialog& dialog, int listId);

// CopySelectedListItems for a double click (Activated) on the source list; other notifications
// do nothing.
void CopyOnDoubleClick(toolkit::Dialog& dialog, int fromId, int toId,
                       toolkit::ControlNotification notification);

// The selected entry's text; empty when nothing is selected or the entry equals `noneText`.
std::string GetComboSelection(const toolkit::Dialog& dialog, int comboId, const char* noneText);

// A non-empty text selects its entry (exact); without one the `fallback` position is selected
// when it is 0 or more, else the selection stays. An empty text selects position 0 unless
// `fallback` is -1.
void SelectComboText(toolkit::Dialog& dialog, int comboId, const std::string& text, int fallback);

// Where a candidate column may already be chosen: a list of chosen items or a factor's combo box,
// and what that place is called in the tool tip ("a trait", "the replicates factor").
struct ChosenPlace
{
    int controlId;
    const char* what;
};

// The candidates stay as they are (a column may be chosen twice, as a trait and as a covariate),
// but each candidate that one of the places holds (an item of a list, the selection of a combo
// box) is greyed, with the tool tip "Already chosen as <what>."; the others look as usual. The
// items' texts do not change.
void MarkChosenCandidates(toolkit::Dialog& dialog, int candidatesId, const std::vector<ChosenPlace>& places);

// When the column's name equals the name (an empty name never matches), marks the column
// chosen and returns true.
bool MarkColumnByName(Book_Sheet_Column& column, const std::string& name);

// Whether any of the `count` kinds is 3 (text) or 4 (numeric).
bool HasNonFactorColumn(const int32_t* kinds, int32_t count);

// Layout helpers of the data dialogs, in the dialog's client coordinates (pixels). A control
// that a Qt layout manages is placed by the layout again at its next pass; these serve controls
// the dialog places itself. Unknown ids do nothing (GetControlEdge gives 0).
// The control's top edge, or its bottom edge when `top` is false.
int GetControlEdge(const toolkit::Dialog& dialog, int id, bool top);
// Moves the control by `distance`: to the left (or up) when the flag is set, else right (down).
void MoveControlHorizontally(toolkit::Dialog& dialog, int id, int distance, bool left);
void MoveControlVertically(toolkit::Dialog& dialog, int id, int distance, bool up);
// Makes the dialog `distance` pixels lower.
void ShrinkWindowHeight(toolkit::Dialog& dialog, int distance);
// Turns a static control (a frame or label) into a line 2 pixels high, with its width, at its
// place.
void MakeSeparatorLine(toolkit::Dialog& dialog, int id);
