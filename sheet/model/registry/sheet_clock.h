#pragma once

// The clock of the spreadsheet: the creation time that new books, sheets and columns record and
// the time stamps of data-source notes. Tests put a fixed clock in its place.

#include <ctime>

// The local date and time now (from the installed clock when there is one).
std::tm Sheet_Local_Time_Now();

// Installs a clock that gives the local time; null goes back to the system clock.
using Sheet_Clock_Function = std::tm (*)();
void Set_Sheet_Clock(Sheet_Clock_Function clock);

// The local date and time now as a date number in the engine base (day 1 is 1 March 1600; the
// fraction is the time of day).
double Sheet_Time_Now();
