/*
 * Fills and runs a modal dialog of labels, a picture, a flat link button and an OK button.
 * ShowAboutBox builds the dialog, runs it and destroys it. While it is being built, the version
 * label takes its text from the version file through GetProgramVersion and AboutVersionText, and
 * the supplier texts and link come from the registry with built-in fallbacks. Once it runs, its
 * events go to AboutEvent, which tells the controls apart by the ids they were attached under.
 */
#include "app/about_box.h"

#include "app/app_state.h"
#include "app/folder_paths.h"
#include "app/pictures.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/registry_settings.h"
#include "platform/version_file.h"
#include "toolkit/cursor.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace
{

constexpr const char* kAboutKey = "About";
constexpr const char* kDefaultWebAddress = "https://mirelta.halcyr.example/";
constexpr const char* kDefaultSupplier = "Halcyr Plant Breeding Software";
constexpr const char* kDefaultContact = "Contact: support@halcyr.example";
constexpr const char* kLegalLine = "Copyright (C) 2026 Halcyr. All rights reserved.";
constexpr const char* kNoticeLines[4] = {
    "Mirelta is provided as it is, without warranty of any kind.",
    "The results of an analysis depend on the data and the models chosen;",
    "check them before relying on them.",
    "Mirelta uses Qt, pugixml, expat, zlib and minizip under their own licences.",
};
// The link's colour: dark blue.
constexpr QRgb kLinkColour = 0x0000C0;

std::string Setting(const char* name, const char* fallback)
{
    // The text starts as the fallback, so it has a usable value even if the read stores nothing in
    // it.
    std::string text = fallback;
    ReadRegistryString(kAboutKey, name, fallback, text, 255);
    return text;
}

std::int32_t Marker(unsigned char byte)
{
    // Multiplying by 0x01010101 repeats the byte in all four bytes of the number: 0xA9 gives
    // 0xA9A9A9A9, which is -1448498775 as a signed value. The product of a byte never exceeds 32
    // bits, and the unsigned factor keeps the arithmetic free of signed overflow.
    return static_cast<std::int32_t>(0x01010101u * byte);
}

// Creates the label and attaches it to the dialog under its id. The attachment does not place it,
// so the caller still has to put the returned label into a layout.
QLabel* AddLabel(toolkit::Dialog& box, int id, const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text));
    box.AttachControl(id, label);
    return label;
}

QFrame* AddSeparator(toolkit::Dialog& box, int id)
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(2);
    box.AttachControl(id, line);
    return line;
}

QFont NoticeFont()
{
    QFont font("Times New Roman");
    font.setPixelSize(9);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont LinkFont()
{
    QFont font("MS Sans Serif");
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    font.setUnderline(true);
    font.setStyleHint(QFont::Serif);
    return font;
}

// Ends the dialog with 1 for both the close request and the OK button, so the result does not tell
// how it was closed. Events of other types, and controls with other ids, are answered with 0 and
// change nothing.
long AboutEvent(toolkit::Window* window, const toolkit::Event& event)
{
    auto* box = static_cast<toolkit::Dialog*>(window);
    if (event.type == toolkit::EventType::Close)
    {
        box->EndDialog(1);
        return 0;
    }
    if (event.type != toolkit::EventType::Control)
        return 0;
    if (event.controlId == 1)
        box->EndDialog(1);
    else if (event.controlId == kAboutLinkId)
    {
        // The busy cursor lives to the end of this block, so it covers the whole call that opens
        // the link.
        const toolkit::BusyCursor wait;
        // The address is read back from the button, so what opens is the text the user sees,
        // whether it came from the registry or from the fallback.
        ShellOpen(box->ControlText(kAboutLinkId));
    }
    return 0;
}

} // namespace

// The numbers pass through up to three states: the 0xA9 marker before the file is looked for, the
// 0xD9 marker before it is read, and then the real numbers. Each early return leaves the marker of
// the step that failed, so the order of these steps carries the meaning.
ProgramVersion GetProgramVersion()
{
    ProgramVersion version;
    for (std::int32_t& number : version.number)
        number = Marker(0xA9);
    const std::string program = GetExecutablePath();
    // With an error code, the existence test reports false instead of throwing, so a path that
    // cannot be examined ends with the 0xA9 marker too.
    std::error_code ignored;
    if (!std::filesystem::exists(platform::VersionFilePath(program), ignored))
        return version;
    for (std::int32_t& number : version.number)
        number = Marker(0xD9);
    std::string error; // the marker is what the box shows of a failure
    const std::optional<platform::ExecutableVersion> read = platform::ReadExecutableVersion(program, error);
    if (!read)
        return version;
    version.number[0] = read->major;
    version.number[1] = read->minor;
    version.number[2] = read->build;
    version.number[3] = read->revision;
    return version;
}

