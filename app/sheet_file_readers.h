#pragma once

// The readers of the spreadsheet's open dispatcher that live in libraries above the spreadsheet
// files (the CSV, Excel 2-97, xlsx, R data and MapQTL quantitative files of sheet/formats), the
// pages of the Excel import wizard, and the shell's file-kind detection with its warnings; the
// program installs them for its whole run.

void InstallSheetFileReaders();
void RemoveSheetFileReaders();
