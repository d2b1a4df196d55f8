#pragma once

// The HTML view (Qt WebEngine). Every navigation is reported to the view's event handler before
// it happens, and the handler can cancel it; that is how pages hand form input to the program.

#include <memory>
#include <string>

class QWidget;
class QWebEngineView;

namespace toolkit
{

class IHtmlEventHandler
{
public:
    virtual ~IHtmlEventHandler() = default;
    // Called before the view goes to the URL; returning true cancels the navigation.
    virtual bool OnBeforeNavigate(const std::string& url) = 0;
    // Called when a page finished loading (ok false when it failed).
    virtual void OnDocumentComplete(const std::string& url, bool ok);
};

class HtmlView
{
public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView();

    HtmlView(const HtmlView&) = delete;
    HtmlView& operator=(const HtmlView&) = delete;

    QWidget* Widget() const;

    // The handler stays the caller's; null stops the reports.
    void SetEventHandler(IHtmlEventHandler* handler);

    // Goes to a URL or a local file path; file paths become file: URLs.
    void Navigate(const std::string& urlOrPath);
    // Shows the HTML text; relative links resolve against the base URL.
    void SetHtml(const std::string& html, const std::string& baseUrl);
    std::string CurrentUrl() const;

private:
    class Page;
    QWebEngineView* m_view;
    Page* m_page;
};

} // namespace toolkit
