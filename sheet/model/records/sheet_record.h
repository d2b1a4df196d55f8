#pragma once

// Sheet: one page of a Book, with its column list, its row chain, its missing value, its undo
// and redo rings and its state marks. Everything the sheet owns hangs under its memory block,
// so one free releases it.

#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_types.h"

struct Book;
struct Cell_Set;
struct Saved_Restriction;
struct Sheet_Pointer;
struct Sheet_View_Options;
struct Undo_Entry;

constexpr int SHEET_TITLE_SIZE = 418;
constexpr int PAGE_NAME_SIZE = 41;

// Sheet.selection_mode
enum Selection_Mode : int32_t
{
    SELECT_NONE = 0,
    SELECT_CELL_RANGE = 1,
    SELECT_COLUMNS = 2,
    SELECT_ROWS = 3,
};

struct Sheet
{
    uint32_t marker; // SHEET_MARKER while live, 0 once closed
    uint32_t sheet_id;
    Native_Window native_window;
    Toolkit_Window window;
    int32_t sheet_type;
    Grid_Object grid_interface;
    Grid_Object grid_list;
    Grid_Object grid_interface_object;
    Grid_Object grid_list_object;
    int32_t list_id;
    Column* first_column; // the row-label column
    Column* last_column;
    Column* column_cursor;
    Row_Record* first_row;
    Row_Record* last_row;
    Row_Record* row_cursor;
    Sheet_View_Options* view_options;
    int32_t selection_mode;
    int32_t table_kind;
    char title_text[SHEET_TITLE_SIZE];
    char structure_name[NAME_LENGTH + 1];
    char file_name[PATH_SIZE];
    char folder[PATH_SIZE];
    char margin_name[NAME_LENGTH + 1];
    int32_t column_count; // columns after the row-label column
    int32_t row_count;
    int32_t restricted_count;
    int32_t font_height;
    int32_t label_column_count;
    int32_t first_displayed_row;
    int32_t last_displayed_row;
    int32_t displayed_row_count;
    int32_t focus_column;
    int32_t focus_position;
    int32_t focus_row;
    int32_t anchor_row;
    int32_t range_rows[3];    // anchor, first, last; -1 when none
    int32_t range_columns[3]; // anchor, first, last; -1 when none
    int16_t range_selecting;  // a cell range is being dragged
    // The row of the last row-label click and the column of the last heading click, from which a
    // shifted click selects; -1 when none.
    int32_t row_anchor;
    int32_t column_anchor;
    // Single cells picked beside the selection (selection/cell_set.h); null when none.
    Cell_Set* cell_set;
    int32_t table_ways;
    int32_t column_cursor_index; // -1 when none
    int32_t row_cursor_index;    // -1 when none
    int32_t margin_level;
    int16_t interface_active;
    int16_t restriction_active;
    int16_t modified; // data changed since the last update to the engine
    int16_t saved;
    int16_t sent;
    int16_t closing;
    int16_t released;
    int16_t show_restricted;
    int16_t edit_in_progress;
    int16_t formula_error;   // a cell entry began with '=' and was refused
    int16_t bulk_conversion; // imported data are converted in bulk: cell entries record no undo
    int16_t file_ask_save;
    int16_t has_margins;
    int16_t restriction_changed;
    // A restriction waiting to be applied after a read (Check_Restricted_Rows): the read leaves
    // the rows' restriction as it is. Nothing in the program sets it yet.
    int16_t restriction_pending;
    // An update from a file keeps the sheet's own restriction: the file's restriction column is
    // read past, and the mark cleared.
    int16_t keep_restriction;
    int16_t in_dialog;
    int16_t is_protected;
    int16_t has_protected_columns;
    int16_t windowless;
    int16_t name_check_pending;

    // Undo and redo rings: arrays of undo_capacity + 1 entries, child blocks of the sheet.
    int32_t undo_size;
    int32_t undo_capacity;
    int32_t undo_oldest;
    int32_t undo_newest;
    int32_t redo_oldest;
    int32_t redo_newest;
    Undo_Entry* undo_ring;
    Undo_Entry* redo_ring;

