// The document tabs: where each tab goes, showing and removing them, "Hide Audit Trail", and the
// three HTML pages on Qt WebEngine: the report and graph list pages by file URL, and the
// Quality Assurance page whose submitted outlier form is handed to the pipeline.

#include "app/app_state.h"
#include "app/document_tabs.h"
#include "app/html_pages.h"
#include "app/pipeline_diagram.h"
#include "app/project_commands.h"
#include "app/text_windows.h"
#include "pipeline/current_project.h"
#include "pipeline/sea_pipeline.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"
#include "toolkit/document_window.h"
#include "toolkit/window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace
{

class DocumentTabsTest : public testsupport::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NE(OpenTabContainer(), nullptr);
        OpenAnalysisPipelineTab();
        toolkit::Application::ProcessPendingEvents();
    }
    void TearDown() override
    {
        DeleteCurrentProject();
        MainWindowTest::TearDown();
        EXPECT_EQ(GetTabContainer(), nullptr);
    }

    // The engine's text windows, on their tabs.
    static toolkit::Window* AddTextPage(const std::string& title)
    {
        toolkit::Window* window = OpenTextWindowTab(title == "Output" ? kOutputWindow : kInputWindow);
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(GetTabWindow(title), window);
        return window;
    }

    static std::vector<std::string> Tabs()
    {
        std::vector<std::string> titles;
        QTabWidget* notebook = GetTabContainer();
        for (int i = 0; notebook != nullptr && i < notebook->count(); ++i)
            titles.push_back(notebook->tabText(i).toStdString());
        return titles;
    }

    static std::string FrontTab()
    {
        QTabWidget* notebook = GetTabContainer();
        return notebook->tabText(notebook->currentIndex()).toStdString();
    }
};

QWebEngineView* WebView(toolkit::HtmlView* view)
{
    return view != nullptr ? static_cast<QWebEngineView*>(view->Widget()) : nullptr;
}

// Waits until the view has loaded a page (of the given local file when one is named).
bool WaitForPage(toolkit::HtmlView* view, const std::string& path = std::string())
{
    QWebEngineView* web = WebView(view);
    if (web == nullptr)
        return false;
    bool loaded = false;
    const QMetaObject::Connection connection =
        QObject::connect(web, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = loaded || ok; });
    const bool done = WaitUntil(
        [&] { return loaded && (path.empty() || web->url().toLocalFile().toStdString() == path); }, 30000);
    QObject::disconnect(connection);
    return done;
}

} // namespace

TEST_F(DocumentTabsTest, TheDiagramIsTheFirstTabOfTheContainer)
{
    toolkit::DocumentWindow* container = GetTabContainerWindow();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Title(), "Tabs");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"Analysis Pipeline"});
    ASSERT_NE(GetPipelineWindow(), nullptr);
    EXPECT_EQ(GetTabWindow("Analysis Pipeline"), GetPipelineWindow());
    EXPECT_TRUE(GetPipelineWindow()->Widget()->isVisible());
    // The container fills the client area.
    EXPECT_EQ(container->SubWindow()->geometry(), frame->ClientArea()->viewport()->rect());
    // and goes on filling it when the frame changes its size.
    const QSize before = frame->ClientArea()->viewport()->size();
    frame->Frame()->resize(frame->Frame()->size() + QSize(120, 80));
    toolkit::Application::ProcessPendingEvents();
    ASSERT_NE(frame->ClientArea()->viewport()->size(), before);
    EXPECT_EQ(container->SubWindow()->geometry(), frame->ClientArea()->viewport()->rect());
    EXPECT_EQ(FindTabIndex(""), -1);
    EXPECT_FALSE(HasTab("Analysis pipeline"));

    // A second request adds no second diagram.
    OpenAnalysisPipelineTab();
    EXPECT_EQ(Tabs().size(), 1u);
}

