// The About box: its title, version line, picture, link and settings, with a screenshot kept in
// the build tree, and the error box of a picture that is not there.

#include "app/about_box.h"
#include "app/pictures.h"
#include "core/path_helpers.h"
#include "core/registry_settings.h"
#include "platform/version_file.h"
#include "tests/app/app_test_support.h"
#include "toolkit/dialog.h"
#include "toolkit/screenshot.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

// Stands in for the desktop's browser: records the addresses it is asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    std::vector<std::string> urls;

public slots:
    void Open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

namespace
{

namespace fs = std::filesystem;

// The version file of the running test program, written for a test and removed after it.
class ProgramVersionFile
{
public:
    explicit ProgramVersionFile(const std::string& text)
        : m_path(platform::VersionFilePath(GetExecutablePath()))
    {
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~ProgramVersionFile()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    ProgramVersionFile(const ProgramVersionFile&) = delete;
    ProgramVersionFile& operator=(const ProgramVersionFile&) = delete;

private:
    std::string m_path;
};

// What a test saw of one box while it was open.
struct SeenBox
{
    std::string title;
    std::string product;
    std::string version;
    std::string link;
    std::string supplier;
    bool hasPicture = false;
    bool handCursor = false;
    bool underlinedLink = false;
    bool whiteBackground = false;
    std::vector<std::string> drawnColours;
};

class AboutBoxTest : public testsupport::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QDesktopServices::setUrlHandler("https", &opened, "Open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("https");
        MainWindowTest::TearDown();
    }

    // Opens the box; while it is open, records it, clicks the link when asked and presses OK.
    SeenBox OpenBox(bool clickLink, const std::string& screenshot = std::string())
    {
        SeenBox seen;
        host.QueueDialog(
            [&](toolkit::Dialog& box)
            {
                seen.title = box.Title();
                seen.product = box.ControlText(kAboutProductId);
                seen.version = box.ControlText(kAboutVersionId);
                seen.link = box.ControlText(kAboutLinkId);
                seen.supplier = box.ControlText(kAboutSupplierId);
                const auto* picture = box.FindControlAs<QLabel>(kAboutPictureId);
                seen.hasPicture = picture != nullptr && !picture->pixmap().isNull();
                auto* link = box.FindControlAs<QPushButton>(kAboutLinkId);
                seen.handCursor = link != nullptr && link->cursor().shape() == Qt::PointingHandCursor;
                seen.underlinedLink = link != nullptr && link->font().underline();
                seen.whiteBackground = box.Box()->palette().color(QPalette::Window) == QColor(Qt::white);
                if (!screenshot.empty())
                {
                    box.Box()->show();
                    testsupport::WaitUntil([&] { return box.Box()->isVisible(); });
                    EXPECT_TRUE(toolkit::SaveScreenshot(box, screenshot));
                    // As drawn: the margins and the empty space right of the texts and below
                    // them, beside the OK button, are white.
                    const QImage drawn = box.Box()->grab().toImage();
                    const int w = drawn.width();
                    const int h = drawn.height();
                    for (const QPoint at : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(2, h - 3),
                                            QPoint(w / 2, h - 3), QPoint(w - 3, h / 2)})
                        seen.drawnColours.push_back(drawn.pixelColor(at).name().toStdString());
                }
                if (clickLink && link != nullptr)
                    link->click();
                box.FindControlAs<QPushButton>(1)->click();
                return box.HasEnded() ? box.Result() : -1;
            });
        ShowAboutBox();
        return seen;
    }

    OpenedUrls opened;
};

} // namespace

TEST_F(AboutBoxTest, ShowsTheVersionFilesVersionAndOpensTheLinkInTheBrowser)
{
    const ProgramVersionFile version("1.7.0.0\n");
    const std::string screenshot = testsupport::ScreenshotFolder() + "/about-box.png";
    std::error_code ignored;
    fs::remove(screenshot, ignored);

    const SeenBox first = OpenBox(true, screenshot);
    EXPECT_EQ(first.title, "About Mirelta");
    EXPECT_EQ(first.product, "Mirelta");
    EXPECT_EQ(first.version, "Version - 1.7.0.0 (64-bit edition)");
    EXPECT_TRUE(first.hasPicture);
    EXPECT_TRUE(first.underlinedLink);
    EXPECT_TRUE(first.whiteBackground);
    EXPECT_EQ(first.drawnColours, std::vector<std::string>(5, "#ffffff"));
    EXPECT_TRUE(first.handCursor);
    ASSERT_FALSE(first.link.empty());
    EXPECT_EQ(opened.urls, std::vector<std::string>{first.link});
    EXPECT_GT(fs::file_size(screenshot, ignored), 0u) << "the screenshot is kept in " << screenshot;

    // A second box is made afresh: its link has the hand cursor too; no link click, no browser.
    const SeenBox second = OpenBox(false);
    EXPECT_TRUE(second.handCursor);
    EXPECT_EQ(opened.urls.size(), 1u);
    EXPECT_TRUE(host.Boxes().empty()) << "the picture loaded without an error box";
}

TEST_F(AboutBoxTest, TheWebAddressAndSupplierComeFromTheSettings)
{
    ASSERT_EQ(WriteRegistryString("About", "WebAddress", "https://breeding.example/mirelta"), kRegistryOk);
    ASSERT_EQ(WriteRegistryString("About", "Supplier", "Example Seeds Ltd."), kRegistryOk);
    const SeenBox seen = OpenBox(true);
    EXPECT_EQ(seen.link, "https://breeding.example/mirelta");
    EXPECT_EQ(seen.supplier, "Example Seeds Ltd.");
    EXPECT_EQ(opened.urls, std::vector<std::string>{"https://breeding.example/mirelta"});
}

TEST(ProgramVersion, VersionLineAndTheMarkersOfAFailedRead)
{
    struct Case
    {
        const char* file; // null: no version file
        std::string line;
    };
    const std::string marker = "Version - -1448498775.-1448498775.-1448498775.-1448498775 (64-bit edition)";
    const std::vector<Case> cases = {
        {"1.7.0.0\n", "Version - 1.7.0.0 (64-bit edition)"},
        {"2.10.300.4", "Version - 2.10.300.4 (64-bit edition)"},
        {"0.9.1.1\n", ""}, // no version line when the major number is 0
        {nullptr, marker}, // 0xA9 in every byte
        {"1.7\n", "Version - -640034343.-640034343.-640034343.-640034343 (64-bit edition)"}, // 0xD9
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ProgramVersionFile> file;
        if (c.file != nullptr)
            file = std::make_unique<ProgramVersionFile>(c.file);
        EXPECT_EQ(AboutVersionText(GetProgramVersion()), c.line) << (c.file != nullptr ? c.file : "no file");
    }
}

TEST_F(AboutBoxTest, APictureThatIsNotThereGivesTheGraphicsErrorBox)
{
    EXPECT_TRUE(LoadJpgResource(9999).isNull());
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "Graphics error on file Resource 9999\nResource not found");
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
    EXPECT_FALSE(LoadJpgResource(kAboutPicture).isNull()) << "the About box's picture is a JPG that decodes";
    EXPECT_EQ(host.Boxes().size(), 1u);
}

#include "test_about_box.moc"
