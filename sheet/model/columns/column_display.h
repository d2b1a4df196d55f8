#pragma once

// How the columns of a sheet appear in its grid, without changing their values: frozen leading
// columns, hidden columns and stepping over them, default widths from the widest value and the
// name, the decimals shown, and the longest text of a newly opened sheet. Changes a user can
// take back are recorded for undo; the grid column follows at once.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// With freeze, the first `count` columns (from the row-label column) stay in place when the grid
// scrolls sideways; without, a frozen sheet thaws (both recorded, -23). Refused (0) for a bad
// sheet, one without columns or grid, and when one of those columns is hidden ("You cannot
// freeze hidden columns.\nShow the hidden columns first."). When the first data column is out
// of view, or no column after the label columns is asked for, the frozen count becomes 0 (with
// messages, saying why) and 1 is returned. The grid scrolls to the focus column, the freeze
// command's check mark follows and the focus cell is shown.
int Freeze_Columns(Sheet* sheet, int16_t freeze, int32_t count, int16_t messages);

// Hides a data column (recorded, -26): its grid column gets width 0 and the focus leaves it for
// the previous visible column. With keep_one_visible the last visible data column stays ("You
// cannot hide all columns in a spreadsheet"). 0 for a null column, a column of a symmetric or
// diagonal matrix, the row-label or a label column, or one already hidden.
int Hide_Column(Column* column, int16_t keep_one_visible);

// Shows a hidden column again (recorded, -26) at its width; 1, also for a column not hidden; 0
// for a null column.
int Unhide_Column(Column* column);

// True when some data column (any but the row-label column) has extra text: the grid can show
// it as a second heading line, and the Excel writers can write it as a row below the headings.
bool Has_Column_Extra_Text(const Sheet* sheet);

// hidden_columns = the hidden columns at positions 0..column_count.
void Count_Hidden_Columns(Sheet* sheet);

// The next (previous) column position after (before) *position that is not hidden, with wrap
// continuing from the first (last) data column. Without hidden columns there is no wrapping:
// the last (first) data column has none. 1 moved, 0 none, -1 for a null argument.
int Next_Visible_Column(Sheet* sheet, int32_t* position, int16_t wrap);
int Previous_Visible_Column(Sheet* sheet, int32_t* position, int16_t wrap);

// The characters of the widest shown value: ordinals, level values, labels (also stored in
// max_label_length), texts (also stored as the longest text), numbers as their format writes
// them; a table factor at least the margin name. 0 for a null column.
int32_t Column_Value_Width(Column* column);

// Sets the width from the widest value and the name ("Use Full Name Width"), the description
// when two heading lines are shown, and a cap from the main window (at least 8 characters);
// a change is recorded (-4) and the grid column resized. Returns the width; 0 for a null column
// ("Internal Spreadsheet Error: Null column in Default Column width.").
int32_t Default_Column_width(Column* column);

// Default_Column_width for every data column, as one undo group (30).
void Default_Column_Width_All(Sheet* sheet);

// Shows one decimal more (at most 9) or fewer (at least 0, 1 in exponent format); a column in
// general format first measures the decimals its values show and goes to fixed (or exponent)
// format. A change is recorded (-5). 1 done or unchanged; 0 for a null column, a text, label or
// date format, or a factor that shows ordinals.
int Step_Column_Decimals(Column* column, int16_t more);

// Chooses the format and decimals that show every value that is not missing in full (at twelve
// significant digits): fixed decimals, or the exponent form when a value needs one; at most 9
// decimals. A factor is fitted by its level values and only while it shows them. A change is
// recorded (-5) and the column redrawn; with fit_width the width then follows the values
// (Default_Column_width). 1 done or unchanged; 0 for a null column, a text column, a text or date
// format, or a factor not showing level values.
int Fit_Column_Decimals(Column* column, int16_t fit_width);

// After a sheet file is opened: the first column whose length is missing gets it, then the walk
// stops. A text column without its longest-text length (any text column with force) gets it,
// at most 90 or, for long text, the "Maximum Text Length" option; a factor met before it with
// labels and no longest-label length (any, with force) gets that, at most 60.
void Set_Max_Text_Length(Sheet* sheet, int16_t force);
