#pragma once

// The engine's directive names as its help index lists them, in the index's order, and the
// program's own directives that follow them. Both seed the keyword lists that colour the engine's
// text windows. The help index holds some names in another form ("reading" for READ, "dummy
// structure" for DUMMY, "COVARIATES" for COVARIATE); they are kept so, since the colouring matches
// on the first four characters.

#include <span>
#include <string_view>

std::span<const std::string_view> EngineDirectiveNames();
std::span<const std::string_view> ClientDirectiveNames();
