#include "app/sheet_file_writers.h"

#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/r_data/r_data_writer.h"

void InstallSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = Write_R_Data_File;
    Set_Sheet_Writers(writers);
}

void RemoveSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = nullptr;
    Set_Sheet_Writers(writers);
}
