#pragma once

// The writers of the spreadsheet's save-as command that live in libraries above the spreadsheet
// files (the R data and Excel 2-97 files of sheet/formats); the program installs them for its
// whole run.

void InstallSheetFileWriters();
void RemoveSheetFileWriters();
