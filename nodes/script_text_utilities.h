#pragma once

// Two small text tests that builders and the job code share.

#include <string>
#include <string_view>

// The text strictly between the third and the fourth double quote: of an R job's command line
// ("<Rscript>" "<script>" > "<output>") the script file. Empty when there are fewer than four
// double quotes or when the third is the last character.
std::string GetSecondQuotedArgument(std::string_view commandLine);

// True when the whole text reads as one floating-point number as strtod reads it in the "C"
// locale (leading blanks allowed, nothing after the number): "12", " 12", "-0.5", "1e3". False
// for the empty text, "12 " and "1,5", whatever the process locale.
bool IsNumberText(const std::string& text);
