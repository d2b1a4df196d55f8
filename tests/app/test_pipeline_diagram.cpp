// The pipeline diagram: its arrows by kind, stage and GxE module flags, and the window that
// draws them, with a screenshot of each kind kept in the build tree.

#include "app/pictures.h"
#include "app/pipeline_diagram.h"
#include "app/pipeline_stage.h"
#include "pipeline/pipeline_diagram_layout.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"
#include "toolkit/screenshot.h"
#include "toolkit/window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using Flags = std::array<std::int16_t, 5>;

// "from>to" of the green arrows.
std::vector<std::string> GreenArrows(int kind, std::int32_t stage, const Flags& flags)
{
    // The arrows keep the order of DiagramArrows, and the expected lists are compared in that
    // order. Reordering the layout table therefore breaks the cases even when the same arrows are
    // green.
    std::vector<std::string> green;
    for (const DiagramArrow& arrow : DiagramArrows(kind))
        if (IsArrowGreen(arrow, stage, flags))
            green.push_back(std::to_string(arrow.from) + ">" + std::to_string(arrow.to));
    return green;
}

} // namespace

TEST(PipelineDiagramArrows, TurnGreenByKindStageAndModuleFlags)
{
    struct Case
    {
        int kind;
        std::int32_t stage;
        Flags flags;
        std::vector<std::string> green;
    };
    // For kinds 0 and 2 arrows turn green with no flag set, so the stage alone decides there. For
    // kind 1 the flags also count: with only flag 1 set, 105>111 is green while 107>111 stays
    // black.
    const Flags none{0, 0, 0, 0, 0};
    const Flags all{1, 1, 1, 1, 1};
    // Stage 300 is the completed pipeline. In kind 0, stage 1 gives one green arrow, stage 2 adds
    // 103>105 and 103>109, and 105>107 joins only in the case with 300. At stage 0 nothing is
    // green, even with all flags set.
    const std::vector<Case> cases = {
        {0, 0, all, {}},
        {1, 0, all, {}},
        {2, 0, all, {}},
        {0, 1, none, {"101>103"}},
        {0, 2, none, {"101>103", "103>105", "103>109"}},
        {0, 300, none, {"101>103", "103>105", "103>109", "105>107"}},
        {2, 2, none, {"101>103", "103>105"}},
        {2, 300, none, {"101>103", "103>105", "105>107", "105>109"}},
        // GxE at stage 2 with only AMMI run.
        {1, 2, Flags{0, 1, 0, 0, 0}, {"101>103", "101>105", "105>111", "101>107", "101>109"}},
        // Complete, but Finlay-Wilkinson and variance-covariance modelling did not run.
        {1,
         300,
         Flags{0, 1, 1, 0, 1},
         {"101>103", "101>105", "105>111", "101>107", "107>111", "101>109", "111>113"}},
        {1,
         300,
         all,
         {"101>103", "103>111", "101>105", "105>111", "101>107", "107>111", "101>109", "109>111", "111>113"}},
        {3, 300, all, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GreenArrows(c.kind, c.stage, c.flags), c.green)
            << "kind " << c.kind << " stage " << c.stage;
    // The button counts agree with the numbering in steps of two: 101 to 113 makes seven, and 101
    // to 109 makes five.
    EXPECT_EQ(DiagramButtons(1).size(), 7u);
    EXPECT_EQ(DiagramButtons(0).size(), 5u);
    EXPECT_TRUE(DiagramButtons(3).empty());
}

namespace
{

// Holds a real page with the diagram window inside it, so the tests can look up buttons and
// captions as children of the page and check pixels of the drawn window.
class PipelineDiagramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = std::make_unique<QWidget>();
        page->resize(720, 480);
        diagram = CreatePipelineDiagramWindow(page.get());
        diagram->Widget()->resize(720, 480);
        page->show();
        // The stage and the five module states are kept outside the window, so they are reset
        // here; otherwise a test would start with arrows already green from an earlier one.
        StorePipelineStage(0);
        for (int i = 0; i < 5; ++i)
            SetStageButtonState(0, i);
    }
    void TearDown() override
    {
        ShowPipelineDiagram(4);
        // The order matters: the window is destroyed and its pending events are handled while the
        // page still exists, and only then is the page deleted, which would take any remaining
        // child widgets with it.
        toolkit::DestroyWindow(diagram);
        toolkit::Application::ProcessPendingEvents();
        page.reset();
        StorePipelineStage(0);
    }

    // Reads the module numbers back from the object names of the buttons. Hidden buttons are left
    // out, because buttons made for one kind may still be children of the page while another is
    // shown.
    std::vector<int> VisibleButtons() const
    {
        std::vector<int> ids;
        for (const QToolButton* button : page->findChildren<QToolButton*>())
            if (button->isVisible())
                ids.push_back(button->objectName().toInt());
        // findChildren gives the buttons in the order of the widget tree, so they are sorted to
        // compare with a fixed list.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QImage Picture(const std::string& name)
    {
        // Pending paint and layout events are handled first, so the picture shows the state just
        // set. It is then read back from the saved file, which means the pixel checks cover what
        // was written.
        toolkit::Application::ProcessPendingEvents();
        const std::string path = testsupport::ScreenshotFolder() + "/" + name;
        EXPECT_TRUE(toolkit::SaveScreenshot(*diagram, path));
        return QImage(QString::fromStdString(path));
    }

    testsupport::RecordingModalHost host;
    testsupport::RecordingShellParts shell;
    testsupport::RecordingCommandParts parts;
    std::unique_ptr<QWidget> page;
    toolkit::Window* diagram = nullptr;
};

} // namespace

