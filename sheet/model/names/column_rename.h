#pragma once

// Renaming a column under the spreadsheet's name rules.

struct Column;

// Gives the column a new name: made legal for the sheets whose columns are structures, kept
// apart from the text/numeric suffix kind of its pointer name (with check_suffixes), carried
// into the explicit sheet pointers, the sheet's structure or margin name where the column
// stands for them, and every page of a tabbed table. A protected sheet or column keeps its
// name unless data are arriving by a link or a paste.
void Rename_Column(Column* column, const char* new_name, int check_suffixes);

// In a tabbed-table Book, gives the column's name to the column in the same position of every
// other page and shows its heading. Always 1.
int Copy_Name_To_Pages(Column* column);
