#pragma once

// Changing the kind of a column: variate, factor, text, long text and the unit columns that name
// the rows. Change_Column_Type checks protection, records undo and runs the single conversions;
// these check only the type they start from and are called directly only by code that has
// recorded undo itself. Texts are built from the column's display format; a failed allocation
// leaves the column as it was.

#include "sheet/model/records/column_record.h"

#include <cstdint>

// 0 when refused (a null column or sheet, a protected sheet or column, unless the sheet is fed by
// a live DDE link); otherwise the result of the last single conversion run (1 for equal types
// and for combinations that change nothing). A negative tolerance takes the "Factor Level
// Creation Tolerance" option.
int Change_Column_Type(Column* column, int32_t from_type, int32_t to_type, int16_t ignore_case,
                       int16_t ignore_blanks, int16_t sort_levels, double tolerance);

// A factor becomes a variate of its level values (use_values, when it has them) or of its level
// numbers. Cells naming no level become missing, reported once with their count. 0 not a factor.
int Factor_to_Variate(Column* column, int16_t use_values);

// A factor becomes a text column of what its cells show: level numbers, level values in the
// column's format, or labels. 0 not a factor or no memory.
int Factor_to_Text(Column* column);

// A variate becomes a text column of its values written in the column's format (missing values
// give empty texts). 0 not a variate or no memory.
int Variate_to_Text(Column* column);

// A text column becomes a long-text column, each text kept (up to 90 characters). 1 done or
// already long text; 0 otherwise or no memory.
int Text_to_Long_Text(Column* column);

// A long-text column becomes a text column, each text kept up to a text cell's 90 characters.
// 1 done or already text; 0 otherwise or no memory.
int Long_Text_to_Text(Column* column);

// A text column (or variate) becomes the sheet's unit column at position 1; empty texts (missing
// values) get their row number. 0 when the sheet already has a unit column or the move fails.
int Text_to_Text_Units(Column* column);
int Variate_to_Numeric_Units(Column* column);

// A unit column becomes a plain text column (or variate) again.
int Text_Units_to_Text(Column* column);
int Numeric_Units_to_Variate(Column* column);