TEST_F(DocumentTabsTest, EachTabGoesToItsPlace)
{
    // Without an Output tab, Quality Assurance goes last.
    OpenQualityAssuranceTab();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Analysis Pipeline", "Quality Assurance"}));
    RemoveTab(GetQualityAssurancePage(), "Quality Assurance");
    EXPECT_EQ(GetQualityAssurancePage(), nullptr);

    AddTextPage("Output");
    AddTextPage("Audit Trail");
    OpenQualityAssuranceTab();
    EXPECT_EQ(Tabs(),
              (std::vector<std::string>{"Analysis Pipeline", "Output", "Quality Assurance", "Audit Trail"}));
    EXPECT_EQ(FrontTab(), "Quality Assurance");

    // A closed Report is not reopened by showing it; Graphs is, and goes before an open Report.
    ShowDocumentTab("Report");
    EXPECT_FALSE(HasTab("Report"));
    OpenReportTab();
    ShowDocumentTab("Graphs");
    ShowDocumentTab("Graphs");
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Analysis Pipeline", "Output", "Quality Assurance",
                                                "Audit Trail", "Graphs", "Report"}));
    ShowDocumentTab("Output");
    EXPECT_EQ(FrontTab(), "Output");
    // The page that comes to the front is the active document.
    EXPECT_EQ(GetActiveWindowRecord().window, GetTabWindow("Output"));
    EXPECT_EQ(GetActiveWindowRecord().kind, kWindowText);

    // Closing the project takes its result pages away; the diagram and the text tabs stay.
    CreateCurrentProject(0);
    CloseProjectCommand();
    toolkit::Application::ProcessPendingEvents();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Analysis Pipeline", "Output", "Audit Trail"}));
    EXPECT_EQ(FrontTab(), "Analysis Pipeline");
    EXPECT_EQ(GetReportPage(), nullptr);
    EXPECT_EQ(GetGraphsPage(), nullptr);
    EXPECT_EQ(GetQualityAssurancePage(), nullptr);
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(DocumentTabsTest, HideAuditTrailIsOfferedOnlyWithThatTabAndClosesIt)
{
    QTabWidget* notebook = GetTabContainer();
    // No Audit Trail: a right click opens no menu.
    bool menuSeen = false;
    QTimer::singleShot(0, [&] { menuSeen = QApplication::activePopupWidget() != nullptr; });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), notebook->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(notebook, &click);
    toolkit::Application::ProcessPendingEvents();
    EXPECT_FALSE(menuSeen);
    EXPECT_FALSE(OffersHideAuditTrail());

    AddTextPage("Output");
    AddTextPage("Audit Trail");
    ASSERT_TRUE(OffersHideAuditTrail());
    // The menu offers the one command; choosing it closes the Audit Trail window.
    std::vector<std::string> items;
    QTimer::singleShot(100,
                       [&]
                       {
                           auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                           if (menu == nullptr)
                               return;
                           for (QAction* action : menu->actions())
                               items.push_back(action->text().toStdString());
                           menu->setActiveAction(menu->actions().value(0));
                           QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                           QCoreApplication::sendEvent(menu, &enter);
                       });
    QContextMenuEvent second(QContextMenuEvent::Mouse, QPoint(5, 5), notebook->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(notebook, &second);
    toolkit::Application::ProcessPendingEvents();
    EXPECT_EQ(items, std::vector<std::string>{"Hide Audit Trail"});
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Analysis Pipeline", "Output"}));
    EXPECT_EQ(FrontTab(), "Analysis Pipeline");
    EXPECT_FALSE(OffersHideAuditTrail());
}

TEST_F(DocumentTabsTest, ReportAndGraphPagesAreShownByTheirFileUrls)
{
    // Blanks, "#" and "%" in folder names are part of the path; long paths are not cut.
    const std::string output =
        environment->Folder().File("out put #1 %20 ") + std::string(120, 'x') + "/" + std::string(150, 'y');
    fs::create_directories(output);
    CProject* project = CreateCurrentProject(0);
    project->SetOutputFolder(output);
    project->SetName("trial");
    project->MakeTimeStamp();
    const std::string results = GetResultsFolder(project);
    ASSERT_FALSE(results.empty());
    const std::string report = (fs::path(results) / "report.html").lexically_normal().string();
    std::ofstream(report) << "<html><body>report</body></html>";
    ASSERT_GT(report.size(), 260u);

    ShowReportPage("");
    EXPECT_EQ(GetReportPage(), nullptr);
    ShowReportPage("report.html");
    ASSERT_NE(GetReportPage(), nullptr);
    ASSERT_TRUE(WaitForPage(GetReportView(), report)) << GetReportView()->CurrentUrl();
    EXPECT_EQ(GetReportView()->CurrentUrl(), FileUrlOfPath(report));

    // A page that was not written: the tab says which page is missing and why, never the
    // browser's error page.
    ShowReportPage("never <written>.html");
    std::string shown;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            WebView(GetReportView())
                ->page()
                ->toPlainText([&shown](const QString& text) { shown = text.toStdString(); });
            toolkit::Application::ProcessPendingEvents();
            return shown.find("does not exist") != std::string::npos;
        },
        30000))
        << shown;
    EXPECT_NE(shown.find("The report page never <written>.html does not exist"), std::string::npos) << shown;
    EXPECT_NE(shown.find((fs::path(results) / "never <written>.html").lexically_normal().string()),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Output window"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ERR_FILE_NOT_FOUND"), std::string::npos) << shown;

    // A name with "/" is the path itself.
    const std::string other = output + "/other page.html";
    std::ofstream(other) << "<html><body>other</body></html>";
    ShowReportPage(other);
    ASSERT_TRUE(WaitForPage(GetReportView(), other)) << GetReportView()->CurrentUrl();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Analysis Pipeline", "Report"}));

    project->AddGraph(output + "/Yield_boxplot001.png");
    ShowGraphsPage();
    ASSERT_NE(GetGraphsPage(), nullptr);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Analysis Pipeline", "Graphs", "Report"}));
    ASSERT_TRUE(fs::exists(project->GetGraphListPath()));
    ASSERT_TRUE(WaitForPage(GetGraphsView(), project->GetGraphListPath())) << GetGraphsView()->CurrentUrl();

    // At exit the page, its file and its tab go.
    RemoveGraphListPage();
    EXPECT_FALSE(fs::exists(project->GetGraphListPath()));
    EXPECT_FALSE(HasTab("Graphs"));
}

