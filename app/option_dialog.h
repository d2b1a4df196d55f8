#pragma once

// The shared frame of the analysis option dialogs. Each dialog is laid out from a short list of
// controls found by their ids; the frame runs it modally and routes its events: the create event
// sets every control from the settings, OK (id 1) runs the dialog's checks and, when they pass,
// stores every control and ends the dialog, Cancel (id 2) and the close button end it without
// storing anything, and other control events go to the dialog's enabling rules.

#include <functional>
#include <string>
#include <vector>

namespace toolkit
{
class Dialog;
class Window;
} // namespace toolkit

inline constexpr int kOptionOkButton = 1;
inline constexpr int kOptionCancelButton = 2;

// One row of a dialog's layout.
struct OptionControl
{
    enum class Kind
    {
        Check,     // a check box with the caption
        Edit,      // an edit field after a label with the caption
        List,      // a drop-down list after a label with the caption, holding the items
        RadioPair, // a group titled with the caption holding the buttons id and secondId
        Text,      // a line of text
        Button,    // a push button with the caption, reported like any other control
        Separator, // a thin horizontal line
    };
    Kind kind = Kind::Check;
    int id = 0;
    std::string caption;
    // The label of an edit field or list, when the dialog relabels or disables it.
    int labelId = 0;
    int secondId = 0;
    std::string firstCaption;
    std::string secondCaption;
    std::vector<std::string> items;
};

OptionControl CheckRow(int id, std::string caption);
OptionControl EditRow(int id, std::string label, int labelId = 0);
OptionControl ListRow(int id, std::string label, std::vector<std::string> items);
OptionControl RadioPairRow(std::string group, int firstId, std::string first, int secondId,
                           std::string second);
OptionControl TextRow(std::string text);
OptionControl ButtonRow(int id, std::string caption);
OptionControl SeparatorRow(int id);

struct OptionDialogDefinition
{
    std::string title;
    std::vector<OptionControl> controls;
    // Sets the controls from the settings.
    std::function<void(toolkit::Dialog&)> open;
    // Checks the controls and, when they pass, stores them; false leaves the dialog open.
    std::function<bool(toolkit::Dialog&)> accept;
    // The enabling rules: any other control event.
    std::function<void(toolkit::Dialog&, int controlId)> changed;
};

// Runs the dialog modally over the parent (through the modal host) and destroys it; true when
// it ended with OK.
bool RunOptionDialog(const OptionDialogDefinition& definition, toolkit::Window* parent);

// Selects the first radio button of a pair when the flag is set, else the second.
void SelectRadioPair(toolkit::Dialog& dialog, int firstId, int secondId, bool first);
// The position of a drop-down list's current entry, -1 when none; and its selection by position.
int ListPosition(const toolkit::Dialog& dialog, int listId);
void SelectListPosition(toolkit::Dialog& dialog, int listId, int position);
// Replaces a list's entries.
void FillList(toolkit::Dialog& dialog, int listId, const std::vector<std::string>& items);
// Selects the entry with exactly that text, or the first entry when none has it.
void SelectListText(toolkit::Dialog& dialog, int listId, const std::string& text);
