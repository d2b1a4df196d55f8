/*
 * Passes requests for cell texts to one installed reader, which is shared by all sheets, and turns
 * a missing or failing reader into an empty text.
 */
#include "sheet/model/storage/unloaded_cells.h"

#include "sheet/model/records/sheet_record.h"

namespace
{

Unloaded_Cell_Reader g_reader = nullptr;

} // namespace

void Set_Unloaded_Cell_Reader(Unloaded_Cell_Reader reader)
{
    g_reader = reader;
}

int Has_Unloaded_Values(const Column* column)
{
    return Is_Live_Column(column) && Is_Live_Sheet(column->sheet) && column->sheet->view_only &&
                   !column->value_first
               ? 1
               : 0;
}

int Read_Unloaded_Cell_Text(Column* column, int32_t row, std::string* text)
{
    if (!text)
        return 0;
    text->clear();
    // A failing reader may leave part of a text behind, so the text is cleared again.
    if (!g_reader || !g_reader(column, row, text))
    {
        text->clear();
        return 0;
    }
    return 1;
}
