#pragma once

// Spreadsheet_Options: the one global record of spreadsheet settings, filled from the settings
// store at start-up (Init_Spreadsheet_Options, spreadsheet_options_reading.h), and
// Sheet_View_Options, each sheet's own copy of it with the display objects of its window.
//
// The member initialisers are the values an absent setting takes while the "Spreadsheet" key
// exists. The built-in defaults (Set_Default_Options, used when that key is missing) differ
// from them in eleven fields, listed there.
//
// A few fields keep the names the spreadsheet code has always used for them:
//   new_spreadsheet_columns, new_spreadsheet_rows  (the new-sheet sizes)
//   use_spload                                     ("Use SPLOAD to Server"; "Use SPLOAD" is
//                                                   use_spload_option)
//   add_files_to_existing_book, def_col_prefix, numeric_col_prefix, default_extension,
//   factor_level_match_tolerance, factor_level_creation_tolerance,
//   abbreviated_month_names, label_order_count, label_order.
// The month and day names are 0-based (month_names[0] is January, day_names[0] Monday).

#include "sheet/model/records/sheet_types.h"

constexpr int MAX_LABEL_ORDER = 512;

// Standard colours of the toolkit carry their index in the top byte; other colours are plain
// 0xRRGGBB values, and 0 is the grid's default colour.
using Toolkit_Colour = uint32_t;
constexpr Toolkit_Colour COLOUR_BLACK = 0x07000000u;
constexpr Toolkit_Colour COLOUR_DARK_GRAY = 0x08404040u;
constexpr Toolkit_Colour COLOUR_GRAY = 0x09808080u;
constexpr Toolkit_Colour COLOUR_LIGHT_GRAY = 0x0ac0c0c0u;
constexpr Toolkit_Colour COLOUR_WHITE = 0x0bffffffu;
constexpr Toolkit_Colour COLOUR_RED = 0x01ff0000u;
constexpr Toolkit_Colour COLOUR_GREEN = 0x0200ff00u;
constexpr Toolkit_Colour COLOUR_BLUE = 0x030000ffu;
constexpr Toolkit_Colour COLOUR_CYAN = 0x0400ffffu;
constexpr Toolkit_Colour COLOUR_MAGENTA = 0x05ff00ffu;
constexpr Toolkit_Colour COLOUR_YELLOW = 0x06ffff00u;

// One font setting: "family,size,style" in the settings store.
struct Font_Option
{
    char family[61];
    int32_t size; // at least 4
    int32_t style;
};

// The largest "UndoLimit": room for the undo of a sort or a row deletion of a million-row sheet
// (an entry is 176 bytes, so the ring and its blocks then hold up to about 176 MB).
constexpr int32_t UNDO_LIMIT_MAX = 1000000;

struct Spreadsheet_Options
{
    // Colours ("Spreadsheet")
    Toolkit_Colour colour_active_text = COLOUR_BLUE;               // "Active Text"
    Toolkit_Colour colour_background = COLOUR_LIGHT_GRAY;          // "Background"
    Toolkit_Colour colour_enabled_text = COLOUR_BLACK;             // "Enabled Text"
    Toolkit_Colour colour_enabled_background = COLOUR_WHITE;       // "Enabled Background"
    Toolkit_Colour colour_disabled_text = COLOUR_YELLOW;           // "Disabled Text"
    Toolkit_Colour colour_disabled_background = COLOUR_LIGHT_GRAY; // "Disabled Background"
    Toolkit_Colour colour_selected_rows = COLOUR_GRAY;             // "Selected Rows"
    Toolkit_Colour colour_restricted_rows = COLOUR_RED;            // "Restricted Rows"
    Toolkit_Colour colour_bookmarked_cells = COLOUR_MAGENTA;       // "Bookmarked Cells"
    Toolkit_Colour colour_table_margins = COLOUR_BLACK;            // "Table Margins"
    Toolkit_Colour colour_margins_background = COLOUR_LIGHT_GRAY;  // "Margins Background"
    Toolkit_Colour colour_cell_selection = 0xb0ffffu;              // "Cell Selection"
    Toolkit_Colour colour_coloured_cell_text = COLOUR_RED;         // "Default Coloured Cell Text"
    Toolkit_Colour colour_coloured_cell_background = 0xffffd8u;    // "Default Coloured Cell Background"

    // Fonts ("Cell Font", "Head Font", "Print Font")
    Font_Option cell_font = {"helvetica", 10, 1};
    Font_Option head_font = {"helvetica", 9, 0};
    Font_Option print_font = {"fixed", 10, 0};

