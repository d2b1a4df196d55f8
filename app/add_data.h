#pragma once

// The Add Data path between the command and the two data-selection dialogs: the data file
// chooser, the conversion of the chosen file into a temporary book, the column guess of field
// trials, and the hand-over (data_file_choice.h). The temporary book is a new file of the
// private per-user temporary folder, created exclusively, and it is deleted when the dialog
// returns, whatever it answered and whether or not the conversion succeeded.

#include "app/data_file_choice.h"

#include <cstdint>
#include <string>
#include <vector>

class CGxEPipeline;
namespace toolkit
{
class Window;
}

inline constexpr const char* kNoFileSelected = "< select file >";

// The file chooser for data and project files. Mode 1 opens, 0 saves; selector 0 offers the
// project filter "Mirelta project (*.xml)", 1 and 2 the data filters (CSV first), any other
// value returns 0 at once. It starts at the path in `path` unless that is empty or "< select
// file >"; otherwise at the first use of a run in the application's working folder (the
// current folder when that is no folder), later in the folder of the previous choice with no
// name. 1 when a file was chosen: `path` then holds its full path; 0 when cancelled, `path`
// unchanged.
int16_t ChooseDataFile(int32_t mode, std::string& path, uint32_t selector);
// Makes the next choice the first of the run again (tests).
void ResetDataFileChooser();

// The DataFileKindCode by which a path takes a file of the File_Type_Code, or 0 when it does
// not take it: the field-trial path takes book and single-sheet files, Excel workbooks and CSV
// files; the trait-means path tab-delimited text and MapQTL quantitative files as well.
int32_t FieldTrialDataCode(int32_t fileKind);
int32_t TraitMeansDataCode(int32_t fileKind);

// Keeps a data file's empty columns while it is converted into a book: "Clipboard Drop Empty
// Columns" (the text import) and "AutoIgnoreEmpty" (the book writer) are off for its life and
// come back afterwards.
class EmptyColumnsKept
{
public:
    EmptyColumnsKept();
    ~EmptyColumnsKept();
    EmptyColumnsKept(const EmptyColumnsKept&) = delete;
    EmptyColumnsKept& operator=(const EmptyColumnsKept&) = delete;

private:
    std::int16_t m_dropFromText;
    std::int16_t m_dropOnSave;
};

// The temporary book of a choice, deleted when this goes (the chosen file of code 4 is never
// touched).
class TemporaryBookGuard
{
public:
    explicit TemporaryBookGuard(const DataFileChoice& choice) : m_choice(choice) {}
    ~TemporaryBookGuard();
    TemporaryBookGuard(const TemporaryBookGuard&) = delete;
    TemporaryBookGuard& operator=(const TemporaryBookGuard&) = delete;

private:
    const DataFileChoice& m_choice;
};

// Fills the choice for the chosen file of the code: the file itself for code 4, otherwise a
// new temporary book (prefix MakeTempPrefix('Q', "A"), extension "QWB") that the file is
// converted into ("," for CSV, TAB for tab-delimited text, the Excel readers, the quantitative
// reader), with the empty columns kept (EmptyColumnsKept). True when the file to read is there; false when
// the conversion failed (after the converter's messages) or no temporary name could be had; `fileToRead`
// names the temporary book either way, for the guard to delete.
bool PrepareDataFileChoice(const std::string& chosen, int32_t fileKind, int32_t code, DataFileChoice& choice);

// The Add Data path of a single-environment project: choose, convert, guess the design, run the
// field-trial dialog; when it imported, the Trait data branch is rebuilt and the pipeline stage
// set to 0. When it did not (Cancel, or every import refused), the project's single-environment
// configuration is again the one it had before the guess. A file of another kind ends the
// command without a message.
void AddFieldTrialData();

// The Add Data path for trait means of GxE and QTL projects: choose, convert, run the
// phenotypic-data dialog over `parent` (null: the main window). True when the dialog imported.
bool AddTraitMeansData(toolkit::Window* parent);

// One inactive mega-environment per name ("@Generate" first, names present already skipped).
void AddMegaEnvironments(CGxEPipeline& configuration, const std::vector<std::string>& names);
