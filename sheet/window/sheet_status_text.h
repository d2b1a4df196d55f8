#pragma once

// The status line of a sheet: its title, its size, the focus cell and indicator letters for the
// states it is in, composed again only when something it shows has changed.

#include <cstddef>

struct Sheet;

constexpr std::size_t SHEET_STATUS_TEXT_SIZE = 256;
constexpr std::size_t SHEET_INDICATOR_SIZE = 21; // at most 20 characters

// Recomposes the status line when the sheet, its focus cell or an indicator changed since the
// last call, or when forced. Nothing for a dead sheet or one without a grid list; with the focus
// column below 1 the state is kept but no line is composed.
void Update_Sheet_Status_Text(Sheet* sheet, int force);

// The line last composed: "title\t \t[rows, columns]\tRow: r Column: c\tindicators", with
// "[unrestricted / rows, columns]" while a restriction is on. Empty before the first.
const char* Sheet_Status_Text();

// The indicator part of the line: "<" and the letters, ">"; a single blank when no letter
// applies; "(Subset)" and a tab before it under a subset restriction.
const char* Sheet_Status_Indicators();

// Forgets the state, so that the next call composes the line again (the last window went).
void Reset_Sheet_Status_Text();
