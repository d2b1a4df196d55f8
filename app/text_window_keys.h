#pragma once

// The key and mouse handling of the text windows: paste, cut, undo and paragraph formatting are
// not available; Delete removes text even in the read-only Output window while letters do not;
// Escape collapses the selection to its end; Insert shows the caret position; a right click
// brings the copy menu; the focus makes the window the active one.

struct TextWindow;

// Qt key and modifier values; true when the text windows swallow the key without acting on it.
bool IsSwallowedTextWindowKey(int key, int modifiers);

// Connects the record's control to the handling above.
void InstallTextWindowKeys(TextWindow& record);
