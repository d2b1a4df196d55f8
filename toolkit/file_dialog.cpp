/*
 * Runs a file dialog from a request and writes the user's answer back into it. RunFileDialog picks
 * a parent, applies the request with SetUpFileDialog, lets the current modal host run the dialog
 * and then collects paths and filter with ReadFileDialogAnswer. The host stands between set-up and
 * reading, so those two steps do not depend on how the dialog was run.
 */
#include "toolkit/file_dialog.h"

#include "toolkit/modal_host.h"
#include "toolkit/window.h"

#include <QFileDialog>
#include <QStringList>

namespace toolkit
{
namespace
{

QString SpacedPatterns(const std::string& patterns)
{
    QString spaced = QString::fromStdString(patterns);
    // Qt separates patterns by spaces: "*.xls;*.csv" becomes "*.xls *.csv".
    spaced.replace(';', ' ');
    return spaced.trimmed();
}

} // namespace

std::string NameFilterText(const FileDialogFilter& filter)
{
    const QString description = QString::fromStdString(filter.description).trimmed();
    const QString spaced = SpacedPatterns(filter.patterns);
    // Qt takes a filter's patterns from its last parentheses, so they are added whenever the
    // description does not already end with exactly these patterns.
    if (description.endsWith("(" + spaced + ")") ||
        description.endsWith("(" + QString::fromStdString(filter.patterns) + ")"))
    {
        // Description "Text (*.txt;*.csv)" with patterns "*.txt;*.csv" keeps its words, but the
        // last parentheses are rewritten to "(*.txt *.csv)"; a description that already has the
        // spaced form passes unchanged.
        QString text = description;
        if (!description.endsWith("(" + spaced + ")"))
            text.replace(text.lastIndexOf('('), text.size(), "(" + spaced + ")");
        return text.toStdString();
    }
    // Without patterns there is nothing to put in parentheses, so the description stands alone.
    if (spaced.isEmpty())
        return description.toStdString();
    return (description + " (" + spaced + ")").toStdString();
}

void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setWindowTitle(QString::fromStdString(request.title));
    switch (request.mode)
    {
    case FileDialogMode::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogMode::OpenMultiple:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogMode::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        break;
    case FileDialogMode::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        // Files stay in sight, so the user sees what a folder holds.
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
        break;
    }
    if (!request.folder.empty())
        dialog.setDirectory(QString::fromStdString(request.folder));
    QStringList filters;
    for (const FileDialogFilter& filter : request.filters)
        filters.push_back(QString::fromStdString(NameFilterText(filter)));
    if (!filters.isEmpty())
    {
        dialog.setNameFilters(filters);
        // An index past the end selects the first filter: with three filters, 5 becomes 0.
        const std::size_t index =
            request.filterIndex < static_cast<std::size_t>(filters.size()) ? request.filterIndex : 0;
        dialog.selectNameFilter(filters[static_cast<qsizetype>(index)]);
    }
    // A suggested name and suffix apply only when saving; Qt appends the suffix to a typed name
    // that has none.
    if (request.mode == FileDialogMode::Save)
    {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
        if (!request.fileName.empty())
            dialog.selectFile(QString::fromStdString(request.fileName));
    }
}

void ReadFileDialogAnswer(const QFileDialog& dialog, FileDialogRequest& request)
{
    request.chosen.clear();
    for (const QString& path : dialog.selectedFiles())
        request.chosen.push_back(path.toStdString());
    // indexOf gives -1 when the selected filter is not in the list; filterIndex then keeps its
    // earlier value.
    const qsizetype index = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    if (index >= 0)
        request.filterIndex = static_cast<std::size_t>(index);
}

bool RunFileDialog(FileDialogRequest& request)
{
    Window* parent = request.parent != nullptr ? request.parent : DefaultBoxParent();
    QFileDialog dialog(IsValidWindow(parent) ? parent->Widget() : nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    SetUpFileDialog(dialog, request);
    if (!CurrentModalHost().RunFileDialog(dialog, request))
        return false;
    // The answer goes into a copy, so a dialog accepted without any path returns false before the
    // request is overwritten.
    FileDialogRequest answer = request;
    ReadFileDialogAnswer(dialog, answer);
    if (answer.chosen.empty())
        return false;
    request = std::move(answer);
    return true;
}

} // namespace toolkit
