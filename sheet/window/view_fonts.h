#pragma once

// The display fonts of a sheet, made from the font options its view options carry: the cell,
// heading and print fonts, the heading-highlight font beside the heading font, and the factor font, in
// which the cells of factor columns are drawn so that they stand apart from numbers and texts.

#include "toolkit/grid.h"

struct Column;
struct Font_Option;
struct Sheet_View_Options;

// Makes the five fonts of the view options, destroying those made for it before. The heading
// highlight is the heading font in italics, or in bold when the heading font is in italics; the
// factor font is the cell font in italics. Nothing for null options.
void Make_View_Fonts(Sheet_View_Options* view_options);

// The text height in pixels (ascent, descent and leading) of a font option, as the grid draws it.
int Font_Text_Height(const Font_Option& option);

// Destroys the fonts of the view options and clears them. Nothing for null options.
void Destroy_View_Fonts(Sheet_View_Options* view_options);

// The font of a column's cells: the sheet's factor font for a factor, else the list's own font
// (size 0), also for a sheet without fonts.
toolkit::GridFont Column_Font(const Column* column);
