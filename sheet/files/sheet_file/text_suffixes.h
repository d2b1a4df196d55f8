#pragma once

// Number_Text_Suffixes: with the option "Allow Text Suffixes" off, a sheet read from a file may
// still hold names with quoted suffixes (x['low']); each text suffix becomes the smallest number
// its group of names (same base, same earlier suffixes) does not use yet: x['low'], x['high'],
// x['low'] become x[1], x[2], x[1]. A column without a description keeps the old suffixes as it.

struct Sheet;

// 1 done (also when there was nothing to do); 0 when memory runs out.
int Number_Text_Suffixes(Sheet* sheet);
