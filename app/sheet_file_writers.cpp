#include "app/sheet_file_writers.h"

#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/formats/r_data/r_data_writer.h"

#include <string>

namespace
{

// Kind 12 of the save-as command: a copy writes the selected cells; an ordinary save of a
// Book of several pages writes its pages (no page is chosen, so all of them).
int16_t Write_Xls_For_Save(Sheet* sheet, const char* path, int16_t copy, int16_t append)
{
    if (!path)
        return 0;
    std::string target = path;
    return static_cast<int16_t>(Write_XLS_File(sheet, target, copy, append, 0, copy ? 0 : 1, nullptr) == 1);
}

} // namespace

void InstallSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = Write_R_Data_File;
    writers.write_xls = Write_Xls_For_Save;
    Set_Sheet_Writers(writers);
}

void RemoveSheetFileWriters()
{
    Sheet_Writers writers = Get_Sheet_Writers();
    writers.write_r_data = nullptr;
    writers.write_xls = nullptr;
    Set_Sheet_Writers(writers);
}
