#pragma once

// Date numbers of the spreadsheet: a double whose integer part counts days and whose fraction
// is the time of day. Two day bases: the Excel base (0; day 1 is 1 January 1900, with the
// Excel rule that counts a 29 February 1900) and the engine base (not 0; day 1 is 1 March 1600).
// Every routine writes and reads numbers without regard to the process locale.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

constexpr double EXCEL_DATE_BOUND = 2958466.0;  // 1 January 10000 in the Excel base
constexpr double ENGINE_DATE_BOUND = 3067978.0; // the same day in the engine base
constexpr int32_t ENGINE_EXCEL_OFFSET = 109512; // engine = Excel + this from 1 March 1900 on

// The "Dates" settings the date routines read. The program fills it from its spreadsheet
// options; the defaults are the options' defaults with English names.
struct Date_Settings
{
    std::string month_names[12]; // 1-based by month: month_names[month - 1]
    std::string month_abbreviations[12];
    std::string day_names[7]; // Monday first
    std::string user_date_format = "&D.&M.&Y";
    bool has_user_date_format = true; // false: no pattern is set at all
    int years_in_2000s = 30;          // T: two-digit years below T are 20yy
    int day_for_month_year = 0;       // 0 first, 1 middle, 2 last day of the month
    bool no_seconds_in_times = false;

    Date_Settings();
};

// The settings used by every date routine; Reset_Date_Settings puts the defaults back.
Date_Settings* Get_Date_Settings();
void Reset_Date_Settings();

// Where the date and number routines send their messages (kind 1 warning, 2 error). Without a
// handler (null) messages go to standard error.
using Date_Message_Handler = void (*)(const char* text, int kind);
void Set_Date_Message_Handler(Date_Message_Handler handler);
void Show_Date_Message(const char* text, int kind);

// The current date base (initially 0, Excel) and date format code (initially 1).
void Set_Date_Base(int base);
int Get_Date_Base();
void Set_Date_Format(int format); // ignored unless above 0
int Get_Date_Format();

// The missing value that Make_Date returns for an invalid date (the sheet's missing value).
constexpr double DATE_MISSING_VALUE = -1e307;

// The day number of a date in the current base; DATE_MISSING_VALUE when the date is invalid.
// Years below 100 are two-digit years (below T 20yy, else 19yy); 100 to 1599 are invalid.
double Make_Date(int day, int month, int year);

// Splits a date number of the given base. 1 with all parts set; 0 with all parts 0 when the
// number lies outside the base's range.
int16_t Split_Date(double x, int base, int* year, int* month, int* day, int* hours, int* minutes,
                   int* seconds, int* hundredths);

// 1 Monday to 7 Sunday by the day numbering of the base; -1 out of range.
int Day_Of_Week(double x); // the current base
int Day_Of_Week_In_Base(double x, int base);

// The local date and time now in the base; sets the current base.
double Date_Now(int base);

// In-place conversions between the bases; values at or below the missing value become it.
void Engine_Date_To_Excel(double* x, double missing_value);
void Excel_Date_To_Engine(double* x, double missing_value);

// Writes a date number in a date format code 1 to 42. 1 with the text in output; 0 (and an
// error message) for a null output. Numbers out of the base's range write "*".
int16_t Write_Date(std::string* output, double x, int base, int format);

// The formats a date text is tried in, in this order, when it does not read in its column's own
// date format (a date format, not a time of day).
inline constexpr int OTHER_DATE_FORMATS[] = {35, 33, 10, 16, 8,  12, 14, 26, 34,
                                             2,  4,  6,  27, 24, 22, 20, 19, 18};

// Reads date text in a format code. The result is first set to default_value. 1 when read
// (also for an empty text or one beginning with '*', which keep the default); 0 when not.
// Strict mode demands whole fields; lenient mode mends what it can and falls back to a
// generic reading. Text in the user-defined format (code 40) is read by its pattern.
int16_t Read_Date(const char* text, double* result, int base, int format, double default_value, int strict);

// Month 1 to 12 whose name (abbreviation) the text is, 0 when none. Without strict, the month
// sharing the longest leading run (case ignored) is taken.
int Find_Month_Name(const char* text, int strict);
int Find_Month_Abbreviation(const char* text, int strict);

// A hash of the first `length` bytes of a date text: the tables of date texts (a column's
// distinct texts, a conversion's memo of texts read) place them by it, so a column's million
// dates are each hashed twice. The bytes are taken eight (or four) at a time, the last word
// overlapping the one before, and the length mixed in: a byte at a time, the hash took a third
// of the instructions of a date column's guess and conversion.
inline uint32_t Date_Text_Hash(const char* text, std::size_t length)
{
    constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15;
    const auto word_at = [text](std::size_t at, auto word)
    {
        std::memcpy(&word, text + at, sizeof word);
        return static_cast<uint64_t>(word);
    };
    const auto mix = [](uint64_t hash, uint64_t word)
    {
        hash = (hash ^ word) * MULTIPLIER;
        return hash ^ (hash >> 32);
    };
    uint64_t hash = mix(0, length);
    if (length >= 8)
    {
        for (std::size_t at = 0; at + 8 < length; at += 8)
            hash = mix(hash, word_at(at, uint64_t{}));
        hash = mix(hash, word_at(length - 8, uint64_t{}));
    }
    else if (length >= 4)
        hash = mix(hash, word_at(0, uint32_t{}) | word_at(length - 4, uint32_t{}) << 32);
    else if (length > 0)
        hash = mix(hash, static_cast<unsigned char>(text[0]) |
                             static_cast<uint64_t>(static_cast<unsigned char>(text[length / 2])) << 8 |
                             static_cast<uint64_t>(static_cast<unsigned char>(text[length - 1])) << 16);
    hash = (hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Guesses the date format of a column of texts: the best format code, negated when the engine
// base is needed; 0 when none fits. base is the column's date base, missing_value the sheet's.
class Date_Text_Source
{
public:
    virtual ~Date_Text_Source() = default;
    virtual long Count() const = 0;
    virtual const char* Text(long row) const = 0; // null for a cell without text
};
int Find_Date_Format(const Date_Text_Source& texts, int base, double missing_value, int preferred, int sample,
                     int accept_some, int times);
