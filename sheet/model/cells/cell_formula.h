#pragma once

// The formula hook of cell entry: what an entry that begins with "=" is worth. The spreadsheet
// keeps no formulas, so no formula is evaluated and cell entry refuses such an entry (it sets
// the sheet's formula_error) instead of storing a made-up number.

// 1 with the value in *value when the formula (the text after the "=") was evaluated; 0 when it
// was not, which is always the case.
int Evaluate_Cell_Formula(const char* formula, double* value);
