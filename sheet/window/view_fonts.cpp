/*
 * Turns the font options in a sheet's view options into heap-allocated grid fonts and frees them
 * again. Make_View_Fonts runs Destroy_View_Fonts first, so it can be called again after an option
 * changes. Column_Font hands out the factor font as a copy, while Font_Text_Height measures
 * straight from an option without needing the made fonts.
 */
#include "sheet/window/view_fonts.h"

#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "toolkit/fonts.h"

#include <QFontMetrics>
#include <iterator>

namespace
{

enum View_Font : int
{
    FONT_CELL = 0,
    FONT_HEADING = 1,
    FONT_PRINT = 2,
    FONT_HEADING_HIGHLIGHT = 3,
};

toolkit::GridFont* New_Font(const Font_Option& option, int style)
{
    return new toolkit::GridFont{option.family, option.size, style};
}

void Destroy_Font(Toolkit_Font* font)
{
    // The cast gives back the type that New_Font allocated, so delete runs the right destructor;
    // deleting a null font does nothing.
    delete static_cast<toolkit::GridFont*>(*font);
    *font = nullptr;
}

} // namespace

void Make_View_Fonts(Sheet_View_Options* view_options)
{
    if (!view_options)
        return;
    // The font pointers must already be null or come from an earlier call, since they are deleted
    // here.
    Destroy_View_Fonts(view_options);
    const Font_Option& head = view_options->head_font;
    view_options->fonts[FONT_CELL] = New_Font(view_options->cell_font, view_options->cell_font.style);
    view_options->fonts[FONT_HEADING] = New_Font(head, head.style);
    view_options->fonts[FONT_PRINT] = New_Font(view_options->print_font, view_options->print_font.style);
    // Bold is chosen for a style that is exactly italic; a bold italic heading compares unequal
    // and gets plain italics, so highlight and heading still differ.
    view_options->fonts[FONT_HEADING_HIGHLIGHT] =
        New_Font(head, head.style == toolkit::kFontItalic ? toolkit::kFontBold : toolkit::kFontItalic);
    view_options->factor_font =
        New_Font(view_options->cell_font, view_options->cell_font.style | toolkit::kFontItalic);
}

int Font_Text_Height(const Font_Option& option)
{
    const QFontMetrics metrics(toolkit::MakeFont(option.family, option.size, option.style));
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

void Destroy_View_Fonts(Sheet_View_Options* view_options)
{
    if (!view_options)
        return;
    for (Toolkit_Font& font : view_options->fonts)
        Destroy_Font(&font);
    Destroy_Font(&view_options->factor_font);
}

toolkit::GridFont Column_Font(const Column* column)
{
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR || !Is_Live_Sheet(column->sheet) ||
        !column->sheet->view_options || !column->sheet->view_options->factor_font)
        return {};
    return *static_cast<const toolkit::GridFont*>(column->sheet->view_options->factor_font);
}
