#pragma once

// The readers of the spreadsheet's open dispatcher that live in libraries above the spreadsheet
// files (the CSV and R data files of sheet/formats), and the shell's file-kind detection with its
// warnings; the program installs them for its whole run. The readers of Excel 2-97 files and of
// MapQTL data are not built yet: their entries stay empty, so opening one says that
// it is not available.

void InstallSheetFileReaders();
void RemoveSheetFileReaders();
