#pragma once

// The question and the separator set of reading text into a new sheet.

#include <cstdint>

// What one import has answered: the quotes question is asked once per import.
struct Import_Question_State
{
    int16_t asked;
    int16_t answer; // 1 when quotes demark text items
};

// 1 when quotes demark text items: the stored answer once asked, else asked now (and stored
// in the state, when there is one).
int Ask_Quoted_Text(Import_Question_State* state);

// Copies the separators of imported text items (blank, comma, semicolon, vertical bar) into
// `out` (at least 5 bytes). 1 done; 0 for a null output. The two flags choose nothing yet.
int Get_Import_Separators(char* out, int16_t first_flag, int16_t second_flag);
