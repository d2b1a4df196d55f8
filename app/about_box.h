#pragma once

// The About box of the Help menu (item 1027): dialog 755 "About Mirelta" on a white background,
// with picture 854, the program's name and version, the legal and supplier lines, the notice and
// the supplier's web address as a link that opens in the desktop's browser.
//
// The web address and the two supplier lines are settings (key "About", values "WebAddress",
// "Supplier" and "SupplierContact"); without them the box shows the program's own texts.

#include <cstdint>
#include <string>

namespace toolkit
{
class Dialog;
}
class QWidget;

// Control ids of the box.
inline constexpr int kAboutPictureId = 1311;
inline constexpr int kAboutFrameId = 1314;
inline constexpr int kAboutProductId = 1317;
inline constexpr int kAboutVersionId = 1323;
inline constexpr int kAboutLegalId = 1326;
inline constexpr int kAboutSupplierId = 1327;
inline constexpr int kAboutContactId = 1328;
inline constexpr int kAboutFirstSeparatorId = 1249;
inline constexpr int kAboutSecondSeparatorId = 1250;
inline constexpr int kAboutFirstNoticeId = 1318; // to 1321
inline constexpr int kAboutLinkId = 1765;
inline constexpr int kAboutPicture = 854;

// The program's four version numbers (major, minor, build, revision). While the version file is
// read they hold a marker of how far reading got, which a failure leaves: every byte 0xA9 when
// the program has no version file, 0xD9 when the file is there but holds no version.
struct ProgramVersion
{
    std::int32_t number[4] = {0, 0, 0, 0};
};

// The version from the running program's version file ("<program>.version").
ProgramVersion GetProgramVersion();
// "Version - %d.%d.%d.%d (64-bit edition)", or empty when the first number is 0.
std::string AboutVersionText(const ProgramVersion& version);

// Makes the box with its controls filled (not shown); the caller runs and deletes it.
toolkit::Dialog* MakeAboutBox();
// Runs the box modally over the main window until OK or its close button ends it.
void ShowAboutBox();

// Gives the control the hand cursor while the mouse is over it. Returns 1.
int SetHandCursor(QWidget* control);
