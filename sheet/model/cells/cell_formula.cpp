/*
 * Answers 0 for every formula and leaves *value unwritten.
 */
#include "sheet/model/cells/cell_formula.h"

int Evaluate_Cell_Formula(const char* /*formula*/, double* /*value*/)
{
    return 0;
}
