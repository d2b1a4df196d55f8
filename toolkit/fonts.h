#pragma once

// Fonts by face name, size in points and style.

#include <QFont>
#include <string>
#include <vector>

namespace toolkit
{

enum FontStyle : int
{
    kFontPlain = 0,
    kFontBold = 1,
    kFontItalic = 2,
};

// The font families the toolkit offers, at most `limit` of them, in the font database's order.
std::vector<std::string> FontFamilies(size_t limit);

// A font of the face, size and style bits (kFontBold, kFontItalic).
QFont MakeFont(const std::string& face, int points, int style);

} // namespace toolkit
