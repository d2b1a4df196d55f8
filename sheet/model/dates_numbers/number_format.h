#pragma once

// Numbers as the spreadsheet shows and reads them: the display formats of a column, the
// tolerant number reader of imports and pastes with its mending of typing errors, and the
// relative comparison of doubles. Nothing here depends on the process locale.

#include <cstdint>
#include <string>

// Display format codes of a column.
enum Display_Format : int
{
    DISPLAY_GENERAL = 1,
    DISPLAY_EXPONENT = 2,
    DISPLAY_FIXED = 3,
    DISPLAY_TEXT = 4,
    DISPLAY_DATE = 5,
};

// The largest number Text_To_Number gives.
constexpr double TEXT_NUMBER_LIMIT = 9.99999e307;

// Writes a number in a display format with the column's decimals; "*" at or below the missing
// value. Dates use the current date base and format. A fixed-format number of 1e40 or more
// shows the warning "Numerical overflow in fixed value string representation.".
void Format_Number(std::string* out, double x, int format, int decimals, double missing_value);

// 1 when equal or within a relative 1.110223024625157e-14 (divisor at least 1).
int16_t Nearly_Equal(double a, double b);

// Reads a number from text, mending typing errors as the mode says (0: none, a leading '$'
// and a trailing '%' allowed; 1: all, a blank may follow when at most one character was
// mended; 2: all but S, Z, '@', ':', ';', '<', '>', a blank may follow; 4: all, then only the
// characters of a number kept; 3 and others: all, anything may follow). The result lies
// between default_value and TEXT_NUMBER_LIMIT; not_clean (may be null) says whether the text
// was not a plain number, mended (may be null) whether characters were replaced.
double Text_To_Number(const char* text, double default_value, int mode, int16_t* not_clean, int16_t* mended);

// Decimal-comma mode: a ',' is the decimal separator. Turning it on or off also resets the
// record of whether a comma was met.
void Set_Decimal_Comma(int on);
int16_t Is_Decimal_Comma();
int16_t Has_Read_Comma();
// Records that a comma was met, as the number reader does.
void Note_Comma_Read();

// Small text repairs, in place.
void Comma_To_Point(char* text); // the first ',' becomes '.'
void Remove_Commas(char* text);  // every ',' goes, the text closes up
void Replace_Char(char* text, char old_char, char new_char);
