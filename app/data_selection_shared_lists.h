#pragma once

// The list and combo-box routines of the two data-selection dialogs that the Add Data path
// describes for both of them: filling lists and combos from the columns of a listed page, copying
// and deleting list items, reading and setting combo choices, marking the columns to import, the
// separator lines and the mega-environments named by columns. Controls are found by id in the
// dialog: lists are QListWidget, combo boxes QComboBox; an id of another control does nothing.

#include "toolkit/event.h"

#include <cstdint>
#include <string>
#include <vector>

class CGxEPipeline;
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
void FillColumnList(toolkit::Dialog& dialog, int listId, const Book_Sheet_List* list, int32_t page, bool numericOnly,
                    bool skipUnitErrors);

// Appends to the target list each selected item of the source, in list order, whose text the
// target does not hold yet (exact comparison). False when nothing is selected.
bool CopySelectedListItems(toolkit::Dialog& dialog, int fromId, int toId);

// Deletes the selected items and returns how many went.
int DeleteSelectedListItems(toolkit::Dialog& dialog, int listId);

// CopySelectedListItems for a double click (Activated) on the source list; other notifications
// do nothing.
void CopyOnDoubleClick(toolkit::Dialog& dialog, int fromId, int toId, toolkit::ControlNotification notification);

// The selected entry's text; empty when nothing is selected or the entry equals `noneText`.
std::string GetComboSelection(const toolkit::Dialog& dialog, int comboId, const char* noneText);

// A non-empty text selects its entry (exact); without one the `fallback` position is selected
// when it is 0 or more, else the selection stays. An empty text selects position 0 unless
// `fallback` is -1.
void SelectComboText(toolkit::Dialog& dialog, int comboId, const std::string& text, int fallback);

// When the column's name equals the name (an empty name never matches), marks the column
// chosen and returns true.
bool MarkColumnByName(Book_Sheet_Column& column, const std::string& name);

// Whether any of the `count` kinds is 3 (text) or 4 (numeric).
bool HasNonFactorColumn(const int32_t* kinds, int32_t count);

// Turns a static control (a frame or label) into a sunken line 2 pixels high.
void MakeSeparatorLine(toolkit::Dialog& dialog, int id);

// One inactive mega-environment per name ("@Generate" first, names present already skipped).
void AddMegaEnvironments(CGxEPipeline& configuration, const std::vector<std::string>& names);
