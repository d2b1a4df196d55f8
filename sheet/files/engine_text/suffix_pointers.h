#pragma once

// Bracket suffixes of structure names as engine pointers. A name such as Yield['Mean'] is an
// element of the pointer Yield; the engine needs the pointer declared with its text suffixes
// before the elements are defined, and needs every element of one prefix to carry the same kind
// of suffix, so numbered elements of a prefix that also has text suffixes get text suffixes too.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

// Does nothing and answers 1 unless the option "Allow Text Suffixes" is on. Otherwise gathers
// the text suffixes of the column names (up to the first body column of a multi-way table or
// matrix sheet), of the structure name of a matrix or multi-way table sheet, of a multi-way
// table's column factor (row_factor_name) and of a tabbed table's name; gives each numbered name
// of a prefix that has text suffixes the text form of its number (raised while that text is
// taken), renaming the column or changing the structure name in place; and, with write set,
// writes one POINTER [NVALUE=!T('a','b');EXTEND=yes] statement per prefix. 1 done, 0 for a bad
// sheet.
int Build_Suffix_Pointers(Sheet* sheet, Command_Target target, int16_t write);

// Before an engine update: one "DELETE [REDEFINE=yes] " statement naming the distinct prefixes
// (before the last '[') of bracket-suffixed columns whose prefix begins with '_', each such
// column marked changed. Nothing when there is none.
void Write_Bracket_Deletes(Sheet* sheet, Command_Target target);
