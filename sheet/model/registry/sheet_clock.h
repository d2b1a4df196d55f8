#pragma once

// The creation time that new books, sheets and columns record: the local date and time now as
// a date number in the engine base (day 1 is 1 March 1600; the fraction is the time of day).
double Sheet_Time_Now();
