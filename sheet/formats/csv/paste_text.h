#pragma once

// Pasting text from the clipboard into the cells of a Sheet: into the current cell and the
// cells after it, into a selected range of cells (its items repeated across and its lines down
// until the range is full), into selected columns or rows, growing the Sheet by rows and
// columns when "Auto Extend Paste" allows.

#include "sheet/formats/csv/text_import.h"
#include "sheet/model/records/sheet_record.h"

#include <cstdint>
#include <string>

// The longest clipboard text that is taken, and the size that the message refusing a longer one
// names.
constexpr std::size_t MAX_CLIPBOARD_TEXT = 256000000;
constexpr int CLIPBOARD_LIMIT_SHOWN = 64000000;

// 1 when the clipboard holds a text (copied into `text` when it is given), 0 otherwise:
// "Paste error: Cannot open clipboard for read.", "Paste error: Cannot read clipboard (invalid
// format?).", "Paste error: Clipboard contains more that 64000000 bytes of data" and "Paste
// error: Cannot close Clipboard." say why; an empty text gives 0 without a message.
int16_t Read_Clipboard_Text(std::string* text, int32_t* length);

// Pastes the text (the clipboard's when `text` is null) into the Sheet at its selection. With
// `names` the first line renames the target columns; with `one_line` only the first line is
// pasted; `settings` give the quote state (without them quotes are asked for at the first
// quoted item); `new_sheet` marks a Sheet just made for the text, which is split at the import
// separators. Items a cell refuses are listed and, after the question, summarised in the Output
// window; items that fall outside the Sheet are lost with one warning. 1 when the paste ran
// (also when items were refused or the separators were refused); 0 when nothing could be
// pasted (no text, Cancel at the hidden-columns question, a selection this paste cannot take).
int16_t Paste_Text_To_Cells(Sheet* sheet, int16_t names, int16_t one_line,
                            const Text_Import_Settings* settings, int16_t new_sheet,
                            const char* text = nullptr);

// Gives Text_To_Sheet its clipboard path (the clipboard's text, its Excel formats converted
// first, pasted into the new Sheet), or takes it away again. The program installs it at
// start-up.
void Install_Clipboard_Text_Import();
void Remove_Clipboard_Text_Import();
