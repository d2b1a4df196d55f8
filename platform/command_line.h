#pragma once

// Splitting of command lines kept as one text, by the quoting rules of the other platform's C
// runtime, so that a line written for it starts the same program with the same arguments here.

#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// Splits `commandLine` into the program name and its arguments.
//
// The program name (the first word) ends at the first blank or tab outside double quotes; the
// quotes only group and are dropped, and backslashes in it are literal. A line that starts with
// a blank therefore has an empty program name, as the runtime gives.
//
// Every later argument is separated by blanks and tabs. Double quotes group and are dropped.
// Backslashes are literal unless they stand before a double quote: 2n backslashes and a quote
// give n backslashes and the quote opens or closes the group; 2n+1 backslashes and a quote give
// n backslashes and a literal quote. Inside a group, two double quotes give one literal quote and
// the group goes on. A group that is never closed runs to the end of the line.
//
// An empty line gives no words at all; blanks after the last word add nothing; "" gives an
// empty argument. When `lastGroupOpen` is given, it tells whether the line ended inside a group
// (which can only be the last word's).
std::vector<std::string> SplitCommandLine(std::string_view commandLine, bool* lastGroupOpen = nullptr);

// One argument written so that SplitCommandLine gives it back exactly, whatever it holds: as it
// is when it is not empty and holds no blank, tab, line feed, vertical tab or double quote;
// otherwise in double quotes, each quote written \" and the backslashes before a quote (or
// before the closing quote) doubled. Not for the program name, which the rules cannot give a
// quote.
std::string QuoteArgument(std::string_view argument);

} // namespace platform