    double missing_value;
    int32_t file_type;      // the File_Type_Code the sheet is saved as
    int32_t read_file_type; // the File_Type_Code of the file it was read from
    // The running number of a default source name ("New Data;3"); 0 until it is first shown.
    int32_t loaded_number;
    // The description: lines one after another, each ended by a NUL, one more NUL after the
    // last, in a child block of the sheet; description_length is the used length of the block.
    char* description_lines;
    int32_t description_line_count;
    int32_t description_length;
    int16_t description_cleared; // set by a clear, cleared when a line is added
    int32_t pointer_count;
    Sheet_Pointer* pointers;
    int16_t verifying;
    int16_t auto_update;
    int16_t update_due;
    int16_t update_in_progress; // an engine update runs; the next change clears it
    // Engine update bookkeeping (with engine_updated and engine_has_data below): an update has
    // written the sheet since its data last changed (the time is last_sent), and the user
    // declined to overwrite the engine's structures (asked again once an update goes on to write).
    int16_t updated;
    int16_t overwrite_answered;
    // DDE links (the link code of the foreign formats): dde_linked and dde_active while a hot or
    // send-back link lives; an advise loop runs (dde_hot_link); cell edits are to go back to the
    // server (dde_send_back); the server's range may be resized to the sheet (dde_size_limit); the
    // name rows of the linked range; data are going to the server (dde_sending); the
    // conversation ended (dde_broken); an update changed factor cells whose shown text differs
    // from the received one (dde_refresh_pending); resize without stopping the advise loop
    // (dde_advise_hold).
    int16_t dde_active;
    int16_t dde_linked;
    int16_t dde_receiving; // the link code or a cell paste is writing data into the sheet
    int16_t dde_hot_link;
    int16_t dde_send_back;
    int16_t dde_size_limit;
    int16_t dde_names_rows;
    int16_t dde_sending;
    int16_t dde_broken;
    int16_t dde_refresh_pending;
    int16_t dde_advise_hold;
    int16_t frozen;
    int32_t frozen_count;
    // A page move to carry out when the page is next activated: the flag and the new page index.
    int16_t page_move_pending;
    int32_t page_move_index;
    int32_t saved_restriction_count;
    // An array under the sheet, with the flag arrays under it.
    Saved_Restriction* saved_restrictions;
    int16_t calc_tracking; // calculations follow renamed columns
    // Calculation marks of a vector sheet: one element per column after the row-label column
    // (element k for position k + 1), calc_mark_count elements in use with room for one more.
    int16_t* calc_has_formula; // the column has a calculation
    int16_t* calc_used;        // some calculation names the column
    int16_t* calc_third;       // moved along with the others; nothing sets it
    int32_t calc_mark_count;
    int16_t calc_cross; // some calculation names a column whose third mark is set
    int16_t grid_not_ready;
    int32_t page_index;
    int32_t tab_id;
    Book* book;
    char page_name[PAGE_NAME_SIZE];
    int16_t view_only;
    int32_t view_file_type; // File_Type_Code of the file a view-only page's values are in
    int16_t has_cell_colours;
    int16_t has_level_colours;
    int16_t has_cell_notes;
    int32_t hidden_columns;
    double last_sent;
    int16_t tables_in_columns;
    // Tables: the body columns' column_label texts are the column factor's labels; and the
    // column factor has taken a new name since its levels last changed (the engine's old
    // factor no longer fits them).
    int16_t use_column_labels;
    int16_t column_factor_renamed;
    // A unit column was unmade: the next update to the engine must reset the engine's units.
    int16_t units_reset_due;
    // Table attributes that the book file keeps: the option byte beside the margins flag, the
    // row factor's title with its kind, number and decimals (stored and given back unchanged),
    // the table's title and the flag that it is a plain title.
    int16_t table_option;
    int16_t row_factor_kind;
    int32_t row_factor_number;
    int16_t row_factor_decimals;
    int16_t title_is_plain;
    char row_factor_name[NAME_LENGTH + 1];
    // The column factor's description, which the single-sheet file keeps with its settings.
    char column_factor_description[DESCRIPTION_SIZE + 1];
    char title_name[NAME_LENGTH + 1];
    double created;
    Window_Rect window_rect;
    Toolkit_Window aux_windows[2];

    // The last cells visited: a ring of five (column, row) positions and the index of the newest.
    int32_t history_columns[5];
    int32_t history_rows[5];
    int32_t history_newest;

    // The row indices that the grid list holds, in display order, kept by the window layer.
    int32_t* grid_rows;
    int32_t grid_row_count;