    // Section "Spreadsheet"
    int16_t auto_extend_paste = 1;                // "AutoExtendPaste"
    int16_t auto_delete_cut = 0;                  // "AutoDeleteCut"
    int16_t auto_ignore_empty = 1;                // "AutoIgnoreEmpty"
    int16_t auto_update_server = 1;               // "AutoUpdateServer"
    int16_t ignore_text_case = 1;                 // "IgnoreTextCase"
    int16_t ignore_blanks = 1;                    // "IgnoreBlanks"
    int16_t prompt_for_update = 1;                // "PromptForUpdate"
    int16_t enter_across = 0;                     // "EnterAcross"
    int16_t paste_asterisk = 0;                   // "PasteAsterisk"
    int16_t edit_stored_sql = 0;                  // "Edit Stored SQL"
    int16_t suggest_factor_conversion = 1;        // "Suggest Factor Conversion"
    int16_t show_new_from_clipboard = 0;          // "Show New from Clipboard Options"
    int16_t new_sheet_on_startup = 0;             // "New Spreadsheet on Startup"
    int16_t copy_full_precision = 0;              // "Copy to Clip with Full Precision"
    int16_t single_click_column_selection = 1;    // "Single Click Column Selection"
    int16_t sticky_column_selection = 1;          // "Sticky Column Selection"
    int16_t clear_selection_on_move = 1;          // "Clear Selection on Move"
    int16_t auto_add_from_server = 0;             // "Auto Add from Server"
    int16_t only_save_qsh = 1;                    // "Only Save in QSH format"
    int32_t xls_version = 12;                     // "XLS Version": 2, 4, 7 or 12
    int32_t unique_items_in_factor = 10;          // "Unique Items in Factor", 0 to 8000
    int16_t sort_levels = 1;                      // "Sort Levels"
    int16_t prompt_for_save = 1;                  // "PromptForSave"
    int16_t clear_selection = 0;                  // "Clear Selection"
    int16_t column_name_suffixed = 0;             // "ColumnNameSuffixed"
    int16_t save_same_qsh_version = 0;            // "Save same QSH version"
    int16_t save_qsh_version = 5;                 // "Save QSH Version", 1 to 7
    int16_t suggest_factor_fill = 1;              // "Suggest Factor Fill"
    int16_t allow_new_factor_levels = 0;          // "Allow New Factor Levels in Edit"
    int32_t new_spreadsheet_columns = 10;         // "New Spreadsheet Columns", 1 to maximum_columns
    int32_t new_spreadsheet_rows = 100;           // "New Spreadsheet Rows", 1 to 100000
    int16_t print_data_summary = 1;               // "Print Data Summary from Server"
    int16_t show_column_icons = 1;                // "Show Column Icons"
    int16_t auto_sheet_width = 0;                 // "Auto Sheet Width"
    int16_t display_extra_column_text = 0;        // "Display Extra Column Text"
    int16_t warn_on_duplicate_columns = 0;        // "Warn on Duplicate Columns"
    int16_t enable_redo = 0;                      // "Enable Redo"
    int32_t use_spload_option = 1;                // "Use SPLOAD"
    int32_t spload_prompt_limit = 1024;           // "SPLOAD Prompt Limit"
    int16_t use_spload = 1;                       // "Use SPLOAD to Server"
    int32_t spload_server_limit = 512;            // "SPLOAD Server Limit"
    int16_t check_date_format = 1;                // "Check Date format"
    int16_t clipboard_drop_empty_rows = 1;        // "Clipboard Drop Empty Rows"
    int16_t clipboard_drop_empty_columns = 1;     // "Clipboard Drop Empty Columns"
    int16_t use_excel_clipboard = 1;              // "Use Excel Clipboard"
    int16_t prompt_for_unused_levels = 0;         // "Prompt for Unused Levels"
    int16_t quick_analysis_menus = 0;             // "Quick Analysis Use Menus"
    int16_t always_use_excel_wizard = 0;          // "Always Use Excel Wizard"
    int16_t match_by_name = 1;                    // "Match By Name"
    int32_t max_auto_save_size = 0;               // "MaxAutoSaveSize" (key "Auto Save"), 0 to 1048576
    int32_t max_auto_update_size = 0;             // "MaxAutoUpdateSize", 0 to 2048000
    int16_t pin_analysis_dialog = 1;              // "PinAnalysisDialog"
    int16_t paste_dates_as_text = 1;              // "Paste Dates as Text"
    int16_t auto_update_calculations = 1;         // "Auto Update Calculations"
    int16_t compress_qsh_files = 0;               // "Compress QuarNel QSH Files"
    int16_t compress_qwb_files = 0;               // "Compress QuarNel QWB Files"
    int16_t add_server_to_book = 0;               // "Add Server to existing Book"
    int16_t add_new_sheets_to_book = 0;           // "Add New Sheets to existing Book"
    int16_t add_files_to_existing_book = 0;       // "Add Files to existing Book"
    int16_t update_all_pages = 1;                 // "Update all pages to Server"
    int16_t always_warn_on_duplicates = 0;        // "Always warn on duplicates"
    int16_t book_unique_names = 1;                // either of the two above
    int32_t view_only_file_size = 32;             // "View Only File Size", 0 to 2000
    int16_t save_extra_in_excel = 0;              // "Save Extra in Excel"
    int16_t save_analysis_in_excel = 1;           // "Save Analysis in Excel"
    int16_t save_colours_in_excel = 1;            // "Save Colours in Excel"
    int16_t save_conditional_format = 1;          // "Save Conditional Format in Excel"
    int16_t save_conditional_maps = 1;            // "Save Conditional Maps in Excel"
    int16_t fspreadsheet_qsh_format = 0;          // "FSPREADSHEET QSH format"
    int16_t autocorrect_names = 0;                // "AutoCorrect Names"
    int32_t maximum_text_length = 10000;          // "Maximum Text Length", 90 to 10000
    int16_t use_first_label_match = 1;            // "Use First Label Match"
    int16_t allow_text_suffixes = 1;              // "Allow Text Suffixes"
    int16_t use_full_name_width = 1;              // "Use Full Name Width"
    int32_t maximum_pages = 100;                  // "Maximum Pages", 20 to 4000
    int32_t maximum_columns = 16000;              // "Maximum Columns", 250 to 50000
    int32_t undo_limit = 3000;                    // "UndoLimit", 0 to UNDO_LIMIT_MAX
    int16_t text_conversion = 0;                  // "Text Conversion", 0 to 4
    char def_col_prefix[10] = "";                 // "DefColPrefix": 9 read, 7 kept, a legal name
    char numeric_col_prefix[2] = "";              // "NumericColPrefix": a letter or '_', else '%'
    double factor_level_match_tolerance = 0.0;    // "Factor Level Match Tolerance"
    double factor_level_creation_tolerance = 0.0; // "Factor Level Creation Tolerance"
    double small_time_limit = 100.0;              // "Small Time Limit", 1 to 3500

