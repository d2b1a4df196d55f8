#pragma once

// The writers of the spreadsheet's save-as command that live in libraries above the spreadsheet
// files (the R data files of sheet/formats); the program installs them for its whole run.

void InstallSheetFileWriters();
void RemoveSheetFileWriters();
