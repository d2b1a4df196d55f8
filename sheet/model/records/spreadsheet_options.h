#pragma once

// Spreadsheet_Options: the one global record of spreadsheet settings, filled from the settings
// store at start-up (the defaults below hold until then), and Sheet_View_Options, each sheet's
// own copy of the display part.

#include "sheet/model/records/sheet_types.h"

constexpr int MAX_LABEL_ORDER = 512;

struct Spreadsheet_Options
{
    // Section "Spreadsheet"
    int16_t auto_ignore_empty = 1;                // "AutoIgnoreEmpty"
    int16_t ignore_text_case = 1;                 // "IgnoreTextCase"
    int16_t ignore_blanks = 1;                    // "IgnoreBlanks"
    int16_t sort_levels = 1;                      // "Sort Levels"
    int16_t prompt_for_save = 1;                  // "PromptForSave"
    int16_t clear_selection = 0;                  // "Clear Selection"
    int16_t column_name_suffixed = 0;             // "ColumnNameSuffixed"
    int16_t save_same_qsh_version = 0;            // "Save same QSH version"
    int16_t save_qsh_version = 5;                 // "Save QSH Version", 1 to 7
    int16_t suggest_factor_fill = 1;              // "Suggest Factor Fill"
    int16_t allow_new_factor_levels = 0;          // "Allow New Factor Levels in Edit"
    int32_t new_spreadsheet_columns = 10;         // "New Spreadsheet Columns"
    int32_t new_spreadsheet_rows = 100;           // "New Spreadsheet Rows", 1 to 100000
    int16_t print_data_summary = 1;               // "Print Data Summary from Server"
    int16_t show_column_icons = 1;                // "Show Column Icons"
    int16_t auto_sheet_width = 0;                 // "Auto Sheet Width"
    int16_t display_extra_column_text = 0;        // "Display Extra Column Text"
    int16_t warn_on_duplicate_columns = 0;        // "Warn on Duplicate Columns"
    int16_t enable_redo = 0;                      // "Enable Redo"
    int16_t use_spload = 1;                       // "Use SPLOAD to Server"
    int32_t spload_server_limit = 512;            // "SPLOAD Server Limit"
    int16_t prompt_for_unused_levels = 0;         // "Prompt for Unused Levels"
    int16_t compress_qwb_files = 0;               // "Compress QuarNel QWB Files"
    int16_t add_files_to_existing_book = 0;       // "Add Files to existing Book"
    int16_t update_all_pages = 1;                 // "Update all pages to Server"
    int16_t always_warn_on_duplicates = 0;        // "Always warn on duplicates"
    int32_t view_only_file_size = 32;             // "View Only File Size", 0 to 2000
    int16_t autocorrect_names = 0;                // "AutoCorrect Names"
    int32_t maximum_text_length = 10000;          // "Maximum Text Length", 90 to 10000
    int16_t use_first_label_match = 1;            // "Use First Label Match"
    int16_t allow_text_suffixes = 1;              // "Allow Text Suffixes"
    int16_t use_full_name_width = 1;              // "Use Full Name Width"
    int32_t maximum_pages = 100;                  // "Maximum Pages", 20 to 4000
    int32_t maximum_columns = 16000;              // "Maximum Columns", 250 to 50000
    int32_t undo_limit = 3000;                    // "UndoLimit", 0 to 100000
    int16_t text_conversion = 0;                  // "Text Conversion", 0 to 4
    char def_col_prefix[10] = "";                 // "DefColPrefix", at most 9 characters
    char numeric_col_prefix[2] = "";              // "NumericColPrefix"
    double factor_level_match_tolerance = 0.0;    // "Factor Level Match Tolerance"
    double factor_level_creation_tolerance = 0.0; // "Factor Level Creation Tolerance"
    double small_time_limit = 100.0;              // "Small Time Limit"

    // Section "Dates"
    int16_t gregorian_dates = 0;              // "Gregorian Dates"
    int16_t date_format = 1;                  // "Date Format", 1 to 40
    int16_t years_in_2000s = 30;              // "Years in 2000s", 0 to 100
    int16_t day_for_mmm_yy = 0;               // "Day for MMM-YY format", 0 to 2
    int16_t no_seconds_in_times = 0;          // "No Seconds displayed in Times"
    char user_date_format[79] = "&D.&M.&Y";   // "User Defined Date Format"
    char month_names[12][23] = {};            // "Month Name %li"
    char abbreviated_month_names[12][4] = {}; // "Abbreviated Month Name %li"
    char day_names[7][16] = {};               // "Day of Week Name %li", Monday first

    // Section "Clipboard"
    int16_t clipboard_drop_empty_columns = 1; // "Clipboard Drop Empty Columns"
    int16_t show_new_from_clipboard = 1;      // "Show New from Clipboard Options"
    int16_t use_excel_clipboard = 1;          // "Use Excel Clipboard"

    // Section "Factor Label Order"
    int16_t use_standard_orders = 1;            // "Use Standard Orders"
    int32_t label_order_count = 0;              // "NLabels"
    char label_order[MAX_LABEL_ORDER][61] = {}; // "Label%li"

    // Run-time state kept with the options.
    int32_t default_file_type = 9;
    char default_extension[8] = ".qsh";
    int32_t default_name_counter = 0; // the running number of default column names
    int32_t text_suffix_counter = 0;  // the running number of replaced text suffixes
    int16_t auto_update_enabled = 1;  // automatic engine updates; Copy_Sheet turns it off
};

// The display part of the options that each sheet keeps (a child block of the sheet).
struct Sheet_View_Options
{
    int32_t undo_limit;
    int16_t enable_redo;
    uint32_t default_row_colour;
    uint32_t restricted_row_colour;
    Toolkit_Font fonts[4]; // destroyed when the sheet closes
    Toolkit_Font factor_font;
    int32_t default_date_format;
    int16_t default_date_base;
    int16_t show_column_icons;
    int16_t show_descriptions;
    int16_t two_heading_lines;
    char def_col_prefix[10];
    int16_t print_data_summary;
};

// The global options record.
Spreadsheet_Options* Get_Spreadsheet_Options();

// Puts every option back to its default (tests and a fresh start).
void Reset_Spreadsheet_Options();

// After the options were read: holds the limits options to their ranges, fills the table of
// limits from them and installs Report_Memory_Failure as the memory failure callback.
void Apply_Spreadsheet_Options();

// Fills a sheet's view options from the global options.
void Copy_View_Options(Sheet_View_Options* view_options);

// The character put before names that do not begin with a letter: the "NumericColPrefix"
// option when it is a letter or '_', else '%'.
char Name_Prefix_Character();
