#include "toolkit/html_view.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace toolkit
{

void IHtmlEventHandler::OnDocumentComplete(const std::string&, bool) {}

class HtmlView::Page : public QWebEnginePage
{
public:
    explicit Page(QObject* parent) : QWebEnginePage(parent) {}
    IHtmlEventHandler* handler = nullptr;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || handler == nullptr)
            return true;
        // Fully encoded, so that a form's query reaches the handler as the page sent it.
        return !handler->OnBeforeNavigate(url.toString(QUrl::FullyEncoded).toStdString());
    }
};

HtmlView::HtmlView(QWidget* parent) : m_view(new QWebEngineView(parent)), m_page(new Page(m_view))
{
    m_view->setPage(m_page);
    // The widget can outlive this object (its window deletes it later), and a load may still
    // finish then: the slot holds the page, never this object.
    Page* page = m_page;
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view,
                     [page](bool ok)
                     {
                         if (page->handler != nullptr)
                             page->handler->OnDocumentComplete(page->url().toString().toStdString(), ok);
                     });
}

HtmlView::~HtmlView()
{
    // Whoever set the handler may be gone with us; a load finishing later must not reach it.
    m_page->handler = nullptr;
    // A view inside a window is deleted with it; a view without a parent is ours.
    if (m_view->parent() == nullptr)
        delete m_view;
}

QWidget* HtmlView::Widget() const
{
    return m_view;
}

void HtmlView::SetEventHandler(IHtmlEventHandler* handler)
{
    m_page->handler = handler;
}

void HtmlView::Navigate(const std::string& urlOrPath)
{
    const QString text = QString::fromStdString(urlOrPath);
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
    m_view->setUrl(url);
}

void HtmlView::SetHtml(const std::string& html, const std::string& baseUrl)
{
    m_view->setHtml(QString::fromStdString(html), QUrl(QString::fromStdString(baseUrl)));
}

std::string HtmlView::CurrentUrl() const
{
    return m_view->url().toString(QUrl::FullyEncoded).toStdString();
}

} // namespace toolkit
