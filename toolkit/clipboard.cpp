/*
 * Reads and writes the system clipboard through Qt, as UTF-8 text and as raw bytes of named
 * formats. Every access first asks the local Clipboard() for a pointer that may be null, and named
 * formats go through ClipboardFormatMimeType, so reading and writing agree on the type string.
 */
#include "toolkit/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace toolkit
{

namespace
{

QClipboard* Clipboard()
{
    // The cast gives null when there is no application object or only a non-GUI QCoreApplication,
    // so QGuiApplication::clipboard() is asked only once a GUI application exists.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

bool IsClipboardAvailable()
{
    return Clipboard() != nullptr;
}

bool ClipboardText(std::string* text)
{
    text->clear();
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return false;
    const QByteArray bytes = data->text().toUtf8();
    text->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

// "Biff5" becomes application/x-qt-windows-mime;value="Biff5", quotes included.
std::string ClipboardFormatMimeType(const char* name)
{
    // The form in which Qt names the registered formats of the other platform's clipboard.
    return std::string("application/x-qt-windows-mime;value=\"") + name + "\"";
}

bool HasClipboardFormat(const char* name)
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(QString::fromStdString(ClipboardFormatMimeType(name)));
}

bool ClipboardFormatData(const char* name, std::vector<unsigned char>* out)
{
    out->clear();
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QString type = QString::fromStdString(ClipboardFormatMimeType(name));
    if (!data || !data->hasFormat(type))
        return false;
    // A format that is present but empty returns true with no bytes, unlike a missing one, which
    // returns false.
    const QByteArray bytes = data->data(type);
    out->assign(bytes.constData(), bytes.constData() + bytes.size());
    return true;
}

void SetClipboardContents(const std::string& text,
                          const std::vector<std::pair<std::string, std::vector<unsigned char>>>& formats)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return;
    // Text and formats share one QMimeData because setMimeData replaces the whole contents; the
    // clipboard then owns the object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    for (const auto& [name, bytes] : formats)
        data->setData(
            QString::fromStdString(ClipboardFormatMimeType(name.c_str())),
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);
}

} // namespace toolkit
