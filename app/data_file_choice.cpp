#include "app/data_file_choice.h"

#include "app/add_data.h"
#include "app/data_selection_lists.h"
#include "app/field_trial_data_dialog.h"
#include "app/phenotypic_data_dialog.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/quantitative/data_file_conversions.h"

namespace
{

// The program's two data-selection dialogs; a test may install others in their place.
class CProgramDataSelectionDialogs final : public CDataSelectionDialogs
{
public:
    void RunFieldTrialDataDialog(DataFileChoice& choice, CProject& project) override
    {
        const DataSelectionSource source{choice.fileToRead, choice.chosenFile, choice.fileKindCode, {}};
        choice.changed = ::RunFieldTrialDataDialog(source, project);
    }

    void RunPhenotypicDataDialog(DataFileChoice& choice, CProject& project, toolkit::Window* parent) override
    {
        const DataSelectionSource source{
            choice.fileToRead, choice.chosenFile, choice.fileKindCode,
            [&choice](const std::vector<std::string>& names)
            {
                std::vector<const char*> list;
                list.reserve(names.size());
                for (const std::string& name : names)
                    list.push_back(name.c_str());
                return ReloadDataFileWithFactors(choice, list.data(), static_cast<int32_t>(list.size())) != 0;
            }};
        choice.changed = ::RunPhenotypicDataDialog(source, project, parent);
    }
};

CDataSelectionDialogs* g_dialogs = nullptr;

} // namespace

int16_t ReloadDataFileWithFactors(const DataFileChoice& choice, const char* const* names, int32_t count)
{
    // The book read again must list the same columns as the first conversion.
    const EmptyColumnsKept keep;
    if (choice.fileKindCode == kDataFileQuantitative)
        return ConvertQuantitativeFileWithFactors(choice.chosenFile.c_str(), choice.fileToRead.c_str(),
                                                  FILE_BOOK, names, count);
    // A book is the chosen file itself and an Excel workbook is no delimited text: converting
    // either as text would write a wrong book, over the user's own file for a book.
    if (choice.fileKindCode != kDataFileCsv && choice.fileKindCode != kDataFileTabText)
        return 0;
    CSV_Import_Options options{};
    options.Separators[0] = choice.fileKindCode == kDataFileTabText ? '\t' : ',';
    return ConvertDataFileWithFactors(choice.chosenFile.c_str(), choice.fileToRead.c_str(), &options,
                                      FILE_BOOK, names, count);
}

void SetDataSelectionDialogs(CDataSelectionDialogs* dialogs)
{
    g_dialogs = dialogs;
}

CDataSelectionDialogs& GetDataSelectionDialogs()
{
    static CProgramDataSelectionDialogs program;
    return g_dialogs != nullptr ? *g_dialogs : program;
}
