#pragma once

// Labels whose text marks a mnemonic ("&Name:") and the controls the mnemonic reaches. A static
// text's mnemonic moves the focus to the control after it, so a label needs that control as its
// buddy: without one Qt shows the "&" itself instead of underlining the letter.

class QWidget;
class QString;

namespace toolkit
{

// Whether the text marks a mnemonic: an "&" before a character other than "&" ("&&" is a
// literal ampersand).
bool HasMnemonic(const QString& text);

// Gives every label below `root` whose text marks a mnemonic and that has no buddy a control that
// takes the focus by the Tab key and is not a label: in a grid layout the nearest one to its right
// in its row; elsewhere, or when its row has none, the first one after it in the order the
// widgets were placed in `root`. Labels that already have a buddy keep it.
void AssignLabelBuddies(QWidget* root);

} // namespace toolkit
