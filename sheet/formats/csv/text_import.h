#pragma once

// Delimited text into a new vector Sheet: the separators are chosen, the text is scanned for
// its lines, columns, names line and column kinds, the Sheet is made with columns of those
// kinds, filled straight from the text, and the columns asking for it become factors, dates or
// times. The text comes from a CSV or delimited file, from a DDE server, or from the clipboard
// (through Text_Import_Clipboard, which the shell installs).

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// The settings of the text import. The option copies are taken afresh on every import, so a
// caller that changes an option between imports is heard.
struct Text_Import_Settings
{
    int32_t Date_Format;
    int16_t Sort_Levels;
    int16_t From_DDE;
    uint16_t Delimited;
    int16_t Quote_Asked;
    int16_t Drop_Empty_Columns;
    char Separators[20];
};

// The kinds Scan_Text_Columns finds for a column (negated: make it a factor after filling).
enum Column_Kind_Code : int32_t
{
    SCAN_UNKNOWN = 99,
    SCAN_VARIATE = 4,
    SCAN_TEXT = 3,
    SCAN_LONG_TEXT = 33,
    SCAN_DATE = 88,
    SCAN_TIME = 89,
    // Every item an ISO date (yyyy-mm-dd) or missing: a text column made a date column after
    // filling.
    SCAN_ISO_DATES = 87,
};

// What Text_To_Sheet gave: a new Sheet, nothing, or the accepted result (the options are to be
// shown first, or the user refused to give separators).
enum Text_Import_Outcome : int16_t
{
    TEXT_IMPORT_NONE = 0,
    TEXT_IMPORT_SHEET = 1,
    TEXT_IMPORT_ACCEPTED = 2,
};

struct Text_Import_Result
{
    Text_Import_Outcome outcome;
    Sheet* sheet;
};

// The clipboard services of the import without a text. Each entry may be empty: then the
// clipboard holds no text.
struct Text_Import_Clipboard
{
    // The clipboard's text (malloc'd, the caller frees it), or null.
    char* (*read_clipboard_text)();
    // The spreadsheet program's binary clipboard data as text, with one title row (malloc'd,
    // the caller frees it), or null: then the clipboard's own text is imported.
    char* (*read_excel_clipboard)();
    // Pastes the text (the clipboard's when null) into a new sheet from its first data cell;
    // 1 done.
    int (*paste_text_to_cells)(Sheet* sheet, int16_t names, const char* text);
};
void Set_Text_Import_Clipboard(const Text_Import_Clipboard& clipboard);

// The settings of the last import (for tests and the callers that look at Delimited).
const Text_Import_Settings& Get_Text_Import_Settings();

// Told by the import that it has passed the bytes in [begin, end) and will read them no more for a
// while: the whole text once the columns' kinds are scanned and before its cells are made, then,
// as the entry walks the lines in order, every few hundred KB it has passed (where threads walk
// the text side by side, every one of them has passed them; a walk that has to start again, when
// the kinds guessed from the first lines do not hold, reads them again). A mapped file gives
// their pages back meanwhile, so that the whole file is not resident beside the cells made of it.
// Called on the import's own thread.
struct Text_Passed_Hook
{
    void (*passed)(void* context, const char* begin, const char* end);
    void* context;
};

// Makes a Sheet of the NUL-terminated text (or of the clipboard's text when text is null).
// options_first: only check the text (the accepted result); delimited: quoted items are known
// and the separator text (or the choice below) separates; tab: the caller thinks the text is
// tab-separated; line_count: the caller's count of lines (0 unknown; only whether it passes 10
// is asked: a tab-separated text of more lines may be separated otherwise); keep_names: the
// names are not checked or made unique; size_columns: the columns are sized by their contents;
// passed, when given, hears which bytes the entry has passed (Text_Passed_Hook).
// On success the Sheet is the current Sheet.
Text_Import_Result Text_To_Sheet(const char* text, int16_t options_first, int16_t delimited, int16_t tab,
                                 int32_t line_count, const char* separators, int16_t keep_names,
                                 int16_t from_dde, int16_t size_columns,
                                 const Text_Passed_Hook* passed = nullptr);

// Enters the text into a Sheet just made for it: with `names`, its first line renames the
// columns (markers removed, made legal and unique); every further line fills the next row, one
// item per data column (extra items and rows beyond the Sheet are ignored, a short line leaves
// its row's other cells as they are, an unquoted "*" is missing). Items a cell refuses are
// listed and, after the question, summarised in the Output window. Without settings (a link's
// data) the text is tab-separated when it holds a tab, else split at the import separators.
// 1 entered; 0 for no Sheet, no text or refused separators.
int16_t Parse_Text_Cells(Sheet* sheet, int16_t names, const Text_Import_Settings* settings, const char* text);

// The passes over the text: the line count (names line included), the column count, whether
// the first line names the columns (comes in 1) and, when kinds is given, a new[]'d array of
// column count + 1 kinds. 1 done, 0 failed; column count -1 with 1: separators refused.
// kind_lines, when given and positive: the kinds and the column count are read from the names
// line and that many lines after it, and the later records only counted; it comes back as that
// count when lines were left unread, else 0 (every line read: a short text, quotes not in use,
// or a names line whose markers fix kinds). Guessed kinds must be checked as the cells are
// entered.
int16_t Scan_Text_Columns(int32_t* lines, int32_t* columns, int16_t* names, int32_t** kinds,
                          Text_Import_Settings* settings, const char* text, int32_t caller_lines,
                          int32_t* kind_lines = nullptr);
