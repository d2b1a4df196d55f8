#pragma once

// The column names a DDE link file gives the Sheet its link made: type markers convert the
// columns (":d" and ":D" dates, ":t" and ":T" times, "$" text, "#" variate, then "!" factor, ":"
// and a digit the decimals), and the names without their markers rename them, in column order.

#include <string>
#include <vector>

struct Sheet;

void Apply_DDE_Link_Names(Sheet* sheet, const std::vector<std::string>& names);
