/*
 * Fills the shared options record from the settings store and makes it ready for use.
 * Init_Spreadsheet_Options sets the order: built-in defaults, stored values over them, then the
 * steps that apply the options, make the column prefix legal and fill gaps in the date names
 * before the date code is set up. Integers pass through Read_Option_Int, which swaps an unfit
 * value for a default, though some fields are held to the nearest bound instead. Texts are cut to
 * the record's fixed buffers. Colours and fonts keep what the record held when the stored text is
 * no use, so the defaults must come first.
 */
#include "sheet/model/records/spreadsheet_options_reading.h"

#include "core/registry_settings.h"
#include "sheet/model/dates_numbers/date_options.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/faults/grid_errors.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

namespace
{

constexpr const char* SPREADSHEET = "Spreadsheet";
constexpr const char* DATES = "Dates";
constexpr const char* LABEL_ORDER = "Factor Label Order";
constexpr const char* AUTO_SAVE = "Auto Save";

// Used as limits, these two let every stored integer through, so the default is taken just for a
// value that cannot be read. Callers that pass them either clamp or map the result themselves, or
// accept any number.
constexpr int32_t ANY_MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t ANY_MAX = std::numeric_limits<int32_t>::max();

const char* const ENGLISH_MONTHS[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
// Monday comes first, to match the index order of day_names once Complete_Date_Names has run.
const char* const ENGLISH_DAYS[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

// Copies text into a buffer of `size` bytes, cut to whole UTF-8 characters.
void Copy_Cut(char* buffer, std::size_t size, const std::string& text)
{
    // One byte is kept for the closing zero. The size must be at least 1, because size - 1 is
    // unsigned and would wrap for 0.
    std::size_t length = std::min(text.size(), size - 1);
    // Steps back while the first byte left out is a UTF-8 continuation byte, so no character is
    // split. "Zoë" has 4 bytes; with size 4 the length starts at 3, byte 3 continues the "ë", and
    // the length drops to 2, giving "Zo". A text that fits whole skips the loop.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The stored text of at most max_characters, or the default when it is absent or empty.
std::string Read_Option_Text(const char* key, const char* value_name, const char* default_text,
                             std::size_t max_characters)
{
    // Starting from the default means the result is defined even if the read leaves the text
    // untouched; its status is not looked at.
    std::string text = default_text;
    ReadRegistryString(key, value_name, default_text, text, max_characters);
    return text;
}

// Two limits apply: max_characters bounds what is read from the store, and size bounds the bytes
// written. An absent value writes an empty string over whatever the buffer held, so a field that
// needs a fallback has to be refilled afterwards, as Complete_Date_Names does for the month and
// day names.
void Read_Text_Into(char* buffer, std::size_t size, const char* key, const char* value_name,
                    std::size_t max_characters)
{
    Copy_Cut(buffer, size, Read_Option_Text(key, value_name, "", max_characters));
}

// A number kept as text: its absolute value, or the default for an empty text, "*", "-" or a
// text that is no number.
double Read_Text_Number(const char* value_name, double default_value)
{
    const std::string text = Read_Option_Text(SPREADSHEET, value_name, "", 25);
    if (text.empty() || text == "*" || text == "-")
        return default_value;
    double value = 0.0;
    bool out_of_range = false;
    // NaN has to be caught here: all comparisons with it are false, so it would pass straight
    // through the clamp that the caller puts on the small time limit.
    if (Parse_Double(text.c_str(), &value, &out_of_range) == 0 || out_of_range || std::isnan(value))
        return default_value;
    // The sign is dropped rather than refused, so "-0.5" gives 0.5. The default is returned as it
    // was passed.
    return std::fabs(value);
}

// Maps any integer to one of 2, 4, 7 or 12. Versions below 3 become 2, 3 becomes 4, and whatever
// else is not in the set becomes 12: 0 gives 2, 5 gives 12, 8 gives 12 and 40 gives 12.
int32_t Normal_Xls_Version(int32_t version)
{
    if (version < 3)
        version = 2;
    if (version > 12)
        version = 12;
    if (version == 3)
        version = 4;
    if (version != 2 && version != 4 && version != 7)
        version = 12;
    return version;
}

// Accepts a whole decimal number with spaces around it and nothing else. from_chars takes a minus
// sign but no plus sign, so " -5 " parses while "+5", "12x" and "0x10" fail, as does a number too
// large for int32_t. After a failure *value may still have been changed ("12x" leaves 12), so
// callers must look at the result first.
bool Parse_Int(const std::string& text, int32_t* value)
{
    const char* first = text.c_str();
    while (*first == ' ')
        ++first;
    const char* last = text.c_str() + text.size();
    while (last > first && last[-1] == ' ')
        --last;
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, *value);
    // The end test refuses trailing characters, which from_chars alone would accept.
    return error == std::errc() && end == last;
}

// Fills what the settings left empty and checks the date fields. It also matters when the
// "Spreadsheet" key is missing, since Read_Spreadsheet_Options then returns before its own range
// checks and the fields hold whatever the defaults gave them.
void Complete_Date_Names(Spreadsheet_Options* options)
{
    for (int m = 0; m < 12; ++m)
    {
        if (options->month_names[m][0] == '\0')
            std::snprintf(options->month_names[m], sizeof options->month_names[m], "%s", ENGLISH_MONTHS[m]);
        // The English abbreviation is the first three letters of the full name, so "September"
        // gives "Sep". It does not follow a stored full name: a translated month without a stored
        // abbreviation still gets the English one.
        if (options->abbreviated_month_names[m][0] == '\0')
            std::snprintf(options->abbreviated_month_names[m], sizeof options->abbreviated_month_names[m],
                          "%.3s", ENGLISH_MONTHS[m]);
    }
    for (int d = 0; d < 7; ++d)
        if (options->day_names[d][0] == '\0')
            std::snprintf(options->day_names[d], sizeof options->day_names[d], "%s", ENGLISH_DAYS[d]);
    // Weeks start on Monday: names saved from a week that starts on Sunday move Sunday last.
    if (::strcasecmp(options->day_names[0], "Sunday") == 0)
    {
        // Rotates the list by one place: Sunday is set aside, the other six names move down
        // together, and Sunday goes into the last slot. The ranges overlap, hence memmove. The
        // test knows just the English word, so a list starting with Sunday in another language
        // stays as it is.
        char sunday[sizeof options->day_names[0]];
        std::memcpy(sunday, options->day_names[0], sizeof sunday);
        std::memmove(options->day_names[0], options->day_names[1], 6 * sizeof sunday);
        std::memcpy(options->day_names[6], sunday, sizeof sunday);
    }
    if (options->user_date_format[0] == '\0')
        std::snprintf(options->user_date_format, sizeof options->user_date_format, "%s", "&D.&M.&Y");
    // An unknown format number falls back to 1, while years_in_2000s below is moved to the nearest
    // end of 0 to 100.
    if (options->date_format < 1 || options->date_format > 40)
        options->date_format = 1;
    options->years_in_2000s = static_cast<int16_t>(std::clamp<int>(options->years_in_2000s, 0, 100));
}

// An empty prefix stays empty: the names code then uses "C".
void Make_Legal_Prefix(Spreadsheet_Options* options)
{
    if (options->def_col_prefix[0] == '\0')
        return;
    char name[NAME_BUFFER_SIZE] = {};
    // At most 7 bytes of the prefix go on to Make_Legal_Name, because the size of 8 includes the
    // closing zero. The result is cut once more to fit the field.
    Copy_Cut(name, 8, options->def_col_prefix);
    Make_Legal_Name(name);
    Copy_Cut(options->def_col_prefix, sizeof options->def_col_prefix, name);
}

} // namespace

int32_t Read_Option_Int(const char* key, const char* value_name, int32_t minimum, int32_t maximum,
                        int32_t default_value)
{
    // The default itself is not checked against the limits, so the caller must pass one that fits.
    // A stored value outside them is not moved to the nearest limit: with 1 to 100000, a stored
    // 200000 gives the default.
    int32_t value = default_value;
    if (ReadRegistryInt(key, value_name, default_value, value) != kRegistryOk)
        return default_value;
    return value < minimum || value > maximum ? default_value : value;
}

void Read_Colour_Option(Toolkit_Colour* colour, const char* value_name, const char* key)
{
    struct Named_Colour
    {
        const char* name;
        Toolkit_Colour colour;
    };
    static const Named_Colour NAMED[] = {
        {"Black", COLOUR_BLACK},   {"DarkGray", COLOUR_DARK_GRAY},
        {"Gray", COLOUR_GRAY},     {"LightGray", COLOUR_LIGHT_GRAY},
        {"White", COLOUR_WHITE},   {"Red", COLOUR_RED},
        {"Green", COLOUR_GREEN},   {"Blue", COLOUR_BLUE},
        {"Cyan", COLOUR_CYAN},     {"Magenta", COLOUR_MAGENTA},
        {"Yellow", COLOUR_YELLOW}, {"DarkGreen", 0x008000u},
        {"DarkRed", 0x800000u},    {"DarkBlue", 0x000080u},
        {"Orange", 0xff8000u},     {"Brown", 0x804000u},
        {"Pink", 0xff80c0u},
    };
    if (!colour)
        return;
    // At most 15 characters are asked for, enough for the longest name in the table and for any
    // int32_t in decimal.
    const std::string text = Read_Option_Text(key, value_name, "", 15);
    if (text.empty())
        return;
    for (const Named_Colour& named : NAMED)
        if (::strcasecmp(text.c_str(), named.name) == 0)
        {
            *colour = named.colour;
            return;
        }
    // Numbers are decimal, so "32768" gives the same colour as DarkGreen (0x008000). A number
    // beyond int32_t does not parse and leaves the colour alone.
    int32_t number = 0;
    if (Parse_Int(text, &number))
        *colour = static_cast<Toolkit_Colour>(number);
}

void Read_Font_Option(Font_Option* font, const char* value_name, const char* key)
{
    if (!font)
        return;
    const std::string text = Read_Option_Text(key, value_name, "", 127);
    if (text.empty())
        return;
    const std::size_t first_comma = text.find(',');
    // Work is done on a copy, so that items missing from the text keep their present values and
    // the caller's font changes in one step at the end.
    Font_Option read = *font;
    Copy_Cut(read.family, sizeof read.family, text.substr(0, first_comma));
    if (first_comma != std::string::npos)
    {
        const std::size_t second_comma = text.find(',', first_comma + 1);
        int32_t number = 0;
        // Without a second comma the count computed here is huge, and substr then takes the rest
        // of the text. "Arial,12" gives size 12 and keeps the style; "Arial,,1" keeps the size, as
        // the empty text does not parse, and sets style 1.
        if (Parse_Int(text.substr(first_comma + 1, second_comma - first_comma - 1), &number))
            read.size = std::max(number, 4);
        // Everything after the second comma must be one number: in "Arial,12,1,5" the rest is
        // "1,5", which fails, so the style stays.
        if (second_comma != std::string::npos && Parse_Int(text.substr(second_comma + 1), &number))
            read.style = number;
    }
    if (!Get_Spreadsheet_Shell().Check_Font_Family(read.family, sizeof read.family))
        std::snprintf(read.family, sizeof read.family, "%s", "courier");
    *font = read;
}

void Read_Spreadsheet_Options(Spreadsheet_Options* options)
{
    if (!options)
        return;
    // This one key decides for all of them: when it is missing, values stored under "Dates",
    // "Factor Label Order" and "Auto Save" are not read either.
    if (RegistryKeyExists(SPREADSHEET) != kRegistryOk)
    {
        options->max_auto_save_size = 8192;
        options->max_auto_update_size = 8192;
        options->always_use_excel_wizard = 1;
        options->prompt_for_unused_levels = 1;
        options->text_conversion = 0;
        options->show_new_from_clipboard = 1;
        return;
    }

    // An absent value takes the default of its field's initialiser, not the built-in default.
    static const Spreadsheet_Options table;
    Spreadsheet_Options& o = *options;
    // These four helpers name a field by member pointer, so the same pointer picks the target in
    // the record and its default in the table. A flag accepts 0 or 1; a stored 2 is not taken as
    // true but gives the default.
    auto flag = [&](int16_t Spreadsheet_Options::*field, const char* name, const char* key = SPREADSHEET)
    { o.*field = static_cast<int16_t>(Read_Option_Int(key, name, 0, 1, table.*field)); };
    // For int16_t fields. The limits passed must themselves fit in int16_t, as the checked value
    // is narrowed afterwards.
    auto small = [&](int16_t Spreadsheet_Options::*field, const char* name, int32_t low, int32_t high,
                     const char* key = SPREADSHEET)
    { o.*field = static_cast<int16_t>(Read_Option_Int(key, name, low, high, table.*field)); };
    // As for the small fields, a value outside the limits gives the default: a stored "Maximum
    // Text Length" of 80 is below 90 and is dropped, not raised to 90.
    auto number = [&](int32_t Spreadsheet_Options::*field, const char* name, int32_t low, int32_t high,
                      const char* key = SPREADSHEET)
    { o.*field = Read_Option_Int(key, name, low, high, table.*field); };
    // Here the value is moved to the nearest bound instead, which is why it is read without limits
    // first. A stored "Maximum Columns" of 100 becomes 250, and 60000 becomes 50000.
    auto clamped = [&](int32_t Spreadsheet_Options::*field, const char* name, int32_t low, int32_t high,
                       const char* key = SPREADSHEET)
    { o.*field = std::clamp(Read_Option_Int(key, name, ANY_MIN, ANY_MAX, table.*field), low, high); };

    // Limits
    clamped(&Spreadsheet_Options::maximum_columns, "Maximum Columns", 250, 50000);
    clamped(&Spreadsheet_Options::maximum_pages, "Maximum Pages", 20, 4000);
    number(&Spreadsheet_Options::maximum_text_length, "Maximum Text Length", 90, 10000);

    // Colours and fonts
    Read_Colour_Option(&o.colour_active_text, "Active Text", SPREADSHEET);
    // Colours and fonts do not use the table: an absent one keeps what the record already holds,
    // unlike the flags and numbers, which are overwritten with the table's value.
    Read_Colour_Option(&o.colour_background, "Background", SPREADSHEET);
    Read_Colour_Option(&o.colour_enabled_text, "Enabled Text", SPREADSHEET);
    Read_Colour_Option(&o.colour_enabled_background, "Enabled Background", SPREADSHEET);
    Read_Colour_Option(&o.colour_disabled_text, "Disabled Text", SPREADSHEET);
    Read_Colour_Option(&o.colour_disabled_background, "Disabled Background", SPREADSHEET);
    Read_Colour_Option(&o.colour_selected_rows, "Selected Rows", SPREADSHEET);
    Read_Colour_Option(&o.colour_restricted_rows, "Restricted Rows", SPREADSHEET);
    Read_Colour_Option(&o.colour_bookmarked_cells, "Bookmarked Cells", SPREADSHEET);
    Read_Colour_Option(&o.colour_table_margins, "Table Margins", SPREADSHEET);
    Read_Colour_Option(&o.colour_margins_background, "Margins Background", SPREADSHEET);
    Read_Colour_Option(&o.colour_cell_selection, "Cell Selection", SPREADSHEET);
    Read_Colour_Option(&o.colour_coloured_cell_text, "Default Coloured Cell Text", SPREADSHEET);
    Read_Colour_Option(&o.colour_coloured_cell_background, "Default Coloured Cell Background", SPREADSHEET);
    Read_Font_Option(&o.cell_font, "Cell Font", SPREADSHEET);
    Read_Font_Option(&o.head_font, "Head Font", SPREADSHEET);
    Read_Font_Option(&o.print_font, "Print Font", SPREADSHEET);

    // No limits are needed on the read, since Normal_Xls_Version has an answer for every integer.
    o.xls_version =
        Normal_Xls_Version(Read_Option_Int(SPREADSHEET, "XLS Version", ANY_MIN, ANY_MAX, table.xls_version));

    // Flags
    flag(&Spreadsheet_Options::auto_extend_paste, "AutoExtendPaste");
    flag(&Spreadsheet_Options::auto_delete_cut, "AutoDeleteCut");
    flag(&Spreadsheet_Options::auto_ignore_empty, "AutoIgnoreEmpty");
    flag(&Spreadsheet_Options::auto_update_server, "AutoUpdateServer");
    flag(&Spreadsheet_Options::ignore_text_case, "IgnoreTextCase");
    flag(&Spreadsheet_Options::ignore_blanks, "IgnoreBlanks");
    flag(&Spreadsheet_Options::column_name_suffixed, "ColumnNameSuffixed");
    flag(&Spreadsheet_Options::prompt_for_update, "PromptForUpdate");
    flag(&Spreadsheet_Options::prompt_for_save, "PromptForSave");
    flag(&Spreadsheet_Options::enter_across, "EnterAcross");
    flag(&Spreadsheet_Options::sort_levels, "Sort Levels");
    flag(&Spreadsheet_Options::paste_asterisk, "PasteAsterisk");
    flag(&Spreadsheet_Options::clear_selection, "Clear Selection");
    flag(&Spreadsheet_Options::edit_stored_sql, "Edit Stored SQL");
    flag(&Spreadsheet_Options::gregorian_dates, "Gregorian Dates", DATES);
    flag(&Spreadsheet_Options::save_same_qsh_version, "Save same QSH version");
    flag(&Spreadsheet_Options::suggest_factor_conversion, "Suggest Factor Conversion");
    flag(&Spreadsheet_Options::suggest_factor_fill, "Suggest Factor Fill");
    flag(&Spreadsheet_Options::allow_new_factor_levels, "Allow New Factor Levels in Edit");
    flag(&Spreadsheet_Options::show_new_from_clipboard, "Show New from Clipboard Options");
    flag(&Spreadsheet_Options::new_sheet_on_startup, "New Spreadsheet on Startup");
    flag(&Spreadsheet_Options::print_data_summary, "Print Data Summary from Server");
    flag(&Spreadsheet_Options::copy_full_precision, "Copy to Clip with Full Precision");
    flag(&Spreadsheet_Options::enable_redo, "Enable Redo");

    // Undo limit, prefixes, factor options and new-sheet sizes
    clamped(&Spreadsheet_Options::undo_limit, "UndoLimit", 0, UNDO_LIMIT_MAX);
    // Nine characters are read, but Make_Legal_Prefix later passes on no more than 7 bytes:
    // "Treatment" reaches Make_Legal_Name as "Treatme".
    Read_Text_Into(o.def_col_prefix, sizeof o.def_col_prefix, SPREADSHEET, "DefColPrefix", 9);
    if (o.def_col_prefix[0] == '\0')
        std::snprintf(o.def_col_prefix, sizeof o.def_col_prefix, "%s", "C");
    const std::string numeric_prefix = Read_Option_Text(SPREADSHEET, "NumericColPrefix", "%", 1);
    const unsigned char prefix = static_cast<unsigned char>(numeric_prefix[0]);
    // An ASCII letter or an underscore is kept and anything else becomes "%": "x" stays "x", "5"
    // gives "%". An empty text yields a zero byte and so also "%". The test below 0x80 keeps bytes
    // of longer UTF-8 characters away from isalpha, whose answer for them depends on the locale.
    o.numeric_col_prefix[0] =
        (prefix < 0x80 && std::isalpha(prefix)) || prefix == '_' ? static_cast<char>(prefix) : '%';
    o.numeric_col_prefix[1] = '\0';
    small(&Spreadsheet_Options::save_qsh_version, "Save QSH Version", 1, 7);
    number(&Spreadsheet_Options::unique_items_in_factor, "Unique Items in Factor", 0, 8000);
    // The upper limit is the maximum_columns read earlier, so that line must stay ahead of this
    // one. If the maximum is 250, a stored 300 gives the default and not 250.
    number(&Spreadsheet_Options::new_spreadsheet_columns, "New Spreadsheet Columns", 1, o.maximum_columns);
    number(&Spreadsheet_Options::new_spreadsheet_rows, "New Spreadsheet Rows", 1, 100000);

    // Display and clipboard flags
    flag(&Spreadsheet_Options::show_column_icons, "Show Column Icons");
    flag(&Spreadsheet_Options::auto_sheet_width, "Auto Sheet Width");
    flag(&Spreadsheet_Options::single_click_column_selection, "Single Click Column Selection");
    flag(&Spreadsheet_Options::sticky_column_selection, "Sticky Column Selection");
    flag(&Spreadsheet_Options::clear_selection_on_move, "Clear Selection on Move");
    flag(&Spreadsheet_Options::display_extra_column_text, "Display Extra Column Text");
    flag(&Spreadsheet_Options::warn_on_duplicate_columns, "Warn on Duplicate Columns");
    flag(&Spreadsheet_Options::auto_add_from_server, "Auto Add from Server");
    flag(&Spreadsheet_Options::only_save_qsh, "Only Save in QSH format");
    flag(&Spreadsheet_Options::check_date_format, "Check Date format");
    flag(&Spreadsheet_Options::clipboard_drop_empty_rows, "Clipboard Drop Empty Rows");
    flag(&Spreadsheet_Options::clipboard_drop_empty_columns, "Clipboard Drop Empty Columns");
    flag(&Spreadsheet_Options::use_excel_clipboard, "Use Excel Clipboard");
    flag(&Spreadsheet_Options::paste_dates_as_text, "Paste Dates as Text");

    // SPLOAD values
    number(&Spreadsheet_Options::use_spload_option, "Use SPLOAD", ANY_MIN, ANY_MAX);
    number(&Spreadsheet_Options::spload_prompt_limit, "SPLOAD Prompt Limit", ANY_MIN, ANY_MAX);
    flag(&Spreadsheet_Options::use_spload, "Use SPLOAD to Server");
    number(&Spreadsheet_Options::spload_server_limit, "SPLOAD Server Limit", ANY_MIN, ANY_MAX);

    // Date values
    small(&Spreadsheet_Options::date_format, "Date Format", 1, 40, DATES);
    Read_Text_Into(o.user_date_format, sizeof o.user_date_format, DATES, "User Defined Date Format", 78);
    small(&Spreadsheet_Options::years_in_2000s, "Years in 2000s", 0, 100, DATES);
    number(&Spreadsheet_Options::date_language, "Date Language", ANY_MIN, ANY_MAX, DATES);
    flag(&Spreadsheet_Options::no_seconds_in_times, "No Seconds displayed in Times", DATES);
    small(&Spreadsheet_Options::day_for_mmm_yy, "Day for MMM-YY format", 0, 2, DATES);
    // Shared by the name loops below; the longest month or day value name, "Abbreviated Month Name
    // 12", needs 26 bytes with its closing zero.
    char name[40];
    for (int m = 0; m < 12; ++m)
    {
        // Stored names count from 1 and the arrays from 0. These names live under "Spreadsheet",
        // not "Dates". Absent ones are left empty here for Complete_Date_Names to fill.
        std::snprintf(name, sizeof name, "Month Name %d", m + 1);
        Read_Text_Into(o.month_names[m], sizeof o.month_names[m], SPREADSHEET, name, 22);
        std::snprintf(name, sizeof name, "Abbreviated Month Name %d", m + 1);
        Read_Text_Into(o.abbreviated_month_names[m], sizeof o.abbreviated_month_names[m], SPREADSHEET, name,
                       3);
    }
    for (int d = 0; d < 7; ++d)
    {
        std::snprintf(name, sizeof name, "Day of Week Name %d", d + 1);
        Read_Text_Into(o.day_names[d], sizeof o.day_names[d], SPREADSHEET, name, 15);
    }

    // Factor label order
    number(&Spreadsheet_Options::label_order_count, "NLabels", 0, MAX_LABEL_ORDER, LABEL_ORDER);
    // A stored count outside 0 to MAX_LABEL_ORDER falls back to the default count and is not cut
    // to the maximum. A label missing within the count becomes an empty entry, so the later labels
    // keep their places.
    for (int32_t i = 0; i < o.label_order_count; ++i)
    {
        std::snprintf(name, sizeof name, "Label%d", i + 1);
        Read_Text_Into(o.label_order[i], sizeof o.label_order[i], LABEL_ORDER, name, 60);
    }
    flag(&Spreadsheet_Options::use_standard_orders, "Use Standard Orders", LABEL_ORDER);
    // The clamp comes before the narrowing to int16_t. The other way round, a stored 65537 would
    // wrap to 1 instead of ending at 4.
    o.text_conversion = static_cast<int16_t>(std::clamp(
        Read_Option_Int(SPREADSHEET, "Text Conversion", ANY_MIN, ANY_MAX, table.text_conversion), 0, 4));

    // Tolerances
    o.factor_level_match_tolerance = Read_Text_Number("Factor Level Match Tolerance", 0.0);
    o.factor_level_creation_tolerance = Read_Text_Number("Factor Level Creation Tolerance", 0.0);
    // The text number has lost its sign before it is clamped: "-50" gives 50, "0" gives 1, "5000"
    // gives 3500 and an empty text gives 100.
    o.small_time_limit = std::clamp(Read_Text_Number("Small Time Limit", 100.0), 1.0, 3500.0);

    // File and book options
    flag(&Spreadsheet_Options::prompt_for_unused_levels, "Prompt for Unused Levels");
    flag(&Spreadsheet_Options::quick_analysis_menus, "Quick Analysis Use Menus");
    flag(&Spreadsheet_Options::always_use_excel_wizard, "Always Use Excel Wizard");
    flag(&Spreadsheet_Options::match_by_name, "Match By Name");
    // This limit is stored under "Auto Save", while the matching update limit on the next line is
    // under "Spreadsheet". Both are clamped, so a negative size becomes 0.
    clamped(&Spreadsheet_Options::max_auto_save_size, "MaxAutoSaveSize", 0, 1048576, AUTO_SAVE);
    clamped(&Spreadsheet_Options::max_auto_update_size, "MaxAutoUpdateSize", 0, 2048000);
    flag(&Spreadsheet_Options::pin_analysis_dialog, "PinAnalysisDialog");
    flag(&Spreadsheet_Options::auto_update_calculations, "Auto Update Calculations");
    flag(&Spreadsheet_Options::compress_qsh_files, "Compress QuarNel QSH Files");
    flag(&Spreadsheet_Options::compress_qwb_files, "Compress QuarNel QWB Files");
    flag(&Spreadsheet_Options::add_server_to_book, "Add Server to existing Book");
    flag(&Spreadsheet_Options::add_new_sheets_to_book, "Add New Sheets to existing Book");
    flag(&Spreadsheet_Options::add_files_to_existing_book, "Add Files to existing Book");
    flag(&Spreadsheet_Options::update_all_pages, "Update all pages to Server");
    flag(&Spreadsheet_Options::always_warn_on_duplicates, "Always warn on duplicates");
    // Derived, not stored: it is 1 when either flag is set, so both must have been read by now.
    o.book_unique_names = static_cast<int16_t>(o.update_all_pages || o.always_warn_on_duplicates);
    number(&Spreadsheet_Options::view_only_file_size, "View Only File Size", 0, 2000);
    flag(&Spreadsheet_Options::save_extra_in_excel, "Save Extra in Excel");
    flag(&Spreadsheet_Options::save_analysis_in_excel, "Save Analysis in Excel");
    flag(&Spreadsheet_Options::save_colours_in_excel, "Save Colours in Excel");
    flag(&Spreadsheet_Options::save_conditional_format, "Save Conditional Format in Excel");
    flag(&Spreadsheet_Options::save_conditional_maps, "Save Conditional Maps in Excel");
    flag(&Spreadsheet_Options::fspreadsheet_qsh_format, "FSPREADSHEET QSH format");

    // Names options
    flag(&Spreadsheet_Options::autocorrect_names, "AutoCorrect Names");
    flag(&Spreadsheet_Options::use_first_label_match, "Use First Label Match");
    flag(&Spreadsheet_Options::allow_text_suffixes, "Allow Text Suffixes");
    flag(&Spreadsheet_Options::use_full_name_width, "Use Full Name Width");
}

void Init_Spreadsheet_Options()
{
    Spreadsheet_Root();
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    // Must come before reading, because colours, fonts and, without the "Spreadsheet" key, nearly
    // all other fields keep what is set here.
    Set_Default_Options(options);
    Read_Spreadsheet_Options(options);
    Apply_Spreadsheet_Options();
    Make_Legal_Prefix(options);
    // The date names must be complete before Apply_Date_Options, which takes no argument and so
    // gets no names from this call.
    Complete_Date_Names(options);
    Apply_Date_Options();
    // Where the grid errors ask users to write to.
    Set_Feedback_Address(Read_Option_Text(SPREADSHEET, "Feedback Address", "", 120).c_str());
}

void Get_Grid_Preferences(const Spreadsheet_Options* options,
                          Grid_Preference preferences[GRID_PREFERENCE_COUNT])
{
    // The list must have exactly GRID_PREFERENCE_COUNT entries. More would not compile, but with
    // fewer the rest would be zero-filled and handed out as preference 0 with value 0. Without
    // options, preference 12 is 0.
    const Grid_Preference fixed[GRID_PREFERENCE_COUNT] = {
        {0, 2},         {26, 3},
        {4, 1},         {30, 1},
        {6, 1},         {29, 1},
        {41, 1},        {38, 5},
        {37, 10},       {12, options && options->single_click_column_selection ? 1 : 0},
        {52, 0},        {25, 1},
        {31, 1},        {32, 1},
        {27, 0},        {44, 4},
        {54, 1},        {55, static_cast<int32_t>(COLOUR_WHITE)},
        {56, 0xcfcfcf}, {57, static_cast<int32_t>(COLOUR_DARK_GRAY)},
    };
    std::copy(std::begin(fixed), std::end(fixed), preferences);
}
