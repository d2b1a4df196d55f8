#pragma once

// Turning a vector sheet into a table, and a Book of vector pages into one tabbed table.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

struct Book;

// A vector sheet becomes a table of `ways` (0..9) named `name`. Shape 1 makes tables in columns
// (ways classifying factors), other shapes one table (ways - 1 classifying factors, at least
// one; shape 2 is a page of a tabbed table). The leading factors classify, a leading text or
// unit column becomes the first classifying factor, later factors and variates body columns.
// The rows are sorted by the classifying factors; rows missing a level and repeated
// combinations are deleted (asking first when `ask` is set and rows would go), and each missing
// combination gets a row. With two or more ways the body columns take level values 1, 2, ...
// and their names as labels. 1 done, also when the sheet had too few factors for three or more
// ways ("Unable to convert sheet to table") or the question was cancelled, both of which give
// the sheet back as it was; 0 refused (another sheet, too many ways, a text column that is not
// the first data column, or more than one text column).
int Vector_to_Table(Sheet* sheet, const char* name, int32_t ways, int32_t shape, int16_t ask);

// Every vector page of the Book becomes a page of one tabbed table named `name`: ways is
// limited to the number of factor columns of the first page + 1, each page converted by
// Vector_to_Table (its structure name, shape 2, asking on the first page only), the classifying
// factors of the later pages take the names of the first page's, and the tab factor is made
// (legal_labels as for Make_Tab_Factor). A Book of no pages gets the tab factor alone. 1 done;
// 0 for a dead Book, a page that is not a vector sheet, or a page whose conversion was refused.
int Vector_Book_to_Tabbed_Table(Book* book, const char* name, int32_t ways, int16_t ask,
                                int16_t legal_labels);
