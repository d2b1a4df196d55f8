/*
 * Puts the R data and Excel writers into the save-as command's table or clears them, changing a
 * copy and storing it back so that other entries survive.
 */
#include "app/sheet_file_writers.h"

#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/formats/r_data/r_data_writer.h"

void InstallSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = Write_R_Data_File;
    writers.write_xls = Write_Xls_For_Save_As;
    Set_Sheet_Writers(writers);
}

void RemoveSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = nullptr;
    writers.write_xls = nullptr;
    Set_Sheet_Writers(writers);
}
