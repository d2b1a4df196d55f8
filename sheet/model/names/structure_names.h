#pragma once

// Structure names: every column of a vector or scalar sheet, and every whole-sheet structure,
// becomes a named structure of the engine. A name has at most 60 characters: a base of at most
// 32 significant characters (a letter, '%' or '_' first, then letters, digits, '%' and '_') and
// an optional bracket suffix, numeric ([3], [2][1]) or, while "Allow Text Suffixes" is on, a
// quoted text (['Means']).
//
// Texts are UTF-8. The folding of accented letters works on characters: a character of the
// Windows-1252 range is folded as its byte would be, any other non-ASCII character counts as
// an illegal one.

#include <cstddef>
#include <cstdint>

struct Book;
struct Column;
struct Sheet;

constexpr std::size_t NAME_BUFFER_SIZE = 61;

// Makes the text in `name` (a buffer of at least 61 bytes) a legal structure name in place.
void Make_Legal_Name(char* name);

// The comparison form: the first 32 characters with the bracket suffix, when there is one,
// moved right behind them. `out` holds at least 61 bytes.
void Normalise_Name(const char* name, char* out);

// Remove the first '!', '#' or '$'; 1 when there was one, 0 for none, null or an empty name.
int Strip_Factor_Marker(char* name);
int Strip_Variate_Marker(char* name);
int Strip_Text_Marker(char* name);

// Remove the first ":d" (else ":D"), or ":t" (else ":T"); 1 when found.
int Strip_Date_Marker(char* name);
int Strip_Time_Marker(char* name);

// A ':' followed by a digit gives a column that is no text column fixed decimals (unless it
// shows text) with that many decimals; the name is not changed.
void Apply_Decimals_Marker(Column* column, const char* name);

// Removes every '!', '#' and '$'; ':' with one of D, d, T, t, E, e or a digit after it is
// removed with that character; any other ':' becomes '_'.
void Strip_Type_Markers(char* name);

// A default column name ("%.8s[%li]" or "%.6s%li" of the "DefColPrefix" option) into a buffer
// of at least 61 bytes: of the number when it is 1 or more; with 0 the next free one of the
// default-name counter.
void Default_Column_Name(char* buffer, long number);

// Gives the default-name counter back by one when it is at least 1 and the name differs from
// the default name of its current number.
void Release_Default_Column_Name(const char* name);

// 1 when the name is free for a column of the sheet (ignoring `column`) among the open sheets
// and the open tabbed-table books (ignoring `book`).
int Is_Name_Unique(const char* name, Sheet* sheet, const Column* column, const Book* book);

// 1 when no column of the sheet has the name (bases compared, suffixes telling apart); 1 for a
// sheet without data columns, 0 for a bad sheet.
int Is_Column_Name_Free(Sheet* sheet, const char* name);

// The first column after the row-label column with that name, or null.
Column* Find_Column_By_Name(Sheet* sheet, const char* name);

// The open sheet other than `skip` that holds a structure of that name, the latest sent one of
// several; null when none.
Sheet* Find_Sheet_Holding_Name(const Sheet* skip, const char* name);

// Makes the name (a buffer of at least 61 bytes) legal and unique with an underscore and
// number; 1 done, 0 when no free name was found within 1000 numbers (the name is left alone).
int Make_Name_Unique(Sheet* sheet, const Column* column, char* name, const Book* book);

// Makes a whole-sheet structure name legal, keeping its own suffix; result 1.
int Make_Structure_Name(char* name);

// A free name derived from `name` that stays free with each of the numbers 1..count appended
// (when count is 2 or more); `out` holds at least 61 bytes. 1 found, 0 when none.
int Make_Copy_Name(const char* name, char* out, int count, int plain, Sheet* sheet);

// Renames repeated column names of a vector, scalar or one-way table sheet, as one undo group.
void Make_Column_Names_Unique(Sheet* sheet);

// 1 when repeated column names remain (quiet and no "AutoCorrect Names"); otherwise repeats are
// renamed and the result is 0.
int Check_Repeat_Names_in_Sheet(Sheet* sheet, int quiet);

// 1 when a column name (or the structure name) of the sheet is held by another open sheet.
int Check_Names_Used_Elsewhere(Sheet* sheet);

// Offers to replace the leading '_' of column names by the prefix character; 0 when no name
// begins with '_', 1 otherwise.
int Check_Underscore_Names(Sheet* sheet, int ask);

// Always 0: no name is refused on the engine's account.
int Check_Engine_Structure_Name(const char* name, int kind);

// Appends the waiting dropped-suffix text to an 80-byte description and forgets it.
void Append_Dropped_Suffix(char* description);

// 1 while a dropped-suffix text waits.
int Has_Dropped_Suffix();

// Copies `text` without leading blanks and control characters, each inner run of them as one
// blank and without a trailing one, at most `length` bytes (never splitting a UTF-8
// character); with zero_fill the rest of `out` up to `length` is zeroed. `out` holds
// length + 1 bytes. Returns the length written.
int Trim_Copy(char* out, const char* text, int length, int zero_fill);

// Splits a list of names in place into `count` items (quoted items keep their blanks). Returns
// an array of count + 1 pointers from the spreadsheet root (the caller frees it), the missing
// items null; null for a null or empty text, a count below 1 or a null flag. *all_numbers is 1
// when every item reads completely as a number.
char** Split_Name_List(char* text, int count, int* all_numbers);
