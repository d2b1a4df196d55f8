/*
 * Gives dialogs a check for a filled-in field, pictures for two of their buttons and a fallback
 * for an unknown font face. The two pictures live in one program-wide object, which has to be
 * loaded before SetButtonBitmaps has any effect; without it the buttons keep their texts. After
 * FreeButtonBitmaps the pictures can be loaded again.
 */
#include "app/dialog_utilities.h"

#include "app/app_state.h"
#include "app/message_boxes.h"
#include "core/format_string.h"
#include "toolkit/dialog.h"
#include "toolkit/fonts.h"

#include <QAbstractButton>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <memory>
#include <strings.h>

namespace
{

constexpr size_t kMaxFontFamilies = 160;

struct ButtonPictures
{
    QIcon first;
    QIcon second;
};

std::unique_ptr<ButtonPictures> g_buttonPictures;

void GiveButtonPicture(toolkit::Dialog& dialog, int buttonId, const QIcon& picture)
{
    if (buttonId == -1)
        return;
    // An id without such a button is passed over. A button whose text an earlier call cleared
    // skips the inner block and keeps the key it got then; running the block again would replace
    // that key with an empty one.
    if (auto* button = dialog.FindControlAs<QAbstractButton>(buttonId))
    {
        // A picture button shows its picture in place of its text ("&C" would read "C" beside
        // it); the text's mnemonic stays the button's key.
        if (!button->text().isEmpty())
        {
            // Qt gives a button the key of its text, so the text goes first.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            button->setText(QString());
            button->setShortcut(key);
        }
        button->setIcon(picture);
        button->setIconSize(QSize(16, 16));
    }
}

} // namespace

bool GetRequiredText(toolkit::Dialog& dialog, int fieldId, std::string& text, const char* fieldName)
{
    text = dialog.ControlText(fieldId);
    if (!text.empty())
        return true;
    if (fieldName != nullptr)
    {
        ShowMessage(FormatString("Please enter the %s.", fieldName), kMessageError, &dialog);
        dialog.FocusControl(fieldId);
    }
    return false;
}

void LoadButtonBitmaps()
{
    if (g_buttonPictures)
        return;
    g_buttonPictures = std::make_unique<ButtonPictures>();
    g_buttonPictures->first = QIcon(QPixmap(":/pictures/button_6061.xpm"));
    g_buttonPictures->second = QIcon(QPixmap(":/pictures/button_6062.xpm"));
}

void SetButtonBitmaps(toolkit::Dialog& dialog, int firstButton, int secondButton)
{
    if (!g_buttonPictures)
        return;
    GiveButtonPicture(dialog, firstButton, g_buttonPictures->first);
    GiveButtonPicture(dialog, secondButton, g_buttonPictures->second);
}

void FreeButtonBitmaps()
{
    g_buttonPictures.reset();
}

bool ButtonBitmapsLoaded()
{
    // The object exists as soon as loading was tried, so the icons are tested too: a pixmap that
    // could not be read leaves a null icon.
    return g_buttonPictures && !g_buttonPictures->first.isNull() && !g_buttonPictures->second.isNull();
}

bool CheckFontFamily(FontSetting& font)
{
    // Whole names are compared: "COURIER" matches the family "Courier", but "Courier" does not
    // match "Courier New".
    for (const std::string& family : toolkit::FontFamilies(kMaxFontFamilies))
        if (::strcasecmp(family.c_str(), font.face.c_str()) == 0)
            return true;
    font.face = "courier";
    return false;
}
