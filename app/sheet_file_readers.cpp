#include "app/sheet_file_readers.h"

#include "app/file_kind_detection.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/r_data/r_data_reader.h"

void InstallSheetFileReaders()
{
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_csv = Open_CSV_File;
    readers.read_r_data = Read_R_Data_File;
    readers.detect_file_kind = DetectFileKind;
    Set_Sheet_Readers(readers);
}

void RemoveSheetFileReaders()
{
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_csv = nullptr;
    readers.read_r_data = nullptr;
    readers.detect_file_kind = nullptr;
    Set_Sheet_Readers(readers);
}
