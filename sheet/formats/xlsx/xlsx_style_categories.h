#pragma once

// The style category that ties a number format to a column, both ways: the xlsx reader gives
// each cell format one, the writer and the sheet adder choose cell formats by it.
// -1 none, 0-9 fixed decimals, 10 date, 11 time, 12 date and time.
constexpr int STYLE_NONE = -1;
constexpr int STYLE_DATE = 10;
constexpr int STYLE_TIME = 11;
constexpr int STYLE_DATE_TIME = 12;
