#include "app/sheet_file_readers.h"

#include "app/file_choosers.h"
#include "app/file_kind_detection.h"
#include "app/import_dialogs.h"
#include "platform/endpoint_server.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/dde/dde_link.h"
#include "sheet/formats/dde/dde_link_file.h"
#include "sheet/formats/excel/excel_file_choice.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/quantitative/mapqtl_quantitative.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/model/records/sheet_record.h"
#include "toolkit/cursor.h"
#include "toolkit/fd_watcher.h"
#include "toolkit/window.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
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

// The Excel 2-97 reader's wizard hands an xlsx package to the xlsx reader.
int ReadHandedXlsx(Sheet* target, const char* path, int interactive)
{
    char buffer[XLSX_PATH_SIZE] = {};
    if (path && std::strlen(path) >= sizeof buffer)
        return Open_Xlsx_File(target, path); // refused there with its message
    if (path)
        std::snprintf(buffer, sizeof buffer, "%s", path);
    return q5s_read_xlsx(target, path ? buffer : nullptr, nullptr, nullptr,
                         static_cast<int16_t>(interactive));
}

// The DDE links' endpoint, served from the event loop as the main window's is: advise data and
// the ends of conversations arrive on it.
struct DdeEndpointWatch
{
    std::unique_ptr<toolkit::FdWatcher> listener;
    std::map<int, std::unique_ptr<toolkit::FdWatcher>> connections;
};

DdeEndpointWatch& DdeWatch()
{
    static DdeEndpointWatch watch;
    return watch;
}

void WatchDdeEndpoint(platform::EndpointServer& endpoint)
{
    DdeEndpointWatch& watch = DdeWatch();
    endpoint.SetConnectionObserver(
        [&endpoint](int fd, bool watched)
        {
            DdeEndpointWatch& w = DdeWatch();
            if (!watched)
            {
                w.connections.erase(fd);
                return;
            }
            w.connections[fd] = std::make_unique<toolkit::FdWatcher>(fd, [&endpoint, fd]
                                                                     { endpoint.OnConnectionReadable(fd); });
        });
    watch.listener = std::make_unique<toolkit::FdWatcher>(endpoint.ListeningFd(),
                                                          [&endpoint] { endpoint.OnListenerReadable(); });
}

// The windows' part of the links: the toolkit's busy cursor and timers on a sheet's window,
// whose event reaches the window's handler.
class DdeWindowServices : public DDE_Window_Services
{
public:
    void Show_Busy_Cursor() override { toolkit::ShowBusyCursorUntilIdle(); }
    void Start_Sheet_Timer(Sheet* sheet, int milliseconds) override
    {
        auto* window = sheet ? static_cast<toolkit::Window*>(sheet->window) : nullptr;
        if (window && toolkit::IsValidWindow(window))
            window->StartTimer(milliseconds);
    }
};

DdeWindowServices& WindowServices()
{
    static DdeWindowServices services;
    return services;
}

} // namespace

void InstallSheetFileReaders()
{
    Set_Excel_File_Chooser(ChooseExcelFile);
    InstallImportDialogs();
    Set_Xlsx_Hand_Over(ReadHandedXlsx);
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_csv = Open_CSV_File;
    readers.read_xls = Open_Xls_File;
    readers.read_dde_link = Read_DDE_Link_File;
    readers.reconnect_dde_link = Reconnect_DDE_Link;
    Set_DDE_Window_Services(&WindowServices());
    Set_DDE_Endpoint_Hook(WatchDdeEndpoint);
    readers.read_r_data = Read_R_Data_File;
    readers.read_xlsx = Open_Xlsx_File;
    readers.read_mapqtl_quantitative = ReadMapQtlQuantitative;
    readers.detect_file_kind = DetectFileKind;
    Set_Sheet_Readers(readers);
}

void RemoveSheetFileReaders()
{
    Set_Excel_File_Chooser(nullptr);
    RemoveImportDialogs();
    Set_Xlsx_Hand_Over(nullptr);
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_csv = nullptr;
    readers.read_xls = nullptr;
    readers.read_dde_link = nullptr;
    readers.reconnect_dde_link = nullptr;
    Set_DDE_Window_Services(nullptr);
    // The watchers go before the endpoint closes their descriptors.
    Set_DDE_Endpoint_Hook(nullptr);
    DdeWatch().connections.clear();
    DdeWatch().listener.reset();
    Release_DDE();
    readers.read_r_data = nullptr;
    readers.read_xlsx = nullptr;
    readers.read_mapqtl_quantitative = nullptr;
    readers.detect_file_kind = nullptr;
    Set_Sheet_Readers(readers);
}
