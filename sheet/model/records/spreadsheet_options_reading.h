#pragma once

// Reading the spreadsheet options from the program's settings store (core/registry_settings.h)
// at start-up. Values live under the keys "Spreadsheet", "Dates", "Factor Label Order" and
// "Auto Save" of the program's settings path.

#include "sheet/model/records/spreadsheet_options.h"

// Called once when the task window is made: applies the built-in defaults, reads the settings,
// holds the values to their ranges, completes the date names, fills the limits and installs
// the memory failure callback and the date settings. The settings library must be initialised
// (otherwise every key counts as missing).
void Init_Spreadsheet_Options();

// Reads the settings into `options`, which holds the built-in defaults. When the key
// "Spreadsheet" is missing only six fields change: max_auto_save_size and max_auto_update_size
// 8192, always_use_excel_wizard 1, prompt_for_unused_levels 1, text_conversion 0 and
// show_new_from_clipboard 1.
void Read_Spreadsheet_Options(Spreadsheet_Options* options);

// The stored integer when it lies in minimum..maximum, else the default (also when it is absent).
int32_t Read_Option_Int(const char* key, const char* value_name, int32_t minimum, int32_t maximum,
                        int32_t default_value);

// A colour: a standard colour's name in any case ("LightGray"), one of DarkGreen, DarkRed,
// DarkBlue, Orange, Brown and Pink, or a decimal number. An absent or empty value, or a text
// that is neither, leaves the colour unchanged.
void Read_Colour_Option(Toolkit_Colour* colour, const char* value_name, const char* key);

// A font as "family,size,style": a size of 3 or less gives 4, and a family the window toolkit
// does not offer becomes "courier". An absent value leaves the font unchanged, and so do items
// left out or not numbers.
void Read_Font_Option(Font_Option* font, const char* value_name, const char* key);

// A numbered preference of the grid library and its value.
struct Grid_Preference
{
    int32_t number;
    int32_t value;
};
constexpr int GRID_PREFERENCE_COUNT = 20;

// The preferences the grid layer of the toolkit sets when it starts, after the options were
// read: fixed values, except preference 12, which follows "Single Click Column Selection".
void Get_Grid_Preferences(const Spreadsheet_Options* options,
                          Grid_Preference preferences[GRID_PREFERENCE_COUNT]);
