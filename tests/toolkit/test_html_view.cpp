#include "tests/toolkit/gui_test_support.h"
#include "toolkit/html_view.h"

#include <QWebEngineView>
#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>

using testsupport::WaitUntil;

namespace
{

// Cancels every navigation to a URL that holds the marker; records what it was told.
class RecordingHandler : public toolkit::IHtmlEventHandler
{
public:
    bool OnBeforeNavigate(const std::string& url) override
    {
        asked.push_back(url);
        return url.find("QAReport.html?") != std::string::npos;
    }
    void OnDocumentComplete(const std::string& url, bool ok) override
    {
        if (ok)
            completed.push_back(url);
    }
    std::vector<std::string> asked;
    std::vector<std::string> completed;
};

bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(HtmlView, NavigationIsReportedFirstAndCanBeCancelled)
{
    testsupport::TemporaryFolder folder;
    {
        std::ofstream next(folder.File("next.html"));
        next << "<html><body>next page</body></html>";
    }
    RecordingHandler handler;
    QWidget window;
    toolkit::HtmlView view(&window);
    view.Widget()->resize(400, 300);
    view.SetEventHandler(&handler);
    window.resize(400, 300);
    window.show();

    const std::string base = "file://" + folder.Path() + "/";
    view.SetHtml("<html><body><a id='qa' href='QAReport.html?Yield=on'>qa</a>"
                 "<a id='next' href='next.html'>next</a></body></html>",
                 base + "index.html");
    ASSERT_TRUE(WaitUntil([&] { return !handler.completed.empty(); }, 30000));

    // A click on a link is reported before the view follows it; the handler cancels this one.
    view.Navigate(base + "QAReport.html?Yield=on");
    ASSERT_TRUE(WaitUntil([&] { return Contains(handler.asked, "QAReport.html?Yield=on"); }, 30000));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(view.CurrentUrl().find("QAReport"), std::string::npos) << view.CurrentUrl();

    view.Navigate(folder.File("next.html"));
    ASSERT_TRUE(WaitUntil([&] { return Contains(handler.completed, "next.html"); }, 30000));
    EXPECT_TRUE(Contains(handler.asked, "next.html"));
    EXPECT_NE(view.CurrentUrl().find("next.html"), std::string::npos);
    view.SetEventHandler(nullptr);
}

// The window deletes the widget after the view object is gone, and a load started before can
// still finish in between; that must reach neither the view object nor its handler.
TEST(HtmlView, ALoadFinishingAfterTheViewIsGoneReachesNoOne)
{
    testsupport::TemporaryFolder folder;
    {
        std::ofstream page(folder.File("page.html"));
        page << "<html><body>page</body></html>";
    }
    QWidget window;
    window.resize(400, 300);
    window.show();
    auto handler = std::make_unique<RecordingHandler>();
    auto view = std::make_unique<toolkit::HtmlView>(&window);
    view->SetEventHandler(handler.get());
    auto* widget = qobject_cast<QWebEngineView*>(view->Widget());
    ASSERT_NE(widget, nullptr);
    bool finished = false;
    QObject::connect(widget, &QWebEngineView::loadFinished, [&finished](bool) { finished = true; });

    view->Navigate(folder.File("page.html"));
    view.reset();
    handler.reset();
    EXPECT_TRUE(WaitUntil([&] { return finished; }, 30000));
}