TEST_F(PipelineDiagramTest, DrawsEachKindWithItsButtonsArrowsAndHeader)
{
    EXPECT_EQ(GetPipelineWindow(), diagram);
    EXPECT_EQ(diagram->Title(), "Analysis Pipeline");

    ShowPipelineDiagram(0);
    EXPECT_EQ(VisibleButtons(), (std::vector<int>{101, 103, 105, 107, 109}));
    QImage image = Picture("pipeline-single-environment-stage0.png");
    // The pixel at (130, 210) lies on the first arrow. It is read again after the stage changes
    // and once more in the empty diagram, giving black, green and white in turn.
    EXPECT_EQ(image.pixelColor(130, 210), QColor(0, 0, 0)) << "the first arrow is black";
    EXPECT_EQ(image.pixelColor(5, 5), QColor("#1F4E79")) << "the header is drawn";
    EXPECT_EQ(image.pixelColor(710, 5), QColor("#1F4E79")) << "its continuation reaches the right edge";
    EXPECT_EQ(image.pixelColor(600, 400), QColor(255, 255, 255));
    // The stage is changed without showing the diagram again, so the new picture must pick up the
    // colour from the stage alone.
    SetPipelineStage(1);
    image = Picture("pipeline-single-environment.png");
    EXPECT_EQ(image.pixelColor(130, 210), QColor(0, 255, 0)) << "stage 1 turns it green";
    EXPECT_EQ(image.pixelColor(370, 150), QColor(0, 0, 0));

    ShowPipelineDiagram(4);
    ShowPipelineDiagram(1);
    EXPECT_EQ(VisibleButtons(), (std::vector<int>{101, 103, 105, 107, 109, 111, 113}));
    // The first argument is the state and the second the module's index, as in SetUp where the
    // state is 0. This marks module 1, AMMI, as run.
    SetStageButtonState(1, 1);
    SetPipelineStage(2);
    image = Picture("pipeline-gxe.png");
    EXPECT_EQ(image.pixelColor(420, 252), QColor(0, 255, 0)) << "AMMI to stability";
    // Stage 2 is not enough for this arrow: the GGE biplot's own flag is still 0, so it stays
    // black beside the green AMMI one.
    EXPECT_EQ(image.pixelColor(350, 290), QColor(0, 0, 0)) << "GGE biplot to stability";
    // A caption's object name is one more than its button's number, so label 110 belongs to button
    // 109.
    const QLabel* caption = page->findChild<QLabel*>("110");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Variance-covariance modelling");
    EXPECT_EQ(caption->geometry(), QRect(280, 395, 140, 30));

    ShowPipelineDiagram(4);
    ShowPipelineDiagram(2);
    EXPECT_EQ(VisibleButtons(), (std::vector<int>{101, 103, 105, 107, 109}));
    EXPECT_EQ(page->findChild<QLabel*>("106")->text(), "QTL Detection");
    Picture("pipeline-qtl.png");

    // After a GxE project a single-environment one shows no stability or report button.
    ShowPipelineDiagram(4);
    // The GxE diagram is shown first so that buttons 111 and 113 have been in use; the later list
    // for kind 0 shows that they do not linger.
    ShowPipelineDiagram(1);
    ShowPipelineDiagram(4);
    ShowPipelineDiagram(0);
    EXPECT_EQ(VisibleButtons(), (std::vector<int>{101, 103, 105, 107, 109}));
    EXPECT_EQ(page->findChild<QLabel*>("108")->text(), "Generate report");

    ShowPipelineDiagram(3);
    EXPECT_TRUE(VisibleButtons().empty()) << "the second QTL kind shows an empty diagram";
    image = Picture("pipeline-none.png");
    EXPECT_EQ(image.pixelColor(130, 210), QColor(255, 255, 255));
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(PipelineDiagramTest, ARightClickOnAModuleButtonOpensItsMenu)
{
    ShowPipelineDiagram(1);
    QToolButton* button = page->findChild<QToolButton*>("105");
    ASSERT_NE(button, nullptr);
    // The event carries the position twice, inside the button and on the screen, as a real right
    // click would, so a menu can be placed from either.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(button, &click);
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Menu 105"});

    parts.calls.clear();
    QContextMenuEvent onCaption(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // The same kind of event goes to the caption of button 105, which shows that the menu hangs on
    // the button and not on the whole module area.
    QCoreApplication::sendEvent(page->findChild<QLabel*>("106"), &onCaption);
    EXPECT_TRUE(parts.calls.empty()) << "a caption opens no menu";
}

TEST(Pictures, AMissingPictureIsReportedWithItsNumber)
{
    testsupport::RecordingModalHost host;
    EXPECT_FALSE(LoadJpgResource(923).isNull());
    EXPECT_EQ(LoadJpgResource(923).size(), QSize(400, 100));
    EXPECT_TRUE(host.Boxes().empty());
    // An unknown number gives a null picture and one message box. The check just before, that
    // there were no boxes, ties the message to this call.
    EXPECT_TRUE(LoadJpgResource(4711).isNull());
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Graphics error on file Resource 4711\nResource not found"});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

// Every caption of every kind shows whole in its box: no word is wider than the box, and the
// caption wrapped at its words is no taller than the box (from the labels' own fonts).
TEST_F(PipelineDiagramTest, EveryCaptionShowsWholeInItsBox)
{
    // The misfits of all kinds are gathered as texts, so a failure lists each caption with the
    // word or the height that did not fit.
    std::vector<std::string> cut;
    for (const int kind : {0, 1, 2})
    {
        ShowPipelineDiagram(4);
        ShowPipelineDiagram(kind);
        for (const QLabel* caption : page->findChildren<QLabel*>())
        {
            // Captions left hidden from another kind and empty ones are skipped, since the user
            // does not see them.
            if (!caption->isVisibleTo(page.get()) || caption->text().isEmpty())
                continue;
            const QFontMetrics metrics(caption->font());
            const QRect box = caption->contentsRect();
            // Wrapping breaks only between words, so a word wider than the box sticks out at the
            // side without making the text any taller. The height check below would miss it.
            for (const QString& word : caption->text().split(' '))
                if (metrics.horizontalAdvance(word) > box.width())
                    cut.push_back(caption->text().toStdString() + ": the word " + word.toStdString());
            // The returned rectangle may be taller than the box it is given, and that is what
            // reveals the overflow. In a box 30 pixels high, two lines of 14 fit with 28, but
            // three need 42 and are reported.
            const QRect wrapped = metrics.boundingRect(
                box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption->text());
            if (wrapped.height() > box.height())
                cut.push_back(caption->text().toStdString() + ": " + std::to_string(wrapped.height()) +
                              " pixels high in " + std::to_string(box.height()));
        }
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
}
