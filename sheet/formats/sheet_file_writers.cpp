#include "sheet/formats/sheet_file_writers.h"

#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/formats/xlsx/xlsx_writer.h"
#include "sheet/model/records/sheet_types.h"

#include <cstdio>

namespace
{

// The save-as of a Sheet as xlsx: its Book, the selection with copy set, otherwise every page
// the user chooses. The writer may change the extension of its own copy of the path.
int16_t Write_Xlsx_Book(Book* book, const char* path, int16_t copy, int16_t not_copy)
{
    if (!path)
        return 0;
    char target[PATH_SIZE];
    if (std::snprintf(target, sizeof target, "%s", path) >= static_cast<int>(sizeof target))
        return 0;
    return Write_Xlsx_File(book, target, sizeof target, copy, 0, not_copy);
}

} // namespace

void InstallSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = Write_R_Data_File;
    writers.write_xlsx = Write_Xlsx_Book;
    writers.write_xls = Write_Xls_For_Save_As;
    Set_Sheet_Writers(writers);
}

void RemoveSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = nullptr;
    writers.write_xlsx = nullptr;
    writers.write_xls = nullptr;
    Set_Sheet_Writers(writers);
}