    // Settings the book file keeps with a page: descriptions shown under the column names, an
    // update from the engine that subsets the rows, the engine IPRINT of the unit identifiers
    // (0 none, 1 identifier, 2 extra), conditional colouring switched off or applied to the text.
    int16_t heading_lines;
    int16_t subset_on_update;
    int16_t iprint;
    int16_t colours_off;
    int16_t colour_text;
    // Not 0: the cells show no colour scales, and no colours after the conditional-format rules.
    int16_t colour_mode;
    // The two text lists of the title block: NUL-ended texts one after another in child blocks
    // of the sheet, with their counts and byte lengths; null when absent.
    char* title_texts;
    int32_t title_text_count;
    int32_t title_texts_length;
    char* title_labels;
    int32_t title_label_count;
    int32_t title_labels_length;

    // The single-sheet file version or save format the sheet was last read or saved with (0
    // none), which "Save same QSH version" saves again.
    int16_t save_format;
    // Read from a temporary engine file; the engine already holds its data; brought in line
    // with the engine.
    int16_t from_server;
    int16_t engine_has_data;
    int16_t engine_updated;
    // The analysis a single-sheet file keeps with the sheet for the analysis side: the setup
    // and the command lines (NUL-ended lines one after another in child blocks of the sheet, with
    // their counts and byte lengths; null when absent), and the dummy name with its flag (0: the
    // file wrote the name after a "-").
    char* analysis_setup;
    int32_t analysis_setup_count;
    int32_t analysis_setup_length;
    char* analysis_commands;
    int32_t analysis_command_count;
    int32_t analysis_commands_length;
    char analysis_dummy_name[NAME_LENGTH + 1];
    int16_t analysis_dummy_flag;

    // Where the data of a sheet read from a spreadsheet file came from: the worksheet, its cell
    // range ("A1:C10"), the Excel version (0 none, 2, 4, 5, 7, 12) with the workbook flag, and
    // the link source (application, topic "[path]sheet", item "R1C1:R10C3", full path).
    char source_worksheet[NAME_LENGTH + 1];
    char source_range[40];
    int16_t excel_version;
    int16_t excel_workbook;
    char link_application[41];
    char link_topic[301];
    char link_item[101];
    char link_path[258];
    // Set while the program itself fills the sheet; the window ignores its grid's events then.
    int16_t busy;
    // The page's grid was hidden while another page of its Book was shown: it is scrolled to
    // its top row again when it is shown.
    int16_t refresh_due;

    // The Book window's own state of the page: the user turned the automatic update of the
    // engine off for it; the modified mark as it was when the page gained the focus; a DDE
    // request of the page is being served (its window may not close meanwhile); a dialog that
    // takes the focus before the page; the id of its pending focus-mark timer (0 none); the
    // deferred work of the window's event handler (show the focus cell at the next timer, the
    // layout changed, the column widths recorded for undo, a column command to run).
    int16_t auto_update_off;
    int16_t changed_at_focus;
    int16_t dde_request_pending;
    Toolkit_Window aux_dialog;
    int32_t mark_timer;
    int16_t refresh_focus;
    int16_t layout_changed;
    int16_t widths_recorded;
    int16_t column_command_pending;

    // The grid interaction's state: the column that carries the current-column mark; the record
    // shown at the top of the grid; a cell edit that began with "="; the current-column mark
    // waits for the grid's focus move to complete; the cell range was made by a mouse drag in
    // this click; a keyboard cell range is running; the least row height the grid may set.
    int32_t marked_column;
    int32_t top_row;
    int16_t formula_entry;
    int16_t column_mark_deferred;
    int16_t range_by_drag;
    int16_t range_started;
    int32_t minimum_row_height;
};

inline bool Is_Live_Sheet(const Sheet* sheet)
{
    return sheet && sheet->marker == SHEET_MARKER;
}

// Whether the sheet's restriction hides its restricted rows from view.
inline bool Hides_Restricted(const Sheet* sheet)
{
    return sheet->restriction_active && !sheet->show_restricted;
}

// Whether rows are hidden by the restriction at all (some are restricted).
inline bool Hides_Restricted_Rows(const Sheet* sheet)
{
    return Hides_Restricted(sheet) && sheet->restricted_count > 0;
}

// 1 when each column is a structure of its own: vector and scalar sheets, one-way tables and
// tables in columns; 0 for the matrix kinds, multi-way tables and a null or dead sheet.
int Has_Column_Structures(const Sheet* sheet);

// 1 for a live sheet of type 2, 3 or 4.
int Is_Matrix_Sheet(const Sheet* sheet);

// 1 when no column after the row-label column is a text column; with skip_first set the first
// text column is not looked at. 0 for a dead sheet.
int Has_No_Text_Columns(const Sheet* sheet, int skip_first);
