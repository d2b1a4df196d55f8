#include "app/sheet_file_readers.h"

#include "app/file_choosers.h"
#include "app/file_kind_detection.h"
#include "app/import_dialogs.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/excel/excel_file_choice.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/r_data/r_data_reader.h"

#include <string>
#include <string_view>

namespace
{

using namespace std::string_view_literals;

// The Excel readers' file step: the program's open chooser, on Excel files first.
bool ChooseExcelFile(const char* folder, int, char* chosen, int size)
{
    FileLocation location;
    location.folder = folder ? folder : "";
    FileDialogOptions options;
    constexpr std::string_view filter = "Excel files (*.xls;*.xlsx)\0*.xls;*.xlsx\0All files (*)\0*\0"sv;
    if (!ShowFileDialog(location, "Open File", filter, options, kFileDialogOpen))
        return false;
    std::string path = location.folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += location.fileName;
    if (size < 1 || path.size() >= static_cast<std::size_t>(size))
        return false; // a path the reader's buffer cannot hold is not cut into another file's name
    path.copy(chosen, path.size());
    chosen[path.size()] = '\0';
    return true;
}

} // namespace

void InstallSheetFileReaders()
{
    Set_Excel_File_Chooser(ChooseExcelFile);
    InstallImportDialogs();
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_csv = Open_CSV_File;
    readers.read_xls = Open_Xls_File;
    readers.read_r_data = Read_R_Data_File;
    readers.detect_file_kind = DetectFileKind;
    Set_Sheet_Readers(readers);
}

void RemoveSheetFileReaders()
{
    Set_Excel_File_Chooser(nullptr);
    RemoveImportDialogs();
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_csv = nullptr;
    readers.read_xls = nullptr;
    readers.read_r_data = nullptr;
    readers.detect_file_kind = nullptr;
    Set_Sheet_Readers(readers);
}
