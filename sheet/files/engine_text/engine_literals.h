#pragma once

// The small conversions that turn spreadsheet data into engine-language literals: texts inside
// quoted strings, file paths, numbers of a data list and the date picture of the user-defined
// date format.

#include <cstdint>
#include <string>

// Copies at most max characters of text for use inside an engine string literal: a control
// character (1 to 31) becomes a blank; a double quote, single quote, backslash and backquote are
// written twice. Copying stops once max characters are written, so dest must hold max + 2
// bytes; a UTF-8 character is never split. When dest is text nothing is converted. Returns the
// number of characters written (0, with an empty dest, for a null text).
int32_t Quote_Engine_Text(char* dest, const char* text, int32_t max);

// The same walk for description lines: control characters are dropped and only the single
// quote and the backquote are doubled.
int32_t Quote_Title_Text(char* dest, const char* text, int32_t max);

// A file path (at most 256 characters of it) in engine string form: each backslash becomes '/',
// each single quote and backquote is doubled, at most max characters. With no dest, or dest
// equal to path, the conversion is done in place (path holds max + 2 bytes) and path is
// returned; else dest (max + 2 bytes) is. "Null File pointer" for a null path.
const char* Quote_Engine_Path(char* path, char* dest, int32_t max);

// One number of a data list followed by a blank, into dest (at least 32 bytes): "* " for a value
// not above the missing value, "9.99999E+307 " above 9.99999e307, the "%.15e " form beyond 1e9
// in size and "%.15g " otherwise, whatever the process locale. Returns the length.
int32_t Format_Engine_Number(char* dest, double value, double missing);

// The DREP option of a column in the user-defined date format (code 40), made from the "User
// Defined Date Format" option: "; DREP='dd/mm/yyyy'" for "&D/&M/&Y", "; DREP=*" when no code of
// the pattern has a picture, and the empty text for an empty pattern.
void Write_Date_Representation(std::string* dest);
