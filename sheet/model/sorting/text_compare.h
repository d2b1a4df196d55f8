#pragma once

// Comparing texts without regard to case, as the spreadsheet's case-free comparisons always did
// on 8-bit text, here on UTF-8: each character is folded to its small letter when it is a
// capital of ASCII or of the Windows-1252 range (A-Z, À-Þ but ×, Š, Œ, Ž, Ÿ), and characters
// are compared by their code points. A byte that starts no valid UTF-8 character stands for
// itself. Plain byte order (strcmp) keeps to the bytes.

#include <cstddef>

// Negative, 0 or positive as a is before, equal to or after b, over at most `limit` bytes of
// each (a character that starts within the limit is read whole).
int Compare_Folded_Text(const char* a, const char* b, std::size_t limit = static_cast<std::size_t>(-1));

// 1 when the two texts are equal without regard to case over their first `characters`
// characters (both ending earlier at the same place counts as equal).
int Same_Folded_Start(const char* a, const char* b, std::size_t characters);

// The first place from the left where the string occurs in the text without regard to case (the
// same folding), always at the start of a character; null when it does not occur, for a null
// argument and for an empty string.
const char* Find_No_Case(const char* text, const char* string);
