#pragma once

// The level-value and label lists of a factor as plain arrays, and the swap of whole new lists
// into a column. The factor operations read the lists out, change the arrays and put new lists
// in at once, so that a list is never grown node by node and a failed allocation leaves the old
// list installed.

#include "sheet/model/records/column_record.h"

#include <string>
#include <vector>

// The level values (nlevel_values of them) and labels (nlabels) of a column.
std::vector<double> Read_Level_Values(const Column* column);
std::vector<std::string> Read_Labels(const Column* column);

// Builds a new list (kind 90, or kind 91 with each label cut to 60 bytes at a UTF-8
// character boundary) of the array's entries and swaps it in for the old one, setting the
// counts and block fields; an empty array frees the list. The label list also sets
// max_label_length. 0, with the old list left in place, when memory fails.
int Install_Level_Values(Column* column, const std::vector<double>& values);
int Install_Labels(Column* column, const std::vector<std::string>& labels);

// Both at once: each new list is built before either old one goes, so that a failure leaves
// both old lists in place. A null array leaves its list alone.
int Install_Lists(Column* column, const std::vector<double>* values, const std::vector<std::string>* labels);

// The length of the longest label, 0 without labels.
int32_t Longest_Label(const Column* column);

// The byte length of text cut to at most `limit` bytes without splitting a UTF-8 character.
std::size_t Cut_At_Character(const char* text, std::size_t length, std::size_t limit);

// The pages of the tabbed table the column's sheet belongs to, the sheet itself left out:
// for each, the factor column in the same position (pages without one are skipped).
std::vector<Column*> Tabbed_Page_Columns(const Column* column);

// 1 when the column's Book holds the linked pages of a tabbed table.
int Is_Tabbed(const Column* column);

// 1 when the column's sheet is a table with margins (its cells may hold level n + 1).
int Has_Margin_Level(const Column* column);

// 1 for a live factor column with a live sheet.
int Is_Factor_Column(const Column* column);

// A text column that becomes numeric drops its calculation, with undo (-20) and its mark.
void Drop_Calculation(Column* column);