namespace
{

class QualityAssurancePageTest : public DocumentTabsTest
{
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        // The page as the run writes it, in a folder whose name needs encoding.
        folder = environment->Folder().File("Env 1 #2 %");
        fs::create_directories(folder);
        page = folder + "/QAReport.html";
        fs::copy_file(std::string(MIRELTA_FIXTURES_DIR) + "/qa_report/environment_page.html", page);
        AddTextPage("Output");
        AddTextPage("Audit Trail");
        OpenQualityAssuranceTab();
        ShowQualityAssurancePage(page);
        ASSERT_TRUE(WaitForPage(GetQualityAssuranceView(), page)) << GetQualityAssuranceView()->CurrentUrl();
    }

    // Ticks the boxes of Yield units 103 and 5 (and clears the one the page came with), then
    // presses the form's button.
    void TickTwoOutliersAndSubmit()
    {
        WebView(GetQualityAssuranceView())
            ->page()
            ->runJavaScript("document.getElementsByName('Yield-17')[0].checked = false;"
                            "document.getElementsByName('Yield-103')[0].checked = true;"
                            "document.getElementsByName('Yield-5')[0].checked = true;"
                            "document.querySelector('input[type=submit]').click();");
    }

    static CSEAPipeline* MakeSingleEnvironmentProject()
    {
        CProject* project = CreateCurrentProject(0);
        project->SetPipeline(std::make_unique<CSEAPipeline>());
        CSEAPipeline* pipeline = project->GetSEAPipeline();
        for (std::int32_t unit : {103, 17, 21, 5})
        {
            COutlier outlier;
            outlier.SetTraitName("Yield");
            outlier.SetUnit(unit);
            outlier.SetSelected(unit == 17);
            pipeline->AddOutlier("Env 1", outlier);
        }
        return pipeline;
    }

    std::string folder;
    std::string page;
};

} // namespace

TEST_F(QualityAssurancePageTest, GoesThirdBetweenOutputAndAuditTrail)
{
    EXPECT_EQ(Tabs(),
              (std::vector<std::string>{"Analysis Pipeline", "Output", "Quality Assurance", "Audit Trail"}));
    EXPECT_EQ(GetQualityAssuranceView()->CurrentUrl(), FileUrlOfPath(page));
}

TEST_F(QualityAssurancePageTest, ASubmittedFormGoesToThePipelineAndIsNotFollowed)
{
    CSEAPipeline* pipeline = MakeSingleEnvironmentProject();
    TickTwoOutliersAndSubmit();
    ASSERT_TRUE(WaitUntil([&] { return !host.Boxes().empty(); }, 30000));
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Click on the Analysis Pipeline tab and run the pipeline again."});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta");
    EXPECT_EQ(host.Boxes()[0].buttons, std::vector<toolkit::BoxButton>{toolkit::BoxButton::Ok});
    // The submission is the environment's whole selection.
    EXPECT_EQ(pipeline->GetSelectedOutlierUnits("Env 1", "Yield"), "103,5");
    // The view stays on the page.
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(GetQualityAssuranceView()->CurrentUrl(), FileUrlOfPath(page));
}

TEST_F(QualityAssurancePageTest, InAGxEProjectTheSubmissionIsDroppedSilently)
{
    CreateCurrentProject(1);
    TickTwoOutliersAndSubmit();
    WaitUntil([] { return false; }, 1500);
    EXPECT_TRUE(host.Boxes().empty()) << host.BoxTexts()[0];
    EXPECT_EQ(GetQualityAssuranceView()->CurrentUrl(), FileUrlOfPath(page));

    // The same page and submission in a single-environment project do reach the pipeline, so the
    // quiet above was the GxE project's.
    CSEAPipeline* pipeline = MakeSingleEnvironmentProject();
    TickTwoOutliersAndSubmit();
    ASSERT_TRUE(WaitUntil([&] { return !host.Boxes().empty(); }, 30000));
    EXPECT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(pipeline->GetSelectedOutlierUnits("Env 1", "Yield"), "103,5");
}
