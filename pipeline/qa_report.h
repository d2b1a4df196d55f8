#pragma once

// The pieces of the single-environment quality-assurance pages. The pages themselves are built
// by CSEAPipeline (pipeline/sea_pipeline.h), which holds the outliers they show.

#include <string>
#include <string_view>

// "<td>" + the text, HTML-escaped, + "</td>"; the empty string when the text is empty and
// keepEmpty is false.
std::string HtmlCell(std::string_view text, bool keepEmpty);

// The style block of the pages, from "<style>" to "</style>", each line ended by a line feed.
std::string QAReportStyle();
