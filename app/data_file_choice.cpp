#include "app/data_file_choice.h"

#include "app/add_data.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/quantitative/data_file_conversions.h"

namespace
{

// Until the program installs the dialogs, nothing is opened and nothing changes.
class CSilentDataSelectionDialogs final : public CDataSelectionDialogs
{
public:
    void RunFieldTrialDataDialog(DataFileChoice&, CProject&) override {}
    void RunPhenotypicDataDialog(DataFileChoice&, CProject&, toolkit::Window*) override {}
};

CDataSelectionDialogs* g_dialogs = nullptr;

} // namespace

void BookSheetListFree::operator()(Book_Sheet_List* list) const
{
    if (list != nullptr)
        platform::MemFree(list);
}

int16_t ReloadDataFileWithFactors(const DataFileChoice& choice, const char* const* names, int32_t count)
{
    // The book read again must list the same columns as the first conversion.
    const EmptyColumnsKept keep;
    if (choice.fileKindCode == kDataFileQuantitative)
        return ConvertQuantitativeFileWithFactors(choice.chosenFile.c_str(), choice.fileToRead.c_str(), FILE_BOOK,
                                                  names, count);
    // A book is the chosen file itself and an Excel workbook is no delimited text: converting
    // either as text would write a wrong book, over the user's own file for a book.
    if (choice.fileKindCode != kDataFileCsv && choice.fileKindCode != kDataFileTabText)
        return 0;
    CSV_Import_Options options{};
    options.Separators[0] = choice.fileKindCode == kDataFileTabText ? '\t' : ',';
    return ConvertDataFileWithFactors(choice.chosenFile.c_str(), choice.fileToRead.c_str(), &options, FILE_BOOK, names,
                                      count);
}

void SetDataSelectionDialogs(CDataSelectionDialogs* dialogs)
{
    g_dialogs = dialogs;
}

CDataSelectionDialogs& GetDataSelectionDialogs()
{
    static CSilentDataSelectionDialogs silent;
    return g_dialogs != nullptr ? *g_dialogs : silent;
}
