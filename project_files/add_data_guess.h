#pragma once

// The guess of a field trial's design columns from the column names of the file to read, made
// before the "Select Field Trial Data For Analysis" dialog opens so that it starts filled in.

#include "sheet/files/book_sheet_list.h"

#include <cstdint>
#include <string>

class CProject;

// Reads the pages and column headings of the book or single-sheet file (without values). Only a
// file of one vector page with columns is guessed. Each column's name (at most 59 characters,
// without a trailing "!", compared without regard to case) becomes, for the design type of the
// project's single-environment configuration, each word also in the plural with an "s":
// "Rep", "Replicate" the replicates factor (types 0, 2, 4); "Block" the blocks factor (1, 2, 5);
// "Row" and "Column" the rows and columns factors (3, 4); "fieldRow" and "fieldColumn" the row
// and column positions and "Genotype" the genotype factor (every type); any other name an
// inactive trait. A design name under another design type is neither. Every listed column is
// marked chosen. When the design's factors are complete (type 2 blocks and replicates; 0, 1
// and 5 blocks or replicates or both positions; 3 rows and columns; 4 rows, columns and
// replicates; no design yet a genotype factor and a trait), the guess becomes the project's
// configuration (its environments kept) and the list goes into `list`; true. Otherwise, and
// when the file cannot be listed or the project has no single-environment configuration, the
// project is as it was, `list` is emptied and the result is false.
bool GuessDesignFromColumns(const std::string& fileToRead, CProject& project, BookSheetListPtr& list);

// The first column of the page whose name, compared as above, is "Site", "Location",
// "Environment", "Env" or "Trial" (each also with a plural "s"): the column that looks like the
// environment factor. Empty when there is none or the page is not in the list. The dialogs name it
// in a hint; the choice stays the user's.
std::string GuessEnvironmentColumn(const Book_Sheet_List* list, int32_t page);

// The hint the data dialogs give on their environment factor, naming that column: "The column
// <name> looks like the environment factor."; empty for an empty name.
std::string EnvironmentColumnHint(const std::string& column);
