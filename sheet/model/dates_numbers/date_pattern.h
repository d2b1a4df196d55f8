#pragma once

// The user-defined date format (date format code 40): a pattern of literal characters and
// '&' codes taken from the date settings, e.g. "&D.&M.&Y".

#include <cstdint>
#include <string>

// The most characters a filled-in pattern holds; codes that would pass it write nothing.
constexpr size_t DATE_PATTERN_OUTPUT_LIMIT = 89;

// Fills the pattern of the date settings in. year is two-digit (the century applies) or full
// (above 99); a century below 16 is taken as 16 more. seconds carry their fraction.
// 1 done; 0 when out is null or no pattern is set (out untouched).
int16_t Write_Date_Pattern(std::string* out, int century, int year, int month, int day, int hour, int minute,
                           double seconds);

// The same with the pattern given.
int16_t Write_Date_By_Pattern(std::string* out, const std::string& pattern, int century, int year, int month,
                              int day, int hour, int minute, double seconds);

// Reads text written by a pattern: the inverse of Write_Date_By_Pattern. Strict mode demands
// every literal character and field; lenient mode passes over literals that are not there.
// 1 with the date number (day, month and year in the current date base, plus the time) in
// *result; 0 when the text does not fit or the date is invalid.
int16_t Read_Date_By_Pattern(const char* text, const std::string& pattern, bool strict, double* result);
