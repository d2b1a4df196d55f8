#pragma once

// The forms in which names from the user's data go into engine and R scripts. A name goes into
// an engine string with its single quotes doubled and into an R string with its backslashes and
// quotes escaped, so that no name can change the statement it is written into; names without
// those characters come out unchanged. Every builder that writes these values also follows the
// builder pattern, so this header brings it along.

#include "nodes/script_builder.h"

#include <string>
#include <string_view>
#include <vector>

// The inside of an engine string: single quotes doubled. A name holding a control character is
// refused (QuoteForEngine), the message calling it `item`.
std::string EngineStringText(std::string_view name, std::string_view item = "name");

// "'name'" with single quotes doubled; "!" after a factor's name (the text of a CColumnSpec)
// belongs inside the quotes, so pass it as part of the name.
std::string EngineListItem(std::string_view name, std::string_view item = "name");

// The name in double quotes for R, escaped.
std::string RStringItem(std::string_view name);

// "NA" for an empty name, else RStringItem.
std::string ROptionalFactor(std::string_view name);

// The names as R string items joined by "," (the covariate, trait and mega-environment lists
// that callers hand to the R builders).
std::string FormatRNameList(const std::vector<std::string>& names);

// The non-empty items joined by the separator.
std::string JoinNonEmpty(const std::vector<std::string>& items, std::string_view separator);