std::string AboutVersionText(const ProgramVersion& version)
{
    if (version.number[0] == 0)
        return std::string();
    return FormatString("Version - %d.%d.%d.%d (64-bit edition)", version.number[0], version.number[1],
                        version.number[2], version.number[3]);
}

// A null control is accepted and skipped; the result is 1 in that case as well.
int SetHandCursor(QWidget* control)
{
    if (control != nullptr)
        control->setCursor(Qt::PointingHandCursor);
    return 1;
}

toolkit::Dialog* MakeAboutBox()
{
    auto* about = new toolkit::Dialog("About Mirelta", AboutEvent, GetMainWindow());
    QDialog* box = about->Box();
    box->setObjectName("755");
    // White behind the dialog and every static text and button.
    QPalette white = box->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    box->setPalette(white);
    // The box has to fill its own background for the white Window colour of the palette to be
    // painted.
    box->setAutoFillBackground(true);

    auto* picture = AddLabel(*about, kAboutPictureId, std::string());
    const QPixmap bitmap = LoadJpgResource(kAboutPicture);
    // If the picture could not be loaded, the label stays empty and the rest of the box is built
    // as usual.
    if (!bitmap.isNull())
        picture->setPixmap(bitmap);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    about->AttachControl(kAboutFrameId, frame);
    auto* framed = new QVBoxLayout(frame);
    // The margin of one pixel keeps the picture from covering the border of the frame around it.
    framed->setContentsMargins(1, 1, 1, 1);
    framed->addWidget(picture);

    auto* texts = new QVBoxLayout;
    QLabel* product = AddLabel(*about, kAboutProductId, "Mirelta");
    QFont productFont = product->font();
    productFont.setBold(true);
    productFont.setPointSizeF(productFont.pointSizeF() * 1.5);
    product->setFont(productFont);
    texts->addWidget(product);
    // An empty version text still gets its label, so the control id exists in either case.
    texts->addWidget(AddLabel(*about, kAboutVersionId, AboutVersionText(GetProgramVersion())));
    texts->addWidget(AddLabel(*about, kAboutLegalId, kLegalLine));
    texts->addWidget(AddSeparator(*about, kAboutFirstSeparatorId));
    texts->addWidget(AddLabel(*about, kAboutSupplierId, Setting("Supplier", kDefaultSupplier)));
    texts->addWidget(AddLabel(*about, kAboutContactId, Setting("SupplierContact", kDefaultContact)));

    auto* link = new QPushButton(QString::fromStdString(Setting("WebAddress", kDefaultWebAddress)));
    link->setFlat(true);
    link->setFont(LinkFont());
    // The colour is written as six hexadecimal digits filled up with zeros, so 0x0000C0 becomes
    // "#0000c0". Without the fill the leading zeros would be lost and the style sheet would not
    // hold a valid colour.
    link->setStyleSheet(
        QString("QPushButton { border: none; background: white; text-align: left; color: #%1; }")
            .arg(kLinkColour, 6, 16, QLatin1Char('0')));
    about->AttachControl(kAboutLinkId, link);
    SetHandCursor(link);
    texts->addWidget(link);
    texts->addWidget(AddSeparator(*about, kAboutSecondSeparatorId));
    const QFont notice = NoticeFont();
    for (int i = 0; i < 4; ++i)
    {
        // The four notice lines take consecutive ids from the first one, so the ids up to
        // kAboutFirstNoticeId + 3 must stay free for them.
        QLabel* line = AddLabel(*about, kAboutFirstNoticeId + i, kNoticeLines[i]);
        line->setFont(notice);
        texts->addWidget(line);
    }
    // The stretch takes up the spare height, which keeps the texts together at the top and the OK
    // button at the bottom.
    texts->addStretch();

    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    // AboutEvent compares the control id with this same 1, so the two have to change together.
    about->AttachControl(1, ok);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    texts->addLayout(buttons);

    auto* layout = new QHBoxLayout(box);
    // The picture keeps its own width at the top, and the text column, with stretch 1, receives
    // the extra width.
    layout->addWidget(frame, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    // The box's size in the other platform's dialog units, about 1.5 pixels a unit.
    box->resize(446, 300);
    return about;
}

void ShowAboutBox()
{
    toolkit::Dialog* about = MakeAboutBox();
    toolkit::RunModalDialog(*about);
    toolkit::DestroyWindow(about);
}
