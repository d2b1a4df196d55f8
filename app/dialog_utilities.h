#pragma once

// Small services of the program's dialogs: required fields, the two button pictures, and the
// check of a font's family.

#include <string>

namespace toolkit
{
class Dialog;
}

struct FontSetting;

// Reads the field's text into `text`; true when it is not empty. An empty field with a field
// name shows "Please enter the %s." over the dialog and puts the focus into the field.
bool GetRequiredText(toolkit::Dialog& dialog, int fieldId, std::string& text, const char* fieldName);

// The pictures 6061 and 6062 of the program's resources, loaded once at start and freed at the
// end. SetButtonBitmaps shows the first on the first button and the second on the second, in
// place of the button's text, whose mnemonic stays the button's key; an id of -1 means no button.
// Buttons of other dialogs than the program's are left alone.
void LoadButtonBitmaps();
void SetButtonBitmaps(toolkit::Dialog& dialog, int firstButton, int secondButton);
void FreeButtonBitmaps();
bool ButtonBitmapsLoaded();

// True when the font's face is one of the toolkit's font families (case ignored, at most 160
// families asked for); otherwise the face becomes "courier" and the result is false.
bool CheckFontFamily(FontSetting& font);