    // Section "Dates"
    int16_t gregorian_dates = 0;              // "Gregorian Dates"
    int16_t date_format = 1;                  // "Date Format", 1 to 40
    int16_t years_in_2000s = 30;              // "Years in 2000s", 0 to 100
    int16_t day_for_mmm_yy = 0;               // "Day for MMM-YY format", 0 to 2
    int16_t no_seconds_in_times = 0;          // "No Seconds displayed in Times"
    int32_t date_language = 0;                // "Date Language"
    char user_date_format[79] = "&D.&M.&Y";   // "User Defined Date Format"
    char month_names[12][23] = {};            // "Month Name %li"
    char abbreviated_month_names[12][4] = {}; // "Abbreviated Month Name %li"
    char day_names[7][16] = {};               // "Day of Week Name %li", Monday first

    // Section "Factor Label Order"
    int16_t use_standard_orders = 1;            // "Use Standard Orders"
    int32_t label_order_count = 0;              // "NLabels", 0 to 512
    char label_order[MAX_LABEL_ORDER][61] = {}; // "Label%li"

    // Set with the defaults, never read from the settings.
    int32_t default_file_type = 9;
    char default_extension[8] = ".qsh";
    char r1c1_row_letter = 'R';
    char r1c1_column_letter = 'C';

    // Run-time state kept with the options.
    int32_t default_name_counter = 0; // the running number of default column names
    int32_t text_suffix_counter = 0;  // the running number of replaced text suffixes
    int16_t auto_update_enabled = 1;  // automatic engine updates; Copy_Sheet turns it off
};

// A sheet's own copy of the options (a child block of the sheet, filled by Copy_View_Options
// when the sheet is made), so that the sheet keeps the settings it was created with, and the
// display objects its window makes.
struct Sheet_View_Options : Spreadsheet_Options
{
    uint32_t default_row_colour;    // 0: the grid's default
    uint32_t restricted_row_colour; // "Restricted Rows"
    Toolkit_Font fonts[4]; // cell, heading, print, heading highlight; destroyed when the sheet closes
    Toolkit_Font factor_font;
    int32_t default_date_format; // of new columns: "Date Format"
    int16_t default_date_base;   // of new columns: "Gregorian Dates"
    int16_t show_descriptions;   // "Display Extra Column Text"
    int16_t two_heading_lines;
};

// The global options record.
Spreadsheet_Options* Get_Spreadsheet_Options();

// Puts every option back to the values of its member initialisers (tests and a fresh start).
void Reset_Spreadsheet_Options();

// The built-in defaults: the member initialisers, except auto_ignore_empty 0, gregorian_dates 1,
// warn_on_duplicate_columns 1, display_extra_column_text 1, always_use_excel_wizard 1,
// print_data_summary 0, copy_full_precision 1, enable_redo 1, undo_limit 10000,
// quick_analysis_menus 1 and show_new_from_clipboard 1.
void Set_Default_Options(Spreadsheet_Options* options);
// helvetica 10 style 1, helvetica 9 style 0, fixed 10 style 0.
void Set_Default_Fonts(Spreadsheet_Options* options);
// Empty date names, which the start-up replaces by the English names when the settings give none.
void Set_Default_Date_Names(Spreadsheet_Options* options);

// After the options were read: holds the limits options to their ranges, fills the table of
// limits from them and installs Report_Memory_Failure as the memory failure callback.
void Apply_Spreadsheet_Options();

// Fills a sheet's view options from the global options; the sheet's fonts are left alone.
void Copy_View_Options(Sheet_View_Options* view_options);

// The character put before names that do not begin with a letter: the "NumericColPrefix"
// option when it is a letter or '_', else '%'.
char Name_Prefix_Character();
